#pragma once

// A headless session whose brain is the stand-in brain of the source tree: what it received,
// and the script it answers from. Needs no window and no display.
#include "daw/agent/SharedBrain.h"
#include "daw/core/brain/MixApply.h"
#include "daw/session/DawBlankTrack.h"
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

    /** The session's edit holds these audio tracks alone, each with its device chain mapped in
        the session's node map as the session window maps them; the tracks, in order (a track
        that could not be made fails the test). */
    inline std::vector<tracktion::engine::AudioTrack*> onlyChainedTracks (dawcore::Session& session, const juce::StringArray& names)
    {
        namespace te = tracktion::engine;
        auto& edit = *session.edit();

        while (! te::getAudioTracks (edit).isEmpty())
            edit.deleteTrack (te::getAudioTracks (edit).getFirst());

        std::vector<te::AudioTrack*> made;

        for (const auto& name : names)
        {
            te::DeviceChainPlugin* chain = nullptr;
            auto* track = dawsession::addBlankAudioTrack (edit, name, &chain);
            EXPECT_NE (track, nullptr) << name;
            EXPECT_NE (chain, nullptr) << name;
            dawcore::mixapply::chainNodes (session)[name] = chain;
            made.push_back (track);
        }

        return made;
    }
}
