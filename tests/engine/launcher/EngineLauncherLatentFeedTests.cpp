#include "tests/engine/launcher/EngineLauncherSupport.h"

#include "tests/support/AllocationCounter.h"

namespace
{
    namespace llf = tracktion::engine;

    /** The gate synth's level for a note of that velocity. */
    float gateLevel (int velocity)     { return (float) velocity / 127.0f; }

    /** Adds a note of a velocity to a clip's sequence. */
    void addLatentFeedNote (llf::MidiClip& clip, int pitch, double start, double length, int velocity)
    {
        clip.getSequence().addNote (pitch, llf::BeatPosition::fromBeats (start), llf::BeatDuration::fromBeats (length), velocity, 0, nullptr);
    }
}

TEST_F (EngineLauncherPlayback, PadsAndTheHandOverLineUpWithTheArrangementOnATrackFedWithLatency)
{
    // Track 2's arrangement: a quiet note held over beats 0 to 2.5, and quiet notes filling
    // beats 5 to 8. A pad (on track 2 itself, or on track 1) loops a loud note filling every
    // beat from beat 2 to beat 5. Track 2 hears track 0, which has latency, through a return
    // or as a key: its arrangement then runs behind the graph by that latency, and the pad
    // and the hand-over must land on the arrangement's samples all the same.
    auto& fed = addFedTrack();
    auto* arrangement = makeMidiClip (fed, 0.0, 8.0, {});
    addLatentFeedNote (*arrangement, 48, 0.0, 2.5, 40);
    for (int b = 5; b < 8; ++b)
        addLatentFeedNote (*arrangement, 40 + b, (double) b, 1.0, 40);

    std::array<std::shared_ptr<llf::LaunchHandle>, 3> pads;
    for (int t : { 1, 2 })
        pads[(size_t) t] = makePad (t, 0, 1.0, { { 0.0, 1.0, 60 } }, 0.0, 1.0);

    const auto quiet = gateLevel (40), loud = gateLevel (100);

    for (auto feed : { LatentFeed::none, LatentFeed::returnFromLatentTrack, LatentFeed::keyFromLatentTrack })
        for (int padTrack : { 2, 1 })
            for (int block : { 512, 441, 17 })
            {
                SCOPED_TRACE (juce::String (latentFeedName (feed)) + ", pad on track " + juce::String (padTrack)
                              + ", blocks of " + juce::String (block));
                auto added = feedTrack2 (feed);
                transport().stop (false, true);
                run (512);
                startPlaying();
                ASSERT_EQ (context().getLatencySamples(), feed == LatentFeed::none ? 0 : render_graph_test::LatencyPlugin::delaySamples);

                run (1000, block);
                const auto start = playHeadSample();
                clearRecorders();
                auto& pad = *pads[(size_t) padTrack];
                pad.play (monotonicAt (2.0));
                juce::AudioBuffer<float> first, second;
                {
                    qtest::ScopedAudioThreadAllocationCount allocations;
                    first = run ((int) (2 * launcherBeat), block);
                    pad.stop (monotonicAt (5.0));
                    second = run ((int) (5 * launcherBeat - start) + 2000, block);
                    EXPECT_EQ (allocations.get(), 0);
                }
                pad.stop (std::nullopt);

                // Track 2's events: its held note ends on the pad's first sample, the pad's
                // notes (when its own) sound on their beats, its arrangement comes back on
                // the stop's sample.
                std::vector<std::pair<juce::int64, int>> expectedOns;
                if (padTrack == 2)
                    for (int b : { 2, 3, 4 })
                        expectedOns.push_back ({ b * launcherBeat, 60 });
                for (int b : { 5, 6, 7 })
                    expectedOns.push_back ({ b * launcherBeat, 40 + b });
                EXPECT_EQ (noteOnsOf (2), expectedOns);
                ASSERT_FALSE (samplesOf (2, false).empty());
                EXPECT_EQ (samplesOf (2, false).front(), 2 * launcherBeat) << "the held note ends on the hand-over's sample";
                if (padTrack == 1)
                    EXPECT_EQ (samplesOf (1, true), (std::vector<juce::int64> { 2 * launcherBeat, 3 * launcherBeat, 4 * launcherBeat }));

                // At the output (whose first sample is the timeline's): the quiet arrangement,
                // the loud pad from beat 2's sample, the quiet arrangement again from beat
                // 5's, with neither a gap nor both at once on any sample.
                auto heard = [&] (juce::int64 s)
                {
                    const auto i = (int) (s - start);
                    return i < first.getNumSamples() ? first.getSample (0, i) : second.getSample (0, i - first.getNumSamples());
                };
                for (auto s = launcherBeat; s < 7 * launcherBeat; ++s)
                {
                    const auto expected = s >= 2 * launcherBeat && s < 5 * launcherBeat ? loud : quiet;
                    if (std::abs (heard (s) - expected) > 1.0e-5f)
                    {
                        ADD_FAILURE() << "sample " << s << " (beat " << (double) s / (double) launcherBeat << ") is "
                                      << heard (s) << ", not " << expected;
                        break;
                    }
                }

                run (512, block);
                for (auto& p : added)
                    p->removeFromParent();
            }
}

TEST_F (EngineLauncherPlayback, ATransportStopEndsTheNotesPadsHold)
{
    // A pad looping a note that fills its beat, on a plain track and on one fed with latency:
    // stopping the transport mid-note ends the note at once (the gate synth falls silent),
    // and playing again picks the pad up on its next beat.
    addFedTrack();
    for (auto feed : { LatentFeed::none, LatentFeed::returnFromLatentTrack })
        for (int t : { 1, 2 })
        {
            SCOPED_TRACE (juce::String (latentFeedName (feed)) + ", pad on track " + juce::String (t));
            auto added = feedTrack2 (feed);
            auto pad = makePad (t, 1, 1.0, { { 0.0, 1.0, 60 } }, 0.0, 1.0);
            transport().stop (false, true);
            run (512);
            startPlaying();
            run (1000);
            pad->play (monotonicAt (1.0));
            auto playing = run ((int) (launcherBeat + launcherBeat / 2));
            EXPECT_NEAR (playing.getSample (0, playing.getNumSamples() - 1), gateLevel (100), 1.0e-5f) << "the pad's note sounds";

            transport().stop (false, true);
            run (512);
            auto stopped = run (4096);
            EXPECT_EQ (stopped.getMagnitude (0, 0, stopped.getNumSamples()), 0.0f) << "no note hangs after the stop";
            EXPECT_EQ (pad->getPlayingStatus(), llf::LaunchHandle::PlayState::playing) << "the launch itself goes on";

            clearRecorders();
            transport().play (false);
            run ((int) launcherBeat + 1024);
            EXPECT_FALSE (samplesOf (t, true).empty()) << "the pad sounds again on its next beat";

            pad->stop (std::nullopt);
            run (512);
            padClip (t, 1)->removeFromParent();
            for (auto& p : added)
                p->removeFromParent();
        }
}
