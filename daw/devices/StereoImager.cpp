/*
 * Splits a stereo buffer into three bands, scales the side of each by its own width and sums them
 * back in place. The parameter reader prepares the widths and the filter sections; the audio
 * method reads them from the live state and keeps its filter memory, ramped widths and meter means
 * in the memory passed in. That memory must stay with its slot from block to block, or filters and
 * ramps would jump.
 */
#include "ColourStereo.h"
#include "ImagerSpec.h"
#include "DeviceChain.h"
#include "DeviceChainRead.h"
#include "StereoMeters.h"
#include "StereoSplit.h"

#include <algorithm>

using namespace monitorchain;

void monitorchain::readImagerParams (const juce::var& entry, ImagerParams& p, double sampleRate)
{
    // Starting from defaults keeps values of an earlier entry from surviving the read.
    p = ImagerParams();
    p.present = true;
    p.widthLow = (float) chainread::finite (entry, "width_low", 1.0, 0.0, 2.0);
    p.widthMid = (float) chainread::finite (entry, "width_mid", 1.0, 0.0, 2.0);
    p.widthHigh = (float) chainread::finite (entry, "width_high", 1.0, 0.0, 2.0);
    imagerspec::crossovers (entry, p.crossLo, p.crossHi);
    // The filter sections are derived from the crossovers, so those must be read first.
    stereosplit::design (p.sections, sampleRate, p.crossLo, p.crossHi);
}

void DeviceChain::applyImager (juce::AudioBuffer<float>& buffer, int slot, ImgMem& mem) noexcept
{
    using stereosplit::Pair;
    const int n = buffer.getNumSamples();

    if (buffer.getNumChannels() < 2 || n <= 0 || slot < 0 || slot >= monitorchain::kMaxInstances)
        return;

    imagerRan[(size_t) slot].store (true, std::memory_order_relaxed);

    // The memory is put to rest once, before its first use; later blocks carry on from what the
    // last one stored.
    if (! mem.primed)
    {
        mem.rest();
        mem.primed = true;
    }

    const auto& p = live().imgParams[slot];
    const stereosplit::Split split (p.sections);
    stereosplit::State state;
    state.load (mem.paths);

    const float target[3] = { p.widthLow, p.widthMid, p.widthHigh };
    float width[3] = { mem.widthLow, mem.widthMid, mem.widthHigh };
    const float step = stereometer::rampStep (2.0f, sampleRate);
    // The exact comparison is sound because rampToward lands on the target itself; once all three
    // widths have arrived, the ramp is skipped.
    bool ramping = width[0] != target[0] || width[1] != target[1] || width[2] != target[2];
    double sums[3][3] {};   // per band: L·R, L², R²

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        if (ramping)
        {
            for (int b = 0; b < 3; ++b)
                width[b] = stereometer::rampToward (width[b], target[b], step);

            ramping = width[0] != target[0] || width[1] != target[1] || width[2] != target[2];
        }

        const auto bands = stereosplit::bands (split, state, stereosplit::pair (left[i], right[i]));
        const Pair each[3] = { bands.low, bands.mid, bands.high };
        double outL = 0.0, outR = 0.0;

        for (int b = 0; b < 3; ++b)
        {
            const double m = 0.5 * (each[b][0] + each[b][1]);
            // Mid stays as it is and only the side is scaled. A band of 0.8 and 0.4 has mid 0.6
            // and side 0.2: width 0 gives 0.6 on both channels, width 2 gives 1.0 and 0.2.
            const double s = (double) width[b] * 0.5 * (each[b][0] - each[b][1]);
            const double l = m + s, r = m - s;
            outL += l;
            outR += r;
            // The sums use the band after its width is applied, so the meter shows the band as it
            // leaves the device.
            sums[b][0] += l * r;
            sums[b][1] += l * l;
            sums[b][2] += r * r;
        }

        left[i] = (float) outL;
        right[i] = (float) outR;
    }

    // Filter state and widths reached so far go back to the memory, so a ramp longer than one
    // block continues in the next.
    state.store (mem.paths);
    mem.widthLow = width[0];
    mem.widthMid = width[1];
    mem.widthHigh = width[2];

    for (int b = 0; b < 3; ++b)
        imagerCorr[(size_t) slot][(size_t) b].store (stereometer::correlation (mem.means[b][0], mem.means[b][1], mem.means[b][2],
                                                                              sums[b][0], sums[b][1], sums[b][2], n, sampleRate),
                                                     std::memory_order_relaxed);
}
