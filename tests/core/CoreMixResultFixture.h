#pragma once

// A headless session on a folder of stems (one sine file per stem, each a track of the
// folder's audio), with a host that keeps the feed's status lines, what the brain is told and
// the grid's alignments, for the brain's mix results taken into the session.
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"

namespace qtest
{
    /** Keeps the feed's status lines and the grid's alignments; says the folder is a scratch
        folder when told. */
    struct MixResultHost : KeepingHost
    {
        bool isScratch() const override                             { return scratch; }
        void feedStatusLine (const juce::String& text, bool) override  { feedLines.add (text); }
        void gridAligned() override                                 { ++gridAlignments; }
        /** Keeps what the user learns of each result taken, and says its lines. */
        void mixApplied (const juce::var& summary) override         { summaries.add (summary); KeepingHost::mixApplied (summary); }
        void observationsArrived (const juce::var& seen) override   { observations = seen; }

        bool scratch = false;
        /** What the user learned of each result taken, in order. */
        juce::Array<juce::var> summaries;
        /** The brain's observations as they last arrived. */
        juce::var observations;
        /** The feed's status lines, in order. */
        juce::StringArray feedLines;
        int gridAlignments = 0;
    };

    class MixResultSessionTest : public SessionTestWith<MixResultHost>
    {
    protected:
        static constexpr double rate = 44100.0;

        /** Opens the session afresh on the folder holding one 440 Hz sine file per stem. */
        void openWith (const juce::StringArray& stems, double seconds = 1.0)
        {
            session.reset();
            folder.deleteRecursively();
            ASSERT_TRUE (folder.createDirectory());

            for (const auto& stem : stems)
                ASSERT_TRUE (audio::write (folder.getChildFile (stem + ".wav"), audio::sine (440.0, 0.5f, seconds, rate), rate, 32));

            session = dawcore::Session::open (*engine, folder, hostForSession());
            ASSERT_NE (session, nullptr);
            ASSERT_NE (session->edit(), nullptr);
            ASSERT_EQ (tracktion::engine::getAudioTracks (edit()).size(), stems.size());
        }

        static juce::var parsed (const juce::String& json)     { return juce::JSON::parse (json); }

        /** The last status line the feed was given; empty when none. */
        juce::String lastFeedText() const    { return host.feedLines.isEmpty() ? juce::String() : host.feedLines[host.feedLines.size() - 1]; }
    };
}
