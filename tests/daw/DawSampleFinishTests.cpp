// Finishing a raw render for a sample pack: trims and fades, loops, mono folds, true-peak
// levelling, and the 24-bit file with its ACID and sampler facts.
#include "daw/content/SampleFinish.h"

#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>
#include <memory>

namespace sample_finish_test
{
    // The expected sample counts follow from this rate, rounded down: 1 ms is 44.1, so 44; 3 ms is
    // 132.3, so 132; 12 ms is 529.2, so 529.
    constexpr double rate = 44100.0;

    /** A decaying 440 Hz tone after some silence, on both channels (the right one scaled). */
    juce::AudioBuffer<float> pluck (int lead, int length, float height, float right = 1.0f)
    {
        juce::AudioBuffer<float> b (2, lead + length);
        // A new AudioBuffer's samples are not initialised, so the lead is silent only because of
        // this clear.
        b.clear();
        for (int i = 0; i < length; ++i)
        {
            // The sine is 0 at i = 0, so the first sample that is not zero lies at lead + 1. The
            // envelope falls by a factor e every 4000 samples.
            const float v = height * (float) (std::exp (-i / 4000.0) * std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));
            b.setSample (0, lead + i, v);
            b.setSample (1, lead + i, v * right);
        }
        return b;
    }

    // Takes an amplitude ratio, not a power: 0.1 gives -20 dB.
    double dbOf (double linear)
    {
        return 20.0 * std::log10 (linear);
    }
}

TEST (DawSampleFinish, AOneShotIsTrimmedFadedAndFoldedWhenItsSidesMatch)
{
    using namespace sample_finish_test;
    // The side-to-mid ratio of these buffers is (1 - right) / (1 + right). Setting right to (1 -
    // k) / (1 + k) makes that ratio exactly k, so 0.999e-3 lies at about -60.01 dB and folds,
    // while 1.001e-3 lies at about -59.99 dB and stays stereo. A right side of 0.5 gives 1/3,
    // about -9.5 dB.
    struct Case { const char* what; float right; int channelsAfter; bool folded; };
    const Case cases[] = {
        { "identical sides", 1.0f, 1, true },
        { "side just under 60 dB below mid", (float) ((1.0 - 0.999e-3) / (1.0 + 0.999e-3)), 1, true },
        { "side just over 60 dB below mid", (float) ((1.0 - 1.001e-3) / (1.0 + 1.001e-3)), 2, false },
        { "a quieter right side", 0.5f, 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto b = pluck (2000, 40000, 0.5f, c.right);
        samplefinish::Options o;
        // shape() works on the buffer in place, so the checks on b below read the finished sound.
        const auto report = samplefinish::shape (b, rate, o);
        ASSERT_TRUE (report.ok) << report.error;
        // 2001 because sample 2000 is the sine's zero; 2001 - 44 leaves 1957 samples cut.
        EXPECT_EQ (report.leadTrimmed, 2001 - 44);   // the tone starts at 0; 1 ms of pre-roll is kept
        // The fade covers just the pre-roll, so it starts at exactly 0 and is over when the tone
        // begins.
        EXPECT_EQ (report.fadeInSamples, 44);
        EXPECT_EQ (b.getSample (0, 0), 0.0f);
        EXPECT_EQ (report.fadeOutSamples, 529);      // 12 ms
        EXPECT_EQ (b.getSample (0, b.getNumSamples() - 1), 0.0f);
        EXPECT_EQ (report.foldedToMono, c.folded);
        EXPECT_EQ (b.getNumChannels(), c.channelsAfter);
        EXPECT_EQ (report.channels, c.channelsAfter);
        EXPECT_EQ (report.samples, b.getNumSamples());
        // The tone decays to -72 dB of its peak after about 0.75 s: nothing much beyond is kept.
        EXPECT_GT (report.tailTrimmed, 0);
    }
}

TEST (DawSampleFinish, ShapingRefusesWhatCannotBeFinished)
{
    using namespace sample_finish_test;
    // Each case owns its buffer, because shape() changes the one it is given; for the same reason
    // the array below is not const.
    struct Case { const char* what; juce::AudioBuffer<float> buffer; samplefinish::Options options; juce::String error; };
    samplefinish::Options loop;
    loop.loop = true;
    loop.loopSamples = 1000;
    // Both variants start as copies of the 1000-sample loop, so each differs from it in one field
    // only.
    samplefinish::Options cutLoop = loop;
    cutLoop.wrapTail = false;
    samplefinish::Options noLength = loop;
    noLength.loopSamples = 0;
    juce::AudioBuffer<float> quiet (1, 500);
    quiet.clear();
    quiet.setSample (0, 10, 1.0e-7f);   // -140 dBFS
    // Used after the table: its only sound is on sample 0, with no room for pre-roll before it.
    juce::AudioBuffer<float> one (1, 300);
    one.clear();
    one.setSample (0, 0, 0.5f);
    Case cases[] = {
        { "three channels", juce::AudioBuffer<float> (3, 100), {}, "a sample is one or two channels" },
        { "no samples", juce::AudioBuffer<float> (1, 0), {}, "there is no audio to finish" },
        { "a loop without length", pluck (0, 2000, 0.5f), noLength, "a loop needs its length" },
        { "a loop render too short", pluck (0, 997, 0.5f), loop, "the render is shorter than the loop (997 of 1000 samples)" },
        { "silence", quiet, {}, "the sound is silent" },
        { "silence after the loop cut", pluck (1000, 1000, 0.5f), cutLoop, "the sound is silent" },
    };

    // The loop cases check the length first: 997 samples fall short of 1000. In the last case the
    // tone starts only at sample 1000, so cutting to 1000 samples leaves nothing but silence.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto report = samplefinish::shape (c.buffer, rate, c.options);
        EXPECT_FALSE (report.ok);
        EXPECT_EQ (report.error, c.error);
    }

    // A sound loud on its first sample keeps it, unfaded.
    const auto report = samplefinish::shape (one, rate, {});
    ASSERT_TRUE (report.ok) << report.error;
    EXPECT_EQ (report.leadTrimmed, 0);
    // A fade here would start at 0 and wipe out the only sample that sounds.
    EXPECT_EQ (report.fadeInSamples, 0);
    EXPECT_EQ (one.getSample (0, 0), 0.5f);
}

TEST (DawSampleFinish, ALoopFoldsItsTailOntoItsStartAndItsPeakWrapsAround)
{
    using namespace sample_finish_test;
    samplefinish::Options o;
    o.loop = true;
    o.loopSamples = 2000;
    // pluck() makes both sides alike by default, which would otherwise fold to one channel.
    o.foldMono = false;

    auto folded = pluck (0, 2500, 0.5f);
    // Both values are read before shape(), which overwrites the buffer.
    const float tailStart = folded.getSample (0, 2000);
    const float head = folded.getSample (0, 0);
    const auto report = samplefinish::shape (folded, rate, o);
    ASSERT_TRUE (report.ok) << report.error;
    EXPECT_EQ (folded.getNumSamples(), 2000);
    // 2500 - 2000 = 500 samples lie past the loop's end. They are added onto its start, and also
    // count as trimmed tail, since the file gets shorter by them.
    EXPECT_EQ (report.wrappedSamples, 500);
    EXPECT_EQ (report.tailTrimmed, 500);
    EXPECT_EQ (report.fadeOutSamples, 0);   // a folded loop gets no end fade
    // The first sample took the tail's first (any DC taken out is far smaller).
    EXPECT_NEAR (folded.getSample (0, 0), head + tailStart, 0.01);
    // Keeps the check above meaningful. tailStart is about -0.085; were it near 0, the 0.01
    // tolerance would pass even if nothing had been folded.
    ASSERT_GT (std::abs (tailStart), 0.05f);

    // A render of exactly the loop's length has no tail to carry over the seam, so its end gets a
    // short fade instead.
    auto exact = pluck (0, 2000, 0.5f);
    const auto exactReport = samplefinish::shape (exact, rate, o);
    ASSERT_TRUE (exactReport.ok);
    EXPECT_EQ (exactReport.wrappedSamples, 0);
    EXPECT_EQ (exactReport.fadeOutSamples, 132);   // 3 ms

    // Between the last and the first sample of a loop lies a peak a one-shot does not have.
    juce::AudioBuffer<float> edge (1, 64);
    edge.clear();
    // Samples 63 and 0 are neighbours only when the loop wraps. Two 0.8 samples side by side make
    // the curve between them rise above both; seen as a one-shot each stands alone and peaks at
    // its own 0.8.
    edge.setSample (0, 0, 0.8f);
    edge.setSample (0, 63, 0.8f);
    EXPECT_GT (samplefinish::peakBetweenSamples (edge, true), 0.9);
    EXPECT_NEAR (samplefinish::peakBetweenSamples (edge, false), 0.8, 1.0e-6);
}

TEST (DawSampleFinish, LevellingBringsTheTruePeakToTheCeiling)
{
    using namespace sample_finish_test;
    // A tone at a quarter of the rate between its samples: its true peak lies above the
    // highest sample, and levelling follows the true peak.
    juce::AudioBuffer<float> b (1, 4410);
    for (int i = 0; i < b.getNumSamples(); ++i)
        b.setSample (0, i, 0.1f * (float) std::sin (juce::MathConstants<double>::halfPi * i + 0.25 * juce::MathConstants<double>::pi));
    const double truePeak = samplefinish::peakBetweenSamples (b, false);
    EXPECT_NEAR (truePeak, 0.1, 0.01);
    // With the 45 degree offset every sample is 0.1 * sin 45, about 0.0707 in size, so no sample
    // touches the real peak of 0.1.
    EXPECT_LT (samplefinish::samplePeak (b), 0.071);
    // About -3 dB: how far the samples stay below the measured true peak. The gain is the same for
    // both, so this distance survives levelling.
    const double sampleDistance = dbOf (0.1 * std::sqrt (0.5) / truePeak);

    samplefinish::Report report;
    // level() is handed the peak and takes its gain from it: 0.1 is -20 dB, so reaching -1 dB
    // takes about +19 dB.
    samplefinish::level (b, report, {}, truePeak);
    EXPECT_NEAR (report.gainDb, -1.0 - dbOf (truePeak), 1.0e-9);
    EXPECT_NEAR (report.truePeakDb, -1.0, 0.01);
    EXPECT_NEAR (report.samplePeakDb, -1.0 + sampleDistance, 0.01);
    // All samples have the same magnitude, so the RMS equals the sample peak.
    EXPECT_NEAR (report.rmsDb, -1.0 + sampleDistance, 0.01);

    // At the ceiling already: nothing changes; louder without raising: lowered only.
    samplefinish::Report again;
    // 10^(-1/20) is -1 dB as an amplitude, the ceiling itself, so the gain comes out as exactly 0.
    samplefinish::level (b, again, {}, std::pow (10.0, -1.0 / 20.0));
    EXPECT_EQ (again.gainDb, 0.0);
    samplefinish::Options lowerOnly;
    lowerOnly.raiseToTarget = false;
    samplefinish::Report quiet;
    // The peak passed in claims -20 dB, which would normally call for a raise of 19 dB; with
    // raiseToTarget off the gain stays 0.
    samplefinish::level (b, quiet, lowerOnly, 0.1);
    EXPECT_EQ (quiet.gainDb, 0.0);
}

TEST (DawSampleFinish, MetadataAndTheFinishObject)
{
    // The tags read as loop, beats, tempo and root note. A root of -1 means no key: the root flag
    // becomes 0, the ACID root note is left out and the sampler note falls back to 60.
    struct Case { const char* what; samplefinish::FileTags tags; juce::StringArray pairs; };
    const Case cases[] = {
        { "one-shot at 48", { false, 0, 0.0, 48 },
          { "acid one shot=1", "acid root set=1", "acid stretch=0", "acid disk based=1", "acidizer flag=1", "acid root note=48", "MidiUnityNote=48" } },
        { "8-beat loop at 120 without a key", { true, 8, 120.0, -1 },
          { "acid one shot=0", "acid root set=0", "acid stretch=1", "acid disk based=1", "acidizer flag=1", "acid beats=8",
            "acid denominator=4", "acid numerator=4", "acid tempo=120.000000", "MidiUnityNote=60" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto pairs = samplefinish::metadataFor (c.tags);
        juce::StringArray got;
        for (int i = 0; i < pairs.size(); ++i)
            got.add (pairs.getAllKeys()[i] + "=" + pairs.getAllValues()[i]);
        // The comparison covers order and count too, so an extra pair, such as a tempo on a
        // one-shot, would fail.
        EXPECT_EQ (got, c.pairs);
    }

    samplefinish::Report r;
    r.leadTrimmed = 441;
    r.tailTrimmed = 4410;
    r.gainDb = 2.345;
    r.nonFiniteDropped = 2;
    // Turns the object into comparable text: strings as they are, numbers with one decimal. That
    // is why 2.345 dB shows as 2.3 and the count 2 as 2.0.
    const auto keysOf = [] (const juce::var& object)
    {
        juce::StringArray keys;
        for (const auto& p : object.getDynamicObject()->getProperties())
            keys.add (p.name.toString() + "=" + (p.value.isString() ? p.value.toString() : juce::String ((double) p.value, 1)));
        return keys;
    };
    // 441 and 4410 samples at 44100 Hz are 10 and 100 ms. In the second call the trim lengths give
    // way to tail=cut.
    EXPECT_EQ (keysOf (samplepacks::finishVar (r, false, true)),
               (juce::StringArray { "lead_trimmed_ms=10.0", "tail_trimmed_ms=100.0", "gain_db=2.3", "non_finite_dropped=2.0" }));
    EXPECT_EQ (keysOf (samplepacks::finishVar (r, true, false)),
               (juce::StringArray { "tail=cut", "gain_db=2.3", "non_finite_dropped=2.0" }));
}

class DawSampleFinishFile : public qtest::TempHomeTest {};

TEST_F (DawSampleFinishFile, TheWavIs24BitWithItsChunksAndAFailedWriteLeavesTheOldFile)
{
    using namespace sample_finish_test;
    auto b = pluck (0, 8000, 0.5f);
    // A copy, so that b stays unshaped and can be written and compared sample by sample below.
    auto nan = b;
    nan.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    const auto report = samplefinish::shape (nan, rate, {});
    // The bad sample is replaced and counted; it does not make the whole sound fail.
    EXPECT_EQ (report.nonFiniteDropped, 1);

    const auto file = home().getChildFile ("Pack/Keys_C3.wav");
    // writeWav24 does not make folders, as the last case here shows, so this one must exist first.
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (samplefinish::writeWav24 (file, b, rate, { false, 0, 0.0, 60 }));

    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    {
        // createReaderFor hands over ownership. The inner scope closes the reader before the file
        // is read again.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->lengthInSamples, 8000);
        EXPECT_EQ (reader->metadataValues["acid root note"], "60");
        EXPECT_EQ (reader->metadataValues["MidiUnityNote"], "60");
    }

    juce::AudioBuffer<float> back;
    double backRate = 0.0;
    ASSERT_TRUE (samplefinish::readWhole (file, back, backRate));
    EXPECT_EQ (backRate, rate);
    // One 24-bit step is 2^-23, about 1.2e-7, so the tolerance allows for rounding and little
    // else.
    EXPECT_NEAR (back.getSample (0, 1234), b.getSample (0, 1234), 1.0e-6);

    // The folder gone: nothing written, no temporary left.
    const auto gone = home().getChildFile ("Gone/Keys.wav");
    EXPECT_FALSE (samplefinish::writeWav24 (gone, b, rate, {}));
    EXPECT_FALSE (gone.getParentDirectory().exists());
    // Only Keys_C3.wav may be in the folder, so a temporary left behind by the good write would
    // show up here.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}
