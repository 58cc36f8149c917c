/*
 * Shapes attack and sustain sample by sample: the louder channel feeds a sliding peak, two
 * envelopes follow it, and their distance in decibels sets one gain for both channels. Envelopes,
 * window and sample clock live in the caller's TransMem, so they carry on from block to block.
 * Settings come from the live chain, and meter values go back to it through atomics.
 */
#include "DeviceChainTransient.h"
#include "DeviceChain.h"
#include "DeviceChainRead.h"
#include "DeviceChainWindows.h"

#include <algorithm>
#include <cmath>

using namespace monitorchain;

void monitorchain::readTransParams (const juce::var& entry, TransParams& p)
{
    p = TransParams();
    p.present = true;
    p.attackDb = (float) chainread::plain (entry, "attack_db", 0.0, -6.0, 6.0);
    p.sustainDb = (float) chainread::plain (entry, "sustain_db", 0.0, -6.0, 6.0);
    p.speed = (float) chainread::plain (entry, "speed", 1.0, 0.25, 4.0);
    p.outputDb = (float) chainread::plain (entry, "output_db", 0.0, -12.0, 12.0);
}

void monitorchain::applyTransient (DeviceChain& chain, juce::AudioBuffer<float>& buffer, int slot, TransMem& mem) noexcept
{
    const auto& s = chain.live();

    if (slot < 0 || slot >= std::min (s.transCount, kMaxInstances))
        return;

    const auto& p = s.transParams[slot];
    const int n = buffer.getNumSamples();
    const int chans = std::min (2, buffer.getNumChannels());
    const double rate = chain.sampleRate;

    if (n <= 0 || ! (rate > 0.0))
    {
        chain.transInDb[(size_t) slot].store (-120.0f, std::memory_order_relaxed);
        chain.transGainDb[(size_t) slot].store (0.0f, std::memory_order_relaxed);
        chain.transAmount[(size_t) slot].store (0.0f, std::memory_order_relaxed);
        return;
    }

    const double speed = std::isfinite (p.speed) && p.speed > 0.0f ? (double) p.speed : 1.0;
    const auto coef = [rate] (double ms) noexcept { return (float) std::exp (-1.0 / (rate * ms / 1000.0)); };
    // A higher speed shortens all four times: at speed 2 the fast pair is 0.5 and 10 ms, the slow
    // pair 15 and 150 ms.
    const float fa = coef (1.0 / speed), fr = coef (20.0 / speed), sa = coef (30.0 / speed), sr = coef (300.0 / speed);
    const int window = std::max (1, (int) std::trunc (0.010 * rate));

    float* io[2] { chans > 0 ? buffer.getWritePointer (0) : nullptr, chans > 1 ? buffer.getWritePointer (1) : nullptr };
    float largestIn = 0.0f, bestT = -1.0f, bestGain = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        const float x = chans > 1 ? std::max (std::abs (io[0][i]), std::abs (io[1][i])) : chans > 0 ? std::abs (io[0][i]) : 0.0f;
        largestIn = std::max (largestIn, x);

        const auto t = mem.sampleClock++;
        const float peak = pushWindowMax (mem.peaks, x, t, t - window + 1);

        const float kf = peak > mem.fastEnv ? fa : fr, ks = peak > mem.slowEnv ? sa : sr;
        mem.fastEnv = mem.fastEnv * kf + peak * (1.0f - kf);
        mem.slowEnv = mem.slowEnv * ks + peak * (1.0f - ks);

        // The floors keep silence from dividing by zero: both sides become 1e-6 and the difference
        // is 0 dB.
        const float diff = 20.0f * std::log10 (std::max (mem.fastEnv, 1.0e-6f) / std::max (mem.slowEnv, 1.0e-6f));
        // A lead up to 1 dB is pure sustain, from 6 dB pure attack. At 4 dB the amount is 0.6, so
        // +6 attack and -6 sustain give 3.6 - 2.4 = 1.2 dB.
        const float amount = juce::jlimit (0.0f, 1.0f, (diff - 1.0f) / 5.0f);
        const float shape = p.attackDb * amount + p.sustainDb * (1.0f - amount);
        const float gain = gainOfDb (p.outputDb + shape);

        // The meter keeps the shaping gain at the block's strongest attack, without the output
        // gain.
        if (amount > bestT)
        {
            bestT = amount;
            bestGain = shape;
        }

        for (int ch = 0; ch < chans; ++ch)
            io[ch][i] *= gain;
    }

    chain.transInDb[(size_t) slot].store ((float) dbOf (largestIn, 1.0e-12), std::memory_order_relaxed);
    chain.transAmount[(size_t) slot].store (std::max (bestT, 0.0f), std::memory_order_relaxed);
    chain.transGainDb[(size_t) slot].store (bestGain, std::memory_order_relaxed);
}
