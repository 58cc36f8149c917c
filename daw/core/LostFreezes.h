#pragma once

#include "daw/session/DawOpening.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace dawcore
{
    class Session;

    /** The freezes a project lost at its opening (saved frozen, their renders gone), made
        again once the project has settled (daw/core/LostFreezes.cpp). */
    namespace lostfreezes
    {
        /** The line said when the lost freezes cannot be made again now (a render, an export or
            a recording holds the edit): they play live. */
        juce::String notNowLine (const std::vector<dawsession::FreezeSaid>& lost);

        /** Freezes each of the tracks again (track.freeze, run by the session); a repair of a
            project the user had not changed leaves it unchanged and with no undo step. Answers
            the line that says what was made again and what could not be (empty when the list
            is empty). Message thread. */
        juce::String refreeze (Session& session, const std::vector<dawsession::FreezeSaid>& lost);
    }
}
