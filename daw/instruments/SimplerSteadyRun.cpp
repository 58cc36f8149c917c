// The sampler's lean loop for steady voices: the general loop's samples, bit for bit, with
// the running position found a stretch at a time so that samples need not wait on each other.
#include "SimplerSteadyRun.h"

#include "daw/devices/ChainFastMath.h"

#include <cfloat>
#include <algorithm>
#include <cmath>

#if QUORVEL_HAS_AVX2_FORM
 #include <immintrin.h>

 // The widest form, for the processors with AVX-512. Those have fused multiply-adds, which the
 // library's -ffp-contract=off keeps out: every operation here rounds on its own, as in the others.
 #define QUORVEL_AVX512_TARGET __attribute__ ((target ("avx512f")))
#endif

namespace tracktion::engine::simpler
{

ExactSteps exactSteps (double x, double step, int limit) noexcept
{
    if (limit <= 0 || ! (x >= DBL_MIN && x <= 0x1p1000) || ! (step > 0.0 && step <= 0x1p1000))
        return {};

    int e = 0;
    std::frexp (x, &e);                              // x lies in [2^(e-1), 2^e)
    const double top = std::ldexp (1.0, e);
    const double last = std::ldexp (1.0, e - 53);    // x's last place
    const double next = x + step;
    if (! (next < top))
        return {};

    // Both x and the sum are multiples of the last place below top, so their difference is
    // exact; so is step less it (the two are within half a place of each other).
    const double stride = next - x;
    if (std::abs (step - stride) == 0.5 * last)
        return {};

    if (stride == 0.0)
        return { 0.0, limit };

    // Every sum taken, the last from x + (count - 1) * stride, must stay below top. The
    // estimate is checked on exact values: a rounded sum below top means the exact one was.
    const double room = std::floor ((top - step - x) / stride) + 1.0;
    int count = (int) std::clamp (room, 1.0, (double) limit);
    while (count > 1 && ! (x + (double) (count - 1) * stride + step < top))
        --count;
    while (count < limit && x + (double) count * stride + step < top)
        ++count;
    return { stride, count };
}

double advanceExactly (double x, double step, int count) noexcept
{
    if (step == 0.0)
        return count > 0 ? x + step : x;

    while (count > 0)
    {
        const auto run = exactSteps (x, step, count);
        if (run.count == 0)
        {
            x += step;
            --count;
        }
        else
        {
            x += (double) run.count * run.stride;
            count -= run.count;
        }
    }

    return x;
}

namespace
{
    /** juce::jlimit (0.0, 1.0, q), comparison for comparison. */
    inline double unitClamp (double q) noexcept
    {
        return q < 0.0 ? 0.0 : (1.0 < q ? 1.0 : q);
    }

    /** One sample at a position of the running sum, the general loop's way. */
    template <bool endFade, bool readRight>
    inline void steadySample (const SteadyVoice& v, double pos, float* out0, float* out1, int j) noexcept
    {
        double ea = v.held;
        if constexpr (endFade)
        {
            // (endLimit - pos) / fade is at least 1 wherever the distance is at least the
            // fade, and the general loop's clamp makes that exactly 1.
            const double toEnd = v.endLimit - pos;
            if (toEnd < v.fade)
                ea *= unitClamp (toEnd / v.fade);
        }

        // Below the stop every frame read lies inside the sample but the one before the
        // first: the clamps matter only there.
        const int i = (int) pos;
        const auto t = (float) (pos - i);
        const float l = i >= 1 ? cubicInside (v.left, i, t) : cubicAt (v.left, v.n, pos);
        out0[j] += (float) (l * ea * v.amplitude);

        if (out1 != nullptr)
        {
            const float r = readRight ? (i >= 1 ? cubicInside (v.right, i, t) : cubicAt (v.right, v.n, pos)) : l;
            out1[j] += (float) (r * ea * v.amplitude);
        }
    }

    /** The samples at p + k * stride for k from 0 to count - 1, one by one. */
    template <bool endFade, bool readRight>
    void steadySpanPlain (const SteadyVoice& v, double p, double stride, int from, int count, float* out0, float* out1) noexcept
    {
        for (int k = from; k < count; ++k)
            steadySample<endFade, readRight> (v, p + (double) k * stride, out0, out1, k);
    }

#if QUORVEL_HAS_AVX2_FORM
    /** cubicInside at four positions (frame indices rising, every one from 1 to n - 3). Where
        they lie within five frames of each other, the frames come from one load of eight
        (the first's frame before it on), shuffled into place; elsewhere they are gathered. */
    QUORVEL_AVX2_TARGET inline __m128 cubicFour (const float* d, int n, __m128i i, __m128 t) noexcept
    {
        __m128 y0, y1, y2, y3;
        const int first = _mm_cvtsi128_si32 (i);
        const int lastOne = _mm_extract_epi32 (i, 3);

        if (lastOne - first <= 4 && first + 7 <= n)
        {
            const __m256 frames = _mm256_loadu_ps (d + first - 1);
            const __m256i at = _mm256_castsi128_si256 (_mm_sub_epi32 (i, _mm_set1_epi32 (first)));
            const __m256i one = _mm256_set1_epi32 (1);
            const __m256i at1 = _mm256_add_epi32 (at, one), at2 = _mm256_add_epi32 (at1, one), at3 = _mm256_add_epi32 (at2, one);
            y0 = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (frames, at));
            y1 = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (frames, at1));
            y2 = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (frames, at2));
            y3 = _mm256_castps256_ps128 (_mm256_permutevar8x32_ps (frames, at3));
        }
        else
        {
            const __m128i one = _mm_set1_epi32 (1);
            y1 = _mm_i32gather_ps (d, i, 4);
            y0 = _mm_i32gather_ps (d, _mm_sub_epi32 (i, one), 4);
            y2 = _mm_i32gather_ps (d, _mm_add_epi32 (i, one), 4);
            y3 = _mm_i32gather_ps (d, _mm_add_epi32 (i, _mm_add_epi32 (one, one)), 4);
        }

        // y1 + t * (0.5 (y2 - y0) + t * ((y0 - 2.5 y1 + 2 y2 - 0.5 y3) + t * (0.5 (y3 - y0) + 1.5 (y1 - y2)))),
        // operation by operation in the same order.
        const __m128 half = _mm_set1_ps (0.5f);
        const __m128 a = _mm_mul_ps (half, _mm_sub_ps (y2, y0));
        const __m128 b = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (y0, _mm_mul_ps (_mm_set1_ps (2.5f), y1)), _mm_mul_ps (_mm_set1_ps (2.0f), y2)),
                                     _mm_mul_ps (half, y3));
        const __m128 c = _mm_add_ps (_mm_mul_ps (half, _mm_sub_ps (y3, y0)), _mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (y1, y2)));
        return _mm_add_ps (y1, _mm_mul_ps (t, _mm_add_ps (a, _mm_mul_ps (t, _mm_add_ps (b, _mm_mul_ps (t, c))))));
    }

    /** steadySpanPlain four samples at a time in AVX2 vectors: positions, frames, fade and
        gains lane by lane the same operations (no fused ones), the last few samples one by one. */
    template <bool endFade, bool readRight>
    QUORVEL_AVX2_TARGET void steadySpanWide (const SteadyVoice& v, double p, double stride, int count, float* out0, float* out1) noexcept
    {
        const __m256d start = _mm256_set1_pd (p), strideV = _mm256_set1_pd (stride);
        const __m256d lanes = _mm256_setr_pd (0.0, 1.0, 2.0, 3.0);
        const __m256d held = _mm256_set1_pd (v.held), amplitude = _mm256_set1_pd (v.amplitude);
        const __m256d endLimit = _mm256_set1_pd (v.endLimit), fade = _mm256_set1_pd (v.fade);
        const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd (1.0);

        int k = 0;
        for (; k + 4 <= count; k += 4)
        {
            const __m256d pos = _mm256_add_pd (start, _mm256_mul_pd (_mm256_add_pd (_mm256_set1_pd ((double) k), lanes), strideV));
            const __m128i i = _mm256_cvttpd_epi32 (pos);
            const __m128 t = _mm256_cvtpd_ps (_mm256_sub_pd (pos, _mm256_cvtepi32_pd (i)));

            __m256d ea = held;
            if constexpr (endFade)
            {
                const __m256d toEnd = _mm256_sub_pd (endLimit, pos);
                const __m256d near = _mm256_cmp_pd (toEnd, fade, _CMP_LT_OQ);
                if (_mm256_movemask_pd (near) != 0)
                {
                    const __m256d q = _mm256_div_pd (toEnd, fade);
                    __m256d limited = _mm256_blendv_pd (q, one, _mm256_cmp_pd (one, q, _CMP_LT_OQ));
                    limited = _mm256_blendv_pd (limited, zero, _mm256_cmp_pd (q, zero, _CMP_LT_OQ));
                    ea = _mm256_blendv_pd (held, _mm256_mul_pd (held, limited), near);
                }
            }

            const __m128 l = cubicFour (v.left, v.n, i, t);
            const __m128 left = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_mul_pd (_mm256_cvtps_pd (l), ea), amplitude));
            _mm_storeu_ps (out0 + k, _mm_add_ps (_mm_loadu_ps (out0 + k), left));

            if (out1 != nullptr)
            {
                __m128 right = left;
                if constexpr (readRight)
                {
                    const __m128 r = cubicFour (v.right, v.n, i, t);
                    right = _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_mul_pd (_mm256_cvtps_pd (r), ea), amplitude));
                }
                _mm_storeu_ps (out1 + k, _mm_add_ps (_mm_loadu_ps (out1 + k), right));
            }
        }

        steadySpanPlain<endFade, readRight> (v, p, stride, k, count, out0, out1);
    }

    /** cubicFour at eight positions in AVX-512 vectors: where they lie within thirteen frames
        of each other, from one load of sixteen. */
    QUORVEL_AVX512_TARGET inline __m256 cubicEight (const float* d, int n, __m256i i, __m256 t) noexcept
    {
        __m256 y0, y1, y2, y3;
        const int first = _mm256_cvtsi256_si32 (i);
        const int lastOne = _mm256_extract_epi32 (i, 7);

        if (lastOne - first <= 12 && first + 15 <= n)
        {
            const __m512 frames = _mm512_loadu_ps (d + first - 1);
            const __m256i at = _mm256_sub_epi32 (i, _mm256_set1_epi32 (first));
            const __m256i one = _mm256_set1_epi32 (1);
            const __m256i at1 = _mm256_add_epi32 (at, one), at2 = _mm256_add_epi32 (at1, one), at3 = _mm256_add_epi32 (at2, one);
            y0 = _mm512_castps512_ps256 (_mm512_permutexvar_ps (_mm512_castsi256_si512 (at), frames));
            y1 = _mm512_castps512_ps256 (_mm512_permutexvar_ps (_mm512_castsi256_si512 (at1), frames));
            y2 = _mm512_castps512_ps256 (_mm512_permutexvar_ps (_mm512_castsi256_si512 (at2), frames));
            y3 = _mm512_castps512_ps256 (_mm512_permutexvar_ps (_mm512_castsi256_si512 (at3), frames));
        }
        else
        {
            const __m256i one = _mm256_set1_epi32 (1);
            y1 = _mm256_i32gather_ps (d, i, 4);
            y0 = _mm256_i32gather_ps (d, _mm256_sub_epi32 (i, one), 4);
            y2 = _mm256_i32gather_ps (d, _mm256_add_epi32 (i, one), 4);
            y3 = _mm256_i32gather_ps (d, _mm256_add_epi32 (i, _mm256_add_epi32 (one, one)), 4);
        }

        const __m256 half = _mm256_set1_ps (0.5f);
        const __m256 a = _mm256_mul_ps (half, _mm256_sub_ps (y2, y0));
        const __m256 b = _mm256_sub_ps (_mm256_add_ps (_mm256_sub_ps (y0, _mm256_mul_ps (_mm256_set1_ps (2.5f), y1)), _mm256_mul_ps (_mm256_set1_ps (2.0f), y2)),
                                        _mm256_mul_ps (half, y3));
        const __m256 c = _mm256_add_ps (_mm256_mul_ps (half, _mm256_sub_ps (y3, y0)), _mm256_mul_ps (_mm256_set1_ps (1.5f), _mm256_sub_ps (y1, y2)));
        return _mm256_add_ps (y1, _mm256_mul_ps (t, _mm256_add_ps (a, _mm256_mul_ps (t, _mm256_add_ps (b, _mm256_mul_ps (t, c))))));
    }

    /** steadySpanWide eight samples at a time in AVX-512 vectors, lane by lane the same
        operations (fused ones are kept out: this form's processors have them). */
    template <bool endFade, bool readRight>
    QUORVEL_AVX512_TARGET void steadySpanWider (const SteadyVoice& v, double p, double stride, int count, float* out0, float* out1) noexcept
    {
        const __m512d start = _mm512_set1_pd (p), strideV = _mm512_set1_pd (stride);
        const __m512d lanes = _mm512_setr_pd (0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0);
        const __m512d held = _mm512_set1_pd (v.held), amplitude = _mm512_set1_pd (v.amplitude);
        const __m512d endLimit = _mm512_set1_pd (v.endLimit), fade = _mm512_set1_pd (v.fade);
        const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd (1.0);

        int k = 0;
        for (; k + 8 <= count; k += 8)
        {
            const __m512d pos = _mm512_add_pd (start, _mm512_mul_pd (_mm512_add_pd (_mm512_set1_pd ((double) k), lanes), strideV));
            const __m256i i = _mm512_cvttpd_epi32 (pos);
            const __m256 t = _mm512_cvtpd_ps (_mm512_sub_pd (pos, _mm512_cvtepi32_pd (i)));

            __m512d ea = held;
            if constexpr (endFade)
            {
                const __m512d toEnd = _mm512_sub_pd (endLimit, pos);
                const __mmask8 near = _mm512_cmp_pd_mask (toEnd, fade, _CMP_LT_OQ);
                if (near != 0)
                {
                    const __m512d q = _mm512_div_pd (toEnd, fade);
                    __m512d limited = _mm512_mask_blend_pd (_mm512_cmp_pd_mask (one, q, _CMP_LT_OQ), q, one);
                    limited = _mm512_mask_blend_pd (_mm512_cmp_pd_mask (q, zero, _CMP_LT_OQ), limited, zero);
                    ea = _mm512_mask_mul_pd (held, near, held, limited);
                }
            }

            const __m256 l = cubicEight (v.left, v.n, i, t);
            const __m256 left = _mm512_cvtpd_ps (_mm512_mul_pd (_mm512_mul_pd (_mm512_cvtps_pd (l), ea), amplitude));
            _mm256_storeu_ps (out0 + k, _mm256_add_ps (_mm256_loadu_ps (out0 + k), left));

            if (out1 != nullptr)
            {
                __m256 right = left;
                if constexpr (readRight)
                {
                    const __m256 r = cubicEight (v.right, v.n, i, t);
                    right = _mm512_cvtpd_ps (_mm512_mul_pd (_mm512_mul_pd (_mm512_cvtps_pd (r), ea), amplitude));
                }
                _mm256_storeu_ps (out1 + k, _mm256_add_ps (_mm256_loadu_ps (out1 + k), right));
            }
        }

        steadySpanPlain<endFade, readRight> (v, p, stride, k, count, out0, out1);
    }
#endif

    /** How many of the positions p + k * stride, k from 0 to count - 1, lie below the stop
        (p does). */
    int stepsBelow (double p, double stride, int count, double stop) noexcept
    {
        if (stride == 0.0)
            return count;

        int k = (int) std::clamp (std::ceil ((stop - p) / stride), 1.0, (double) count);
        while (k > 1 && ! (p + (double) (k - 1) * stride < stop))
            --k;
        while (k < count && p + (double) k * stride < stop)
            ++k;
        return k;
    }

    template <bool endFade, bool readRight>
    int steadyRun (SteadyForm form, const SteadyVoice& v, double& position, float* out0, float* out1, int j, int numSamples,
                   bool& ended) noexcept
    {
        double pos = position;

        while (j < numSamples)
        {
            if (pos >= v.stop)
            {
                ended = true;
                break;
            }

            // Before the second frame (where the clamps matter), and where the next sum leaves
            // its power of two, one sample as the general loop takes it.
            const auto run = pos >= 1.0 ? exactSteps (pos, v.step, numSamples - j) : ExactSteps {};
            if (run.count == 0)
            {
                steadySample<endFade, readRight> (v, pos, out0, out1, j);
                pos += v.step;
                ++j;
                continue;
            }

            const int count = stepsBelow (pos, run.stride, run.count, v.stop);
            float* right = out1 != nullptr ? out1 + j : nullptr;
#if QUORVEL_HAS_AVX2_FORM
            if (form == SteadyForm::avx512)
                steadySpanWider<endFade, readRight> (v, pos, run.stride, count, out0 + j, right);
            else if (form == SteadyForm::avx2)
                steadySpanWide<endFade, readRight> (v, pos, run.stride, count, out0 + j, right);
            else
#endif
                steadySpanPlain<endFade, readRight> (v, pos, run.stride, 0, count, out0 + j, right);

            (void) form;
            pos += (double) count * run.stride;
            j += count;
        }

        position = pos;
        return j;
    }
}

SteadyForm widestSteadyForm() noexcept
{
#if QUORVEL_HAS_AVX2_FORM
    static const SteadyForm widest = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx512f") ? SteadyForm::avx512
             : chainmath::avx2Present ? SteadyForm::avx2 : SteadyForm::plain;
    }();
    return widest;
#else
    return SteadyForm::plain;
#endif
}

int renderSteadyInForm (SteadyForm form, const SteadyVoice& v, double& position, float* out0, float* out1, int j, int numSamples,
                        bool& ended) noexcept
{
    form = std::min (form, widestSteadyForm());
    const bool readRight = v.right != nullptr;

    if (v.fade > 0.0)
        return readRight ? steadyRun<true, true> (form, v, position, out0, out1, j, numSamples, ended)
                         : steadyRun<true, false> (form, v, position, out0, out1, j, numSamples, ended);

    return readRight ? steadyRun<false, true> (form, v, position, out0, out1, j, numSamples, ended)
                     : steadyRun<false, false> (form, v, position, out0, out1, j, numSamples, ended);
}

int renderSteady (const SteadyVoice& v, double& position, float* out0, float* out1, int j, int numSamples, bool& ended) noexcept
{
    return renderSteadyInForm (widestSteadyForm(), v, position, out0, out1, j, numSamples, ended);
}

}
