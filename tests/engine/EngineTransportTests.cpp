#include "EngineTransportSupport.h"

#include "engine/model/tempo/TempoSequence.h"

using namespace transport_test;

class EngineTransport : public EngineTransportTest {};

TEST_F (EngineTransport, PlayAdvancesByExactlyTheSamplesProcessed)
{
    addRampClip();

    struct Case
    {
        double startSeconds;
        std::vector<int> blocks;
    };

    // Blocks shorter and longer than the device's, odd sizes, a single sample.
    const Case cases[] = {
        { 0.0,  { 512, 512, 512, 512 } },
        { 0.25, { 100, 37, 512, 1, 255, 1024, 3 } },
        { 1.0,  { 2000, 64, 64, 700 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.startSeconds);
        transport().setPosition (te::TimePosition::fromSeconds (c.startSeconds));
        transport().play (false);
        ASSERT_TRUE (transport().isPlaying());

        const auto start = (juce::int64) std::llround (c.startSeconds * rate);
        juce::int64 expected = start;

        for (auto n : c.blocks)
        {
            auto out = runBlocks ({ n });
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (rampIndex (out.getSample (0, i)), expected + i) << "block of " << n << ", sample " << i;

            expected += n;
            EXPECT_EQ (playHeadSample(), expected);
            EXPECT_NEAR (transport().getPosition().inSeconds(), (double) expected / rate, 1.0e-9);
        }

        transport().stop (false, false);
    }
}

TEST_F (EngineTransport, RenderBlockAddsIntoTheOutputsItIsGiven)
{
    addRampClip();
    transport().play (false);
    auto& ctx = context();

    // Driven directly, as the device manager does: the context adds to what is there.
    const int n = 300;
    std::vector<float> left (n, 0.25f), right (n, -0.5f), mono (n, 0.0f);
    float* stereo[] = { left.data(), right.data() };
    ctx.renderBlock (nullptr, 0, stereo, 2, n);

    for (int i = 0; i < n; ++i)
    {
        auto expected = (float) (i + 1) / rampScale;
        ASSERT_FLOAT_EQ (left[(size_t) i], 0.25f + expected);
        ASSERT_FLOAT_EQ (right[(size_t) i], -0.5f + expected);
    }

    // One output channel hears the left side; the play head moved on by both blocks.
    float* one[] = { mono.data() };
    ctx.renderBlock (nullptr, 0, one, 1, n);
    EXPECT_EQ (rampIndex (mono[0]), n);
    EXPECT_EQ (playHeadSample(), 2 * n);
}

TEST_F (EngineTransport, TheStoredPositionFollowsPlaybackWithoutChangingTheEdit)
{
    addRampClip();
    edit->resetChangedStatus();

    transport().play (false);
    run (4800);

    // The position reaches the tree on the message thread's timer, not from the callback.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return (double) transport().state[te::IDs::position] > 0.0; },
                                   20 * te::TransportControl::positionUpdateIntervalMs));
    EXPECT_NEAR ((double) transport().state[te::IDs::position], 4800.0 / rate, 1.0e-9);
    EXPECT_FALSE (edit->hasChangedSinceSaved());
}

TEST_F (EngineTransport, ALoopWrapsAtItsEndToTheSample)
{
    addRampClip();

    struct Case
    {
        juce::int64 loopStart, loopEnd, from;
        int numSamples, block;
    };

    // Whole-sample loop ends (the seconds are exact at 48 kHz); the last loop is shorter than a
    // block, so one block wraps several times.
    const Case cases[] = {
        { 24000, 36000, 30000, 20000, 512 },
        { 24000, 36000, 40000, 3000, 512 },     // starts past the end: jumps to the start
        { 1000, 1300, 0, 3000, 512 },
        { 4800, 9600, 9000, 10000, 333 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.loopStart);
        transport().setLoopRange ({ te::TimePosition::fromSeconds ((double) c.loopStart / rate),
                                    te::TimePosition::fromSeconds ((double) c.loopEnd / rate) });
        transport().looping = true;
        transport().setPosition (te::TimePosition::fromSeconds ((double) c.from / rate));
        transport().play (false);

        auto out = run (c.numSamples, c.block);

        // Walk the timeline sample by sample, wrapping by hand.
        auto t = c.from >= c.loopEnd ? c.loopStart : c.from;
        for (int i = 0; i < c.numSamples; ++i)
        {
            ASSERT_EQ (rampIndex (out.getSample (0, i)), t) << "output sample " << i;
            if (++t == c.loopEnd)
                t = c.loopStart;
        }

        EXPECT_EQ (playHeadSample(), t);
        transport().stop (false, false);
    }
}

TEST_F (EngineTransport, TurningTheLoopOffKeepsThePosition)
{
    addRampClip();
    transport().setLoopRange ({ te::TimePosition::fromSeconds (0.1), te::TimePosition::fromSeconds (0.2) });
    transport().looping = true;
    transport().setPosition (te::TimePosition::fromSeconds (0.15));
    transport().play (false);
    run (4000);   // 7200 + 4000 crosses the end at 9600: 1600 samples after 4800

    const juce::int64 expected = 4800 + 1600;
    ASSERT_EQ (playHeadSample(), expected);

    // No loop, an empty range, forced: the play head stays and plays straight on.
    context().getNodePlayHead()->setLoopRange (false, {}, true);
    EXPECT_EQ (playHeadSample(), expected);
    auto out = run (6000);
    EXPECT_EQ (rampIndex (out.getSample (0, 0)), expected);
    EXPECT_EQ (rampIndex (out.getSample (0, 5999)), expected + 5999);
}

TEST_F (EngineTransport, StopHoldsThePositionAndPlayGoesOnFromIt)
{
    addRampClip();
    transport().play (false);
    run (3000, 500);
    transport().stop (false, false);

    EXPECT_FALSE (transport().isPlaying());
    EXPECT_NEAR (transport().getPosition().inSeconds(), 3000.0 / rate, 1.0e-9);
    EXPECT_NEAR ((double) transport().state[te::IDs::position], 3000.0 / rate, 1.0e-9);

    // Stopped: the device hears nothing of the timeline and the position stands.
    auto silent = run (2048);
    EXPECT_EQ (silent.getMagnitude (0, 0, 2048), 0.0f);
    EXPECT_EQ (playHeadSample(), 3000);

    transport().play (false);
    auto out = run (1000, 250);
    EXPECT_EQ (rampIndex (out.getSample (0, 0)), 3000);
    EXPECT_EQ (rampIndex (out.getSample (0, 999)), 3999);

    // Moved while stopped: play starts at the new place.
    transport().stop (false, false);
    transport().setPosition (te::TimePosition::fromSeconds (0.5));
    transport().play (false);
    out = run (100);
    EXPECT_EQ (rampIndex (out.getSample (0, 0)), 24000);
}

TEST_F (EngineTransport, ARestartWhilePlayingRebuildsTheGraphWithoutAGap)
{
    addRampClip();
    transport().play (false);
    run (1024);
    const auto builds = context().getNumGraphBuilds();

    edit->restartPlayback();
    EXPECT_EQ (context().getNumGraphBuilds(), builds + 1);

    auto out = run (2048, 256);
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (rampIndex (out.getSample (0, i)), 1024 + i);
    EXPECT_TRUE (transport().isPlaying());

    // The graph let go of is deleted on the message thread.
    context().collectGarbage();
}

TEST_F (EngineTransport, ThePositionHeardAllowsForTheGraphsLatency)
{
    addRampClip();
    render_graph_test::addPlugin (track(), render_graph_test::LatencyPlugin::xmlTypeName, 0);
    transport().setPosition (te::TimePosition::fromSeconds (0.5));
    transport().play (false);

    ASSERT_EQ (context().getLatencySamples(), render_graph_test::LatencyPlugin::delaySamples);
    auto out = run (2048);

    // The delay line starts empty; after it, what sounds is the play head's own sample.
    for (int i = render_graph_test::LatencyPlugin::delaySamples; i < 2048; ++i)
        ASSERT_EQ (rampIndex (out.getSample (0, i)), 24000 + i);
}

TEST_F (EngineTransport, TheSyncPointCountsMonotonicBeatsAcrossALoop)
{
    // 120 bpm: a beat is 24000 samples. A one-beat loop from beat 2.
    transport().setLoopRange ({ te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (1.5) });
    transport().looping = true;
    transport().setPosition (te::TimePosition::fromSeconds (1.25));   // beat 2.5
    EXPECT_FALSE (context().getSyncPoint().has_value());

    transport().play (false);
    run (12000);                                                      // to the loop end
    auto p = context().getSyncPoint();
    ASSERT_TRUE (p.has_value());
    EXPECT_NEAR (p->monotonicBeat.v.inBeats(), 0.5, 1.0e-9);
    EXPECT_NEAR (p->beat.inBeats(), 2.0, 1.0e-9);

    run (36000);                                                      // 1.5 beats more, wrapped
    p = context().getSyncPoint();
    EXPECT_NEAR (p->monotonicBeat.v.inBeats(), 2.0, 1.0e-9);
    EXPECT_NEAR (p->beat.inBeats(), 2.5, 1.0e-9);
}

TEST_F (EngineTransport, ContextsFollowRendersAndTheEnginesStopAll)
{
    transport().play (false);
    ASSERT_NE (transport().getCurrentPlaybackContext(), nullptr);

    {
        // A render holds no playback graph, and playback comes back after it.
        te::Edit::ScopedRenderStatus rendering (*edit, true);
        EXPECT_EQ (transport().getCurrentPlaybackContext(), nullptr);
        transport().ensureContextAllocated (true);
        EXPECT_EQ (transport().getCurrentPlaybackContext(), nullptr);
    }
    EXPECT_NE (transport().getCurrentPlaybackContext(), nullptr);

    auto second = render_graph_test::makeEdit (*engine, 1);
    transport().play (false);
    second->getTransport().play (false);
    ASSERT_TRUE (transport().isPlaying() && second->getTransport().isPlaying());

    te::TransportControl::stopAllTransports (*engine, false, true);
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_FALSE (second->getTransport().isPlaying());

    transport().freePlaybackContext();
    EXPECT_EQ (transport().getCurrentPlaybackContext(), nullptr);
    EXPECT_FALSE (transport().isPlaying());
}

TEST_F (EngineTransport, DraggingHoldsPlaybackAndLettingGoPlaysOnFromTheNewPlace)
{
    addRampClip();
    transport().play (false);
    run (1000);

    transport().setUserDragging (true);
    transport().setPosition (te::TimePosition::fromSeconds (0.5));
    auto held = run (1024);
    EXPECT_EQ (held.getMagnitude (0, 0, 1024), 0.0f);
    EXPECT_EQ (playHeadSample(), 24000);

    transport().setUserDragging (false);
    auto out = run (512);
    EXPECT_EQ (rampIndex (out.getSample (0, 0)), 24000);
    EXPECT_TRUE (transport().isPlaying());
}

TEST_F (EngineTransport, RecordingNeedsAnArmedInputUnlessAllowedAndStartsAtOnceWhilePlaying)
{
    // No input is armed: refused unless allowed.
    EXPECT_FALSE (transport().record (false, false));
    EXPECT_FALSE (transport().isRecording());
    EXPECT_FALSE (transport().isPlaying());

    // Playing: recording starts where playback is, without a count-in.
    edit->setCountInMode (te::Edit::CountIn::twoBar);
    transport().setPosition (te::TimePosition::fromSeconds (1.0));
    transport().play (false);
    run (4800);
    ASSERT_TRUE (transport().record (false, true));
    EXPECT_TRUE (transport().isRecording());
    EXPECT_FALSE (transport().isCountingIn());
    EXPECT_NEAR (transport().getTimeWhenStarted().inSeconds(), 1.1, 1.0e-9);
    EXPECT_EQ (playHeadSample(), 48000 + 4800);

    // Stopping the recording leaves playback going.
    transport().stopRecording (false);
    EXPECT_FALSE (transport().isRecording());
    EXPECT_TRUE (transport().isPlaying());
}
