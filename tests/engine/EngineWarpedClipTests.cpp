#include "RenderGraphTestSupport.h"
#include "StretchTestSupport.h"

#include "engine/graph/AudioClipPlayer.h"
#include "engine/graph/ClipSourceMap.h"
#include "engine/model/clips/AudioFile.h"
#include "tests/support/GtestFixtures.h"

using namespace render_graph_test;

namespace
{
    /** A 2 s file: a 440 Hz sine with clicks at 0, 0.5, 1.0 and 1.5 s. */
    juce::File writeWarpSource (const juce::File& dir)
    {
        return writeSource (dir, "clicks", stretch_test::clickTrain (2.0, { 0.0, 0.5, 1.0, 1.5 }, rate));
    }

    void setTempo (te::Edit& edit, double bpm)
    {
        edit.tempoSequence.getTempo (0)->setBpm (bpm);
    }

    /** Places the click file warped: auto-tempo on with 4 beats of loop info, in a mode. */
    te::WaveAudioClip* addWarpedClip (te::AudioTrack& t, const juce::File& f, double length, int mode = 4)
    {
        auto* c = addClip (t, f, 0.0, length);
        te::LoopInfo info;
        info.setNumBeats (4.0);
        c->setLoopInfo (info);
        c->setTimeStretchMode (mode);
        c->setAutoTempo (true);
        return c;
    }

    /** The clicks of a render against where they belong. The click at a file's very start
        is half a burst, whose centre lies a little after 0: it is expected that far in,
        at the rate (output seconds per file second) the clip starts at. */
    void expectClicksAt (const juce::AudioBuffer<float>& b, std::vector<double> expected, double tolerance = 0.010,
                         double startRate = 1.0)
    {
        static const auto halfClick = (double) stretch_test::findClicks (stretch_test::clickTrain (0.1, { 0.0 }, rate)).front() / rate;
        auto found = stretch_test::inSeconds (stretch_test::findClicks (b), rate);
        ASSERT_EQ (found.size(), expected.size()) << ::testing::PrintToString (found);

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (found[i], expected[i] == 0.0 ? halfClick * startRate : expected[i], tolerance) << "click " << i;
    }

    double peakOf (const juce::AudioBuffer<float>& b, double fromSeconds, double toSeconds)
    {
        auto from = (int) (fromSeconds * rate);
        return stretch_test::peakFrequency (b, 0, from, (int) (toSeconds * rate) - from, rate);
    }
}

class EngineWarpedClip : public qtest::TempHomeTest {};

TEST_F (EngineWarpedClip, AutoTempoPlaysTheBeatsAtTheSongsTempo)
{
    te::Engine engine ("QuorvelWarpTempo");
    auto edit = makeEdit (engine, 1);
    setTempo (*edit, 100.0);
    auto* clip = addWarpedClip (*te::getAudioTracks (*edit)[0], writeWarpSource (home()), 2.4);

    // Four beats at 100 bpm last 2.4 s: the clip grew with the tempo.
    EXPECT_NEAR (clip->getMaximumLength().inSeconds(), 2.4, 1.0e-6);

    auto out = render (*edit, (int) (2.35 * rate), 512);
    expectClicksAt (out, { 0.0, 0.6, 1.2, 1.8 }, 0.010, 1.2);
    EXPECT_NEAR (peakOf (out, 0.05, 2.3), 440.0, 2.0);

    // Looped for 8 beats, the clicks go on at 2.4, 3.0, 3.6 and 4.2 s.
    clip->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (4.0) });
    clip->setPosition ({ { te::TimePosition(), te::TimeDuration::fromSeconds (4.8) }, te::TimeDuration() });
    auto looped = render (*edit, (int) (4.7 * rate), 512);
    expectClicksAt (looped, { 0.0, 0.6, 1.2, 1.8, 2.4, 3.0, 3.6, 4.2 }, 0.010, 1.2);
    EXPECT_NEAR (peakOf (looped, 2.45, 4.7), 440.0, 2.0);
}

TEST_F (EngineWarpedClip, SpeedAndPitchMoveTimeAndPitchApart)
{
    te::Engine engine ("QuorvelWarpSpeed");
    auto edit = makeEdit (engine, 1);
    auto file = writeWarpSource (home());
    auto& track = *te::getAudioTracks (*edit)[0];

    // Normal keeps the library's long windows when slowing down, so its clicks may land
    // up to a window's half off; Better's short windows keep them within 10 ms.
    struct Case { double speed; float semitones; int mode; std::vector<double> clicks; double frequency; double tolerance; };
    const Case cases[] = {
        { 2.0,  0.0f, 4, { 0.0, 0.25, 0.5, 0.75 },  440.0, 0.010 },     // twice as fast, same pitch
        { 1.0, 12.0f, 4, { 0.0, 0.5, 1.0, 1.5 },    880.0, 0.010 },     // an octave up, same time
        { 0.5,  0.0f, 4, { 0.0, 1.0, 2.0, 3.0 },    440.0, 0.010 },
        { 1.0, 12.0f, 3, { 0.0, 0.5, 1.0, 1.5 },    880.0, 0.035 },
        { 0.5,  0.0f, 3, { 0.0, 1.0, 2.0, 3.0 },    440.0, 0.035 },
        // Mode 0: varispeed; time follows the speed, the pitch moves with it, a pitch change is not heard.
        { 1.0, 12.0f, 0, { 0.0, 0.5, 1.0, 1.5 },    440.0, 0.010 },
        { 2.0,  0.0f, 0, { 0.0, 0.25, 0.5, 0.75 },  880.0, 0.010 },
        // A mode the engine does not offer plays as Better.
        { 2.0,  0.0f, 6, { 0.0, 0.25, 0.5, 0.75 },  440.0, 0.010 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("speed ") + juce::String (c.speed) + " pitch " + juce::String (c.semitones)
                      + " mode " + juce::String (c.mode));
        for (auto* old : track.getClips())
            old->removeFromParent();

        auto* clip = addClip (track, file, 0.0, 2.0 / c.speed);
        clip->setSpeedRatio (c.speed);
        clip->setPitchChange (c.semitones);
        clip->setTimeStretchMode (c.mode);

        auto out = render (*edit, (int) ((2.0 / c.speed - 0.05) * rate), 480);
        expectClicksAt (out, c.clicks, c.tolerance, 1.0 / c.speed);
        EXPECT_NEAR (peakOf (out, 0.02, 2.0 / c.speed - 0.02), c.frequency, 2.0);
        EXPECT_EQ (clip->getTimeStretchMode(), c.mode);
    }

    EXPECT_TRUE (te::constants::clipsWithoutStretchPlayResampled);
}

TEST_F (EngineWarpedClip, AModeTheEngineDoesNotOfferIsKeptInTheEdit)
{
    te::Engine engine ("QuorvelWarpMode6");
    auto edit = makeEdit (engine, 1);
    auto* clip = addClip (*te::getAudioTracks (*edit)[0], writeWarpSource (home()), 0.0, 1.0);
    clip->setTimeStretchMode (6);
    clip->setSpeedRatio (2.0);

    // The proxy's own render is where the mode decides how the source is read: a real-time
    // player would play the finished proxy as it is once the background render got there first.
    te::AudioClipPlayer player;
    ASSERT_TRUE (player.prepare (*clip, engine.getAudioFileCache(), rate, te::AudioClipPlayer::Use::proxyRender));
    EXPECT_EQ (player.getPlayback(), te::AudioClipPlayer::Playback::stretched);
    EXPECT_EQ ((int) clip->state["elastiqueMode"], 6);
    EXPECT_TRUE (edit->state.toXmlString().contains ("elastiqueMode=\"6\""));
}

TEST_F (EngineWarpedClip, WarpMarkersMoveTheSourceAlongTheirMap)
{
    te::Engine engine ("QuorvelWarpMarkers");
    auto edit = makeEdit (engine, 1);
    auto* clip = addClip (*te::getAudioTracks (*edit)[0], writeWarpSource (home()), 0.0, 2.5);
    clip->setTimeStretchMode (4);

    auto& warp = clip->getWarpTimeManager();
    warp.removeAllMarkers();
    auto at = [] (double s) { return te::TimePosition::fromSeconds (s); };
    warp.insertMarker ({ at (0.0), at (0.0) });
    warp.insertMarker ({ at (1.0), at (1.5) });
    warp.insertMarker ({ at (2.0), at (2.5) });
    clip->warpTime = true;

    EXPECT_NEAR (warp.warpTimeToSourceTime (at (1.5)).inSeconds(), 1.0, 1.0e-9);

    auto out = render (*edit, (int) (2.45 * rate), 512);
    // Source 0.5 s is half way to the marker at 1.0 → 1.5: 0.75 s; source 1.5 s lies between 1.5 and 2.5 → 2.0 s.
    expectClicksAt (out, { 0.0, 0.75, 1.5, 2.0 }, 0.010, 1.5);
    EXPECT_NEAR (peakOf (out, 1.55, 1.95), 440.0, 3.0);
}

TEST_F (EngineWarpedClip, AReversedClipPlaysTheMirroredRegion)
{
    te::Engine engine ("QuorvelWarpReverse");
    auto edit = makeEdit (engine, 1);

    // A ramp, so that each sample tells where in the file it came from.
    juce::AudioBuffer<float> ramp (2, (int) (2.0 * rate));
    for (int i = 0; i < ramp.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            ramp.setSample (ch, i, (float) i / (float) ramp.getNumSamples());
    auto file = writeSource (home(), "ramp", ramp);

    auto* clip = addClip (*te::getAudioTracks (*edit)[0], file, 0.0, 1.0, 0.25);
    clip->setIsReversed (true);
    auto out = render (*edit, (int) rate, 512);

    // D − f − g = 2 − 0.25 − 1 = 0.75: the output runs from 1.75 s down to 0.75 s of the file.
    const auto n = ramp.getNumSamples();
    auto error = maxError (out, 0, 0, (int) rate, [&] (int i) { return ramp.getSample (0, (int) (1.75 * rate) - 1 - i); });
    EXPECT_EQ (error, 0.0f);
    EXPECT_NEAR (out.getSample (0, 0), 0.875f, 1.0f / (float) n + 1.0e-6f);
}

TEST_F (EngineWarpedClip, AutoPitchMovesToTheNearestKey)
{
    te::Engine engine ("QuorvelAutoPitch");
    auto edit = makeEdit (engine, 1);
    auto* clip = addClip (*te::getAudioTracks (*edit)[0], writeWarpSource (home()), 0.0, 2.0);
    clip->setAutoPitch (true);

    // Key C (0) at the start of the edit.
    edit->pitchSequence.getPitch (0)->setPitch (0);

    struct Case { int root; float shift; };
    const Case cases[] = { { -1, 0.0f }, { 0, 0.0f }, { 2, -2.0f }, { 10, 2.0f }, { 6, -6.0f }, { 7, 5.0f } };
    for (auto& c : cases)
    {
        te::LoopInfo info;
        info.setRootNote (c.root);
        clip->setLoopInfo (info);
        EXPECT_EQ (te::autoPitchSemitones (*clip), c.shift) << c.root;
    }

    // Root A (9) in key C: up 3 semitones, 440 Hz → 523.25 Hz.
    te::LoopInfo info;
    info.setRootNote (9);
    clip->setLoopInfo (info);
    clip->setTimeStretchMode (4);
    auto out = render (*edit, (int) (1.95 * rate), 512);
    EXPECT_NEAR (peakOf (out, 0.02, 1.98), 440.0 * std::pow (2.0, 3.0 / 12.0), 2.0);
    expectClicksAt (out, { 0.0, 0.5, 1.0, 1.5 });
}

TEST_F (EngineWarpedClip, AcidLoopInfoPlaysAtItsOwnLengthAtItsOwnTempo)
{
    te::Engine engine ("QuorvelAcid");
    auto file = home().getChildFile ("acid.wav");
    {
        // 8 beats at 96 bpm last 5 s.
        auto buffer = stretch_test::clickTrain (5.0, { 0.0, 0.625, 2.5, 4.375 }, rate);
        juce::StringPairArray meta;
        meta.set (juce::WavAudioFormat::acidBeats, "8");
        meta.set (juce::WavAudioFormat::acidTempo, "96");
        meta.set (juce::WavAudioFormat::acidRootSet, "1");
        meta.set (juce::WavAudioFormat::acidRootNote, "57");
        meta.set (juce::WavAudioFormat::acidNumerator, "4");
        meta.set (juce::WavAudioFormat::acidDenominator, "4");
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 24, meta, 0));
        ASSERT_NE (w, nullptr);
        ASSERT_TRUE (w->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    }

    te::AudioFile af (file);
    auto info = af.getLoopInfo();
    EXPECT_EQ (info.getNumBeats(), 8.0);
    EXPECT_NEAR (info.getBpm (af), 96.0, 1.0e-6);
    EXPECT_EQ (info.getRootNote(), 9);

    auto edit = makeEdit (engine, 1);
    setTempo (*edit, 96.0);
    auto* clip = addClip (*te::getAudioTracks (*edit)[0], file, 0.0, 5.0);
    clip->setLoopInfo (info);
    clip->setTimeStretchMode (4);
    clip->setAutoTempo (true);
    EXPECT_NEAR (clip->getMaximumLength().inSeconds(), 5.0, 1.0e-6);

    auto out = render (*edit, (int) (4.95 * rate), 512);
    expectClicksAt (out, { 0.0, 0.625, 2.5, 4.375 });
    EXPECT_NEAR (peakOf (out, 0.05, 4.9), 440.0, 2.0);
}
