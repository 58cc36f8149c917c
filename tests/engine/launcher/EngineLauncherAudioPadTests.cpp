#include "tests/engine/launcher/EngineLauncherSupport.h"

#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "tests/support/AllocationCounter.h"

namespace
{
    namespace lat = tracktion::engine;

    /** A 3-second source holding 4 beats (80 BPM): a 1 kHz burst in its first 0.1 s, then silence. */
    juce::AudioBuffer<float> audioPadSource()
    {
        const int length = (int) (3.0 * transport_test::rate), burst = (int) (0.1 * transport_test::rate);
        juce::AudioBuffer<float> b (2, length);
        b.clear();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < burst; ++i)
                b.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / transport_test::rate));
        return b;
    }

    /** The samples on which the output rises above a level after at least 0.5 s below it. */
    std::vector<int> audioPadOnsets (const juce::AudioBuffer<float>& out)
    {
        std::vector<int> onsets;
        int quiet = (int) transport_test::rate;
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            if (std::abs (out.getSample (0, i)) > 0.05f)
            {
                if (quiet >= (int) (0.5 * transport_test::rate))
                    onsets.push_back (i);
                quiet = 0;
            }
            else
                ++quiet;
        }
        return onsets;
    }
}

/** An audio pad on track 1 made from the source above, looping its 4 beats. */
class EngineLauncherAudioPad : public EngineLauncherPlayback
{
protected:
    std::shared_ptr<lat::LaunchHandle> makeAudioPad (bool autoTempo, int t = 1)
    {
        auto file = render_graph_test::writeSource (home(), "pad", audioPadSource());
        auto* clip = render_graph_test::addClip (track (t), file, 0.0, 3.0);
        EXPECT_NE (clip, nullptr);
        auto info = clip->getLoopInfo();
        info.setNumBeats (4.0);
        clip->setLoopInfo (info);
        clip->setTimeStretchMode (4);
        clip->setUsesProxy (false);
        clip->setLoopRangeBeats (lat::BeatRange (lat::BeatPosition(), lat::BeatDuration::fromBeats (4.0)));
        clip->setAutoTempo (autoTempo);   // after the range, which switches it on

        auto* slot = track (t).getClipSlotList().getClipSlots()[0];
        EXPECT_TRUE (slot->setClip (clip));
        return slot->getClip()->getLaunchHandle();
    }

    /** Launches the pad at once a little into playback; answers the output from the launch. */
    juce::AudioBuffer<float> launchAndPlay (lat::LaunchHandle& handle, double seconds, int block)
    {
        startPlaying();
        run (1000, block);
        handle.play (std::nullopt);
        return run ((int) (seconds * rate), block);
    }
};

TEST_F (EngineLauncherAudioPad, AnAutoTempoPadPlaysItsLoopInTheSongsTempo)
{
    struct Case
    {
        double bpm;
        int block;
        double loopSeconds;
    };

    for (auto c : { Case { 120.0, 512, 2.0 }, Case { 90.0, 441, 8.0 / 3.0 }, Case { 120.0, 17, 2.0 }, Case { 60.0, 480, 4.0 } })
    {
        SCOPED_TRACE (juce::String (c.bpm) + " BPM in blocks of " + juce::String (c.block));
        transport().stop (false, true);
        run (512);
        edit->tempoSequence.getTempo (0)->setBpm (c.bpm);
        for (auto* s : track (1).getClipSlotList().getClipSlots())
            s->setClip (nullptr);
        auto handle = makeAudioPad (true);

        auto out = launchAndPlay (*handle, 3.5 * c.loopSeconds, c.block);
        auto onsets = audioPadOnsets (out);
        ASSERT_EQ (onsets.size(), 4u);
        // The pad starts on its launch sample, and every pass on its wrap's sample just as
        // the launch did (the wrap's sample rounded from the beat).
        const auto loop = c.loopSeconds * rate;
        EXPECT_LE (onsets[0], 1) << "sounds from its launch";
        for (size_t i = 1; i < onsets.size(); ++i)
            EXPECT_NEAR (onsets[i] - onsets[0], std::round ((double) i * loop), 1.0) << "one loop in " << c.loopSeconds << " s";
        handle->stop (std::nullopt);
    }
}

TEST_F (EngineLauncherAudioPad, AnAudioPadFollowsATempoCurve)
{
    // The tempo ramps from 120 BPM at beat 0 to 60 BPM at beat 16: each wrap of the 4-beat
    // loop lands on the sample of its beat, and the loop takes longer each pass.
    edit->tempoSequence.getTempo (0)->setBpm (120.0);
    edit->tempoSequence.getTempo (0)->setCurve (0.0f);
    edit->tempoSequence.insertTempo (lat::BeatPosition::fromBeats (16.0), 60.0, 0.0f);
    auto handle = makeAudioPad (true);
    auto sampleOfBeat = [this] (double beat)
    {
        return (double) std::llround (edit->tempoSequence.toTime (lat::BeatPosition::fromBeats (beat)).inSeconds() * rate);
    };

    for (int block : { 512, 441 })
    {
        SCOPED_TRACE (block);
        transport().stop (false, true);
        startPlaying();
        run (1000, block);
        handle->play (monotonicAt (1.0));
        const auto start = playHeadSample();
        juce::AudioBuffer<float> out;
        {
            qtest::ScopedAudioThreadAllocationCount allocations;
            out = run ((int) (sampleOfBeat (15.5) - (double) start), block);
            EXPECT_EQ (allocations.get(), 0) << "the wraps restart the stretcher without allocating";
        }
        handle->stop (std::nullopt);
        run (512, block);

        auto onsets = audioPadOnsets (out);
        ASSERT_EQ (onsets.size(), 4u);
        const auto launch = sampleOfBeat (1.0) - (double) start;
        EXPECT_NEAR (onsets[0], launch, 1.0) << "sounds from its launch";
        for (size_t i = 1; i < onsets.size(); ++i)
            EXPECT_NEAR (onsets[i] - onsets[0], sampleOfBeat (1.0 + 4.0 * (double) i) - sampleOfBeat (1.0), 1.0)
                << "the wrap on beat " << (1 + 4 * i);
        EXPECT_GT (onsets[3] - onsets[2], onsets[1] - onsets[0] + 0.2 * rate) << "later passes take longer";
    }
}

TEST_F (EngineLauncherAudioPad, APadWithAutoTempoOffIsSilentButPlays)
{
    auto handle = makeAudioPad (false);
    auto out = launchAndPlay (*handle, 2.5, 512);

    EXPECT_EQ (out.getMagnitude (0, 0, out.getNumSamples()), 0.0f) << "warp-off on a pad is silence, not native speed";
    EXPECT_EQ (handle->getPlayingStatus(), lat::LaunchHandle::PlayState::playing);
}

TEST_F (EngineLauncherAudioPad, TheArrangementFallsSilentWhileTheAudioPadSounds)
{
    // Track 0's arrangement is a constant level; the pad on track 1 plays from beat 2 to beat 6.
    auto level = render_graph_test::writeSource (home(), "level", render_graph_test::dc (0.25f, (int) (8 * rate)));
    render_graph_test::addClip (track (0), level, 0.0, 8.0);
    auto handle = makeAudioPad (true);
    startPlaying();
    run ((int) launcherBeat / 2, 700);
    handle->play (monotonicAt (2.0));
    handle->stop (monotonicAt (2.0));   // a stop before the launch cancels it
    handle->play (monotonicAt (2.0));
    auto out = run ((int) (4 * launcherBeat), 700);
    handle->stop (monotonicAt (6.0));
    auto later = run ((int) (4 * launcherBeat), 700);

    const int start = (int) (launcherBeat / 2);   // the output's first sample is the timeline's
    const auto launchAt = (int) (2 * launcherBeat) - start;
    EXPECT_NEAR (out.getSample (0, launchAt - 1), 0.25f, 1.0e-4f) << "the arrangement up to the pad's sample";
    EXPECT_GT (out.getMagnitude (0, launchAt, 2000), 0.3f) << "the pad's burst from its sample";
    EXPECT_LT (std::abs (out.getSample (0, launchAt + (int) launcherBeat)), 0.01f) << "the arrangement silent from there";

    const auto back = (int) (6 * launcherBeat) - start - out.getNumSamples();
    EXPECT_LT (std::abs (later.getSample (0, back - 2000)), 0.01f) << "before the loop's next burst";
    EXPECT_NEAR (later.getSample (0, back), 0.25f, 1.0e-4f) << "the arrangement comes back on the stop's sample";
    EXPECT_NEAR (later.getSample (0, back + 5000), 0.25f, 1.0e-4f);
}

TEST_F (EngineLauncherAudioPad, AnAudioPadOnATrackFedWithLatencyLinesUpWithItsArrangement)
{
    // Track 2's arrangement is a constant level; its own audio pad plays from beat 2 to beat
    // 6. Whether track 2 hears track 0 (which has latency) or not, the output is the same:
    // the pad and the hand-over land on the arrangement's samples.
    auto& fed = addFedTrack();
    auto level = render_graph_test::writeSource (home(), "level", render_graph_test::dc (0.25f, (int) (8 * rate)));
    render_graph_test::addClip (fed, level, 0.0, 8.0);
    auto handle = makeAudioPad (true, 2);
    juce::AudioBuffer<float> reference;

    for (auto feed : { LatentFeed::none, LatentFeed::returnFromLatentTrack, LatentFeed::keyFromLatentTrack })
    {
        SCOPED_TRACE (latentFeedName (feed));
        auto added = feedTrack2 (feed);
        transport().stop (false, true);
        run (512);
        startPlaying();
        run ((int) launcherBeat / 2, 700);
        const auto start = playHeadSample();
        handle->play (monotonicAt (2.0));
        juce::AudioBuffer<float> out;
        {
            qtest::ScopedAudioThreadAllocationCount allocations;
            out = run ((int) (4 * launcherBeat), 700);
            handle->stop (monotonicAt (6.0));
            auto later = run ((int) (4 * launcherBeat), 700);
            EXPECT_EQ (allocations.get(), 0);
            out.setSize (2, out.getNumSamples() + later.getNumSamples(), true);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, (int) (4 * launcherBeat), later, ch, 0, later.getNumSamples());
        }

        const auto launchAt = (int) (2 * launcherBeat - start), stopAt = (int) (6 * launcherBeat - start);
        EXPECT_NEAR (out.getSample (0, launchAt - 1), 0.25f, 1.0e-4f) << "the arrangement up to the pad's sample";
        EXPECT_GT (out.getMagnitude (0, launchAt, 2000), 0.3f) << "the pad's burst from its sample";
        EXPECT_LT (std::abs (out.getSample (0, launchAt + (int) launcherBeat)), 0.01f) << "the arrangement silent from there";
        EXPECT_LT (std::abs (out.getSample (0, stopAt - 2000)), 0.01f) << "before the loop's next burst";
        EXPECT_NEAR (out.getSample (0, stopAt), 0.25f, 1.0e-4f) << "the arrangement comes back on the stop's sample";

        if (feed == LatentFeed::none)
        {
            reference.makeCopyOf (out);
        }
        else
        {
            ASSERT_EQ (out.getNumSamples(), reference.getNumSamples());
            float most = 0.0f;
            int at = 0;
            for (int i = 0; i < out.getNumSamples(); ++i)
                if (auto d = std::abs (out.getSample (0, i) - reference.getSample (0, i)); d > most)
                    std::tie (most, at) = std::make_pair (d, i);
            EXPECT_LT (most, 1.0e-5f) << "sample for sample as without the latency; most apart at " << at;
        }

        for (auto& p : added)
            p->removeFromParent();
    }
}

TEST_F (EngineLauncherAudioPad, AnAudioPadFallsSilentWhenTheTransportStops)
{
    // The pad's sound ends with the transport: the idle blocks after a stop play nothing of
    // it, on a plain track and on one fed with latency, and it sounds again once playing.
    addFedTrack();
    auto handle = makeAudioPad (true, 2);

    for (auto feed : { LatentFeed::none, LatentFeed::returnFromLatentTrack })
    {
        SCOPED_TRACE (latentFeedName (feed));
        auto added = feedTrack2 (feed);
        transport().stop (false, true);
        run (512);
        auto playing = launchAndPlay (*handle, 0.05, 512);
        EXPECT_GT (playing.getMagnitude (0, 0, playing.getNumSamples()), 0.3f) << "the burst plays";

        transport().stop (false, true);
        run (512);
        auto stopped = run (8192);
        EXPECT_EQ (stopped.getMagnitude (0, 0, stopped.getNumSamples()), 0.0f) << "nothing of the pad while stopped";

        handle->stop (std::nullopt);
        run (512);
        for (auto& p : added)
            p->removeFromParent();
    }
}
