/*
 * Renders short stretches of transport playback and compares the metronome with a buffer worked
 * out from beat times alone, so the engine's own timing code never supplies the expected answer.
 * The fixture installs two constant-level click files, which lets a sample's value tell accent
 * from normal. Tests then set up tempo, gain or recording mode, start the transport, pull samples
 * with run() and compare channel 0. Successive run() calls continue from where the last one
 * stopped, so a test that needs a known start sets the position first.
 */
#include "EngineTransportSupport.h"

#include "engine/model/PluginCache.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/plugins/LowPassPlugin.h"

using namespace transport_test;

namespace transport_click_tests
{
    // Both levels are exact in binary floating point, and they differ so that an accent on the
    // wrong beat fails the comparison.
    constexpr float accentLevel = 0.5f, normalLevel = 0.25f;
    constexpr int clickLength = 8;

    /** What the click should add, built from the beat times alone: beat k at
        round(k × 60 / bpm × rate), relative to the first output sample (which plays
        timeline sample `from`). */
    inline juce::AudioBuffer<float> expectedClicks (juce::int64 from, int numSamples, double bpm, int beatsPerBar,
                                                    float gain, int firstBeat, int numBeats)
    {
        juce::AudioBuffer<float> b (1, numSamples);
        b.clear();

        // Beats outside the buffer cost nothing, so callers may pass a generous range of beats.
        for (int k = firstBeat; k < firstBeat + numBeats; ++k)
        {
            // Rounding each beat from zero keeps errors from adding up. At 135 bpm beat 1 is at
            // 21333 and beat 2 at 42667, where doubling the rounded beat would give 42666.
            auto at = (juce::int64) std::llround (k * 60.0 / bpm * rate) - from;
            // The second modulo keeps negative beats in range: with 4 beats to the bar, k = -1
            // gives 3 (normal) and k = -4 gives 0 (accent).
            auto level = (((k % beatsPerBar) + beatsPerBar) % beatsPerBar == 0 ? accentLevel : normalLevel) * gain;
            // Bounds are checked per sample, so a click that straddles either end of the buffer
            // keeps the part that falls inside.
            for (int i = 0; i < clickLength; ++i)
                if (at + i >= 0 && at + i < numSamples)
                    b.addSample (0, (int) (at + i), level);
        }

        return b;
    }

    // Largest absolute error over the first n samples of channel 0; both buffers must hold at
    // least n samples, and other channels are not looked at.
    inline float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int n)
    {
        float d = 0.0f;
        for (int i = 0; i < n; ++i)
            d = std::max (d, std::abs (a.getSample (0, i) - b.getSample (0, i)));
        return d;
    }
}

using namespace transport_click_tests;

class EngineTransportClick : public EngineTransportTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the lines below use its engine and home
        // directory.
        EngineTransportTest::SetUp();
        te::ClickGenerator::setClickWaveFile (*engine, true, writeClick (home(), "accent", accentLevel, clickLength).getFullPathName());
        te::ClickGenerator::setClickWaveFile (*engine, false, writeClick (home(), "normal", normalLevel, clickLength).getFullPathName());
    }

    // Changes the tempo and time signature in force at time zero; beatsPerBar in expectedClicks
    // must match the numerator given here.
    void setTempo (double bpm, int numerator)
    {
        edit->tempoSequence.getTempoAt (te::TimePosition()).setBpm (bpm);
        edit->tempoSequence.getTimeSigAt (te::TimePosition()).setNumerator (numerator);
    }
};

TEST_F (EngineTransportClick, TheClickLandsOnEveryBeatWithTheAccentOnTheBar)
{
    struct Case
    {
        double bpm;
        int numerator;
        float gain;
        double fromSeconds;
    };

    // 120 bpm: 24000 samples a beat; 90: 32000; 100: 28800; 135: 21333.3 (rounded per beat).
    const Case cases[] = {
        { 120.0, 4, 1.0f, 0.0 },
        { 90.0, 3, 0.5f, 0.0 },
        { 100.0, 4, 1.0f, 1.3 },
        { 135.0, 7, 1.0f, 0.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.bpm);
        setTempo (c.bpm, c.numerator);
        edit->clickTrackEnabled = true;
        edit->setClickTrackVolume (c.gain);
        transport().ensureContextAllocated (true);   // a graph with this tempo
        transport().setPosition (te::TimePosition::fromSeconds (c.fromSeconds));
        transport().play (false);

        const int numSamples = 300000;
        // The 1.3 s case starts at sample 62400, between beat 2 (57600) and beat 3 (86400) at 100
        // bpm, so its first click is expected at output sample 24000.
        const auto from = (juce::int64) std::llround (c.fromSeconds * rate);
        auto out = run (numSamples, 480);
        // 32 beats outlast the buffer in each case: even at 135 bpm they span about 682667
        // samples.
        auto expected = expectedClicks (from, numSamples, c.bpm, c.numerator, c.gain, 0, 32);

        EXPECT_LT (maxDifference (out, expected, numSamples), 1.0e-6f);
        // Guards against a pass by silence: two empty buffers would also agree.
        EXPECT_GT (expected.getMagnitude (0, 0, numSamples), 0.0f);
        transport().stop (false, false);
    }
}

TEST_F (EngineTransportClick, TheClickOnlyWhileRecordingWaitsForARecording)
{
    edit->clickTrackEnabled = true;
    edit->clickTrackRecordingOnly = true;
    transport().play (false);
    auto quiet = run (48000);
    EXPECT_EQ (quiet.getMagnitude (0, 0, 48000), 0.0f);
    transport().stop (false, false);

    // The silent pass moved the position on, so it goes back to zero, where expectedClicks starts
    // counting.
    transport().setPosition (te::TimePosition());
    ASSERT_TRUE (transport().record (false, true));
    auto out = run (48000);
    // Two beats fill the second of audio, at 0 and 24000; beat 2 would fall at 48000, just past
    // the end. The gain is read from the edit because this test leaves it at its default.
    auto expected = expectedClicks (0, 48000, 120.0, 4, edit->getClickTrackVolume(), 0, 2);
    EXPECT_LT (maxDifference (out, expected, 48000), 1.0e-6f);
}

TEST_F (EngineTransportClick, TheBuiltInClicksSoundWhenNoFileIsSet)
{
    te::ClickGenerator::setClickWaveFile (*engine, true, {});
    te::ClickGenerator::setClickWaveFile (*engine, false, {});
    edit->clickTrackEnabled = true;
    edit->setClickTrackVolume (1.0f);
    transport().play (false);

    auto out = run (48000);
    // Beat 0 (accent) and beat 1 at 24000: silent before each, sounding right after.
    EXPECT_GT (out.getMagnitude (0, 0, 100), 0.1f);
    // Starts at 12000 to give the first click's tail time to die away, then requires exact silence
    // up to the next beat.
    EXPECT_EQ (out.getMagnitude (0, 12000, 12000), 0.0f);
    EXPECT_GT (out.getMagnitude (0, 24000, 100), 0.1f);
    EXPECT_GT (out.getMagnitude (0, 0, 2000), out.getMagnitude (0, 24000, 2000));

    // A silent click file silences both.
    auto silent = home().getChildFile ("silent.wav");
    juce::AudioBuffer<float> zeros (1, 64);
    zeros.clear();
    qtest::audio::write (silent, zeros, 44100.0, 16);
    te::ClickGenerator::setClickWaveFile (*engine, true, silent.getFullPathName());
    te::ClickGenerator::setClickWaveFile (*engine, false, silent.getFullPathName());
    // Playback is already running, so it is restarted before listening for the new files.
    edit->restartPlayback();
    EXPECT_EQ (run (48000).getMagnitude (0, 0, 48000), 0.0f);
}

TEST_F (EngineTransportClick, ACountInClicksItsBarsBeforeTheRecordingStarts)
{
    struct Case
    {
        te::Edit::CountIn mode;
        int beats;
    };

    // The beat counts assume four beats to the bar, which the test leaves as the edit's default.
    const Case cases[] = { { te::Edit::CountIn::oneBar, 4 }, { te::Edit::CountIn::twoBar, 8 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.beats);
        edit->setCountInMode (c.mode);
        // 3 s is beat 6 at 120 bpm, not a bar line. One bar of count-in starts at 1 s, and two
        // bars start at -1 s, before the timeline's zero.
        transport().setPosition (te::TimePosition::fromSeconds (3.0));
        ASSERT_TRUE (transport().record (false, true));
        ASSERT_TRUE (transport().isRecording());
        EXPECT_TRUE (transport().isCountingIn());

        // 120 bpm: the count-in starts half a second a beat before the recording's start.
        EXPECT_NEAR (transport().getPosition().inSeconds(), 3.0 - 0.5 * c.beats, 1.0e-9);
        EXPECT_NEAR (transport().getTimeWhenStarted().inSeconds(), 3.0, 1.0e-9);

        const int countInSamples = c.beats * 24000, numSamples = countInSamples + 48000;
        // Runs exactly the count-in and no further, so the checks after it see the moment when
        // recording takes over.
        auto out = run (countInSamples, 512);
        EXPECT_FALSE (transport().isCountingIn());
        EXPECT_NEAR (transport().getPosition().inSeconds(), 3.0, 1.0e-9);

        // The click is off: only the count-in's beats sound, accented on each bar.
        auto rest = run (numSamples - countInSamples, 512);
        juce::AudioBuffer<float> all (1, numSamples);
        all.copyFrom (0, 0, out, 0, 0, countInSamples);
        all.copyFrom (0, countInSamples, rest, 0, 0, numSamples - countInSamples);

        // Beats are numbered from the start of the count-in, so its first click is the accent
        // although the timeline is mid-bar there.
        auto expected = expectedClicks (0, numSamples, 120.0, 4, edit->getClickTrackVolume(), 0, c.beats);
        EXPECT_LT (maxDifference (all, expected, numSamples), 1.0e-6f);

        transport().stop (false, false);
        EXPECT_FALSE (transport().isRecording());
    }
}

TEST_F (EngineTransportClick, AClickFileAtAnotherRateStartsOnItsBeatAndKeepsItsLength)
{
    // 441 samples at 44.1 kHz: 10 ms, which is 480 samples at the device's 48 kHz.
    juce::AudioBuffer<float> b (1, 441);
    juce::FloatVectorOperations::fill (b.getWritePointer (0), 0.5f, 441);
    auto f = home().getChildFile ("slow.wav");
    qtest::audio::write (f, b, 44100.0, 32);
    te::ClickGenerator::setClickWaveFile (*engine, true, f.getFullPathName());
    te::ClickGenerator::setClickWaveFile (*engine, false, f.getFullPathName());

    edit->clickTrackEnabled = true;
    edit->setClickTrackVolume (1.0f);
    transport().setPosition (te::TimePosition::fromSeconds (0.25));   // the next beat is 12000 samples on
    transport().play (false);
    auto out = run (24000);

    EXPECT_EQ (out.getMagnitude (0, 0, 12000), 0.0f);
    EXPECT_FLOAT_EQ (out.getSample (0, 12000), 0.5f);
    // Sample 470 lies beyond the file's 441 samples, so it sounds only if the click was resampled
    // to the device rate.
    EXPECT_FLOAT_EQ (out.getSample (0, 12000 + 470), 0.5f);
    // Sample 480 itself is left unchecked, at the boundary of the resampled click; from 481 on the
    // output must be exactly zero.
    EXPECT_EQ (out.getMagnitude (0, 12000 + 481, 24000 - 12481), 0.0f);
}

TEST_F (EngineTransportClick, RebuildsWhilePlayingPrepareNoPluginTwiceAndReadNoClickFileAgain)
{
    auto filter = edit->getPluginCache().createNewPlugin (juce::Identifier (te::LowPassPlugin::xmlTypeName), {});
    ASSERT_NE (track().pluginList.insertPlugin (filter, 0), nullptr);
    edit->clickTrackEnabled = true;
    edit->setClickTrackVolume (1.0f);
    transport().play (false);

    auto first = run (24000);
    // The same plugin pointers are checked again after the rebuilds, so a second prepare of any of
    // them shows up in its count.
    const auto plugins = edit->getAllPlugins();
    ASSERT_GE (plugins.size(), 2);
    for (auto* p : plugins)
        EXPECT_EQ (p->getNumPrepares(), 1) << p->getName();

    const auto soundsMade = context().getNumClickSoundsMade();
    const auto builds = context().getNumGraphBuilds();
    EXPECT_EQ (soundsMade, 2) << "each click file read once";

    // 480 divides a beat of 24000 samples, so rebuilds 0 and 50 fall exactly on a beat, where a
    // lost or doubled click is most likely to show.
    constexpr int numRebuilds = 100, between = 480;
    juce::AudioBuffer<float> out (2, 24000 + numRebuilds * between);
    out.copyFrom (0, 0, first, 0, 0, 24000);
    for (int i = 0; i < numRebuilds; ++i)
    {
        context().rebuildGraph();
        auto block = run (between, between);
        out.copyFrom (0, 24000 + i * between, block, 0, 0, between);
    }

    EXPECT_EQ (context().getNumGraphBuilds(), builds + numRebuilds);
    EXPECT_EQ (context().getNumClickSoundsMade(), soundsMade);
    for (auto* p : plugins)
        EXPECT_EQ (p->getNumPrepares(), 1) << p->getName();

    // Heard as without the rebuilds: every click in its place, from the files.
    const int n = out.getNumSamples();
    // n is 72000, which gives beats 0 to 3; beat 3 lands at the buffer's end and adds nothing.
    auto expected = expectedClicks (0, n, 120.0, 4, 1.0f, 0, n / 24000 + 1);
    EXPECT_LT (maxDifference (out, expected, n), 1.0e-6f);

    // A click file that changes is read again at the next rebuild, the other is kept.
    writeClick (home(), "normal", normalLevel, 2 * clickLength);
    context().rebuildGraph();
    EXPECT_EQ (context().getNumClickSoundsMade(), soundsMade + 1);
    for (auto* p : plugins)
        EXPECT_EQ (p->getNumPrepares(), 1) << p->getName();
}
