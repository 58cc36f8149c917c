#pragma once

#include "DeviceChain.h"

/** The stages of the overdrive, run in place over one channel of a block: the input stage
    (band-pass, then the classic pre-emphasis or the amp's input sections), the shaper (at the
    base rate or oversampled), and the output stage (de-emphasis and the classic output filters
    or the amp's output sections, taps and post gain; then tone, output gain and mix). Filters
    run in double precision, the shaper and the tone stage in single. Audio thread; nothing
    allocates. */
namespace odstage
{
    /** The largest magnitude of n samples (0 for none). */
    float peakOf (const float* x, int n) noexcept;

    class Stages
    {
    public:
        Stages (const monitorchain::OdParams& p, const DeviceChain& chain, monitorchain::OdMem& mem) noexcept;

        /** The input stage in place; answers the peak of what it hands to the shaper. */
        float input (float* x, int n, int channel) noexcept;

        /** The shaper in place. */
        void shape (float* v, int n) const noexcept;

        /** The output stage, tone, output gain and mix in place: sample 0 lies `offset` samples
            into the block (for the taps' ring); `dry` is the aligned dry signal (read only when
            the mix is below 1). Answers the output peak. */
        float output (float* w, int n, int channel, const float* dry, int offset) noexcept;

        /** The block is done: the ring's write position moves on by its length. */
        void advanceRing (int n) noexcept;

    private:
        /** Runs the sections in order over the block, with their states, in place. */
        static void cascade (float* x, int n, const monitorchain::BiquadD* const* sections, double* const* states, int count) noexcept;

        const monitorchain::OdParams& params;
        monitorchain::OdMem& mem;
        const int amp;   // -1 for the classic curve
        const monitorchain::BiquadD* ampSections = nullptr;
        const double* tapDelay = nullptr;
        const double* tapGain = nullptr;
        int tapCount = 0;
        double postGain = 1.0;
        float shapeGain = 1.0f, shapeScale = 1.0f, biasValue = 0.0f;
        float exponent = 1.0f, asymmetry = 0.0f, ceiling = 1.0f;
    };
}
