/*
 * Filters, fades and meters audio blocks in place. applyEqBank runs each band's biquad sections
 * with memory kept in eqBankState between blocks, and blends time-ranged bands with a dry copy
 * through the weights fillRangeShape writes to rangeMask. applyRides multiplies timed gain changes
 * into the block, and tapChainBoundary publishes levels between steps through atomics. The range
 * and ride code places the block by blockStartSeconds and blockStartSample, so these must be set
 * before it runs.
 */
#include "DeviceChain.h"
#include "ChainBlockMath.h"
#include "ChainFastMath.h"

#include <bit>
#include <cmath>
#include <cstring>

using namespace monitorchain;

namespace
{
    /** One section over one channel, state carried in z (z1, z2), double arithmetic. */
    void runSection (const BiquadD& f, double (&z)[2], float* d, int n) noexcept
    {
        // Transposed direct form II. The state is worked on in locals and stored back at the end,
        // so the next block carries on without a jump.
        double z1 = z[0], z2 = z[1];

        for (int i = 0; i < n; ++i)
        {
            const double x = d[i];
            const double y = f.b0 * x + z1;
            // Must come before z2 is overwritten, as it uses the previous sample's z2.
            z1 = f.b1 * x - f.a1 * y + z2;
            z2 = f.b2 * x - f.a2 * y;
            d[i] = (float) y;
        }

        z[0] = z1;
        z[1] = z2;
    }

    /** One section over the mid (side = false) or side signal of a stereo pair. */
    void runSectionMidSide (const BiquadD& f, double (&z)[2], float* l, float* r, int n, bool side) noexcept
    {
        double z1 = z[0], z2 = z[1];

        for (int i = 0; i < n; ++i)
        {
            // With these halves, m + sd gives back left and m - sd right, so the half that is not
            // filtered passes through. For l = 1, r = 0 both are 0.5; if the side is filtered to
            // 0, both channels become 0.5.
            const float m = (l[i] + r[i]) * 0.5f, sd = (l[i] - r[i]) * 0.5f;
            const double x = side ? sd : m;
            const double y = f.b0 * x + z1;
            z1 = f.b1 * x - f.a1 * y + z2;
            z2 = f.b2 * x - f.a2 * y;

            if (side) { l[i] = m + (float) y; r[i] = m - (float) y; }
            else      { l[i] = (float) y + sd; r[i] = (float) y - sd; }
        }

        z[0] = z1;
        z[1] = z2;
    }

    float toDb (double value) noexcept
    {
        // Written as a negated test so that NaN, like zero and negative values, reads as -120 dB.
        if (! (value > 0.0))
            return -120.0f;

        const double db = 20.0 * std::log10 (value);
        return db < -120.0 ? -120.0f : (float) db;
    }

    /** The raised-cosine weight 0.5 - 0.5 cos(pi k / fade). */
    inline double riseWeight (std::int64_t k, std::int64_t fade) noexcept
    {
        // Gives 0 at k = 0, 0.5 halfway and 1 at k = fade. The fade must be at least 1, or this
        // divides by zero.
        return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (double) k / (double) fade);
    }
}

bool DeviceChain::inRange (float startS, float endS) const noexcept
{
    // A negative or NaN start means the band has no time range and is on throughout.
    if (! (startS >= 0.0f))
        return true;

    // Decides for the whole block from its first moment; the end is exclusive.
    const double t = blockStartSeconds.load (std::memory_order_relaxed);
    return t >= startS && t < endS;
}

// Writes one weight per sample to rangeMask and returns whether one of them is above zero. At most
// rangeMask.size() samples are written.
bool DeviceChain::fillRangeShape (float startS, float endS, int n, int offset) noexcept
{
    if (n <= 0)
        return false;

    n = std::min (n, (int) rangeMask.size());
    const double sr = sampleRate;
    const auto s0 = (std::int64_t) (sr * (double) startS);
    const auto s1 = (std::int64_t) (sr * (double) endS);
    auto* mask = rangeMask.data();

    if (s0 >= s1)
    {
        std::fill (mask, mask + n, 0.0f);
        return false;
    }

    // 50 ms, but no more than half the range, so the two fades cannot overlap. At 48000 Hz that is
    // 2400 samples, or 500 for a range of 1000.
    const auto fade = std::min ((s1 - s0) / 2, (std::int64_t) (sr * 0.05));
    // Rounded to the nearest sample, as the product of seconds and rate may fall just short of a
    // whole number. A positive offset moves the weights to earlier song positions.
    const auto j0 = (std::int64_t) std::floor (blockStartSeconds.load (std::memory_order_relaxed) * sr + 0.5) - offset;
    bool any = false;

    for (int i = 0; i < n; ++i)
    {
        const auto j = j0 + i;
        float v = 0.0f;

        if (j >= s0 && j < s1)
        {
            // A one-sample range has no room for a fade and takes full weight, which also keeps
            // riseWeight from dividing by zero.
            if (fade < 1)
                v = 1.0f;
            else if (const auto k = s1 - 1 - j; k < fade)
                v = (float) riseWeight (k, fade);
            else if (j - s0 < fade)
                v = (float) riseWeight (j - s0, fade);
            else
                v = 1.0f;
        }

        mask[i] = v;
        any = any || v > 0.0f;
    }

    return any;
}

void DeviceChain::applyEqBank (juce::AudioBuffer<float>& buffer, int firstBand, int endBand, int stepIndex) noexcept
{
    auto& s = *liveState;
    const int n = buffer.getNumSamples();
    const int chans = buffer.getNumChannels();

    if (n <= 0 || chans <= 0)
        return;

    const int from = std::max (firstBand, 0);
    const int to = std::min (endBand, s.eqBandCount);
    // Blending needs a mask and a two-channel dry copy as long as the block. Without them, ranged
    // bands are switched per block by inRange.
    const bool crossfade = (int) rangeMask.size() >= n && dryScratch.getNumSamples() >= n && dryScratch.getNumChannels() >= 2;

    for (int b = from; b < to; ++b)
    {
        const auto& band = s.eqBands[b];
        const bool ranged = band.startS >= 0.0f;

        if (ranged)
        {
            if (crossfade)
            {
                // Neighbouring ranged bands with the same entryPosition form one group: one dry
                // copy and one mask at its start, one blend at its end. The mask follows the
                // opening band's range, the gain the closing band's outputGain.
                const bool opensGroup = b == from || s.eqBands[b - 1].entryPosition != band.entryPosition
                                        || ! (s.eqBands[b - 1].startS >= 0.0f);

                if (opensGroup)
                {
                    // The result is ignored on purpose of continuity: the filters run even where
                    // the mask is zero, so their memory follows the signal before the fade begins.
                    fillRangeShape (band.startS, band.endS, n, 0);

                    for (int c = 0; c < 2; ++c)
                    {
                        if (c < chans)
                            dryScratch.copyFrom (c, 0, buffer, c, 0, n);
                        else
                            dryScratch.clear (c, 0, n);
                    }
                }
            }
            else if (! inRange (band.startS, band.endS))
            {
                // Skipped before its memory is touched, so the band later resumes from the old
                // state.
                continue;
            }
        }

        auto& memory = eqBankState[b];
        const int sections = std::min (band.sectionCount, kEqSections);
        // Mono has no pair to split, so it takes the plain path. Otherwise 1 filters the mid, 2
        // the side, 3 the left channel and other non-zero values the right.
        const int mode = chans < 2 ? 0 : band.channelMode;

        for (int k = 0; k < sections; ++k)
        {
            const auto& f = band.sections[k];

            switch (mode)
            {
                case 0:
                    for (int c = 0; c < std::min (2, chans); ++c)
                        runSection (f, memory.z[k][c], buffer.getWritePointer (c), n);
                    break;

                case 1:
                case 2:
                    runSectionMidSide (f, memory.z[k][0], buffer.getWritePointer (0), buffer.getWritePointer (1), n, mode == 2);
                    break;

                case 3:
                    runSection (f, memory.z[k][0], buffer.getWritePointer (0), n);
                    break;

                default:
                    runSection (f, memory.z[k][1], buffer.getWritePointer (1), n);
                    break;
            }
        }

        if (sections == 0)
            buffer.getWritePointer (0);   // the block is no longer known to be clear

        if (ranged && crossfade)
        {
            const bool closesGroup = b + 1 >= to || s.eqBands[b + 1].entryPosition != band.entryPosition
                                     || ! (s.eqBands[b + 1].startS >= 0.0f);

            if (closesGroup)
            {
                const float g = band.outputGain;
                const auto* mask = rangeMask.data();

                for (int c = 0; c < std::min (2, chans); ++c)
                {
                    auto* out = buffer.getWritePointer (c);
                    const auto* dry = dryScratch.getReadPointer (c);

                    // Mask 0 leaves the dry sample and mask 1 gives the filtered one times g. With
                    // dry 0.4, filtered 0.6, g = 1 and mask 0.5 the result is 0.5.
                    for (int i = 0; i < n; ++i)
                        out[i] = dry[i] + (out[i] * g - dry[i]) * mask[i];
                }
            }
        }
    }

    if (stepIndex >= 0 && stepIndex < kMaxSteps && s.stepGain[stepIndex] != 1.0f && ! buffer.hasBeenCleared())
        buffer.applyGain (0, n, s.stepGain[stepIndex]);
}

void DeviceChain::applyRides (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto& s = *liveState;
    const double sr = sampleRate;
    const int n = buffer.getNumSamples();
    const int chans = std::min (2, buffer.getNumChannels());

    if (! (sr > 0.0) || s.rideCount <= 0 || n <= 0 || chans <= 0)
        return;

    const auto B = blockStartSample.load (std::memory_order_relaxed);

    // Rides multiply in turn, so two overlapping ones of gain 0.5 give 0.25 where both are at full
    // weight.
    for (int r = 0; r < std::min (s.rideCount, kMaxRides); ++r)
    {
        const auto& ride = s.rides[r];
        const auto s0 = (std::int64_t) (sr * ride.startS), s1 = (std::int64_t) (sr * ride.endS);

        if (s0 >= s1 || B >= s1 || s0 >= B + n)
            continue;

        // Clips the ride to this block: one starting at sample 1000, in a block of 512 at 800,
        // begins at index 200.
        const int i0 = (int) std::max<std::int64_t> (s0 - B, 0), i1 = (int) std::min<std::int64_t> (s1 - B, n);

        if (i0 >= i1)
            continue;

        const auto e = std::min ((s1 - s0) / 2, (std::int64_t) (0.05 * sr));
        const float g = ride.gain;

        if (e < 1)
        {
            for (int c = 0; c < chans; ++c)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (c) + i0, g, i1 - i0);

            continue;
        }

        for (int i = i0; i < i1; ++i)
        {
            // Both count from 0 at their own end of the ride, so its first and last samples have
            // weight 0 and the gain leaves and rejoins 1 smoothly.
            const auto into = B + i - s0, left = s1 - B - i - 1;
            double w = 1.0;

            if (into < e)
                w = riseWeight (into, e);
            else if (into >= (s1 - s0) - e)
                w = riseWeight (left, e);

            // Moves from 1 towards g, not from 0: g = 0.5 at half weight gives 0.75.
            const float factor = (float) (1.0 + (g - 1.0) * w);

            for (int c = 0; c < chans; ++c)
                buffer.getWritePointer (c)[i] *= factor;
        }
    }
}

QUORVEL_WIDE_VECTORS void chainblock::squaresAndPeak (const float* d, int n, double& sum, float& peak) noexcept
{
    sum = sumOfSquares (d, n);

    // The magnitudes' bit patterns order as their values do: the largest pattern, found with
    // integer comparisons (which run in vectors), is the largest magnitude.
    std::uint32_t top = 0;

    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, d + i, sizeof bits);
        // The mask drops the sign bit, so -0.5 and 0.5 compare equal. A NaN pattern ranks above
        // infinity and becomes the peak, which toDb then reads as -120.
        top = std::max (top, bits & 0x7FFFFFFFu);
    }

    peak = std::bit_cast<float> (top);
}

// Boundaries run from 0 to kMaxSteps inclusive, one more than there are steps. Call them in rising
// k with the same prev, because each delta is measured against the level the last call left there.
float DeviceChain::tapChainBoundary (const juce::AudioBuffer<float>& buffer, int n, int ch, int k, float& prev) noexcept
{
    if (k < 0 || k > kMaxSteps)
        return prev;

    double rms[2] { 0.0, 0.0 };
    float peakDb[2] { -120.0f, -120.0f }, rmsDb[2] { -120.0f, -120.0f };

    if (ch >= 1 && n >= 1 && ! buffer.hasBeenCleared())
    {
        for (int c = 0; c < std::min (ch, 2); ++c)
        {
            double squares = 0.0;
            float peak = 0.0f;
            chainblock::squaresAndPeak (buffer.getReadPointer (c), n, squares, peak);
            rms[c] = std::sqrt (squares / n);
            peakDb[c] = toDb (peak);
            rmsDb[c] = toDb (rms[c]);
        }

        // Mono fills both sides; a silent second channel would pull the combined level down by 3
        // dB.
        if (ch == 1)
        {
            rms[1] = rms[0];
            peakDb[1] = peakDb[0];
            rmsDb[1] = rmsDb[0];
        }
    }

    // Averages power, not dB: RMS values of 1 and 0 give about -3 dB.
    const float level = toDb (std::sqrt ((rms[0] * rms[0] + rms[1] * rms[1]) / 2.0));
    const auto relaxed = std::memory_order_relaxed;
    slotPeakDb[(size_t) k][0].store (peakDb[0], relaxed);
    slotPeakDb[(size_t) k][1].store (peakDb[1], relaxed);
    slotLevelDb[(size_t) k][0].store (rmsDb[0], relaxed);
    slotLevelDb[(size_t) k][1].store (rmsDb[1], relaxed);
    // The first boundary has nothing before it, so its delta is 0. The limit keeps a step from
    // silence readable: -120 to -20 dB shows as 60.
    slotDeltaDb[(size_t) k].store (k == 0 ? 0.0f : juce::jlimit (-60.0f, 60.0f, level - prev), relaxed);
    prev = level;
    return level;
}
