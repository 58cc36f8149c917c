// The fast per-sample paths of the time-based devices against their plain forms: the short
// polynomials against the library functions, the modulation devices' delay line against the
// framework's, the delay and reverb worked in stretches against the sample-by-sample loop, the
// auto filter against its formulas evaluated with the library functions, and the chorus and
// flanger worked in pieces against their sample-by-sample loops.
#include "tests/daw/TimeDevicesTestSupport.h"

#include "daw/devices/ChainFastMath.h"
#include "daw/devices/ChainReturnsRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace
{
    constexpr double kFpRate = timedev_test::kRate;
    constexpr double kFpPi = juce::MathConstants<double>::pi;

    // One generator fills the channels in turn, so the same arguments give the same buffer. The
    // samples from silentFrom on are zero, which lets a tail be heard alone; silentFrom equal to
    // length gives noise throughout.
    juce::AudioBuffer<float> fpNoise (int channels, int length, int silentFrom, unsigned seed)
    {
        juce::AudioBuffer<float> b (channels, length);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (-0.5f, 0.5f);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                b.setSample (c, i, i < silentFrom ? u (rng) : 0.0f);

        return b;
    }

    /** The largest difference between two buffers, relative to the larger peak of the first. */
    double fpRelativeDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
    {
        // The peak starts at 0.001 rather than 0, so a silent first buffer cannot cause a division
        // by zero: a difference of 1.0e-9 against silence counts as 1.0e-6.
        double worst = 0.0, peak = 1.0e-3;

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                worst = std::max (worst, (double) std::abs (a.getSample (c, i) - b.getSample (c, i)));
                peak = std::max (peak, (double) std::abs (a.getSample (c, i)));
            }

        return worst / peak;
    }

    //==============================================================================
    // The delay and the reverb, sample by sample, as the slot's design describes them.
    struct FpRings
    {
        monitorchain::WetRings rings;
        monitorchain::ReturnRun run;

        // The rings are sized from the sample rate and cleared by hand, because setSize leaves the
        // memory undefined and the loops read places they have not yet written.
        explicit FpRings (double rate)
        {
            rings.delay.setSize (2, (int) (2.022 * rate) + 8);
            rings.reverb.setSize (2, (int) (0.257 * rate) + 2);
            // Channels 0 to 15 are the lines of the feedback network, 16 to 19 the left diffusers,
            // 20 to 23 the right diffusers, and 24 and 25 hold the diffused left and right signals
            // for the early taps. They share one length and one write index.
            rings.lines.setSize (26, (int) (0.082 * rate) + 8);
            rings.delay.clear();
            rings.reverb.clear();
            rings.lines.clear();
        }
    };

    // Writes n wet samples and leaves ring, filter states, index and clock in r, so successive
    // calls continue one another whatever the block size. For each sample both channels are read
    // and filtered before either ring is written, since ping-pong crosses them.
    void fpPlainDelay (const monitorchain::SendReturnParams& p, FpRings& r, const float* const* in, float* const* wet, int c, int n,
                       float g, double rate)
    {
        const int length = r.rings.delay.getNumSamples();
        float* ring[2] = { r.rings.delay.getWritePointer (0), r.rings.delay.getWritePointer (1) };
        auto& run = r.run;

        for (int i = 0; i < n; ++i)
        {
            // The swing is worked out afresh from the running sample count, so where the blocks
            // fall has no effect on it. It is added to a delay in samples, so modDepth is in
            // samples too.
            const double m = p.modDepth * std::sin (0.8796459 * (double) run.delayClock / rate);
            double filtered[2] {};

            for (int ch = 0; ch < c; ++ch)
            {
                // Without ping-pong the second channel's delay is one percent longer: 1000 samples
                // on the left become 1010 on the right. The lower limit keeps the read behind the
                // slot about to be written, and the upper one leaves room for the neighbouring
                // points of the interpolation.
                const double d = juce::jlimit (1.0, length - 3.0, p.delay * (ch == 1 && ! p.pingPong ? 1.01 : 1.0) + m);
                double y = returnsdsp::catmullRead (ring[ch], length, run.delayIndex, d);

                // The three filters run in series, each with its own state per channel. Their
                // result is what goes back into the ring, so each repeat is filtered once more
                // than the one before.
                for (int k = 0; k < 3; ++k)
                    y = returnsdsp::tick (p.delayFilter[k], run.delayState[ch][k], y);

                filtered[ch] = y;
                // delayOutGain touches the wet output alone. The ring takes the unscaled value, so
                // the output level does not change how fast the repeats die away.
                wet[ch][i] = (float) (p.delayOutGain * y);
            }

            if (p.pingPong && c == 2)
            {
                // The mono sum of the input enters the left ring only, and each side feeds the
                // other. Leaving the filters aside, with g 1, feedback 0.5 and a 1 in both inputs,
                // the left ring stores 1, the right ring 0.5 one delay later, and the left 0.25
                // after that.
                ring[0][run.delayIndex] = (float) (g * 0.5 * ((double) in[0][i] + in[1][i]) + p.feedback * filtered[1]);
                ring[1][run.delayIndex] = (float) (p.feedback * filtered[0]);
            }
            else
            {
                for (int ch = 0; ch < c; ++ch)
                    ring[ch][run.delayIndex] = (float) (p.feedback * filtered[ch] + (double) g * in[ch][i]);
            }

            run.delayIndex = (run.delayIndex + 1) % length;
            ++run.delayClock;
        }
    }

    // Each sample passes through the pre-delay, four diffusers per side, the early taps plus
    // sixteen cross-fed lines, and the output equaliser. The source is read at the top of the loop
    // and wet written at the bottom, so both may be the same buffer, as when the reverb follows
    // the delay.
    void fpPlainReverb (const monitorchain::SendReturnParams& p, FpRings& r, const float* const* source, float sourceGain,
                        float* const* wet, int c, int n, double rate)
    {
        // Both sides hear the same sixteen lines and use the same tap times and gains. The sign
        // tables are what make the left and right sums of the lines differ.
        static constexpr double outSigns[2][16] = { { -1, -1, 1, -1, -1, 1, -1, -1, 1, 1, -1, 1, 1, -1, 1, 1 },
                                                    { -1, 1, 1, -1, 1, 1, -1, 1, -1, 1, 1, -1, 1, -1, 1, -1 } };
        static constexpr double earlyL[8] = { 1, 1, 1, -1, -1, -1, 1, -1 }, earlyR[8] = { 1, -1, 1, -1, 1, -1, -1, 1 };
        auto& run = r.run;
        const int preLength = r.rings.reverb.getNumSamples(), lineLength = r.rings.lines.getNumSamples();
        // The remainder of a negative number is negative in C++, hence the added length and second
        // remainder. With index 2, by 5 and length 10, the steps give -3, then 7, then 7.
        auto back = [] (int index, int by, int length) { return ((index - by) % length + length) % length; };

        for (int i = 0; i < n; ++i)
        {
            // A mono source feeds both sides. The right side is still worked through in mono,
            // because the lines take the sum and the difference of the two.
            double x[2] = { (double) sourceGain * source[0][i], (double) sourceGain * source[c > 1 ? 1 : 0][i] };

            for (int side = 0; side < 2; ++side)
            {
                float* pre = r.rings.reverb.getWritePointer (side);
                // The write comes before the read, so a pre-delay of 0 returns the sample just
                // stored.
                pre[run.preIndex] = (float) x[side];
                x[side] = pre[back (run.preIndex, p.preDelay, preLength)];
            }

            run.preIndex = (run.preIndex + 1) % preLength;
            // The index stays fixed for the whole sample and moves on only at the end, so
            // everything written to the rings in this pass lands in the same slot.
            const int li = run.lineIndex;

            // Four all-pass stages in series per side. With an empty line, an input of 1 stores 1
            // and gives -0.6; when that 1 comes back, the stage stores 0.6 and gives 1 - 0.36 =
            // 0.64. The old value must be read before the slot is overwritten.
            for (int side = 0; side < 2; ++side)
                for (int a = 0; a < 4; ++a)
                {
                    float* line = r.rings.lines.getWritePointer ((side == 0 ? 16 : 20) + a);
                    const double d = line[back (li, (side == 0 ? p.diffL : p.diffR)[a], lineLength)];
                    const double stored = x[side] + 0.6 * d;
                    line[li] = (float) stored;
                    x[side] = d - 0.6 * stored;
                }

            r.rings.lines.setSample (24, li, (float) x[0]);
            r.rings.lines.setSample (25, li, (float) x[1]);
            double outL = 0.0, outR = 0.0, xs[16];

            for (int k = 0; k < 8; ++k)
            {
                // The early reflections tap the diffused signal stored just above, the left side
                // from channel 24 and the right from channel 25.
                outL += earlyL[k] * p.erGain[k] * r.rings.lines.getSample (24, back (li, p.erTap[k], lineLength));
                outR += earlyR[k] * p.erGain[k] * r.rings.lines.getSample (25, back (li, p.erTap[k], lineLength));
            }

            for (int k = 0; k < 16; ++k)
            {
                // The factor 1 + sin runs from 0 to 2, so with a lineModDepth that is not negative
                // the delay is never shorter than lineLen. Adding k sets neighbouring lines one
                // radian apart, so they do not all swing together.
                const double d = p.lineLen[k] + p.lineModDepth * (1.0 + std::sin (p.lineRate[k] * (double) run.lineClock / rate + k));
                // All sixteen outputs are gathered in xs before any line is written. The mix below
                // needs the complete set from the same instant.
                xs[k] = returnsdsp::tick (p.lineFilter[k], run.lineState[k],
                                          returnsdsp::catmullRead (r.rings.lines.getReadPointer (k), lineLength, li, d));
                outL += outSigns[0][k] * xs[k] * 0.25;
                outR += outSigns[1][k] * xs[k] * 0.25;
            }

            for (int k = 0; k < 16; ++k)
            {
                double h = 0.0;

                // A Hadamard mix: the sign is plus when k and j share an even number of set bits.
                // For k = 1 and j = 3 they share one, giving minus; for k = 3 and j = 3 they share
                // two, giving plus. Divided by 4, the root of 16, the mix neither adds nor removes
                // energy.
                for (int j = 0; j < 16; ++j)
                    h += (__builtin_popcount ((unsigned) (k & j)) % 2 == 0 ? 1.0 : -1.0) * xs[j];

                const double sum = x[0] + x[1], diff = x[0] - x[1];
                const double inject = k == 7 ? sum : (k == 8 || k == 13) ? -diff
                                    : (k == 2 || k == 3 || k == 4 || k == 5 || k == 9 || k == 14) ? -sum : diff;
                r.rings.lines.setSample (k, li, (float) (h / 4.0 + inject / 4.0));
            }

            // The equaliser works on early reflections and tail together, after the lines have
            // been written, so it colours the output without altering the decay.
            for (int e = 0; e < p.outEqCount; ++e)
            {
                outL = returnsdsp::tick (p.outEq[e], run.outEqState[0][e], outL);
                outR = returnsdsp::tick (p.outEq[e], run.outEqState[1][e], outR);
            }

            wet[0][i] = (float) (p.reverbOutGain * outL);

            if (c > 1)
                wet[1][i] = (float) (p.reverbOutGain * outR);

            // The index wraps with the ring, while the clock keeps counting so that the modulation
            // runs on across wraps and blocks.
            run.lineIndex = (li + 1) % lineLength;
            ++run.lineClock;
        }
    }
}

// Steps through each function's range at 200001 evenly spaced points, both ends included, and
// holds the single worst error against that function's bound.
TEST (DawTimeDevicesFastPaths, PolynomialsAgreeWithTheLibraryFunctions)
{
    struct Case { const char* name; double from, to, bound; double (*fast) (double); double (*exact) (double); bool relative; };
    // exp2 and tan are judged by relative error because their values span many orders of
    // magnitude. log2 and sin pass through zero inside their ranges, where a relative error would
    // divide by zero, so their error is absolute. The tangent's range starts just above 0 for the
    // same reason.
    const Case cases[] = {
        { "exp2", -14.0, 14.0, 1.0e-12, chainmath::exp2Of, [] (double x) { return std::exp2 (x); }, true },
        { "log2", 1.0e-3, 64.0, 1.0e-12, chainmath::log2Of, [] (double x) { return std::log2 (x); }, false },
        { "sin", -kFpPi / 2, kFpPi / 2, 1.0e-13, chainmath::sinHalfTurn, [] (double x) { return std::sin (x); }, false },
        { "tan", 1.0e-4, 0.49 * kFpPi, 1.0e-11, chainmath::tanOfAcute, [] (double x) { return std::tan (x); }, true },
    };

    for (const auto& c : cases)
    {
        double worst = 0.0;

        for (int i = 0; i <= 200000; ++i)
        {
            const double x = c.from + (c.to - c.from) * i / 200000.0;
            const double exact = c.exact (x);
            const double error = std::abs (c.fast (x) - exact) / (c.relative ? std::abs (exact) : 1.0);
            worst = std::max (worst, error);
        }

        EXPECT_LT (worst, c.bound) << c.name;
    }
}

// Both lines receive identical calls with identical random samples and delays. Each keeps its own
// read and write places per channel, so a call made on only one of them would put every later
// comparison out of step.
TEST (DawTimeDevicesFastPaths, TheModulationDelayLineFollowsTheFrameworkLine)
{
    using Framework = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Lagrange3rd>;
    const int maxDelay = (int) (0.105 * kFpRate) + 8;
    Framework framework { 16384 };
    monitorchain::ModDelayLine own { 16384 };

    framework.prepare ({ kFpRate, 256, 2 });
    own.prepare ({ kFpRate, 256, 2 });
    framework.setMaximumDelayInSamples (maxDelay);
    own.setMaximumDelayInSamples (maxDelay);
    // The chorus and flanger loops further down take their upper delay limit from this value, so
    // it has to agree exactly, not only the samples.
    ASSERT_EQ (own.getMaximumDelayInSamples(), framework.getMaximumDelayInSamples());

    std::mt19937 rng (5);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f), where (0.0f, (float) maxDelay);
    float worst = 0.0f;
    auto compare = [&worst] (float a, float b) { worst = std::max (worst, std::abs (a - b)); };

    // Both orders the devices use: push then read (the chorus, one read that does not advance),
    // and read then push (the flanger), across many trips round the ring.
    for (int i = 0; i < 3 * maxDelay; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            // The distribution leaves out its upper end, so every 97th step asks for the maximum
            // delay itself, the edge where the read comes nearest to the oldest sample held.
            const float x = sample (rng), d1 = where (rng), d2 = i % 97 == 0 ? (float) maxDelay : where (rng);

            if (ch == 0)
            {
                framework.pushSample (ch, x);
                own.pushSample (ch, x);
                // The first read passes false and leaves the read place where it is, so the second
                // one looks at the same instant. Only the second advances, which keeps one advance
                // for each push.
                compare (framework.popSample (ch, d1, false), own.popSample (ch, d1, false));
                compare (framework.popSample (ch, d2, true), own.popSample (ch, d2, true));
            }
            else
            {
                compare (framework.popSample (ch, d1, true), own.popSample (ch, d1, true));
                framework.pushSample (ch, x);
                own.pushSample (ch, x);
            }
        }

    // Samples up to 1 in size, weights up to about 1: a few single-precision steps apart.
    EXPECT_LT (worst, 1.0e-6f);
}

// The engine serves only to turn each description into parameters; the fast and the plain
// functions are then called directly, block by block, on the same input.
TEST (DawTimeDevicesFastPaths, DelayAndReverbMatchTheSampleBySampleLoop)
{
    struct Case { const char* json; int channels; int block; };
    const Case cases[] = {
        { R"({"entries": [{"type": "return_delay", "delay_ms": 20, "feedback": 0.6, "mix": 1}]})", 2, 512 },
        { R"({"entries": [{"type": "return_delay", "delay_ms": 375, "feedback": 0.5, "ping_pong": 1, "mix": 1}]})", 2, 37 },
        { R"({"entries": [{"type": "return_delay", "delay_ms": 90, "feedback": 0.85, "tone": 1, "mix": 1}]})", 1, 1 },
        { R"({"entries": [{"type": "return_reverb", "decay_s": 1.5, "mix": 1}]})", 2, 512 },
        { R"({"entries": [{"type": "return_reverb", "decay_s": 12, "pre_delay_ms": 0, "tone": 0.9, "mix": 1}]})", 2, 100 },
        { R"({"entries": [{"type": "return_reverb", "decay_s": 0.4, "pre_delay_ms": 250, "mix": 1}]})", 1, 64 },
        { R"({"entries": [{"type": "send_return", "return_entries": [{"type": "return_delay", "delay_ms": 30}, {"type": "return_reverb"}]}]})", 2, 7 },
        // Stretches whose lengths are no multiple of four, and shorter than four.
        { R"({"entries": [{"type": "return_reverb", "decay_s": 3, "mix": 1}]})", 2, 37 },
        { R"({"entries": [{"type": "return_reverb", "decay_s": 0.8, "tone": 0.2, "mix": 1}]})", 2, 3 },
    };

    for (const auto& c : cases)
    {
        auto engine = timedev_test::makeEngine (c.json, 512);
        const auto& p = engine->live().returns[0];
        // Stops when the description yields no delay or reverb; otherwise the loop below would
        // compare two untouched buffers.
        ASSERT_TRUE (p.present && (p.hasDelay || p.hasReverb)) << c.json;

        const int length = (int) kFpRate;
        // Noise for the first quarter and silence after it, so three quarters of the comparison
        // rest on what the rings give back by themselves.
        const auto input = fpNoise (c.channels, length, length / 4, 11);
        juce::AudioBuffer<float> fast (c.channels, length), plain (c.channels, length);
        // Each side has rings and run state of its own. Both functions write to them, and sharing
        // would let one path's result feed the other.
        FpRings fastRings (kFpRate), plainRings (kFpRate);
        const float g = p.sendGain * p.returnGain;

        for (int at = 0; at < length; at += c.block)
        {
            const int n = std::min (c.block, length - at);
            // In mono, channels - 1 is 0, so both entries point at the one channel and neither
            // pointer is left unset.
            const float* in[2] = { input.getReadPointer (0, at), input.getReadPointer (c.channels - 1, at) };
            float* fastWet[2] = { fast.getWritePointer (0, at), fast.getWritePointer (c.channels - 1, at) };
            float* plainWet[2] = { plain.getWritePointer (0, at), plain.getWritePointer (c.channels - 1, at) };

            if (p.hasDelay)
            {
                returnsdsp::runDelay (p, fastRings.run, fastRings.rings, in, fastWet, c.channels, n, g, kFpRate);
                fpPlainDelay (p, plainRings, in, plainWet, c.channels, n, g, kFpRate);
            }

            if (p.hasReverb)
            {
                // With both devices present they run in series: the reverb reads the delay's wet
                // signal and overwrites it in place. Its gain is then 1, since g was already
                // applied on the way into the delay; applying g again would scale the signal
                // twice.
                returnsdsp::runReverb (p, fastRings.run, fastRings.rings, p.hasDelay ? fastWet : in, p.hasDelay ? 1.0f : g,
                                       fastWet, c.channels, n, kFpRate);
                fpPlainReverb (p, plainRings, p.hasDelay ? plainWet : in, p.hasDelay ? 1.0f : g, plainWet, c.channels, n, kFpRate);
            }
        }

        // A comparison of two silent tails would pass without proving anything, so the plain
        // result must still be sounding in the second half, long after the noise has stopped.
        EXPECT_GT (plain.getMagnitude (0, length / 2, length / 2), 1.0e-4f) << "a tail rings: " << c.json;
        EXPECT_LT (fpRelativeDifference (plain, fast, c.channels), 1.0e-6) << c.json;
    }
}

// The device runs through the whole engine in blocks, while the expected signal is built sample by
// sample from envelope, LFO, cutoff and filter formulas. Filter memory, envelope and phase all
// start from zero on the plain side.
TEST (DawTimeDevicesFastPaths, AutoFilterMatchesItsFormulasWithTheLibraryFunctions)
{
    struct Case { const char* json; bool keyed; };
    const Case cases[] = {
        { R"({"entries": [{"type": "auto_filter", "cutoff_hz": 2000, "resonance": 0.5, "slope_db_oct": 24, "lfo_rate_hz": 3, "lfo_amount_oct": 2}]})", false },
        { R"({"entries": [{"type": "auto_filter", "filter_type": 1, "lfo_shape": 1, "lfo_stereo_deg": 90, "lfo_rate_hz": 7, "lfo_amount_oct": 3, "env_amount_oct": 2, "mix": 0.7}]})", false },
        { R"({"entries": [{"type": "auto_filter", "filter_type": 2, "lfo_shape": 5, "resonance": 0.9, "lfo_rate_hz": 11, "env_amount_oct": -3, "env_attack_ms": 0.1}]})", false },
        { R"({"entries": [{"type": "auto_filter", "filter_type": 3, "slope_db_oct": 24, "cutoff_hz": 500, "lfo_phase_deg": 45, "env_amount_oct": 4, "key_stem_id": "k"}]})", true },
        { R"({"entries": [{"type": "auto_filter", "cutoff_hz": 15000, "lfo_amount_oct": 6, "lfo_rate_hz": 20, "lfo_stereo_deg": 180, "slope_db_oct": 24}]})", false },
        // An envelope whose attack is slower than its release, and one whose attack is faster,
        // fully wet and half wet.
        { R"({"entries": [{"type": "auto_filter", "cutoff_hz": 800, "env_amount_oct": 3, "env_attack_ms": 400, "env_release_ms": 5, "mix": 1}]})", false },
        { R"({"entries": [{"type": "auto_filter", "filter_type": 1, "cutoff_hz": 300, "env_amount_oct": 5, "env_attack_ms": 1, "env_release_ms": 900, "mix": 0.5, "key_stem_id": "k"}]})", true },
    };

    // 93 blocks of 256 cover 23808 samples, leaving 192 for the last one.
    const int length = 24000, block = 256;   // the last block is shorter
    const auto input = fpNoise (2, length, length, 3);
    auto keyNoise = fpNoise (2, length, length, 4);
    // The key climbs from nothing to full level, taking the envelope through its silent floor and
    // up its range. It comes from another seed than the input, so following the wrong signal would
    // show in the keyed cases.
    keyNoise.applyGainRamp (0, length, 0.0f, 1.0f);

    for (const auto& c : cases)
    {
        auto engine = timedev_test::makeEngine (c.json, block);
        const auto p = engine->live().afParams[0];
        ASSERT_TRUE (p.present) << c.json;
        // Confirms that key_stem_id took effect, since the flag decides which signal drives the
        // envelope on both sides.
        ASSERT_EQ (p.keyed, c.keyed);

        // The engine, stopped, in blocks: its own counter moves the LFO, nothing glides.
        juce::AudioBuffer<float> fast (input);

        for (int at = 0; at < length; at += block)
        {
            const int n = std::min (block, length - at);
            // The views refer to the big buffers without copying, so what the engine writes into
            // view lands in fast.
            juce::AudioBuffer<float> view (fast.getArrayOfWritePointers(), 2, at, n);
            juce::AudioBuffer<float> key (keyNoise.getArrayOfWritePointers(), 2, at, n);
            timedev_test::runBlock (*engine, view, at, false, c.keyed ? &key : nullptr);
        }

        // The formulas, sample by sample.
        juce::AudioBuffer<float> plain (input);
        // The coefficient shrinks the distance to the target to a tenth over the given time:
        // raised to the power envAttackMs * kFpRate / 1000 it is exp (-log (10)) = 0.1.
        const double attack = std::exp (-1000.0 * std::log (10.0) / (p.envAttackMs * kFpRate));
        const double release = std::exp (-1000.0 * std::log (10.0) / (p.envReleaseMs * kFpRate));
        // The filter uses the inverse of Q, one value for each of the two possible stages.
        const double k[2] = { 1.0 / DeviceChain::autoFilterQ (p.filterType, p.slope, p.resonance, 0),
                              1.0 / DeviceChain::autoFilterQ (p.filterType, p.slope, p.resonance, 1) };
        double env = 0.0, mix = p.mix, z[2][2][2] {};

        for (int i = 0; i < length; ++i)
        {
            const auto& key = c.keyed ? keyNoise : input;
            const double peak = std::max (std::abs (key.getSample (0, i)), std::abs (key.getSample (1, i)));
            // The level is decibels above -60: a peak of 1 gives 60, 0.1 gives 40 and 0.001 gives
            // 0. Anything quieter counts as 0, which joins on smoothly and keeps zero out of the
            // logarithm.
            const double level = peak > 0.001 ? 20.0 * std::log10 (peak) + 60.0 : 0.0;
            // A one-pole follower that takes the attack coefficient while rising and the release
            // one otherwise. From 0 towards a level of 40, a coefficient of 0.9 gives 0.9 * (0 -
            // 40) + 40 = 4.
            env = (env < level ? attack : release) * (env - level) + level;
            // The mix moves towards its setting by at most a full sweep in 30 ms. It starts at
            // p.mix here, so it stays there.
            mix = mix < p.mix ? std::min (p.mix, mix + 1.0 / (0.03 * kFpRate)) : std::max (p.mix, mix - 1.0 / (0.03 * kFpRate));

            for (int ch = 0; ch < 2; ++ch)
            {
                // The phase is counted in turns, so degrees are divided by 360. Only the second
                // channel gets the stereo offset.
                const double phase = p.lfoRateHz * i / kFpRate + p.lfoPhaseDeg / 360.0 + (ch == 1 ? p.lfoStereoDeg / 360.0 : 0.0);
                const double v = DeviceChain::autoFilterLfo (phase, p.lfoShape);
                // Modulation adds up in octaves, and an envelope of 60 gives the full
                // envAmountOct. At 15000 Hz, 6 octaves up would be 960000 Hz; the limit of 0.49
                // times the rate keeps the tangent below its pole at a quarter turn.
                const double f = juce::jlimit (20.0, 0.49 * kFpRate, p.cutoffHz * std::exp2 (p.lfoAmountOct * v + p.envAmountOct * env / 60.0));
                const double gc = std::tan (kFpPi * f / kFpRate);
                const double x = input.getSample (ch, i);
                double h = x;

                for (int stage = 0; stage < (p.slope == 24 ? 2 : 1); ++stage)
                {
                    auto& s = z[ch][stage];
                    // One stage of a state-variable filter with trapezoidal integrators: u is the
                    // band output and w the low output, solved together so that no extra sample of
                    // delay enters the loop. Both are needed before the two memories are updated.
                    const double u = (s[0] + gc * (h - s[1])) / (1.0 + gc * (gc + k[stage]));
                    const double w = s[1] + gc * u;
                    s[0] = 2.0 * u - s[0];
                    s[1] = 2.0 * w - s[1];
                    // Type 1 takes the high output, 2 the band output scaled to a peak of 1, 3 the
                    // notch and any other value the low output. The result becomes the input of
                    // the second stage when the slope is 24.
                    h = p.filterType == 1 ? h - k[stage] * u - w : p.filterType == 2 ? k[stage] * u : p.filterType == 3 ? h - k[stage] * u : w;
                }

                plain.setSample (ch, i, (float) (mix >= 1.0 ? h : mix * h + (1.0 - mix) * x));
            }
        }

        EXPECT_LT (fpRelativeDifference (plain, fast, 2), 1.0e-5) << c.json;
    }
}

//==============================================================================
// The chorus and the flanger worked in pieces (their delays, glides and read places in loops
// of their own) against the sample-by-sample loops they replace: the same samples, bit for bit,
// in every mode, on stereo and mono, in odd block sizes, across a glided jump.
namespace
{
    constexpr double kPcRate = timedev_test::kRate;
    constexpr double kPcPi = juce::MathConstants<double>::pi;

    // Subtracting the floor also brings negative phases into the range from 0 up to 1: -0.25
    // becomes 0.75.
    double pcFrac (double x) { return x - std::floor (x); }

    // Expects a phase from 0 up to 1. It starts at 0, reaches 1 at 0.25, crosses 0 at 0.5, reaches
    // -1 at 0.75 and climbs back to 0; the three pieces meet at their joins.
    double pcTriangle (double phase)
    {
        return phase < 0.25 ? 4.0 * phase : phase < 0.75 ? 2.0 - 4.0 * phase : 4.0 * phase - 4.0;
    }

    // Fades out the gap between the last delay used and the new target. With last 200, target 140
    // and a glide of 4 samples, the offset is 60 and the delays are 200, 185, 170, 155 and then
    // 140. The caller counts glideLeft down, once per sample.
    double pcGlided (double d, double lo, double hi, double& last, double& offset, bool firstOfGlide, int glideLeft, int glideLen)
    {
        d = juce::jlimit (lo, hi, d);

        if (firstOfGlide)
            offset = last - d;

        if (glideLeft > 0)
            d = juce::jlimit (lo, hi, d + offset * glideLeft / glideLen);

        // Stored on every call, glide or not, because the next jump starts from this value. It
        // must come after the offset above has used the old one.
        last = d;
        return d;
    }

    /** The jump rule both devices share in a live run: answers true when the block starts clean. */
    template <typename Mem>
    bool pcJump (Mem& mem, double pos)
    {
        // Positions here are whole numbers, so exact comparison is enough. With liveRun fixed at
        // true, a jump does not clear the line; only a pending reset does.
        const bool jumped = pos != mem.expectedPos, liveRun = true;

        if (mem.resetPending || (mem.primed && jumped && ! liveRun))
        {
            mem.line.reset();
            mem.glideLeft = 0;
            mem.resetPending = mem.primed = mem.glidePending = false;
            return true;
        }

        mem.resetPending = false;
        // An unprimed memory has no earlier delay to glide from, so its first block starts
        // straight at the target even if the position differs.
        mem.glidePending = mem.primed && jumped;

        // A jump during a glide starts a new one of full length. At least one sample is kept
        // because pcGlided divides by glideLen.
        if (mem.glidePending)
            mem.glideLen = mem.glideLeft = std::max (1, (int) std::lround (0.03 * kPcRate));

        return false;
    }

    /** The chorus one sample at a time (live, playing), as the device ran before its pieces. */
    void pcPreviousChorus (const monitorchain::ChorusParams& p, monitorchain::ChoMem& mem, juce::AudioBuffer<float>& buffer, double pos)
    {
        const int n = buffer.getNumSamples(), c = std::min (buffer.getNumChannels(), 2);

        // pcJump stands first so that it runs whatever primed holds: it decides on the glide and
        // may clear the line.
        if (pcJump (mem, pos) || ! mem.primed)
            mem.settle();

        // Two samples less than the line's maximum, leaving room for the points the interpolation
        // reads around the delay.
        const double maxDelay = (double) mem.line.getMaximumDelayInSamples() + 1.0 - 3.0;
        const bool voice1 = p.mode == 0 || p.mode == 2, voice2 = p.mode == 1 || p.mode == 2;
        // The coefficients of a first-order high-pass, with its corner at 60 Hz when both voices
        // sound and 38 Hz otherwise.
        const double K = std::tan (kPcPi * (p.mode == 2 ? 60.0 : 38.0) / kPcRate);
        const double hpB0 = 1.0 / (1.0 + K), hpA1 = (K - 1.0) / (K + 1.0);
        const double twoRate = 2.0 * kPcRate, wz = 62663.46370556345, wp = 21716.1335542333;
        // A shelf with a zero at wz and a pole at wp, brought to the sample rate by the bilinear
        // transform. Its gain is 1.3455 at 0 Hz and falls to 1.3455 * wp / wz, about 0.47, at half
        // the sample rate.
        const double shA0 = 1.0 + twoRate / wp;
        const double shB0 = 1.3455 * (1.0 + twoRate / wz) / shA0, shB1 = 1.3455 * (1.0 - twoRate / wz) / shA0;
        const double shA1 = (1.0 - twoRate / wp) / shA0;
        const double h = p.mix;
        double dryGain, wetGain;

        // The two halves meet at a mix of 0.5, where dry and wet are both 1. A mix of 0 gives dry
        // 1 and wet 0, a mix of 1 the reverse, and 0.25 gives dry 1.125 and wet 0.375.
        if (h <= 0.5)
        {
            dryGain = 1.0 + h - 2.0 * h * h;
            wetGain = h + 2.0 * h * h;
        }
        else
        {
            const double l = 1.0 - h;
            dryGain = l + 2.0 * l * l;
            wetGain = 1.0 + l - 2.0 * l * l;
        }

        const double outGain = std::pow (10.0, p.outputDb / 20.0);
        const bool firstOfGlide = mem.glidePending;

        for (int i = 0; i < n; ++i)
        {
            // The time follows the song position, so a jump moves the delays at once and the glide
            // has to bridge it. Multiplying by the inverse rate can round differently from
            // dividing, which matters where samples must be equal bit for bit.
            const double t = (pos + i) * (1.0 / kPcRate);
            double wet[2] {}, dry[2] {};

            for (int ch = 0; ch < c; ++ch)
            {
                const double x = buffer.getSample (ch, i);
                dry[ch] = x;
                mem.line.pushSample (ch, (float) x);
                // The second channel's LFOs run half a turn away from the first's.
                const double o = ch == 1 ? 0.5 : 0.0;
                double sum = 0.0;

                if (voice1)
                {
                    // The first voice swings between 1.3022 and 5.2026 ms. Each voice of each
                    // channel has its own last delay and offset, so all of them glide
                    // independently.
                    const double d = pcGlided (kPcRate * (3.2524 + 1.9502 * pcTriangle (pcFrac (o + 0.39986 * t + 0.25))) / 1000.0, 4.0,
                                               maxDelay, mem.lastDelay[ch][0], mem.glideOffset[ch][0], firstOfGlide && i == 0,
                                               mem.glideLeft, mem.glideLen);
                    // The read place may advance only once per push. When the second voice also
                    // reads, this read leaves the place alone and the second one advances it.
                    sum += mem.line.popSample (ch, (float) d, ! voice2);
                }

                if (voice2)
                {
                    // The second voice swings between 1.4057 and 5.5985 ms, about twice as fast as
                    // the first.
                    const double d = pcGlided (kPcRate * (3.5021 + 2.0964 * pcTriangle (pcFrac (o + 0.82982 * t + 0.75))) / 1000.0, 4.0,
                                               maxDelay, mem.lastDelay[ch][1], mem.glideOffset[ch][1], firstOfGlide && i == 0,
                                               mem.glideLeft, mem.glideLen);
                    sum += mem.line.popSample (ch, (float) d, true);
                }

                auto& hp = mem.filterState[ch][0];
                // The high-pass works on the change in its input: hp[0] keeps the previous input
                // and hp[1] the previous output. The shelf below keeps its two values in the same
                // order.
                const double high = hpB0 * (sum - hp[0]) - hpA1 * hp[1];
                hp[0] = sum;
                hp[1] = high;
                auto& sh = mem.filterState[ch][1];
                const double shelved = shB0 * high + shB1 * sh[0] - shA1 * sh[1];
                sh[0] = high;
                sh[1] = shelved;
                wet[ch] = shelved;
            }

            // Counted down after the channel loop, so both channels use the same point of the
            // glide.
            if (mem.glideLeft > 0)
                --mem.glideLeft;

            buffer.setSample (0, i, (float) (outGain * (dryGain * dry[0] + wetGain * wet[0])));

            // With stereo at 0 the right side hears the left's wet signal, at 1 its own; at 0.3 it
            // gets 70 percent of the left and 30 percent of its own. This needs wet[0] finished,
            // so the output is written outside the channel loop.
            if (c > 1)
                buffer.setSample (1, i, (float) (outGain * (dryGain * dry[1] + wetGain * ((1.0 - p.stereo) * wet[0] + p.stereo * wet[1]))));
        }

        mem.glidePending = false;
        // The next block compares its position with this one; any other value counts as a jump.
        mem.expectedPos = pos + n;
        mem.primed = true;
    }

    /** The flanger one sample at a time (live, playing), as the device ran before its pieces. */
    void pcPreviousFlanger (const monitorchain::FlangerParams& p, monitorchain::FlaMem& mem, juce::AudioBuffer<float>& buffer, double pos)
    {
        const int n = buffer.getNumSamples(), c = std::min (buffer.getNumChannels(), 2);
        pcJump (mem, pos);

        const double base = kPcRate * p.delayMs / 1000.0;
        const double hi = std::min ((double) mem.line.getMaximumDelayInSamples() + 1.0 - 3.0, base * (1.0 + p.depth) + 4.0);
        // Held below 1 in size so that what circulates in the line dies away.
        const double feedback = juce::jlimit (-0.95, 0.95, (double) p.feedback);
        const bool firstOfGlide = mem.glidePending;
        double sinNow[2], cosNow[2];
        // The sine is advanced by rotating a sine and cosine pair through a fixed angle per
        // sample. Each block starts again from the exact phase of its position, so rounding errors
        // do not build up from block to block.
        const double step = 2.0 * kPcPi * p.rateHz / kPcRate, sinStep = std::sin (step), cosStep = std::cos (step);

        for (int ch = 0; ch < 2; ++ch)
        {
            const double phase = 2.0 * kPcPi * (p.rateHz * pos / kPcRate + (ch == 1 ? p.stereoDeg / 360.0 : 0.0));
            sinNow[ch] = std::sin (phase);
            cosNow[ch] = std::cos (phase);
        }

        for (int i = 0; i < n; ++i)
        {
            for (int ch = 0; ch < c; ++ch)
            {
                const double modulation = sinNow[ch];
                // The new sine waits in rotated because the cosine's update still needs the old
                // one. The sample itself uses the value from before the rotation.
                const double rotated = sinNow[ch] * cosStep + cosNow[ch] * sinStep;
                cosNow[ch] = cosNow[ch] * cosStep - sinNow[ch] * sinStep;
                sinNow[ch] = rotated;
                const double d = pcGlided (base * (1.0 + p.depth * modulation), 4.0, std::max (hi, 4.0), mem.lastDelay[ch],
                                           mem.glideOffset[ch], firstOfGlide && i == 0, mem.glideLeft, mem.glideLen);
                const double x = buffer.getSample (ch, i);
                // The line is read before this sample is pushed, because the pushed value contains
                // the feedback from this very read.
                const double wet = mem.line.popSample (ch, (float) d, true);
                double write = x + feedback * wet;
                // A value that is not finite is stored as 0 and the rest is held within 64 either
                // way; otherwise one bad sample would keep going round through the feedback.
                write = std::isfinite (write) ? juce::jlimit (-64.0, 64.0, write) : 0.0;
                mem.line.pushSample (ch, (float) write);
                buffer.setSample (ch, i, (float) (p.mix >= 1.0 ? wet : p.mix * wet + (1.0 - p.mix) * x));
            }

            if (mem.glideLeft > 0)
                --mem.glideLeft;
        }

        mem.glidePending = false;
        mem.expectedPos = pos + n;
        mem.primed = true;
    }

    template <typename Mem>
    void pcPrepare (Mem& mem)
    {
        mem.line.prepare ({ kPcRate, 512, 2 });
        mem.line.setMaximumDelayInSamples ((int) (0.105 * kPcRate) + 8);
    }

    /** Runs the device's own step and the previous loop over the same blocks (a jump back at
        the middle, which glides) and answers the first sample where they differ, or -1. */
    template <typename Mem, typename Own, typename Previous>
    int pcFirstDifference (int channels, int block, unsigned seed, Own own, Previous previous)
    {
        const int length = 20000;
        juce::AudioBuffer<float> input (channels, length);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (-0.7f, 0.7f);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                input.setSample (ch, i, u (rng));

        // The device works on a and the previous loop on b, each with a memory of its own, from
        // the same noise.
        juce::AudioBuffer<float> a (input), b (input);
        Mem memA, memB;
        pcPrepare (memA);
        pcPrepare (memB);
        double pos = 1000.0;

        for (int at = 0; at < length; at += block)
        {
            const int n = std::min (block, length - at);

            // True for exactly one block, the first to start at or after the middle. With blocks
            // of 512 that is sample 10240, since the block before began at 9728.
            if (at >= length / 2 && at - block < length / 2)
                pos = 300.0;   // a jump while playing: the delays glide over 30 ms

            juce::AudioBuffer<float> va (a.getArrayOfWritePointers(), channels, at, n), vb (b.getArrayOfWritePointers(), channels, at, n);
            own (va, memA, (long long) pos);
            previous (vb, memB, pos);
            pos += n;
        }

        // Compares exactly, without tolerance. The finite check also catches both sides holding
        // the same infinity, which would compare as equal.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                if (a.getSample (ch, i) != b.getSample (ch, i) || ! std::isfinite (a.getSample (ch, i)))
                    return i;

        // The comparison means something: the device changed the signal.
        for (int i = 0; i < length; ++i)
            if (a.getSample (0, i) != input.getSample (0, i))
                return -1;

        // Reached when the output equals the input throughout channel 0. Callers expect -1, so a
        // device that did nothing fails the test.
        return 0;
    }
}

TEST (DawTimeDevicesFastPaths, FloorWithoutTheLibraryIsTheLibrarysFloor)
{
    // Beyond plain fractions, the list has values of half below 2 to the power 51, where a double
    // still holds a fraction, and -1.0e-300, which must go down to -1 rather than to 0.
    const double cases[] = { 0.0, -0.0, 0.25, 0.5, 0.999999999, 1.0, 1.5, 2.5, -0.25, -0.5, -1.0, -1.5, -2.5, 123456.75, -123456.75,
                             2251799813685247.5, -2251799813685247.5, 1.0e-300, -1.0e-300, 1.0e15 + 0.5,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };

    for (double x : cases)
        EXPECT_EQ (chainmath::floorOf (x), std::floor (x)) << x;

    std::mt19937 rng (3);
    std::uniform_real_distribution<double> wide (-1.0e6, 1.0e6);

    for (int i = 0; i < 200000; ++i)
    {
        const double x = wide (rng);
        // Stops at the first mismatch, which avoids up to 200000 failure messages.
        ASSERT_EQ (chainmath::floorOf (x), std::floor (x)) << x;
    }

    // NaN is tested apart because it does not compare equal even to itself.
    EXPECT_TRUE (std::isnan (chainmath::floorOf (std::numeric_limits<double>::quiet_NaN())));
}

// The engine supplies parameters and its own device step, while the memory handed to that step
// belongs to the test. A small block, down to a single sample, spreads a glide over many calls, so
// its progress has to survive in that memory.
TEST (DawTimeDevicesFastPaths, ChorusAndFlangerGiveTheSampleBySampleLoopsSamples)
{
    struct Case { const char* json; int channels; int block; };
    const Case cases[] = {
        { R"({"entries": [{"type": "chorus", "mode": 2, "mix": 0.5}]})", 2, 512 },
        { R"({"entries": [{"type": "chorus", "mode": 0, "mix": 0.8, "stereo": 0.3, "output_db": -3}]})", 2, 37 },
        { R"({"entries": [{"type": "chorus", "mode": 1, "mix": 0.3}]})", 1, 64 },
        { R"({"entries": [{"type": "chorus", "mode": 2, "mix": 1}]})", 2, 1 },
        { R"({"entries": [{"type": "flanger", "feedback": 0.5, "stereo_deg": 90}]})", 2, 512 },
        { R"({"entries": [{"type": "flanger", "feedback": -0.95, "depth": 1, "delay_ms": 0.1, "rate_hz": 5, "mix": 1}]})", 2, 100 },
        { R"({"entries": [{"type": "flanger", "feedback": 0.9, "delay_ms": 12, "mix": 0.7}]})", 1, 63 },
        { R"({"entries": [{"type": "flanger", "feedback": 0.3, "rate_hz": 0.05, "depth": 0.2}]})", 2, 3 },
        // The longest delays the flanger takes, and delays held at four samples (stretches of
        // three) in blocks of odd sizes.
        { R"({"entries": [{"type": "flanger", "feedback": 0.8, "delay_ms": 20, "depth": 1, "rate_hz": 2, "stereo_deg": 180, "mix": 0.6}]})", 2, 64 },
        { R"({"entries": [{"type": "flanger", "feedback": 0.95, "delay_ms": 0.5, "depth": 0.9, "rate_hz": 9}]})", 1, 37 },
        { R"({"entries": [{"type": "flanger", "feedback": -0.6, "delay_ms": 1.4, "depth": 0.5, "rate_hz": 1, "mix": 1}]})", 2, 130 },
    };

    for (const auto& c : cases)
    {
        auto engine = timedev_test::makeEngine (c.json, 512);
        const auto& live = engine->live();
        const bool chorus = live.choCount > 0;
        ASSERT_TRUE (chorus ? live.choParams[0].present : live.flaCount > 0 && live.flaParams[0].present) << c.json;
        int differs;

        if (chorus)
            differs = pcFirstDifference<monitorchain::ChoMem> (c.channels, c.block, 9,
                                                 [&] (juce::AudioBuffer<float>& b, monitorchain::ChoMem& m, long long pos) { engine->applyChorus (b, 0, m, pos, true); },
                                                 [&] (juce::AudioBuffer<float>& b, monitorchain::ChoMem& m, double pos) { pcPreviousChorus (live.choParams[0], m, b, pos); });
        else
            differs = pcFirstDifference<monitorchain::FlaMem> (c.channels, c.block, 9,
                                                 [&] (juce::AudioBuffer<float>& b, monitorchain::FlaMem& m, long long pos) { engine->applyFlanger (b, 0, m, pos, true); },
                                                 [&] (juce::AudioBuffer<float>& b, monitorchain::FlaMem& m, double pos) { pcPreviousFlanger (live.flaParams[0], m, b, pos); });

        EXPECT_EQ (differs, -1) << c.json;
    }
}
