#pragma once

#include "daw/session/DawOpening.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace dawcore
{
    class Session;

    /** The freezes an opening or an edit switch found lost, owed to be made again once the
        project has settled (Session::lostFreezes()): the tracks, when they arrived (millisecond
        counter) and whether their repair was started. Message thread. */
    struct LostFreezesOwed
    {
        std::vector<dawsession::FreezeSaid> lost;
        juce::uint32 arrivedAt = 0;
        bool said = true;
    };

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
        /** The freezes lost are owed from `nowMs` on (a later look of `watch` makes them). */
        void owe (Session& session, juce::uint32 nowMs);

        /** One look of the timer at the freezes owed: once the load has settled (`settled`, and
            450 ms after they arrived), nothing renders or exports, no errand runs, and the
            brain's chains have arrived (they may hold the frozen tracks as stems) or 20 s have
            passed or nothing waits for the brain (no chain nodes, a scratch folder, no brain
            started by itself), their repair is posted once (`refreezeOwed`). */
        void watch (Session& session, juce::uint32 nowMs, bool settled);

        /** Makes the freezes owed again (`refreeze`; while a render, an export or a recording
            holds the edit, `notNowLine` instead) and says the line at once on the host's
            status line and in the feed. The list is then empty. */
        void refreezeOwed (Session& session);
    }
}
