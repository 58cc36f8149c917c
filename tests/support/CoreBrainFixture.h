#pragma once

// A headless session whose brain is the stand-in brain of the source tree: what it received,
// and the script it answers from. Needs no window and no display.
#include "daw/agent/SharedBrain.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"
#include "tests/support/StandInBrainEnv.h"

namespace qtest
{
    /** A KeepingHost that also keeps what the session's errands hand it (the routing errands
        of the routing commands the session starts itself, as the session window does). */
    struct ErrandHost : KeepingHost
    {
        void apiKeyChanged() override                { ++keyShows; }
        void errandEnded (const juce::String& name) override
        {
            const juce::ScopedLock sl (lock);
            endedErrands.add (name);
        }
        void mixResultArrived (const juce::var& result, const juce::String& summary, const juce::String& label) override
        {
            const juce::ScopedLock sl (lock);
            mixResults.add (label + ": " + summary + " " + juce::JSON::toString (result["chains"], true));
        }
        void rereadBrainChains (bool onlyWhenStale) override
        {
            const juce::ScopedLock sl (lock);
            rereads.add (onlyWhenStale ? "when stale" : "always");
        }
        void remoteTurnEnded() override              { ++remoteTurnsEnded; }
        /** Kept among the status lines too. */
        void warningStatus (const juce::String& text) override
        {
            {
                const juce::ScopedLock sl (lock);
                warnings.add (text);
            }
            status (text);
        }
        void routingRenamed (const juce::String& oldId, const juce::String& newId) override
        {
            const juce::ScopedLock sl (lock);
            routingEvents.add ("renamed " + oldId + " > " + newId);
        }
        void routingMade (const juce::String& id) override
        {
            const juce::ScopedLock sl (lock);
            routingEvents.add ("made " + id);
        }
        std::atomic<int> keyShows { 0 }, remoteTurnsEnded { 0 };
        juce::StringArray endedErrands, mixResults, rereads, routingEvents, warnings;
    };

    /** A session test (`Base`: SessionTest or a SessionTestWith) with the stand-in brain as
        the brain, recording what it received and answering from its script. */
    template <typename Base>
    using StandInBrainTest = WithStandInBrain<Base>;
}
