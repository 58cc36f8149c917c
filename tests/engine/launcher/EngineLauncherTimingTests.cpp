#include "tests/engine/launcher/EngineLauncherSupport.h"

#include "engine/model/launcher/FollowActions.h"
#include "engine/model/launcher/LaunchQuantisation.h"
#include "engine/model/midi/MidiControllerEvent.h"
#include "tests/support/AllocationCounter.h"

namespace
{
    namespace ltt = tracktion::engine;

    /** What a recorder saw that is not a note: sample, and the message's bytes as text. */
    std::vector<std::pair<juce::int64, juce::String>> controllersSeenBy (const render_graph_test::MidiRecorder& r)
    {
        std::vector<std::pair<juce::int64, juce::String>> seen;
        for (auto& e : r.received)
            if (! e.message.isNoteOnOrOff())
                seen.push_back ({ e.sample, juce::String::toHexString (e.message.getRawData(), e.message.getRawDataSize()) });
        return seen;
    }

    juce::String hexOf (const juce::MidiMessage& m)
    {
        return juce::String::toHexString (m.getRawData(), m.getRawDataSize());
    }
}

TEST_F (EngineLauncherPlayback, AMidiPadSendsItsControllerEventsOnEveryPass)
{
    // A 1-beat loop of the region [1, 2) of a 2-beat clip: a note on its beat 1, CC 7 at 64
    // on the same beat, pitch bend at 1.25, CC 1 at 1.5; a controller before the region (at
    // beat 0.5) never plays.
    auto* clip = makeMidiClip (track (1), 0.0, 2.0, { { 1.0, 0.5, 60 } }, 1.0, 1.0);
    auto& seq = clip->getSequence();
    seq.addControllerEvent (ltt::BeatPosition::fromBeats (1.0), 7, 64 << 7, nullptr);
    seq.addControllerEvent (ltt::BeatPosition::fromBeats (1.25), ltt::MidiControllerEvent::pitchWheelType, 12000, nullptr);
    seq.addControllerEvent (ltt::BeatPosition::fromBeats (1.5), 1, 100 << 7, nullptr);
    seq.addControllerEvent (ltt::BeatPosition::fromBeats (0.5), 10, 5 << 7, nullptr);
    auto* slot = track (1).getClipSlotList().getClipSlots()[0];
    ASSERT_TRUE (slot->setClip (clip));
    auto handle = slot->getClip()->getLaunchHandle();

    for (int block : { 512, 333, 17 })
    {
        SCOPED_TRACE (block);
        transport().stop (false, true);
        startPlaying();
        run (1000, block);
        clearRecorders();
        handle->play (std::nullopt);
        const auto launch = playHeadSample();
        {
            qtest::ScopedAudioThreadAllocationCount allocations;
            run ((int) (3 * launcherBeat), block);
            EXPECT_EQ (allocations.get(), 0);
        }
        handle->stop (std::nullopt);
        run (512, block);

        std::vector<std::pair<juce::int64, juce::String>> expected;
        const auto channel = juce::jlimit (1, 16, seq.getMidiChannel());
        for (juce::int64 pass = 0; pass < 3; ++pass)
        {
            const auto at = launch + pass * launcherBeat;
            expected.push_back ({ at, hexOf (juce::MidiMessage::controllerEvent (channel, 7, 64)) });
            expected.push_back ({ at + launcherBeat / 4, hexOf (juce::MidiMessage::pitchWheel (channel, 12000)) });
            expected.push_back ({ at + launcherBeat / 2, hexOf (juce::MidiMessage::controllerEvent (channel, 1, 100)) });
        }
        EXPECT_EQ (controllersSeenBy (*recorders[1]), expected);

        // On the pass's first sample the controller comes before the note it shapes.
        auto& first = recorders[1]->received;
        ASSERT_GE (first.size(), 2u);
        EXPECT_TRUE (first[0].message.isController());
        EXPECT_TRUE (first[1].message.isNoteOn());
        EXPECT_EQ (first[1].sample, launch);
    }
}

TEST_F (EngineLauncherPlayback, AFinishedOneShotStillFollowsOnItsBeat)
{
    // A one-shot pad of 1 beat whose follow action (trackNext) falls 3 beats after its launch.
    auto oneShot = makePad (1, 0, 1.0, { { 0.0, 0.5, 60 } });
    makePad (1, 1, 1.0, { { 0.0, 0.5, 61 } }, 0.0, 1.0);
    makePad (1, 2, 1.0, { { 0.0, 0.5, 62 } }, 0.0, 1.0);
    auto* follow = padClip (1, 0)->getFollowActions();
    ASSERT_NE (follow, nullptr);
    follow->removeAllActions();
    follow->addAction (ltt::FollowAction::trackNext, 1.0);
    follow->setDurationType (ltt::FollowActionDurationType::beats);
    follow->setBeats (ltt::BeatDuration::fromBeats (3.0));

    for (int block : { 512, 441, 17 })
    {
        SCOPED_TRACE (block);
        transport().stop (false, true);
        startPlaying();
        run (700, block);
        clearRecorders();
        oneShot->play (std::nullopt);
        const auto launch = playHeadSample();
        run ((int) (2 * launcherBeat), block);
        EXPECT_EQ (oneShot->getPlayingStatus(), ltt::LaunchHandle::PlayState::stopped) << "played once";
        run ((int) (2 * launcherBeat), block);

        auto ons = noteOnsOf (1);
        ASSERT_EQ (ons.size(), 2u);
        EXPECT_EQ (ons[0], std::make_pair (launch, 60));
        EXPECT_EQ (ons[1], std::make_pair (launch + 3 * launcherBeat, 61)) << "the follow action fired on its beat";
        padClip (1, 1)->getLaunchHandle()->stop (std::nullopt);
        run (512, block);
    }

    // Another pad of the track launched meanwhile: the finished one-shot no longer follows.
    transport().stop (false, true);
    startPlaying();
    run (700);
    clearRecorders();
    oneShot->play (std::nullopt);
    const auto launch = playHeadSample();
    run ((int) (2 * launcherBeat));
    padClip (1, 2)->getLaunchHandle()->play (std::nullopt);
    run ((int) (2 * launcherBeat));
    for (auto& [sample, pitch] : noteOnsOf (1))
        EXPECT_NE (pitch, 61) << "no follow at " << (sample - launch);
}

TEST_F (EngineLauncherPlayback, StoppingAFinishedOneShotCancelsItsWaitingFollowAction)
{
    // A one-shot pad of 1 beat whose follow action (trackNext) falls 3 beats after its launch,
    // stopped 2 beats after its launch, once it has ended: a stop at once, or queued for a
    // beat before the follow's, cancels it; one queued for a later beat leaves it be, as for
    // a clip that still plays.
    auto oneShot = makePad (1, 0, 1.0, { { 0.0, 0.5, 60 } });
    makePad (1, 1, 1.0, { { 0.0, 0.5, 61 } }, 0.0, 1.0);
    auto* follow = padClip (1, 0)->getFollowActions();
    ASSERT_NE (follow, nullptr);
    follow->removeAllActions();
    follow->addAction (ltt::FollowAction::trackNext, 1.0);
    follow->setDurationType (ltt::FollowActionDurationType::beats);
    follow->setBeats (ltt::BeatDuration::fromBeats (3.0));

    struct Case
    {
        const char* name;
        std::optional<double> stopIn;   // beats from the stop's asking; none: at once
        bool follows;
    };

    for (auto c : { Case { "at once", std::nullopt, false }, Case { "before the follow's beat", 0.5, false },
                    Case { "after the follow's beat", 1.5, true } })
        for (int block : { 512, 441 })
        {
            SCOPED_TRACE (std::string (c.name) + ", block " + std::to_string (block));
            transport().stop (false, true);
            startPlaying();
            run (700, block);
            clearRecorders();
            oneShot->play (std::nullopt);
            const auto launch = playHeadSample();
            run ((int) (2 * launcherBeat), block);
            ASSERT_EQ (oneShot->getPlayingStatus(), ltt::LaunchHandle::PlayState::stopped) << "played once";

            std::optional<ltt::MonotonicBeat> at;
            if (c.stopIn)
            {
                auto sync = context().getSyncPoint();
                ASSERT_TRUE (sync.has_value());
                at = ltt::MonotonicBeat { ltt::BeatPosition::fromBeats (sync->monotonicBeat.v.inBeats() + *c.stopIn) };
            }
            oneShot->stop (at);
            run ((int) (3 * launcherBeat), block);

            auto ons = noteOnsOf (1);
            ASSERT_FALSE (ons.empty());
            EXPECT_EQ (ons[0], std::make_pair (launch, 60));
            if (c.follows)
            {
                ASSERT_GE (ons.size(), 2u);
                EXPECT_EQ (ons[1], std::make_pair (launch + 3 * launcherBeat, 61)) << "the follow action fired on its beat";
            }
            else
            {
                EXPECT_EQ (ons.size(), 1u) << "the follow target never sounds after the stop";
            }

            padClip (1, 1)->getLaunchHandle()->stop (std::nullopt);
            run (512, block);
        }
}

TEST_F (EngineLauncherPlayback, ALaunchAskedOnAGridPointStartsThere)
{
    // The play head stands exactly on a grid point when the launch is asked: the launch takes
    // that point, not the next one.
    auto handle = makePad (1, 0, 1.0, { { 0.0, 0.5 } }, 0.0, 1.0);
    struct Case
    {
        ltt::LaunchQType type;
        int beats;
        int block;
    };

    for (auto c : { Case { ltt::LaunchQType::bar, 4, 512 }, Case { ltt::LaunchQType::quarter, 2, 500 },
                    Case { ltt::LaunchQType::bar, 8, 1000 }, Case { ltt::LaunchQType::half, 6, 480 } })
    {
        SCOPED_TRACE (juce::String (c.beats) + " beats in blocks of " + juce::String (c.block));
        transport().stop (false, true);
        startPlaying();
        run ((int) (c.beats * launcherBeat), c.block);
        ASSERT_EQ (playHeadSample(), c.beats * launcherBeat);
        clearRecorders();

        edit->getLaunchQuantisation().type = c.type;
        auto sync = context().getSyncPoint();
        ASSERT_TRUE (sync.has_value());
        auto next = edit->getLaunchQuantisation().getNext (sync->beat);
        EXPECT_NEAR (next.inBeats(), (double) c.beats, 1.0e-9) << "the grid point itself";
        handle->play (ltt::MonotonicBeat { sync->monotonicBeat.v + (next - sync->beat) });
        run ((int) launcherBeat + 100, c.block);

        auto ons = samplesOf (1, true);
        ASSERT_FALSE (ons.empty());
        EXPECT_EQ (ons.front(), c.beats * launcherBeat);
        handle->stop (std::nullopt);
        run (512, c.block);
    }
}

TEST_F (EngineLauncherPlayback, SlotMidiLinesUpWithTheCompensatedArrangement)
{
    // Track 0's arrangement holds a note over beats 2 to 3; track 1's pad starts on beat 4. A
    // plug-in with latency sits on one of the tracks or on the master: at the output both are
    // heard from their beat's sample, as without it.
    makeMidiClip (track (0), 0.0, 16.0, { { 2.0, 1.0, 48 } });
    auto handle = makePad (1, 0, 1.0, { { 0.0, 1.0, 60 } }, 0.0, 1.0);

    for (const char* where : { "track 0", "track 1", "master" })
    {
        SCOPED_TRACE (where);
        auto state = juce::ValueTree (ltt::IDs::PLUGIN).setProperty (ltt::IDs::type, render_graph_test::LatencyPlugin::xmlTypeName, nullptr);
        auto& list = juce::String (where) == "master" ? edit->getMasterPluginList()
                                                      : track (juce::String (where) == "track 0" ? 0 : 1).pluginList;
        auto plugin = list.insertPlugin (state, -1);
        ASSERT_NE (plugin, nullptr);

        transport().stop (false, true);
        startPlaying();
        ASSERT_EQ (context().getLatencySamples(), render_graph_test::LatencyPlugin::delaySamples);
        run ((int) launcherBeat, 512);
        clearRecorders();
        handle->play (monotonicAt (4.0));
        const auto start = playHeadSample();
        auto out = run ((int) (4 * launcherBeat), 512);

        EXPECT_EQ (samplesOf (0, true), std::vector<juce::int64> { 2 * launcherBeat });
        ASSERT_FALSE (samplesOf (1, true).empty());
        EXPECT_EQ (samplesOf (1, true).front(), 4 * launcherBeat) << "the pad's note on the timeline where it belongs";

        for (auto beat : { 2, 4 })
        {
            SCOPED_TRACE (beat);
            const auto at = (int) (beat * launcherBeat - start);
            EXPECT_NEAR (out.getSample (0, at - 1), 0.0f, 1.0e-5f);
            EXPECT_GT (out.getSample (0, at), 0.5f) << "heard from the beat's sample at the output";
        }

        handle->stop (std::nullopt);
        run (512);
        plugin->removeFromParent();
    }
}
