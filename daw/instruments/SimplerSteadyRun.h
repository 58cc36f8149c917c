#pragma once

#include <algorithm>

namespace tracktion::engine::simpler
{
    /** The sampler's four-frame interpolation at a position in the sample, the frames before
        the first and after the last taken as those ends. */
    inline float cubicAt (const float* d, int n, double position) noexcept
    {
        const int i = (int) position;
        const auto t = (float) (position - i);
        const float y0 = d[std::max (i - 1, 0)], y1 = d[i];
        const float y2 = d[std::min (i + 1, n - 1)], y3 = d[std::min (i + 2, n - 1)];
        return y1 + t * (0.5f * (y2 - y0) + t * ((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) + t * (0.5f * (y3 - y0) + 1.5f * (y1 - y2))));
    }

    /** cubicAt where all four frames lie inside the sample (1 <= i <= n - 3): the same value
        without the clamps. */
    inline float cubicInside (const float* d, int i, float t) noexcept
    {
        const float y0 = d[i - 1], y1 = d[i], y2 = d[i + 1], y3 = d[i + 2];
        return y1 + t * (0.5f * (y2 - y0) + t * ((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) + t * (0.5f * (y3 - y0) + 1.5f * (y1 - y2))));
    }

    /** A stretch of the sums x += step (each rounded to a double) that a single product gives:
        after k of them, for k up to `count`, x is exactly x + k * stride. */
    struct ExactSteps
    {
        double stride = 0.0;
        int count = 0;
    };

    /** How many of the sums x += step, at most `limit`, stay where x + k * stride is exact: all
        the sums that keep x within its power of two (there every sum rounds step to the same
        multiple of x's last place), unless step lies halfway between two such multiples, when
        the rounding turns on x's last bit. Answers a count of 0 where x is not a positive normal
        number or step not a finite positive one, and where the very next sum leaves the power
        of two: such a sum is to be done on its own. */
    ExactSteps exactSteps (double x, double step, int limit) noexcept;

    /** x after `count` sums x += step, each rounded: the very value of that loop, found a
        stretch at a time. */
    double advanceExactly (double x, double step, int count) noexcept;

    /** What a steady voice reads and how it sounds: the sample's frames, where it stops, its
        end fade, its held level and its amplitude. */
    struct SteadyVoice
    {
        const float* left = nullptr;
        const float* right = nullptr;   // null: the left frames are heard on both sides
        int n = 0;                      // frames in the sample
        double stop = 0.0;              // the voice ends where its position reaches this
        double endLimit = 0.0;          // the end the fade runs to
        double fade = 0.0;              // frames of the end fade, 0 for none
        double held = 1.0;              // the envelope's held level
        double amplitude = 1.0;
        double step = 1.0;              // frames per output sample
    };

    /** The lean loop of a steady voice: the interpolated sample times the held level (and the
        end fade when there is one) times the amplitude, added to the outputs from sample j on,
        the position moving on by the step. Every sample is the value the sampler's general loop
        gives, bit for bit: the positions are those of its running sum (found a stretch at a time
        by exactSteps) and each value goes through the same operations in the same order, in
        the widest vectors the processor has (AVX-512 or AVX2). Answers the first sample not
        rendered; `ended` says the voice reached its stop there. */
    int renderSteady (const SteadyVoice&, double& position, float* out0, float* out1, int j, int numSamples, bool& ended) noexcept;

    /** The forms of the lean loop, narrowest first: one sample at a time, four in AVX2
        vectors, eight in AVX-512 ones. */
    enum class SteadyForm { plain, avx2, avx512 };

    /** The widest form this processor runs. */
    SteadyForm widestSteadyForm() noexcept;

    /** renderSteady in a form chosen by hand (a form wider than the processor runs takes the
        widest it does). For the checks that the forms agree. */
    int renderSteadyInForm (SteadyForm, const SteadyVoice&, double& position, float* out0, float* out1, int j, int numSamples,
                            bool& ended) noexcept;
}
