#pragma once

#include "daw/session/DawOpening.h"
#include "daw/session/DawSaving.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

namespace dawwindow
{
    /** The open project's chain nodes, what its load left to say, and its scratch, save
        and export marks. */
    struct ProjectState
    {
        /** The plain track names (the chain nodes are the session's). */
        juce::StringArray trackNames;
        // (The frozen tracks whose renders did not survive the load, when they arrived and
        // whether their repair started are the session's: daw/core/LostFreezes.h.)

        // Whether the load has settled (changes are the user's) is the session's
        // (Session::loadSettled): armed.
        // The keep-changed mark is the session's (dawcore::KeepChanged, Session::keepChanged):
        // keepEditChanged.
    };
}
