// The stock kit's synthesis: fixed lengths and seeded noise, the cowbell against the
// formulas, the saturation bounds, the finishing (DC, end fade, level, peak guard) and
// the WAV writer that keeps the previous file when a write fails.
#include "daw/instruments/DrumSynth.h"

#include "tests/support/GtestFixtures.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    namespace ds = dawsession::drumsynth;

    struct DrumSynthCase { const char* name; size_t length; bool noisy; };

    // Lengths are exact sample counts at 44100 Hz: 24255 is 0.55 s and 70560 is 1.6 s. The noisy
    // flag tells whether another seed must change the sound, and only the cowbell has it off.
    constexpr DrumSynthCase drumSynthCases[] {
        { "Kick", 24255, true },      { "Snare", 12348, true },      { "Clap", 14994, true },
        { "Rim", 3969, true },        { "Closed Hat", 3969, true },  { "Pedal Hat", 3087, true },
        { "Open Hat", 18522, true },  { "Low Tom", 19845, true },    { "Mid Tom", 19845, true },
        { "High Tom", 19845, true },  { "Crash", 70560, true },      { "Ride", 39690, true },
        { "Tambourine", 12348, true }, { "Cowbell", 15434, false },
    };

    /** An output stream that accepts a number of bytes and then fails every write. */
    struct DrumSynthFailingStream : public juce::OutputStream
    {
        explicit DrumSynthFailingStream (size_t allowed) : room (allowed) {}
        void flush() override {}
        // Accepts a move to anywhere and gives no room back, so rewriting bytes after a rewind
        // still uses up the allowance.
        bool setPosition (juce::int64 p) override { position = p; return true; }
        juce::int64 getPosition() override { return position; }

        // A write is taken whole or refused whole. With 10 bytes of room left, a write of 11
        // returns false and neither room nor position moves.
        bool write (const void*, size_t size) override
        {
            if (size > room)
                return false;

            room -= size;
            position += (juce::int64) size;
            return true;
        }

        size_t room;
        juce::int64 position = 0;
    };

    // Copies the piece into a one-channel buffer that owns its samples, so a caller may pass a
    // temporary piece.
    juce::AudioBuffer<float> drumSynthBuffer (const ds::Piece& piece)
    {
        juce::AudioBuffer<float> b (1, (int) piece.size());
        b.copyFrom (0, 0, piece.data(), (int) piece.size());
        return b;
    }
}

TEST (DawDrumSynth, EveryPieceHasItsLengthAndOnlyNoiseFollowsTheSeed)
{
    for (auto& c : drumSynthCases)
    {
        const auto a = ds::renderPiece (c.name, 20260623);
        EXPECT_EQ (a.size(), c.length) << c.name;
        EXPECT_EQ (a, ds::renderPiece (c.name, 20260623)) << c.name << ": one seed, one sound";
        // One comparison serves both kinds: noisy pieces must differ between seeds, while the
        // cowbell must come out identical sample for sample.
        EXPECT_EQ (a != ds::renderPiece (c.name, 7), c.noisy) << c.name << ": another seed changes only noise";
    }

    EXPECT_TRUE (ds::renderPiece ("Gong", 1).empty());
    EXPECT_TRUE (ds::renderPiece ("kick", 1).empty()) << "names are compared exactly";
}

TEST (DawDrumSynth, CowbellFollowsItsFormulas)
{
    // Two square waves, one-pole low-pass at 4 kHz, high-pass at 500 Hz, e^(-t/0.09).
    const double r = 44100.0, pi2 = juce::MathConstants<double>::twoPi;
    // One-pole coefficients, about 0.566 for the low-pass and 0.931 for the high-pass. The closer
    // to 1, the slower the filter state follows its input.
    const auto lp = std::exp (-pi2 * 4000.0 / r), hp = std::exp (-pi2 * 500.0 / r);
    const auto cow = ds::renderPiece ("Cowbell", 99);
    ASSERT_EQ (cow.size(), 15434u);

    // Filter states stay in double while each stage's output is rounded to float, and the loop
    // must keep these roundings to stay within the 1e-6 tolerance.
    double sLow = 0.0, sHigh = 0.0;
    float worst = 0.0f;

    for (size_t j = 0; j < cow.size(); ++j)
    {
        const auto t = (double) j / r;
        // The two squares add up to -1, 0 or 1. Both sines are 0 at the first sample and count as
        // positive, so the piece starts from a tone of 1.
        const auto tone = (float) (0.5 * (std::sin (pi2 * 587.0 * t) >= 0 ? 1.0 : -1.0)
                                   + 0.5 * (std::sin (pi2 * 845.0 * t) >= 0 ? 1.0 : -1.0));
        sLow = lp * sLow + (1.0 - lp) * tone;
        const auto low = (float) sLow;
        // The high-pass is the signal minus its own slow average. At the first sample low is about
        // 0.434 and sHigh about 0.030, which leaves about 0.404.
        sHigh = hp * sHigh + (1.0 - hp) * low;
        const auto high = (float) (low - sHigh);
        const auto expected = (float) (high * std::exp (-t / 0.09));
        worst = std::max (worst, std::abs (expected - cow[j]));
    }

    EXPECT_LE (worst, 1.0e-6f);
}

TEST (DawDrumSynth, SaturatedPiecesStayWithinTheirFullScale)
{
    // The bound is that of tanh(d x) / tanh(d), which cannot pass 1 / tanh(d): about 1.085 for the
    // kick and 1.160 for the snare. Raw pieces may therefore exceed 1.0 before they are finished.
    for (int seed : { 1, 20260623, -5 })
    {
        for (auto v : ds::renderPiece ("Kick", seed))
            ASSERT_LE (std::abs (v), (float) (1.0 / std::tanh (1.6)) + 1.0e-6f);

        for (auto v : ds::renderPiece ("Snare", seed))
            ASSERT_LE (std::abs (v), (float) (1.0 / std::tanh (1.3)) + 1.0e-6f);
    }
}

TEST (DawDrumSynth, FinishingRemovesDcFadesTheEndAndSetsTheLevel)
{
    // A one-sample piece becomes its own mean removed and is never faded (no NaN).
    ds::Piece one { 0.5f };
    ds::finalise (one, 0.0);
    EXPECT_EQ (one[0], 0.0f);

    // Shorter than the fade: the raised cosine covers the whole piece.
    ds::Piece shortPiece (300);
    // An even count of alternating values has a mean of zero, so removing DC changes nothing here
    // and only the gain and the fade remain.
    for (size_t i = 0; i < shortPiece.size(); ++i)
        shortPiece[i] = (i % 2 == 0) ? 0.25f : -0.25f;
    ds::finalise (shortPiece, -20.0);
    // Dividing by sample 0, where the curve is 1, cancels the gain. At i = 100 the curve is about
    // 0.748. Both even and odd positions are checked, hence the absolute value.
    for (size_t i : { (size_t) 1, (size_t) 100, (size_t) 200, (size_t) 298 })
    {
        const auto curve = (1.0 + std::cos (juce::MathConstants<double>::pi * (double) i / 299.0)) / 2.0;
        EXPECT_NEAR (std::abs (shortPiece[i] / shortPiece[0]), curve, 1.0e-5) << i;
    }
    EXPECT_EQ (shortPiece.back(), 0.0f);

    // A quiet target is met as RMS; a loud one is held at the peak ceiling.
    struct LevelCase { double levelDb; bool guarded; };
    // The RMS target lies 11 dB under levelDb: -20 asks for -31 dB, which the peak leaves alone,
    // while 30 asks for +19 dB and runs into the ceiling.
    for (auto c : { LevelCase { -20.0, false }, LevelCase { 30.0, true } })
    {
        // Rendered anew for each case, because finalise changes the piece in place.
        auto piece = ds::renderPiece ("Ride", 3);
        ds::finalise (piece, c.levelDb);
        double squares = 0.0, peak = 0.0, sum = 0.0;
        for (auto v : piece)
        {
            squares += (double) v * v;
            sum += v;
            peak = std::max (peak, (double) std::abs (v));
        }
        // An exact zero here means that nothing shifts the samples after the fade. The fade itself
        // can bring back a trace of DC, so the mean below is only held near zero.
        EXPECT_EQ (piece.back(), 0.0f);
        EXPECT_LE (peak, ds::peakCeiling + 1.0e-7);
        if (c.guarded)
            EXPECT_NEAR (peak, ds::peakCeiling, 1.0e-6);
        else
            EXPECT_NEAR (10.0 * std::log10 (squares / (double) piece.size()), c.levelDb - 11.0, 1.0e-4);
        EXPECT_NEAR (sum / (double) piece.size(), 0.0, 1.0e-3) << "no DC left";
    }

    // Silence has an RMS of zero, so a gain computed from it would divide by zero.
    ds::Piece silent (1000, 0.0f);
    ds::finalise (silent, 0.0);
    EXPECT_EQ (silent, ds::Piece (1000, 0.0f)) << "silence is not scaled";
}

class DawDrumSynthWav : public qtest::TempHomeTest
{
protected:
    void TearDown() override
    {
        // The factory is set outside the fixture and would carry over into later tests. Clearing
        // it here also covers a test that an ASSERT ends early.
        dawsession::setWavStreamFactory ({});
        qtest::TempHomeTest::TearDown();
    }
};

TEST_F (DawDrumSynthWav, WritesMonoSixteenBitAndReplacesTheFile)
{
    auto target = home().getChildFile ("Kick.wav");
    // The old content is no WAV, so a reader that opens the file below proves that it was
    // replaced.
    ASSERT_TRUE (target.replaceWithText ("an older file that is not audio at all, long enough"));

    auto piece = ds::renderPiece ("Kick", 1);
    ds::finalise (piece, 0.0);
    ASSERT_TRUE (dawsession::writeWav (target, drumSynthBuffer (piece), 44100.0));

    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (target));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) piece.size());
    EXPECT_TRUE (reader->metadataValues.getAllKeys().isEmpty());
    // The target must be the only file, so a temporary left behind by a successful write fails the
    // test too.
    EXPECT_EQ (home().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1);
}

TEST_F (DawDrumSynthWav, AFailedWriteKeepsThePreviousFileAndLeavesNoTemporary)
{
    auto target = home().getChildFile ("Snare.wav");
    auto piece = ds::renderPiece ("Snare", 1);
    ds::finalise (piece, -3.0);
    ASSERT_TRUE (dawsession::writeWav (target, drumSynthBuffer (piece), 44100.0));
    juce::MemoryBlock before;
    ASSERT_TRUE (target.loadFileAsData (before));

    // The disk fills after 1000 bytes of the new file.
    dawsession::setWavStreamFactory ([] (const juce::File& f) -> std::unique_ptr<juce::OutputStream>
    {
        // Puts a real file on disk, since the failing stream itself never touches it. Without this
        // there would be nothing to clean up and the check for leftovers would prove little.
        f.create();
        return std::make_unique<DrumSynthFailingStream> (1000);
    });
    // The snare needs 12348 x 2 = 24696 bytes of samples, far beyond the 1000 allowed. Seed 2
    // gives different noise, so a replaced target would show in the comparison.
    EXPECT_FALSE (dawsession::writeWav (target, drumSynthBuffer (ds::renderPiece ("Snare", 2)), 44100.0));

    juce::MemoryBlock after;
    ASSERT_TRUE (target.loadFileAsData (after));
    EXPECT_EQ (after, before);
    const auto left = home().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    ASSERT_EQ (left.size(), 1) << "no temporary file is left";
    EXPECT_EQ (left[0], target);

    // A folder that is gone cannot be written.
    dawsession::setWavStreamFactory ({});
    // With the factory cleared, the failure has to come from the missing folder and not from the
    // failing stream.
    EXPECT_FALSE (dawsession::writeWav (home().getChildFile ("gone/Kick.wav"), drumSynthBuffer (piece), 44100.0));
}
