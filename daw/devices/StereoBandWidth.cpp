/*
 * Widens or narrows one frequency band of a stereo buffer in place and measures the correlation of
 * that band. Each sample is split into the band and the whole signal, and the band's change in
 * side is added to the whole. Filter state, current width and running means live in the slot
 * between blocks, while the scope points and the correlation are published through relaxed
 * atomics.
 */
#include "DeviceChain.h"
#include "StereoMeters.h"
#include "StereoSplit.h"

float DeviceChain::applyBandWidth (juce::AudioBuffer<float>& buffer, int index) noexcept
{
    using stereosplit::Pair;
    const int n = buffer.getNumSamples();
    const auto& s = live();

    // These exits leave the buffer and the stored state untouched and answer 1, the same value the
    // meter gives for silence.
    if (index < 0 || index >= monitorchain::kMaxBandWidth || index >= s.bwCount || buffer.getNumChannels() < 2 || n <= 0
        || ! s.bwParams[index].present)
        return 1.0f;

    const auto& p = s.bwParams[index];
    auto& slot = bwState[index];
    const stereosplit::Split split (p.sections);
    stereosplit::State state;
    state.load (slot.sections);

    const float target = p.width;
    // Width spans 0 to 2 here: at 48000 Hz the step is 2 / 1440, so a full sweep takes 1440
    // samples.
    const float step = stereometer::rampStep (2.0f, sampleRate);
    float width = slot.width;
    auto& scope = bwScope[index];
    int scopeAt = bwScopeIndex[index].load (std::memory_order_relaxed);
    double sumLR = 0.0, sumLL = 0.0, sumRR = 0.0;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        width = stereometer::rampToward (width, target, step);

        // The band leaves the sum of the bands as its mid and scaled side: the whole signal
        // through both all-passes with the band's side moved by (width - 1).
        Pair whole;
        const Pair band = stereosplit::middle (split, state, stereosplit::pair (left[i], right[i]), whole);
        const double m = 0.5 * (band[0] + band[1]);
        const double side = 0.5 * (band[0] - band[1]);
        const double moved = (double) width * side;
        const double l = m + moved, r = m - moved;

        // A band of 0.6 and 0.2 has a side of 0.2; at width 2 moved is 0.4, so left gains 0.2 and
        // right loses 0.2. At width 1 the difference is zero and the whole passes unchanged.
        left[i] = (float) (whole[0] + (moved - side));
        right[i] = (float) (whole[1] - (moved - side));
        sumLR += l * r;
        sumLL += l * l;
        sumRR += r * r;

        // Every eighth sample of a block stores one left/right pair of the band after widening;
        // the mask wraps the position after 256 pairs.
        if ((i & 7) == 0)
        {
            scope[(size_t) (2 * scopeAt)].store ((float) l, std::memory_order_relaxed);
            scope[(size_t) (2 * scopeAt + 1)].store ((float) r, std::memory_order_relaxed);
            scopeAt = (scopeAt + 1) & 255;
        }
    }

    state.store (slot.sections);
    slot.width = width;
    bwScopeIndex[index].store (scopeAt, std::memory_order_relaxed);

    const float corr = stereometer::correlation (slot.means[0], slot.means[1], slot.means[2], sumLR, sumLL, sumRR, n, sampleRate);
    bwCorr[(size_t) index].store (corr, std::memory_order_relaxed);
    return corr;
}
