#include "daw/devices/ClickPlugin.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawOpenReports.h"

#include "engine/devices/DeviceManager.h"
#include "engine/graph/Renderer.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"

namespace te = tracktion::engine;

namespace app_metronome_tests
{
    constexpr double sampleRate = 44100.0;
    constexpr int deviceBlock = 512;

    /** A click that should start at a sample of the output. */
    struct Expected
    {
        juce::int64 sample;
        bool accent;
    };

    inline float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
    {
        float d = 0.0f;
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            d = std::max (d, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
        return d;
    }
}

using namespace app_metronome_tests;

/** An edit with the metronome at the end of its master list, playing into a fake device at
    44.1 kHz with the engine's own click silenced (as the program does). */
class DawMetronome : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelMetronomeTests");
        dawsession::registerNativeNodes (*engine);
        dawsession::silenceEngineClick (*engine);

        qtest::FakeAudioDeviceOptions o;
        o.sampleRate = sampleRate;
        o.blockSize = deviceBlock;
        o.numInputChannels = 0;
        fake = qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, o);
        ASSERT_NE (fake, nullptr);

        edit = render_graph_test::makeEdit (*engine, 1);
        click = dawsession::ensureMetronome (*edit);
        ASSERT_NE (click, nullptr);
        edit->clickTrackEnabled = true;
        edit->setClickTrackVolume (1.0f);
        edit->getUndoManager().clearUndoHistory();
    }

    void TearDown() override
    {
        edit.reset();
        engine->getDeviceManager().deviceManager.closeAudioDevice();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    te::TransportControl& transport()     { return edit->getTransport(); }

    void setTempo (double bpm, int numerator, int denominator)
    {
        edit->tempoSequence.getTempoAt (te::TimePosition()).setBpm (bpm);
        auto& sig = edit->tempoSequence.getTimeSigAt (te::TimePosition());
        sig.setNumerator (numerator);
        sig.setDenominator (denominator);
    }

    /** Plays from a timeline sample with a graph made for the edit as it is now. */
    void playFrom (juce::int64 sample)
    {
        transport().ensureContextAllocated (true);
        transport().setPosition (te::TimePosition::fromSeconds ((double) sample / sampleRate));
        transport().play (false);
    }

    /** Runs device blocks for numSamples samples; answers both output channels. */
    juce::AudioBuffer<float> run (int numSamples, int block = deviceBlock)
    {
        juce::AudioBuffer<float> out (2, numSamples);
        for (int done = 0; done < numSamples; done += block)
        {
            const int n = std::min (block, numSamples - done);
            fake->processBlock (n);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, fake->getOutputBuffer(), ch, 0, n);
        }
        return out;
    }

    /** The sample of a beat of the edit's tempo map. */
    juce::int64 sampleOfBeat (double beat) const
    {
        return (juce::int64) std::llround (edit->tempoSequence.toTime (te::BeatPosition::fromBeats (beat)).inSeconds() * sampleRate);
    }

    /** Clicks every `step` beats, the accent on every perBar-th, up to a sample. */
    std::vector<Expected> clicksEvery (double step, int perBar, juce::int64 until) const
    {
        std::vector<Expected> clicks;
        for (int k = 0; sampleOfBeat (k * step) < until; ++k)
            clicks.push_back ({ sampleOfBeat (k * step), k % perBar == 0 });
        return clicks;
    }

    /** The output the clicks make from timeline sample `from` on: one voice, each click
        cutting the one before, at the level given. */
    juce::AudioBuffer<float> expectedOutput (const std::vector<Expected>& clicks, juce::int64 from, int numSamples,
                                             int sound, float gain) const
    {
        juce::AudioBuffer<float> out (2, numSamples);
        out.clear();

        for (size_t i = 0; i < clicks.size(); ++i)
        {
            auto& buffer = click->getClickBuffer (sound, clicks[i].accent);
            auto end = clicks[i].sample + buffer.getNumSamples();
            if (i + 1 < clicks.size())
                end = std::min (end, clicks[i + 1].sample);

            for (auto s = clicks[i].sample; s < end; ++s)
                if (s - from >= 0 && s - from < numSamples)
                    for (int ch = 0; ch < 2; ++ch)
                        out.setSample (ch, (int) (s - from), buffer.getSample (0, (int) (s - clicks[i].sample)) * gain);
        }

        return out;
    }

    std::unique_ptr<te::Engine> engine;
    qtest::FakeAudioIODevice* fake = nullptr;
    std::unique_ptr<te::Edit> edit;
    te::ClickPlugin* click = nullptr;
};

TEST_F (DawMetronome, RhythmAndSoundNamesAreExactOrTheDefault)
{
    struct Case
    {
        bool rhythm;
        const char* given;
        const char* stored;
        int index;
    };

    const Case cases[] = {
        { true, "1/3", "auto", 0 },   { true, "1/8T", "1/8T", 7 },  { true, "Bar", "auto", 0 },
        { true, "bar", "bar", 1 },    { true, "1/16T", "1/16T", 9 }, { true, "", "auto", 0 },
        { false, "Wood", "classic", 0 }, { false, "wood", "wood", 2 }, { false, "click", "click", 1 },
        { false, "beep", "classic", 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        if (c.rhythm)
        {
            click->setRhythm (c.given);
            EXPECT_EQ (click->getRhythm(), c.stored);
            EXPECT_EQ (click->state.getProperty ("clickRhythm").toString(), c.stored);
            EXPECT_EQ (click->getRhythmIndex(), c.index);
        }
        else
        {
            click->setSound (c.given);
            EXPECT_EQ (click->state.getProperty ("clickSound").toString(), c.stored);
            EXPECT_EQ (click->getSoundIndex(), c.index);
        }
    }

    // A stored text that is no rhythm keeps its text and plays as "auto".
    click->setRhythm ("1/4");
    click->state.setProperty ("clickRhythm", "1/5", nullptr);
    EXPECT_EQ (click->getRhythm(), "1/5");
    EXPECT_EQ (click->getRhythmIndex(), 0);
}

TEST_F (DawMetronome, EachRhythmClicksOnItsNotesWithTheBarLinesAccented)
{
    struct Case
    {
        const char* rhythm;
        int numerator, denominator;
        double stepBeats;   // beats of the signature between clicks
        int perBar;
        int sound;
    };

    const Case cases[] = {
        { "auto", 4, 4, 1.0, 4, 0 },
        { "bar", 4, 4, 4.0, 1, 0 },
        { "1/8T", 4, 4, 1.0 / 3.0, 12, 1 },
        { "auto", 6, 8, 1.0, 6, 2 },          // six eighths to the bar
        { "1/4", 6, 8, 2.0, 3, 0 },
        { "1/16", 3, 4, 0.25, 12, 1 },
        { "bar", 7, 8, 7.0, 1, 2 },
        { "1/2T", 4, 4, 4.0 / 3.0, 3, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rhythm) + " in " + juce::String (c.numerator) + "/" + juce::String (c.denominator));
        transport().stop (false, false);
        setTempo (137.0, c.numerator, c.denominator);
        click->setRhythm (c.rhythm);
        click->setSound (te::ClickPlugin::soundNames[(size_t) c.sound]);
        playFrom (0);

        // Two bars and a bit, in device blocks that cut through the clicks.
        const int numSamples = (int) sampleOfBeat (2.3 * c.numerator);
        auto out = run (numSamples);
        auto clicks = clicksEvery (c.stepBeats, c.perBar, numSamples);
        auto expected = expectedOutput (clicks, 0, numSamples, c.sound, 1.0f);

        ASSERT_GT ((int) clicks.size(), c.perBar);
        EXPECT_EQ (std::count_if (clicks.begin(), clicks.end(), [&] (auto& e) { return e.sample < sampleOfBeat (c.numerator); }),
                   c.perBar) << "clicks in the first bar";
        EXPECT_LT (largestDifference (out, expected, 0), 1.0e-6f);
        EXPECT_LT (largestDifference (out, expected, 1), 1.0e-6f);
        EXPECT_GT (expected.getMagnitude (0, numSamples), 0.5f);
    }
}

TEST_F (DawMetronome, AClickNearTheBlockEndStartsThereAndGoesOnInTheNextBlock)
{
    // 120 bpm: beat 1 at 22050. Starting 502 samples before it puts it 10 samples before
    // the end of the first 512-sample block.
    const juce::int64 from = sampleOfBeat (1.0) - (deviceBlock - 10);
    playFrom (from);
    auto out = run (3 * deviceBlock);

    auto& normal = click->getClickBuffer (0, false);
    for (int i = 0; i < 3 * deviceBlock; ++i)
    {
        const int intoClick = i - (deviceBlock - 10);
        const float expected = intoClick >= 0 ? normal.getSample (0, intoClick) : 0.0f;
        ASSERT_NEAR (out.getSample (0, i), expected, 1.0e-7f) << "sample " << i;
    }

    EXPECT_GT (out.getMagnitude (0, deviceBlock - 10, 10), 0.0f) << "the click starts in the first block";
    EXPECT_GT (out.getMagnitude (0, deviceBlock, deviceBlock), 0.1f) << "and goes on in the next";
}

TEST_F (DawMetronome, TheClickVolumeIsHeldBetweenAFifthAndFull)
{
    struct Case
    {
        float volume, played;
    };

    const Case cases[] = { { 0.0f, 0.2f }, { 2.0f, 1.0f }, { 0.5f, 0.5f }, { 0.1f, 0.2f } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.volume);
        transport().stop (false, false);
        edit->clickTrackGain = c.volume;   // the edit's own setter would hold it to 0..1 first
        playFrom (0);

        const int numSamples = (int) sampleOfBeat (2.0);
        auto out = run (numSamples);
        auto expected = expectedOutput (clicksEvery (1.0, 4, numSamples), 0, numSamples, 0, c.played);
        EXPECT_LT (largestDifference (out, expected, 0), 1.0e-6f);
        EXPECT_NEAR (out.getMagnitude (0, 0, 2205), click->getClickBuffer (0, true).getMagnitude (0, 0, 2205) * c.played, 1.0e-6f);
    }
}

TEST_F (DawMetronome, StoppingCutsTheClickAndAStandingTransportAddsNothing)
{
    playFrom (0);
    auto first = run (deviceBlock);
    ASSERT_GT (first.getMagnitude (0, 0, deviceBlock), 0.5f) << "the accent sounds";

    // Stopped in the middle of the accent: the rest of it is cut.
    transport().stop (false, false);
    auto after = run (30 * deviceBlock);
    EXPECT_EQ (after.getMagnitude (0, 0, after.getNumSamples()), 0.0f);

    // Playing again picks up where the play head is, with clicks on the beats.
    const auto from = (juce::int64) std::llround (transport().getPosition().inSeconds() * sampleRate);
    transport().play (false);
    const int numSamples = (int) (sampleOfBeat (2.0) - from);
    auto again = run (numSamples);
    std::vector<Expected> clicks;
    for (auto& e : clicksEvery (1.0, 4, sampleOfBeat (2.0) + 1))
        if (e.sample >= from)
            clicks.push_back (e);
    ASSERT_EQ (clicks.size(), 2u) << "beats 1 and 2";
    auto expected = expectedOutput (clicks, from, numSamples, 0, 1.0f);
    EXPECT_GT (expected.getMagnitude (0, numSamples), 0.1f);
    EXPECT_LT (largestDifference (again, expected, 0), 1.0e-6f);
}

TEST_F (DawMetronome, TheEditsClickSettingsDecideWhenItSounds)
{
    struct Case
    {
        const char* what;
        bool enabled, recordingOnly, record;
        double rangeStart, rangeEnd;
        juce::int64 firstSoundingSample;   // -1: silent throughout
    };

    // 120 bpm: beats at 0, 22050, 44100, 66150.
    const Case cases[] = {
        { "off", false, false, false, 0.0, 0.0, -1 },
        { "only while recording, playing", true, true, false, 0.0, 0.0, -1 },
        { "only while recording, recording", true, true, true, 0.0, 0.0, 0 },
        { "off but inside the always range", false, false, false, 0.0, 10.0, 0 },
        { "a range that holds the later blocks only", false, false, false, 0.4, 10.0, 22050 },
        { "a range between the beats", false, false, false, 0.1, 0.4, -1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        transport().stop (false, false);
        edit->clickTrackEnabled = c.enabled;
        edit->clickTrackRecordingOnly = c.recordingOnly;
        edit->setClickTrackRange ({ te::TimePosition::fromSeconds (c.rangeStart), te::TimePosition::fromSeconds (c.rangeEnd) });
        transport().ensureContextAllocated (true);
        transport().setPosition (te::TimePosition());

        if (c.record)
            ASSERT_TRUE (transport().record (false, true));
        else
            transport().play (false);

        const int numSamples = (int) sampleOfBeat (3.5);
        auto out = run (numSamples);

        if (c.firstSoundingSample < 0)
        {
            EXPECT_EQ (out.getMagnitude (0, 0, numSamples), 0.0f);
            continue;
        }

        std::vector<Expected> clicks;
        for (auto& e : clicksEvery (1.0, 4, numSamples))
            if (e.sample >= c.firstSoundingSample)
                clicks.push_back (e);

        auto expected = expectedOutput (clicks, 0, numSamples, 0, 1.0f);
        EXPECT_GT (expected.getMagnitude (0, numSamples), 0.1f);
        EXPECT_LT (largestDifference (out, expected, 0), 1.0e-6f);

        if (c.record)
            transport().stopRecording (true);
    }
}

TEST_F (DawMetronome, ACountInClicksItsBeatsWhetherOrNotTheMetronomeIsOn)
{
    struct Case
    {
        const char* what;
        bool enabled, recordingOnly;
        bool clicksAfter;   // the metronome goes on clicking once the take has begun
    };

    const Case cases[] = {
        { "metronome off", false, false, false },
        { "metronome off, only while recording", false, true, false },
        { "metronome on", true, false, true },
        { "metronome on, only while recording", true, true, true },
    };

    // 120 bpm in 4/4: a take from 2.25 s counts in one bar from 0.25 s, off the beat grid,
    // so the count-in's clicks are told apart from the metronome's.
    const double takeStart = 2.25, beatSeconds = 0.5;
    const auto countInStart = (juce::int64) std::llround ((takeStart - 4 * beatSeconds) * sampleRate);
    const auto takeSample = (juce::int64) std::llround (takeStart * sampleRate);
    const int numSamples = (int) (takeSample - countInStart) + (int) sampleOfBeat (3.5);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        transport().stop (false, false);
        edit->clickTrackEnabled = c.enabled;
        edit->clickTrackRecordingOnly = c.recordingOnly;
        edit->setCountInMode (te::Edit::CountIn::oneBar);
        transport().ensureContextAllocated (true);
        transport().setPosition (te::TimePosition::fromSeconds (takeStart));
        ASSERT_TRUE (transport().record (false, true));
        ASSERT_TRUE (transport().isCountingIn());

        auto out = run (numSamples);

        std::vector<Expected> clicks;
        for (int k = 0; k < 4; ++k)
            clicks.push_back ({ countInStart + (juce::int64) std::llround (k * beatSeconds * sampleRate), k == 0 });

        if (c.clicksAfter)
            for (auto& e : clicksEvery (1.0, 4, countInStart + numSamples))
                if (e.sample >= takeSample)
                    clicks.push_back (e);

        auto expected = expectedOutput (clicks, countInStart, numSamples, 0, 1.0f);
        EXPECT_GT (expected.getMagnitude (0, 0, (int) (takeSample - countInStart)), 0.1f);
        EXPECT_LT (largestDifference (out, expected, 0), 1.0e-6f);
        EXPECT_LT (largestDifference (out, expected, 1), 1.0e-6f);

        if (! c.clicksAfter)
            EXPECT_EQ (out.getMagnitude (0, (int) (takeSample - countInStart), numSamples - (int) (takeSample - countInStart)), 0.0f)
                << "the take itself is silent with the metronome off";

        transport().stopRecording (true);
    }
}

TEST_F (DawMetronome, UndoingARhythmChangeSwitchesTheAudibleRhythmBackAtOnce)
{
    auto& um = edit->getUndoManager();
    um.beginNewTransaction ("metronome rhythm");
    click->setRhythm ("bar");
    playFrom (0);

    // "bar": beat 1 (22050) stays silent.
    const int firstPart = 30000;
    auto before = run (firstPart, 500);
    auto expectedBefore = expectedOutput ({ { 0, true } }, 0, firstPart, 0, 1.0f);
    EXPECT_LT (largestDifference (before, expectedBefore, 0), 1.0e-6f);

    // Undone while playing: beat 2 (44100) clicks again.
    um.beginNewTransaction();
    ASSERT_TRUE (um.undo());
    EXPECT_EQ (click->getRhythm(), "auto");
    const int secondPart = (int) sampleOfBeat (3.0) + 100 - firstPart;
    auto after = run (secondPart, 500);
    auto expectedAfter = expectedOutput ({ { sampleOfBeat (2.0), false }, { sampleOfBeat (3.0), false } },
                                         firstPart, secondPart, 0, 1.0f);
    EXPECT_GT (expectedAfter.getMagnitude (0, secondPart), 0.1f);
    EXPECT_LT (largestDifference (after, expectedAfter, 0), 1.0e-6f);

    ASSERT_TRUE (um.redo());
    EXPECT_EQ (click->getRhythmIndex(), 1);
}

TEST_F (DawMetronome, AnExportCarriesNoClick)
{
    render_graph_test::addClip (*te::getAudioTracks (*edit)[0],
                                render_graph_test::writeSource (home(), "level", render_graph_test::dc (0.25f, 88200), sampleRate),
                                0.0, 2.0);

    te::Renderer::Parameters p (*edit);
    p.destFile = home().getChildFile ("out/mix.wav");
    p.sampleRateForAudio = sampleRate;
    p.bitDepth = 32;
    p.time = { te::TimePosition(), te::TimePosition::fromSeconds (1.5) };
    auto task = te::render_utils::createRenderTask (p, "Export", nullptr, nullptr);
    ASSERT_NE (task, nullptr);
    while (task->runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain) {}
    ASSERT_TRUE (task->errorMessage.isEmpty()) << task->errorMessage;
    task.reset();   // the render is over

    // The clip's level throughout, no click on any beat.
    auto file = qtest::audio::read (p.destFile);
    ASSERT_EQ (file.getNumSamples(), 66150);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (render_graph_test::maxError (file, ch, 0, file.getNumSamples(), [] (int) { return 0.25; }), 1.0e-6f);

    // Played, the same edit clicks.
    playFrom (0);
    auto played = run (deviceBlock);
    EXPECT_GT (played.getMagnitude (0, 0, deviceBlock), 0.5f);
}

TEST_F (DawMetronome, TheClicksAreSynthesisedAsTheirRecipesSay)
{
    struct Case
    {
        int sound;
        bool accent;
        double rate;
        int length;
        double freq, decay, partial;
        float gain;
    };

    transport().freePlaybackContext();
    ASSERT_FALSE (click->isInitialised());

    const Case cases[] = {
        { 0, true, 44100.0, 2205, 1600.0, 0.012, 0.0, 1.0f },
        { 0, false, 44100.0, 2205, 1000.0, 0.012, 0.0, 0.7f },
        { 1, true, 44100.0, 882, 2200.0, 0.004, 0.0, 1.0f },
        { 2, false, 44100.0, 3528, 780.0, 0.03, 1.5, 0.7f },
        { 2, true, 48000.0, 3840, 1000.0, 0.03, 1.5, 1.0f },
        { 1, false, 48000.0, 960, 1500.0, 0.004, 0.0, 0.7f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sound) + (c.accent ? " accent at " : " normal at ") + juce::String (c.rate));
        click->baseClassInitialise ({ te::TimePosition(), c.rate, 512 });
        auto& b = click->getClickBuffer (c.sound, c.accent);
        ASSERT_EQ (b.getNumSamples(), c.length);

        // The 1 ms fade: the last samples are the decaying wave times a line to zero.
        const double fade = c.rate * 0.001, w = juce::MathConstants<double>::twoPi * c.freq / c.rate;
        float worst = 0.0f;
        for (int i = 0; i < c.length; ++i)
        {
            const double wave = c.partial > 0.0 ? 0.7 * std::sin (w * i) + 0.3 * std::sin (c.partial * w * i) : std::sin (w * i);
            const double tail = std::min ((c.length - i) / fade, 1.0);
            worst = std::max (worst, std::abs (b.getSample (0, i) - (float) (tail * std::exp (-i / c.rate / c.decay) * wave) * c.gain));
        }
        EXPECT_EQ (worst, 0.0f);
        click->baseClassDeinitialise();
    }

    // At 44.1 kHz the classic accent's last 44 samples fade towards zero, the rest do not.
    click->baseClassInitialise ({ te::TimePosition(), 44100.0, 512 });
    auto& accent = click->getClickBuffer (0, true);
    const double w = juce::MathConstants<double>::twoPi * 1600.0 / 44100.0;
    for (int i = 2205 - 46; i < 2205; ++i)
    {
        const double raw = std::exp (-i / 44100.0 / 0.012) * std::sin (w * i);
        if (std::abs (raw) > 1.0e-4)
            EXPECT_NEAR (accent.getSample (0, i) / raw, std::min ((2205 - i) / 44.1, 1.0), 1.0e-4) << "sample " << i;
    }
    click->baseClassDeinitialise();
}

TEST_F (DawMetronome, ClickingAllocatesNothingOnAnyNumberOfChannels)
{
    // Straight through the plug-in with buffers of 1 to 32 channels: the click goes to the
    // first two, the others are left as they were.
    transport().freePlaybackContext();
    ASSERT_FALSE (click->isInitialised());
    click->baseClassInitialise ({ te::TimePosition(), sampleRate, 256 });
    click->setRhythm ("1/16T");

    for (int channels : { 1, 2, 32 })
    {
        SCOPED_TRACE (channels);
        juce::AudioBuffer<float> buffer (channels, 256);
        long allocations = 0;
        float heard = 0.0f, others = 0.0f;

        auto block = [&] (int k)
        {
            buffer.clear();
            te::PluginRenderContext rc;
            rc.destBuffer = &buffer;
            rc.bufferNumSamples = 256;
            rc.editTime = { te::TimePosition::fromSeconds (k * 256 / sampleRate), te::TimePosition::fromSeconds ((k + 1) * 256 / sampleRate) };
            rc.isPlaying = true;
            click->applyToBuffer (rc);
            heard = std::max (heard, buffer.getMagnitude (0, 0, 256));
            for (int ch = 2; ch < channels; ++ch)
                others = std::max (others, buffer.getMagnitude (ch, 0, 256));
        };

        block (0);
        {
            qtest::ScopedAllocationCount count;
            for (int k = 1; k < 400; ++k)
                block (k);
            allocations = count.get();
        }

        EXPECT_EQ (allocations, 0);
        EXPECT_GT (heard, 0.1f);
        EXPECT_EQ (others, 0.0f);
    }

    click->baseClassDeinitialise();

    // And played on the device, after the first blocks.
    playFrom (0);
    run (4 * deviceBlock);
    long played = 0;
    float loudest = 0.0f;
    {
        qtest::ScopedAllocationCount count;
        for (int b = 0; b < 200; ++b)
        {
            fake->processBlock (deviceBlock);
            loudest = std::max (loudest, fake->getOutputBuffer().getMagnitude (0, 0, deviceBlock));
        }
        played = count.get();
    }
    EXPECT_EQ (played, 0);
    EXPECT_GT (loudest, 0.1f);
}

TEST_F (DawMetronome, TheClicksFollowTempoChangesOfTheMapAndWhilePlaying)
{
    struct Case
    {
        const char* rhythm;
        double stepBeats;
        int perBar;
        float curve;   // 1: a step to the new tempo; 0: a ramp towards it
    };

    const Case cases[] = { { "auto", 1.0, 4, 1.0f }, { "1/8T", 1.0 / 3.0, 12, 1.0f }, { "auto", 1.0, 4, 0.0f } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rhythm) + (c.curve == 0.0f ? " over a ramp" : " over a step"));
        transport().stop (false, false);
        while (edit->tempoSequence.getNumTempos() > 1)
            edit->tempoSequence.removeTempo (1, false);
        setTempo (120.0, 4, 4);
        edit->tempoSequence.getTempo (0)->setCurve (c.curve);
        ASSERT_NE (edit->tempoSequence.insertTempo (te::BeatPosition::fromBeats (5.5), 87.0, 1.0f), nullptr);
        click->setRhythm (c.rhythm);
        playFrom (0);

        const int numSamples = (int) sampleOfBeat (9.0);
        auto out = run (numSamples);
        auto expected = expectedOutput (clicksEvery (c.stepBeats, c.perBar, numSamples), 0, numSamples, 0, 1.0f);
        EXPECT_LT (largestDifference (out, expected, 0), 1.0e-6f);
    }

    // A change made while playing moves the clicks still to come.
    transport().stop (false, false);
    while (edit->tempoSequence.getNumTempos() > 1)
        edit->tempoSequence.removeTempo (1, false);
    setTempo (120.0, 4, 4);
    click->setRhythm ("auto");
    playFrom (0);
    const int firstPart = 30000;
    run (firstPart);

    edit->tempoSequence.insertTempo (te::BeatPosition::fromBeats (2.0), 150.0, 1.0f);
    const int secondPart = (int) sampleOfBeat (6.0) - firstPart;
    auto after = run (secondPart);
    std::vector<Expected> later;
    for (auto& e : clicksEvery (1.0, 4, sampleOfBeat (6.0)))
        if (e.sample >= firstPart)
            later.push_back (e);
    ASSERT_EQ (later.size(), 4u);
    EXPECT_LT (largestDifference (after, expectedOutput (later, firstPart, secondPart, 0, 1.0f), 0), 1.0e-6f);
}
