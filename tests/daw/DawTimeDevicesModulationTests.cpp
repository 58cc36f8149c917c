// Chorus, flanger and auto filter on rendered samples: mix law, voices, stereo, modulation rates
// measured from the output, jumps glided live and reset in renders, feedback limits, the auto
// filter's tempo sync, cutoff limits, key and LFO shapes; and the readers of the three.
#include "tests/daw/TimeDevicesTestSupport.h"

#include "daw/devices/ChainModulationRead.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>

namespace
{
    // Passed to prepare and used to turn seconds and milliseconds into samples throughout, so the
    // expected numbers follow the rate.
    constexpr double kModRate = timedev_test::kRate;
    constexpr double kModTau = 2.0 * juce::MathConstants<double>::pi;

    std::unique_ptr<DeviceChain> modEngine (const juce::String& json, int block = 256)   { return timedev_test::makeEngine (json, block); }

    /** Runs the input through in blocks; positions count from `start` unless `positionOf`
        moves a block elsewhere. */
    juce::AudioBuffer<float> modRun (DeviceChain& engine, const juce::AudioBuffer<float>& input, int block = 256,
                                     std::int64_t start = 0, bool playing = true, const juce::AudioBuffer<float>* key = nullptr)
    {
        // The engine works in place on this copy. The caller's input stays as it was, so one noise
        // buffer can feed several engines and be compared with what came out.
        juce::AudioBuffer<float> out (input);

        // The last block is shorter when the length is no multiple of the block size: 9600 samples
        // in blocks of 256 end with one of 128.
        for (int at = 0; at < out.getNumSamples(); at += block)
        {
            const int n = std::min (block, out.getNumSamples() - at);
            // Refers to the memory of `out` from sample `at` on without copying, so what the
            // engine writes lands in the result directly.
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), at, n);
            std::optional<juce::AudioBuffer<float>> keyView;

            // The cast is there because a referring AudioBuffer takes writable channel pointers.
            // The block length comes from the input alone, so the key must be at least as long as
            // the input.
            if (key != nullptr)
                keyView.emplace (const_cast<float* const*> (key->getArrayOfReadPointers()), key->getNumChannels(), at, n);

            // A later call on the same engine continues the timeline only if its `start` is where
            // the previous call ended; any other start is a jump to the engine. Several tests rely
            // on that to provoke a seek.
            timedev_test::runBlock (engine, view, start + at, playing, keyView ? &*keyView : nullptr);
        }

        return out;
    }

    // Every channel gets the same values, so a difference between the sides of an output must come
    // from the device. The seed is fixed by default, which makes repeated calls return identical
    // noise.
    juce::AudioBuffer<float> modNoise (int channels, int length, unsigned seed = 7, float level = 0.3f)
    {
        juce::AudioBuffer<float> b (channels, length);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (-level, level);

        for (int i = 0; i < length; ++i)
        {
            // Drawn once per sample position, outside the channel loop; drawing per channel would
            // make the sides differ.
            const float v = u (rng);

            for (int c = 0; c < channels; ++c)
                b.setSample (c, i, v);
        }

        return b;
    }

    // `every` has to be longer than the longest delay under test, or the echo of one impulse would
    // fall into the search window of the next.
    juce::AudioBuffer<float> modImpulses (int channels, int length, int every)
    {
        juce::AudioBuffer<float> b (channels, length);
        // A newly sized AudioBuffer holds undefined samples, and only the impulse positions are
        // written below.
        b.clear();

        for (int i = 0; i < length; i += every)
            for (int c = 0; c < channels; ++c)
                b.setSample (c, i, 1.0f);

        return b;
    }

    /** The delay each impulse of a train came out at (sub-sample, by a parabola through the
        peak), one value per impulse. */
    std::vector<double> modDelaysOf (const juce::AudioBuffer<float>& out, int channel, int every, int searchFrom, int searchTo)
    {
        std::vector<double> delays;

        // The margin of 2 keeps the whole search range and the right-hand neighbour of the peak
        // inside the buffer. On the left, `searchFrom` must be at least 1, since the sample before
        // the peak is read too.
        for (int at = 0; at + searchTo + 2 < out.getNumSamples(); at += every)
        {
            int best = at + searchFrom;

            // The strict comparison keeps the earliest of equally loud samples.
            for (int i = at + searchFrom; i < at + searchTo; ++i)
                if (std::abs (out.getSample (channel, i)) > std::abs (out.getSample (channel, best)))
                    best = i;

            // Magnitudes, so an impulse that comes out with its sign turned is measured the same
            // way.
            const double a = std::abs (out.getSample (channel, best - 1)), b = std::abs (out.getSample (channel, best)),
                         c = std::abs (out.getSample (channel, best + 1));
            // Negative at a true peak. With a = 0.5, b = 1 and c = 0.7 it is -0.8, and the shift
            // is 0.5 * -0.2 / -0.8 = 0.125 samples towards the louder neighbour. Three equal
            // values give 0 and no shift, which also avoids a division by zero.
            const double denom = a - 2.0 * b + c;
            const double shift = denom < 0.0 ? 0.5 * (a - c) / denom : 0.0;
            // The limit of half a sample matters when the loudest sample lies on the edge of the
            // search range: its neighbour outside may be louder still, and the parabola would then
            // point far away.
            delays.push_back (best - at + juce::jlimit (-0.5, 0.5, shift));
        }

        return delays;
    }

    /** Cycles per second of a sampled signal: its upward passes through a band around its
        mean (a pass counts once it has been below the band), between the first and the last. */
    double modRateOf (const std::vector<double>& values, double secondsPerValue)
    {
        // The extremes are dereferenced at once, so `values` must not be empty.
        const auto [lo, hi] = std::minmax_element (values.begin(), values.end());
        // `mean` is the middle between the extremes, not the average. The band reaches a tenth of
        // the full swing to either side, so ripple smaller than a fifth of the swing cannot count
        // as a second pass.
        const double mean = 0.5 * (*lo + *hi), band = 0.1 * (*hi - *lo);
        int first = -1, last = -1, crossings = 0;
        bool below = false;

        for (size_t i = 0; i < values.size(); ++i)
        {
            if (values[i] < mean - band)
                below = true;

            if (below && values[i] >= mean + band)
            {
                below = false;

                // The first pass only starts the clock; each later one closes a whole cycle.
                // Passes at indices 10, 110 and 210 with 0.01 s per value are 2 cycles in 2 s,
                // hence 1 Hz.
                if (first < 0)
                    first = (int) i;
                else
                    ++crossings;

                last = (int) i;
            }
        }

        // Fewer than two passes give 0. That covers a constant signal as well: its band is 0 and
        // no value is ever below the mean.
        return first >= 0 && last > first ? crossings / ((last - first) * secondsPerValue) : 0.0;
    }
}

//==============================================================================
TEST (DawTimeDevicesModulation, ReadersTakeTheOlderChorusAndRoundTheirSteps)
{
    auto chorus = [] (const char* json) { return modulationread::readChorus (juce::JSON::parse (json)); };

    // Without a "mode" the reader derives one from the older fields: a rate of 0.8 gives mode 1, a
    // rate of 0.5 gives mode 0, and more than one voice gives mode 2.
    const auto older = chorus (R"({"type": "chorus", "rate_hz": 0.8})");
    EXPECT_EQ (older.mode, 1);
    EXPECT_FLOAT_EQ (older.stereo, 0.5f);
    EXPECT_FLOAT_EQ (older.mix, 0.5f);
    EXPECT_FLOAT_EQ (older.outputDb, -7.5f);

    EXPECT_EQ (chorus (R"({"type": "chorus", "voices": 3})").mode, 2);
    EXPECT_EQ (chorus (R"({"type": "chorus", "rate_hz": 0.5})").mode, 0);
    // Halves go to the even step: 0.5 becomes 0 where ordinary rounding would give 1, and 1.5
    // becomes 2 where truncation would give 1. Values past the last mode are held at 2.
    EXPECT_EQ (chorus (R"({"type": "chorus", "mode": 1.5})").mode, 2);
    EXPECT_EQ (chorus (R"({"type": "chorus", "mode": 2.5})").mode, 2);
    EXPECT_EQ (chorus (R"({"type": "chorus", "mode": 0.5})").mode, 0);
    EXPECT_EQ (chorus (R"({"type": "chorus", "mode": 9})").mode, 2);
    EXPECT_FLOAT_EQ (chorus (R"({"type": "chorus", "mode": 1, "output_db": -40})").outputDb, -24.0f);

    struct AfCase { const char* json; int slope, type, note; bool sync, keyed; };
    // The slope knows two values and switches to 24 at exactly 18. Both 2.5 to 2 and 3.5 to 4 are
    // needed to show rounding to even, as one alone would also fit rounding down or up. Fields
    // left out show their defaults, such as note 8.
    const AfCase afCases[] = {
        { R"({"slope_db_oct": 18})", 24, 0, 8, false, false },
        { R"({"slope_db_oct": 17.9})", 12, 0, 8, false, false },
        { R"({"filter_type": 2.5, "lfo_rate_note": 3.5, "lfo_sync": 0.6})", 12, 2, 4, true, false },
        { R"({"filter_type": 9, "lfo_rate_note": -3, "key_stem_id": "drums"})", 12, 3, 0, false, true },
    };

    for (const auto& c : afCases)
    {
        const auto p = modulationread::readAutoFilter (juce::JSON::parse (c.json));
        EXPECT_EQ (p.slope, c.slope) << c.json;
        EXPECT_EQ (p.filterType, c.type) << c.json;
        EXPECT_EQ (p.lfoRateNote, c.note) << c.json;
        EXPECT_EQ (p.lfoSync, c.sync) << c.json;
        EXPECT_EQ (p.keyed, c.keyed) << c.json;
    }

    // Each value lies outside its range, so the results are the limits themselves: two upper ones
    // and one lower.
    const auto flanger = modulationread::readFlanger (juce::JSON::parse (R"({"feedback": 2, "delay_ms": 0.1, "stereo_deg": 400})"));
    EXPECT_FLOAT_EQ (flanger.feedback, 0.95f);
    EXPECT_FLOAT_EQ (flanger.delayMs, 0.5f);
    EXPECT_FLOAT_EQ (flanger.stereoDeg, 180.0f);

    // The parse fills the records through the chain.
    DeviceChain engine;
    engine.prepare (kModRate, 2, 256, false);
    DeviceChain::ChainState state;
    engine.parseChain (juce::JSON::parse (R"({"entries": [{"type": "chorus", "voices": 2}, {"type": "auto_filter", "cutoff_hz": 500}]})"), state);
    // Records are counted per device type: the auto filter is the second entry of the chain, yet
    // it fills the first auto filter record.
    EXPECT_TRUE (state.choParams[0].present);
    EXPECT_EQ (state.choParams[0].mode, 2);
    EXPECT_DOUBLE_EQ (state.afParams[0].cutoffHz, 500.0);
}

TEST (DawTimeDevicesModulation, ChorusMixLawBlendsDryAndWet)
{
    // Each mix runs on a fresh engine from position 0 with this same input, so the modulation
    // takes the same path every time and the outputs can be compared sample by sample.
    const auto input = modNoise (2, 9600);
    auto runAt = [&input] (double mix)
    {
        auto engine = modEngine (juce::String (R"({"entries": [{"type": "chorus", "mode": 0, "output_db": -3, "mix": )") + juce::String (mix) + "}]}");
        return modRun (*engine, input);
    };

    // Both references already carry the -3 dB output gain, so the weights below leave it out.
    const auto dry = runAt (0.0), wet = runAt (1.0);
    const double outGain = std::pow (10.0, -3.0 / 20.0);

    // Mix 0 is the dry signal at the output gain; mix 1 carries no dry.
    for (int i = 0; i < 9600; i += 97)
        EXPECT_NEAR (dry.getSample (0, i), outGain * input.getSample (0, i), 1.0e-6);

    // The gains fit (1 - mix) for dry and mix for wet, each times 1 + 2 * min (mix, 1 - mix). At
    // 0.25 that factor is 1.5, giving 1.125 and 0.375; at 0.5 it is 2, so both parts are at full
    // level; at 0 and 1 it is 1.
    struct Case { double mix, dryGain, wetGain; };
    const Case cases[] = { { 0.5, 1.0, 1.0 }, { 0.25, 1.125, 0.375 }, { 0.75, 0.375, 1.125 } };

    for (const auto& c : cases)
    {
        const auto out = runAt (c.mix);
        double worst = 0.0;

        for (int i = 0; i < 9600; ++i)
        {
            const double expected = c.dryGain * dry.getSample (0, i) + c.wetGain * wet.getSample (0, i);
            worst = std::max (worst, std::abs (out.getSample (0, i) - expected));
        }

        EXPECT_LT (worst, 2.0e-6) << c.mix;
    }
}

TEST (DawTimeDevicesModulation, ChorusVoicesAndStereo)
{
    // An impulse at the start: voice I is at 5.2 ms then (triangle at its top), voice II at 1.41 ms.
    auto peakOf = [] (const juce::AudioBuffer<float>& b, int from, int to)
    {
        int best = from;
        for (int i = from; i < to; ++i)
            if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, best)))
                best = i;
        return best;
    };

    struct Case { int mode; bool voiceOne, voiceTwo; };
    const Case cases[] = { { 0, true, false }, { 1, false, true }, { 2, true, true } };
    // The sample each voice's impulse is expected at: at 48 kHz these are 250 and 67.
    const int one = (int) std::lround (kModRate * 5.2026 / 1000.0), two = (int) std::lround (kModRate * 1.4057 / 1000.0);
    // Indexed by mode and filled by the loop, because the comparisons after it need the levels of
    // all three modes together.
    float levelOne[3] {}, levelTwo[3] {};

    for (const auto& c : cases)
    {
        auto engine = modEngine (juce::String (R"({"entries": [{"type": "chorus", "mix": 1, "mode": )") + juce::String (c.mode) + "}]}");
        juce::AudioBuffer<float> impulse (2, 1024);
        impulse.clear();
        impulse.setSample (0, 0, 1.0f);
        impulse.setSample (1, 0, 1.0f);
        const auto out = modRun (*engine, impulse);

        // Nine samples centred on the expected position. The windows of the two voices lie far
        // apart, so neither picks up the other's impulse.
        levelOne[c.mode] = out.getMagnitude (0, one - 4, 9);
        levelTwo[c.mode] = out.getMagnitude (0, two - 4, 9);
        EXPECT_EQ (levelOne[c.mode] > 0.1f, c.voiceOne) << c.mode;
        EXPECT_EQ (levelTwo[c.mode] > 0.1f, c.voiceTwo) << c.mode;

        // Only checked with the first voice alone; with both running, the loudest sample could
        // belong to the second.
        if (c.voiceOne && ! c.voiceTwo)
            EXPECT_NEAR (peakOf (out, 10, 1000), one, 3);
    }

    // "I+II" reads each voice as loud as the mode that has it alone (the high-pass moves from
    // 38 to 60 Hz, nothing more).
    EXPECT_NEAR (levelOne[2] / levelOne[0], 1.0, 0.01);
    EXPECT_NEAR (levelTwo[2] / levelTwo[1], 1.0, 0.01);

    // Stereo 0: the right channel takes the left wet signal, so identical sides stay identical.
    const auto same = modNoise (2, 4800);
    auto narrow = modEngine (R"({"entries": [{"type": "chorus", "mode": 2, "stereo": 0}]})");
    const auto narrowOut = modRun (*narrow, same);
    auto wide = modEngine (R"({"entries": [{"type": "chorus", "mode": 2, "stereo": 1}]})");
    const auto wideOut = modRun (*wide, same);
    float narrowDiff = 0.0f, wideDiff = 0.0f;

    for (int i = 0; i < 4800; ++i)
    {
        narrowDiff = std::max (narrowDiff, std::abs (narrowOut.getSample (0, i) - narrowOut.getSample (1, i)));
        wideDiff = std::max (wideDiff, std::abs (wideOut.getSample (0, i) - wideOut.getSample (1, i)));
    }

    // Exactly 0, without a tolerance: both sides get the same dry input and the same wet signal,
    // so even rounding must agree.
    EXPECT_EQ (narrowDiff, 0.0f);
    EXPECT_GT (wideDiff, 0.01f);
    EXPECT_LT (wide->chorusCorr[0].load(), 0.999f);

    // A mono buffer reports full correlation.
    auto mono = modEngine (R"({"entries": [{"type": "chorus", "mode": 2}]})");
    juce::AudioBuffer<float> one1 (1, 4800);
    one1.copyFrom (0, 0, same, 0, 0, 4800);
    modRun (*mono, one1);
    EXPECT_FLOAT_EQ (mono->chorusCorr[0].load(), 1.0f);
}

TEST (DawTimeDevicesModulation, ModulationRatesMeasuredFromTheOutput)
{
    // A train of impulses: each comes out at the delay of its moment.
    const int every = 480;   // 10 ms
    // Twelve seconds give about 1200 delay readings, 10 ms apart. At 0.4 Hz that is still more
    // than four whole cycles to measure the rate over.
    const auto train = modImpulses (2, (int) (kModRate * 12.0), every);

    // The chorus's first voice runs its triangle at 0.39986 Hz.
    auto chorus = modEngine (R"({"entries": [{"type": "chorus", "mode": 0, "mix": 1}]})");
    const auto chorusOut = modRun (*chorus, train);
    // The search range must cover the voice's whole sweep and end before the next impulse at 480.
    // Mix 1 keeps the undelayed impulse out of the output.
    EXPECT_NEAR (modRateOf (modDelaysOf (chorusOut, 0, every, 30, 300), every / kModRate), 0.39986, 0.01);

    // The flanger's sine, at its rate; its depth is what it was set to.
    auto flanger = modEngine (R"({"entries": [{"type": "flanger", "rate_hz": 1.5, "depth": 0.5, "delay_ms": 4, "mix": 1}]})");
    const auto flangerOut = modRun (*flanger, train);
    const auto delays = modDelaysOf (flangerOut, 0, every, 2, 400);
    EXPECT_NEAR (modRateOf (delays, every / kModRate), 1.5, 0.02);
    const auto [lo, hi] = std::minmax_element (delays.begin(), delays.end());
    // A depth of 0.5 swings the delay by half its setting to either side: 4 ms moves between 2 and
    // 6 ms, which is 96 to 288 samples at 48 kHz and well inside the search range of 2 to 400.
    EXPECT_NEAR (*lo, 0.5 * 4.0 * kModRate / 1000.0, 3.0);
    EXPECT_NEAR (*hi, 1.5 * 4.0 * kModRate / 1000.0, 3.0);
}

TEST (DawTimeDevicesModulation, SeeksGlideLiveAndStartCleanInRenders)
{
    struct Case { bool rendering; bool silentAfterJump; };

    for (const auto& c : { Case { false, false }, Case { true, true } })
    {
        auto engine = modEngine (R"({"entries": [{"type": "flanger", "delay_ms": 10, "mix": 1}]})");
        // Set before the first block, so the fill and the jump both run in the same mode.
        engine->rendering = c.rendering;
        // Far longer than the 10 ms delay, so the line holds noise wherever it is read.
        modRun (*engine, modNoise (2, 4800));

        // Silence at a position far away: a cleared line has nothing to say, a glided one still
        // reads what it held.
        juce::AudioBuffer<float> silence (2, 256);
        silence.clear();
        // The first run ended at 4800, so starting at 480000 is a jump. The input is silent, so
        // anything heard here came out of the delay line.
        const auto after = modRun (*engine, silence, 256, 480000);
        EXPECT_EQ (after.getMagnitude (0, 0, 256) == 0.0f, c.silentAfterJump) << c.rendering;
    }

    // The auto filter: live, its cutoff glides from where it was; in a render it lands at once.
    for (const bool rendering : { false, true })
    {
        auto engine = modEngine (R"({"entries": [{"type": "auto_filter", "cutoff_hz": 1000, "lfo_amount_oct": 2, "lfo_rate_hz": 0.25}]})");
        engine->rendering = rendering;
        modRun (*engine, modNoise (2, 2560));
        const float before = engine->afCutoffHz[0][0].load();

        // Two seconds on, a quarter cycle earlier: the LFO sits 2 octaves lower.
        modRun (*engine, modNoise (2, 256), 256, (std::int64_t) (kModRate * 2.0));
        // The published cutoff is that of the block's last sample, hence the 255. At 48 kHz the
        // LFO has then run 0.5013 cycles, its sine is about -0.0083, and the cutoff comes to about
        // 988 Hz.
        const double landed = 1000.0 * std::exp2 (2.0 * std::sin (kModTau * 0.25 * (2.0 * kModRate + 255) / kModRate));
        const float now = engine->afCutoffHz[0][0].load();

        // A render must be within a thousandth of the target after this one block. Live, more than
        // a twentieth of the distance from the old cutoff must still remain.
        if (rendering)
            EXPECT_NEAR (now, landed, landed * 1.0e-3);
        else
            EXPECT_GT (std::abs (now - landed), 0.05 * std::abs (before - landed)) << "still gliding";
    }
}

TEST (DawTimeDevicesModulation, FlangerFeedbackStaysBounded)
{
    auto engine = modEngine (R"({"entries": [{"type": "flanger", "feedback": 0.95, "depth": 1, "rate_hz": 0.3, "mix": 1}]})");
    juce::AudioBuffer<float> square (2, 96000);

    // Half periods of 24 samples, a 1 kHz square at 48 kHz: loud and rich in harmonics, so the
    // moving delay keeps meeting frequencies at which the feedback adds up.
    for (int i = 0; i < 96000; ++i)
        for (int c = 0; c < 2; ++c)
            square.setSample (c, i, (i / 24) % 2 == 0 ? 1.0f : -1.0f);

    const auto out = modRun (*engine, square);
    float worst = 0.0f;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 96000; ++i)
        {
            // Tested before the maximum is taken, because std::max (worst, NaN) returns `worst`
            // and would hide a broken sample.
            ASSERT_TRUE (std::isfinite (out.getSample (c, i)));
            worst = std::max (worst, std::abs (out.getSample (c, i)));
        }

    EXPECT_LE (worst, 64.0f);
    EXPECT_GT (worst, 1.0f) << "the feedback builds up";
}

TEST (DawTimeDevicesModulation, SyncedLfoRunsOneCyclePerQuarterNote)
{
    auto cyclesPerSecond = [] (bool tempoKnown)
    {
        auto engine = modEngine (R"({"entries": [{"type": "auto_filter", "cutoff_hz": 1000, "lfo_amount_oct": 1,
                                                  "lfo_sync": 1, "lfo_rate_note": 8}]})");
        const int block = 256;
        std::vector<double> cutoffs;
        const double bps = 1.5;   // 90 beats a minute

        // 800 blocks of 256 are about 4.3 s at 48 kHz, which is over six cycles at 1.5 Hz.
        for (int k = 0; k < 800; ++k)
        {
            // The position is set by hand before every block, and the noise is exactly one block
            // long, so each modRun call processes just the beat range given here.
            engine->hostPosition.valid = tempoKnown;
            engine->hostPosition.beatsPerSecond = bps;
            engine->hostPosition.ppqStart = k * block * bps / kModRate;
            // Equal to the next block's `ppqStart`, so the beat position runs on without gaps.
            engine->hostPosition.ppqEnd = (k + 1) * block * bps / kModRate;
            modRun (*engine, modNoise (2, block, (unsigned) k), block, (std::int64_t) k * block);
            // The LFO moves the cutoff in octaves; the logarithm turns that back into a swing
            // symmetrical about its middle, which suits the band in modRateOf.
            cutoffs.push_back (std::log2 (engine->afCutoffHz[0][0].load()));
        }

        return modRateOf (cutoffs, block / kModRate);
    };

    EXPECT_NEAR (cyclesPerSecond (true), 1.5, 0.02);
    // The host fields still say 1.5 beats a second here, but `valid` is false, so that tempo must
    // not be used.
    EXPECT_NEAR (cyclesPerSecond (false), 2.0, 0.02) << "no known tempo: two beats a second";
}

TEST (DawTimeDevicesModulation, AutoFilterCutoffIsHeldInsideItsRange)
{
    struct Case { const char* json; double expected; };
    // Without limits the first case would reach 20000 * 2^6 = 1.28 MHz and the second 40 / 2^6 =
    // 0.625 Hz. The expected values are the limits: 0.49 of the sample rate, which stays below
    // half of it, and 20 Hz.
    const Case cases[] = {
        // The LFO at its top (a quarter cycle in) pushes 20 kHz six octaves up.
        { R"({"entries": [{"type": "auto_filter", "cutoff_hz": 20000, "lfo_amount_oct": 6, "lfo_rate_hz": 0.25, "lfo_phase_deg": 90}]})", 0.49 * kModRate },
        // A loud input with the envelope pulling six octaves down from 40 Hz.
        { R"({"entries": [{"type": "auto_filter", "cutoff_hz": 40, "lfo_amount_oct": 0, "env_amount_oct": -6, "env_attack_ms": 0.1}]})", 20.0 },
    };

    for (const auto& c : cases)
    {
        auto engine = modEngine (c.json);
        juce::AudioBuffer<float> loud (2, 256);

        // The sign alternates while the magnitude stays at 0.9, so the envelope sees a steady
        // level, and an attack of 0.1 ms settles well within the block.
        for (int i = 0; i < 256; ++i)
            for (int ch = 0; ch < 2; ++ch)
                loud.setSample (ch, i, i % 2 == 0 ? 0.9f : -0.9f);

        // Runs at position 0 with the transport stopped.
        const auto out = modRun (*engine, loud, 256, 0, false);
        EXPECT_NEAR (engine->afCutoffHz[0][0].load(), c.expected, c.expected * 1.0e-4) << c.json;

        for (int i = 0; i < 256; ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (0, i)));
    }
}

TEST (DawTimeDevicesModulation, AutoFilterLfoShapes)
{
    const double pi = juce::MathConstants<double>::pi;
    // `phase` counts cycles, and its whole part drops out: 1.125 reads as 0.125 and -0.25 as 0.75.
    // By their values the shapes are sine, triangle, rising ramp, falling ramp and square for 0 to
    // 4; 5 is the random one below.
    struct Case { double phase; int shape; double expected; };
    // Ramps and squares replace each jump with half a cosine, 0.02 cycles wide and centred on the
    // jump. The rising ramp leaves its line at phase 0.49 with 0.98 and meets it again at 0.51
    // with -0.98. At 0.495 a quarter of that edge is done: 0.98 - 1.96 * (1 - cos (pi / 4)) / 2 is
    // about 0.693, and 0.505 gives the same with a minus sign. The square is halfway, at 0, on
    // phases 0 and 0.5.
    const Case cases[] = {
        { 0.25, 0, 1.0 }, { 0.75, 0, -1.0 }, { 1.125, 0, std::sin (kModTau * 0.125) },
        { 0.0, 1, 0.0 }, { 0.25, 1, 1.0 }, { 0.5, 1, 0.0 }, { 0.75, 1, -1.0 }, { -0.25, 1, -1.0 }, { 0.125, 1, 0.5 },
        { 0.0, 2, 0.0 }, { 0.25, 2, 0.5 }, { 0.75, 2, -0.5 }, { 0.495, 2, 0.98 - 1.96 * (1.0 - std::cos (pi * (0.995 - 0.99) / 0.02)) / 2.0 },
        { 0.505, 2, 0.98 - 1.96 * (1.0 - std::cos (pi * (0.005 + 0.01) / 0.02)) / 2.0 },
        { 0.25, 3, -0.5 }, { 0.0, 3, 0.0 },
        { 0.25, 4, 1.0 }, { 0.75, 4, -1.0 }, { 0.0, 4, -std::cos (pi * 0.01 / 0.02) }, { 0.5, 4, std::cos (pi * 0.01 / 0.02) },
        { 0.995, 4, -std::cos (pi * 0.005 / 0.02) }, { 0.505, 4, std::cos (pi * 0.015 / 0.02) },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (DeviceChain::autoFilterLfo (c.phase, c.shape), c.expected, 1.0e-9) << c.phase << " shape " << c.shape;

    // The smoothed random: held through each cycle after its first 2 %, continuous at the edges,
    // within -1..1, and not the same from cycle to cycle.
    int changes = 0;

    // Starts below 0 so that cycles at negative phases are covered as well.
    for (int n = -3; n < 20; ++n)
    {
        const double held = DeviceChain::autoFilterLfo (n + 0.02, 5);
        EXPECT_GE (held, -1.0);
        EXPECT_LE (held, 1.0);
        EXPECT_DOUBLE_EQ (DeviceChain::autoFilterLfo (n + 0.6, 5), held);
        EXPECT_NEAR (DeviceChain::autoFilterLfo (n + 1.0, 5), DeviceChain::autoFilterLfo (n + 0.999999, 5), 1.0e-9);
        changes += DeviceChain::autoFilterLfo (n + 1.5, 5) != held ? 1 : 0;
    }

    // Out of 23 cycles, so up to three neighbours may happen to be equal.
    EXPECT_GE (changes, 20);
}

TEST (DawTimeDevicesModulation, KeyedAutoFilterFollowsItsKeyOrHearsSilence)
{
    // The envelope pulls upwards by four octaves, so a full envelope would put the cutoff at 300 *
    // 16 = 4800 Hz.
    const char* json = R"({"entries": [{"type": "auto_filter", "cutoff_hz": 300, "lfo_amount_oct": 0, "env_amount_oct": 4,
                                        "key_stem_id": "drums"}]})";
    const auto loud = modNoise (2, 2560, 3, 0.8f);

    // No sidechain: the envelope sits at its floor, however loud the track.
    auto deaf = modEngine (json);
    // No key buffer is passed, although the entry names a key stem.
    modRun (*deaf, loud);
    EXPECT_FLOAT_EQ (deaf->afEnv[0].load(), 0.0f);
    EXPECT_NEAR (deaf->afCutoffHz[0][0].load(), 300.0f, 1.0e-3f);

    // A key that goes quiet: the envelope rises with it, then falls; the cutoff goes along.
    auto keyed = modEngine (json);
    juce::AudioBuffer<float> quietTrack (2, 2560);
    quietTrack.clear();
    // A copy that can be changed, since the key is silenced for the second run.
    auto key = loud;
    // The track itself is silent, so only the key can have raised the envelope.
    modRun (*keyed, quietTrack, 256, 0, true, &key);
    const float risen = keyed->afEnv[0].load(), risenCutoff = keyed->afCutoffHz[0][0].load();
    EXPECT_GT (risen, 0.8f);
    // An envelope of 0.8 stands for 3.2 octaves, about 2757 Hz; one percent is left for lag.
    EXPECT_GT (risenCutoff, 300.0f * std::exp2 (4.0f * 0.8f) * 0.99f);

    key.clear();
    // Continues at 2560, where the first run ended, so the fall is the envelope's release and not
    // the effect of a jump.
    modRun (*keyed, quietTrack, 256, 2560, true, &key);
    EXPECT_LT (keyed->afEnv[0].load(), risen * 0.7f);
    EXPECT_LT (keyed->afCutoffHz[0][0].load(), risenCutoff);
}

TEST (DawTimeDevicesModulation, ModulationDevicesAllocateNothingWhileTheyRun)
{
    auto engine = modEngine (R"({"entries": [{"type": "chorus", "mode": 2}, {"type": "flanger", "feedback": 0.5},
                                              {"type": "auto_filter", "slope_db_oct": 24, "lfo_sync": 1, "key_stem_id": "k"}]})");
    const auto noise = modNoise (2, 2560);
    // Run before counting starts, so anything set up during the first blocks is not counted.
    modRun (*engine, noise);
    // Created outside the counted scope, since their constructors allocate.
    juce::AudioBuffer<float> block (2, 256), key (2, 256);
    long allocations = 0;
    {
        const qtest::ScopedAllocationCount count;

        // Blocks 0, 10 and 20 lie far along the timeline and the block after each comes back, so
        // six jumps are covered. The transport stands still in blocks 0, 7, 14, 21 and 28.
        for (int k = 0; k < 30; ++k)
        {
            for (int c = 0; c < 2; ++c)
            {
                // Refilled every time because the engine overwrites the block. The noise holds ten
                // blocks, hence the remainder; the key runs three blocks ahead so that it differs
                // from the track.
                block.copyFrom (c, 0, noise, c, (k % 10) * 256, 256);
                key.copyFrom (c, 0, noise, c, ((k + 3) % 10) * 256, 256);
            }

            // A jump every tenth block, and a stop in between.
            timedev_test::runBlock (*engine, block, k % 10 == 0 ? 960000 + 256 * k : 2560 + 256 * k, k % 7 != 0, &key);
        }

        // Read while the counter is still alive; the check comes after the scope, so whatever the
        // test framework allocates stays out of the count.
        allocations = count.get();
    }

    EXPECT_EQ (allocations, 0);
}
