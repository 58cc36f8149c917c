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
        /** Frozen tracks whose renders did not survive the load. */
        std::vector<dawsession::FreezeSaid> freezesLost;
        /** When the load's freeze notices arrived (millisecond counter) and whether they were said. */
        juce::uint32 freezesArrivedAt = 0;
        bool freezesSaid = true;

        /** The tracks were made from the folder's audio (told to the brain once). */
        bool stemsFromFolder = false;
        /** The settled load lets the session timer treat changes as the user's. */
        bool armed = false;
        bool keepEditChanged = false;
    };
}
