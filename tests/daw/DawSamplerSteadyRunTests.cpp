// The sampler's lean loop on its own: its running position found a stretch at a time must be
// the running sum of the general loop, and its samples (with AVX2 vectors and without) those
// of the general loop's operations, bit for bit, in every form (one sample at a time, AVX2 and
// AVX-512 vectors where the processor has them), at block ends, sample ends, stops mid-block,
// fades, steps that skip frames and starts before the second frame.
#include "daw/instruments/SimplerSteadyRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    namespace sim = tracktion::engine::simpler;

    /** The sum x += step taken count times, as a loop. */
    double runningSum (double x, double step, int count)
    {
        for (int k = 0; k < count; ++k)
            x += step;
        return x;
    }

    bool sameBits (double a, double b)    { return std::memcmp (&a, &b, sizeof (double)) == 0; }

    /** The general loop's way of a steady voice, sample by sample: the four frames with their
        clamps, the fade's clamp taken at every sample, the position as a running sum. */
    int generalLoop (const sim::SteadyVoice& v, double& position, float* out0, float* out1, int j, int numSamples, bool& ended)
    {
        double pos = position;
        for (; j < numSamples; ++j)
        {
            if (pos >= v.stop)
            {
                ended = true;
                break;
            }

            double ea = v.held;
            if (v.fade > 0.0)
            {
                const double q = (v.endLimit - pos) / v.fade;
                ea *= q < 0.0 ? 0.0 : (1.0 < q ? 1.0 : q);
            }

            const float l = sim::cubicAt (v.left, v.n, pos);
            const float r = v.right != nullptr ? sim::cubicAt (v.right, v.n, pos) : l;
            out0[j] += (float) (l * ea * v.amplitude);
            if (out1 != nullptr)
                out1[j] += (float) (r * ea * v.amplitude);
            pos += v.step;
        }

        position = pos;
        return j;
    }

    struct SteadyCase
    {
        const char* name;
        double step;
        double start;           // the position at the block's first rendered sample
        double stopFromEnd;     // the stop this far before the sample's last usable frame
        double fade;
        bool stereo;
        int firstSample, blockLength;
    };

    std::vector<SteadyCase> steadyCases()
    {
        const double up7 = std::exp2 (7.0 / 12.0), down5 = std::exp2 (-5.0 / 12.0);
        return {
            { "root pitch from the first frame", 1.0, 0.0, 0.0, 240.0, false, 0, 512 },
            { "root pitch, a voice starting mid-block", 1.0, 0.0, 0.0, 240.0, false, 133, 512 },
            { "a 44.1 kHz sample at 48 kHz", 44100.0 / 48000.0, 0.0, 0.0, 240.0, false, 0, 512 },
            { "a 48 kHz sample at 44.1 kHz", 48000.0 / 44100.0, 0.0, 0.0, 0.0, true, 7, 509 },
            { "a fifth up, stereo", up7, 17.25, 0.0, 144.0, true, 0, 512 },
            { "a fourth down, no fade", down5, 3.5, 0.0, 0.0, false, 1, 3 },
            { "a start between frames before the second", 1.0, 0.375, 0.0, 240.0, false, 0, 64 },
            { "into the end fade and the stop mid-block", 1.0, 23600.0, 0.0, 240.0, false, 0, 512 },
            { "a stop set early (a slice), into its fade", up7, 9000.5, 12000.0, 64.0, true, 0, 512 },
            { "a step over five frames: frames gathered", 2.5, 100.0, 0.0, 240.0, true, 0, 512 },
            { "eight samples within thirteen frames", 1.6, 40.3, 0.0, 240.0, true, 0, 512 },
            { "eight samples over more than thirteen frames", 1.75, 40.3, 0.0, 240.0, false, 0, 512 },
            { "a step over three frames near the end", 4.7, 23000.0, 0.0, 240.0, false, 0, 512 },
            { "a very slow step", 0.013, 2.0, 0.0, 0.0, false, 0, 512 },
            { "one sample per block", 1.0, 5000.0, 0.0, 240.0, true, 0, 1 },
            { "three samples per block across a power of two", 1.0, 16382.0, 0.0, 240.0, false, 0, 3 },
            { "the last frames of the sample", 1.0, 23990.0, 0.0, 0.0, true, 0, 512 },
            { "already at the stop", 1.0, 23998.0, 0.0, 240.0, false, 0, 512 },
        };
    }
}

TEST (DawSamplerSteadyRun, TheRunningPositionIsTheRunningSum)
{
    struct StepCase
    {
        double x, step;
        int count;
    };

    std::vector<StepCase> cases {
        { 0.0, 1.0, 50000 },                     // from nothing, through every power of two
        { 0.0, 44100.0 / 48000.0, 30000 },
        { 17.25, std::exp2 (7.0 / 12.0), 40000 },
        { 1.0e-3, 1.0 / 48000.0, 100000 },       // an LFO's phase
        { 0x1p52 + 3.0, 0.5, 40 },               // halfway between places: the rounding turns on the last bit
        { 0x1p52 + 2.0, 1.5, 40 },
        { 1.0, 0x1p-54, 1000 },                  // less than half a place: x stays
        { 1.0, 0x1p-53, 1000 },                  // exactly half a place
        { 3.0, 0x1p-52 * 3.0, 1000 },
        { 0.5, 1.0e300, 3 },                     // too large to take in stretches
        { 1.0, 0.0, 10 },
        { 5.0, 1.0, 0 },
    };

    std::mt19937_64 random (20261218);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (int i = 0; i < 2000; ++i)
        cases.push_back ({ std::ldexp (unit (random), (int) (unit (random) * 40.0) - 20),
                           std::ldexp (0.5 + unit (random), (int) (unit (random) * 30.0) - 25), (int) (unit (random) * 3000.0) });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << std::hexfloat << "x " << c.x << " step " << c.step << " count " << c.count);
        EXPECT_TRUE (sameBits (sim::advanceExactly (c.x, c.step, c.count), runningSum (c.x, c.step, c.count)));

        // A stretch is a stretch of the sum: x + k * stride after k sums, for every k in it.
        const auto run = sim::exactSteps (c.x, c.step, c.count);
        EXPECT_GE (run.count, 0);
        EXPECT_LE (run.count, std::max (c.count, 0));
        double sum = c.x;
        for (int k = 1; k <= run.count; ++k)
        {
            sum += c.step;
            if (! sameBits (sum, c.x + (double) k * run.stride))
            {
                ADD_FAILURE() << "the stretch leaves the sum after " << k << " of " << run.count;
                break;
            }
        }
    }

    // The stretches are long where it matters: from 1 at one frame a sample, up to the next power of two.
    EXPECT_EQ (sim::exactSteps (1024.0, 1.0, 4096).count, 1023);
    EXPECT_EQ (sim::exactSteps (0.0, 1.0, 10).count, 0);
}

TEST (DawSamplerSteadyRun, EveryCaseRendersAsTheGeneralLoopInEveryForm)
{
    constexpr int frames = 24000;
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.05f, 0.05f);
    for (int i = 0; i < frames; ++i)
    {
        left[(size_t) i] = 0.5f * (float) std::sin (i * 0.037) + noise (random);
        right[(size_t) i] = 0.4f * (float) std::cos (i * 0.051);
    }
    left[120] = -0.0f;     // zeros of either sign go through as they are

    for (const auto& c : steadyCases())
    {
        SCOPED_TRACE (c.name);
        sim::SteadyVoice v;
        v.left = left.data();
        v.right = c.stereo ? right.data() : nullptr;
        v.n = frames;
        v.endLimit = frames - c.stopFromEnd;
        v.stop = std::min (v.endLimit, (double) (frames - 2));
        v.fade = c.fade;
        v.held = 0.8;
        v.amplitude = 0.63;
        v.step = c.step;

        // Block after block from the start position until the voice ends (or 200 blocks), in
        // every form the processor runs.
        const sim::SteadyForm forms[] { sim::SteadyForm::plain, sim::SteadyForm::avx2, sim::SteadyForm::avx512 };
        double general = c.start, positions[3] { c.start, c.start, c.start };
        bool generalEnded = false, formEnded[3] {};
        int blocks = 0, rendered = 0;
        for (; blocks < 200 && ! generalEnded; ++blocks)
        {
            const int first = blocks == 0 ? c.firstSample : 0;
            std::vector<float> g0 ((size_t) c.blockLength, 0.125f), g1 ((size_t) c.blockLength, -0.25f);
            const int gj = generalLoop (v, general, g0.data(), g1.data(), first, c.blockLength, generalEnded);
            rendered += gj - first;

            for (int f = 0; f < 3; ++f)
            {
                if (forms[f] > sim::widestSteadyForm())
                    continue;

                SCOPED_TRACE (testing::Message() << "form " << f << ", block " << blocks);
                auto out0 = std::vector<float> ((size_t) c.blockLength, 0.125f), out1 = std::vector<float> ((size_t) c.blockLength, -0.25f);
                const int fj = sim::renderSteadyInForm (forms[f], v, positions[f], out0.data(), out1.data(), first, c.blockLength, formEnded[f]);
                ASSERT_EQ (fj, gj);
                ASSERT_EQ (formEnded[f], generalEnded);
                ASSERT_TRUE (sameBits (positions[f], general));
                const auto bytes = sizeof (float) * (size_t) c.blockLength;
                ASSERT_EQ (std::memcmp (out0.data(), g0.data(), bytes), 0);
                ASSERT_EQ (std::memcmp (out1.data(), g1.data(), bytes), 0);
            }
        }

        // Cases that start far enough from the stop render before they end there.
        if (c.start + 4.0 * c.step < v.stop)
            EXPECT_GT (rendered, 0);
    }
}
