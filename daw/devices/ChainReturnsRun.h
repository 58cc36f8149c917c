#pragma once

#include "DeviceChainMem.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

/** The running state of one return slot on the audio side: ring positions, LFO clocks and
    filter memories of its delay and reverb, and the swap and fade counters of its convolution.
    Plain values only, so that clearing a slot is a few stores. */
namespace monitorchain
{
    struct ReturnRun
    {
        // Delay
        int delayIndex = 0;
        std::int64_t delayClock = 0;
        double delayState[2][3][2] {};   // channel, section, state

        // Reverb
        int preIndex = 0;
        int lineIndex = 0;
        std::int64_t lineClock = 0;
        double lineState[kRevLines][2] {};
        double outEqState[2][6][2] {};   // side, section, state

        // Convolution: the sizes each engine reported after its last block, the samples the
        // previous engine still rings, the hold and fade of a first response, its age.
        int irSizeA = 0, irSizeB = 0;
        int oldTailLeft = 0, holdLeft = 0, fadeLeft = 0, irAge = 0;

        /** Positions, clocks and filter memories of the delay and reverb back to 0. */
        void clearRunning() noexcept
        {
            const auto sizeA = irSizeA, sizeB = irSizeB, hold = holdLeft, age = irAge;
            *this = ReturnRun();
            irSizeA = sizeA;
            irSizeB = sizeB;
            holdLeft = hold;
            irAge = age;
        }
    };

    /** A convolution response waiting to be handed to its slot's engines. */
    struct IrLoad
    {
        int slot = 0;
        juce::AudioBuffer<float> response;
    };
}

namespace returnsdsp
{
    /** The 4-point Catmull-Rom value at fraction f between x0 and x1 (xm1 one newer than x0,
        x2 one older than x1). */
    inline double catmullOf (double xm1, double x0, double x1, double x2, double f) noexcept
    {
        const double c1 = 0.5 * (x1 - xm1);
        const double c2 = xm1 - 2.5 * x0 + 2.0 * x1 - 0.5 * x2;
        const double c3 = 1.5 * (x0 - x1) + 0.5 * (x2 - xm1);
        return x0 + f * (c1 + f * (c2 + f * c3));
    }

    /** A ring read `delay` samples behind the write index with 4-point Catmull-Rom
        interpolation (the sample at the whole delay, one newer, one and two older). The
        delay must stay at least 1 and at most the ring length minus 3. */
    inline double catmullRead (const float* ring, int length, int writeIndex, double delay) noexcept
    {
        const int whole = (int) delay;
        const double f = delay - whole;
        auto at = [ring, length, writeIndex] (int back) noexcept
        {
            int k = writeIndex - back;
            if (k < 0) k += length;
            return (double) ring[k];
        };

        return catmullOf (at (whole - 1), at (whole), at (whole + 1), at (whole + 2), f);
    }

    /** `count` Catmull-Rom reads of a ring at the delays `delay[s]` behind write index
        `writeIndex + s` (which stays below the ring length). Where the whole part of the delay
        holds across the stretch and its samples lie in one run of the ring, the reads are
        straight runs of memory. */
    inline void readRing (const float* __restrict ring, int length, int writeIndex, const double* __restrict delay,
                          double* __restrict out, int count) noexcept
    {
        const int whole = (int) delay[0];
        int apart = 0;

        for (int s = 1; s < count; ++s)
            apart |= (int) delay[s] - whole;

        const bool same = apart == 0;

        int start = writeIndex - whole - 2;   // the oldest sample the first read takes
        start = start < 0 ? start + length : start;

        if (same && start + count + 3 <= length)
        {
            const float* r = ring + start;

            for (int s = 0; s < count; ++s)
                out[s] = catmullOf (r[s + 3], r[s + 2], r[s + 1], r[s], delay[s] - whole);

            return;
        }

        for (int s = 0; s < count; ++s)
            out[s] = catmullRead (ring, length, writeIndex + s, delay[s]);
    }

    /** One double-precision section, transposed direct form II. */
    inline double tick (const monitorchain::BiquadD& s, double (&z)[2], double x) noexcept
    {
        const double y = s.b0 * x + z[0];
        z[0] = s.b1 * x - s.a1 * y + z[1];
        z[1] = s.b2 * x - s.a2 * y;
        return y;
    }

    /** dB of a peak: 20 log10, floored at -120 (and -120 for nothing). */
    inline float peakDb (double peak) noexcept
    {
        return peak > 0.0 ? (float) std::max (20.0 * std::log10 (peak), -120.0) : -120.0f;
    }
}

namespace returnsdsp
{
    /** The modulated delay of a slot over n samples of c channels (1 or 2): reads `in` (fed at
        gain g) and writes its wet signal into `wet`. */
    void runDelay (const monitorchain::SendReturnParams& p, monitorchain::ReturnRun& run, monitorchain::WetRings& rings,
                   const float* const* in, float* const* wet, int c, int n, float g, double rate) noexcept;

    /** The sixteen-line reverb of a slot: its input is `source` (times `sourceGain`), its wet
        signal goes to `wet` (which may be the same memory). */
    void runReverb (const monitorchain::SendReturnParams& p, monitorchain::ReturnRun& run, monitorchain::WetRings& rings,
                    const float* const* source, float sourceGain, float* const* wet, int c, int n, double rate) noexcept;

    /** Whether the slot's rings can hold what its delay and reverb read. */
    bool ringsFit (const monitorchain::SendReturnParams& p, const monitorchain::WetRings& rings) noexcept;
}
