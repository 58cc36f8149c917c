// The convolution return: generated impulse responses, their hand-over to the two engines of a
// slot (the playing one, or the idle one that swaps in once it holds the new response), and the
// audio side that holds a first response back, fades it in and lets an old tail ring out.
#include "ChainReturnsRun.h"
#include "DeviceChain.h"

#include <cmath>

using namespace monitorchain;

namespace
{
    constexpr int kPresentIrSamples = 64;           // a response shorter than this is the engine's placeholder
    constexpr double kSwapWaitSeconds = 0.05;      // after the idle engine holds the new response
    constexpr double kFadeSeconds = 0.02;
    constexpr double kDirectReplaceSeconds = 0.3;  // changes this soon after a start replace it directly
    constexpr int kAgeCap = 1 << 30;

    int roundedSamples (double v) noexcept   { return (int) std::lround (v); }

    juce::dsp::Convolution* activeOf (DeviceChain& e, int slot) noexcept
    {
        return (e.convolverBActive[slot] ? e.convolversB : e.convolversA)[(size_t) slot].get();
    }

    juce::dsp::Convolution* idleOf (DeviceChain& e, int slot) noexcept
    {
        return (e.convolverBActive[slot] ? e.convolversA : e.convolversB)[(size_t) slot].get();
    }
}

juce::AudioBuffer<float> DeviceChain::proceduralIr (const juce::String& mode, double decay, double tone, double preDelayMs, double rate)
{
    if (! (rate > 0.0))
        rate = 48000.0;

    const bool room = mode == "room", plate = mode == "plate";
    const double scale = room ? 0.55 : plate ? 0.75 : 1.0;
    const double d = std::isfinite (decay) ? juce::jlimit (0.2, 8.0, decay) : 2.0;
    const double T = std::max (d * scale, 0.2);
    int L = roundedSamples (rate * std::min (T, 8.0));
    L = std::max (L, 8);

    std::vector<double> v ((size_t) L);
    const std::uint32_t seed = room ? 73729u : plate ? 73731u : 73730u;
    const double sqrt3 = std::sqrt (3.0);

    for (int i = 0; i < L; ++i)
    {
        std::uint32_t x = seed + (std::uint32_t) i * 2654435761u;
        x ^= x >> 16;
        x *= 2146121005u;
        x ^= x >> 15;
        x *= 2221713035u;
        const double u = (double) ((x >> 24) ^ (x >> 8)) / 16777216.0;
        v[(size_t) i] = sqrt3 * (2.0 * u - 1.0) * std::pow (10.0, -3.0 * i / (rate * T));
    }

    if (room)
    {
        const double spike = std::sqrt (rate / 1000.0) * 2.51188643;
        const double times[3] = { 0.007, 0.011, 0.019 }, weights[3] = { 0.6, 0.45, 0.35 };

        for (int k = 0; k < 3; ++k)
            if (const int at = roundedSamples (times[k] * rate); at >= 0 && at < L)
                v[(size_t) at] += spike * weights[k];
    }
    else if (! plate)
    {
        const int B = roundedSamples (0.02 * rate);

        if (B >= 1)
            for (int k = 0; k < std::min (B, L); ++k)
                v[(size_t) k] *= (double) k / B;
    }

    double energy = 0.0;

    for (const double s : v)
        energy += s * s;

    const double N = energy > 1.0e-24 ? 0.34 / std::sqrt (energy) : 1.0;
    const double fc = 1200.0 + 16800.0 * (tone < 0.0 || ! std::isfinite (tone) ? 0.0 : std::min (tone, 1.0));
    const double a = std::exp (-2.0 * juce::MathConstants<double>::pi * fc / rate);
    const int P = roundedSamples (rate * (std::isfinite (preDelayMs) ? juce::jlimit (0.0, 250.0, preDelayMs) : 0.0) / 1000.0);

    juce::AudioBuffer<float> out (1, P + L);
    out.clear();
    auto* o = out.getWritePointer (0);
    double y = N * v[0];

    for (int k = 0; k < L; ++k)
    {
        y = (1.0 - a) * N * v[(size_t) k] + a * y;
        o[P + k] = (float) y;
    }

    return out;
}

//==============================================================================
void DeviceChain::prepareImpulseResponses (const ChainState& next, bool fresh, std::vector<IrLoad>& loads,
                                            std::array<std::unique_ptr<juce::dsp::Convolution>, kReturnSlots>& madeA,
                                            std::array<std::unique_ptr<juce::dsp::Convolution>, kReturnSlots>& madeB)
{
    const bool ready = maxBlockSize > 0 && sampleRate > 0.0;
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (maxBlockSize, 1), 2 };

    for (int s = 0; s < std::min (next.returnCount, kReturnSlots); ++s)
    {
        const auto& slot = next.returns[s];

        if (! slot.present || ! slot.hasConvolution)
            continue;

        if (slot.irKey == returnIrKeys[s] && returnIrRates[s] == sampleRate && convolversA[(size_t) s] != nullptr)
            continue;

        IrLoad load;
        load.slot = s;
        load.response = proceduralIr (slot.irMode == 0 ? "room" : slot.irMode == 1 ? "plate" : "hall",
                                      slot.irDecay, slot.irTone, slot.irPreDelayMs, sampleRate);
        returnIrKeys[s] = slot.irKey;
        returnIrRates[s] = sampleRate;
        returnBuiltLength[s] = load.response.getNumSamples();

        if (convolversA[(size_t) s] == nullptr)
        {
            madeA[(size_t) s] = makeConvolver();

            if (ready)
                madeA[(size_t) s]->prepare (spec);
        }
        else if (! fresh)
        {
            if (convolversB[(size_t) s] == nullptr)
            {
                madeB[(size_t) s] = makeConvolver();

                if (ready)
                    madeB[(size_t) s]->prepare (spec);
            }

            // Every response a slot takes has a length no engine of the slot holds, so that
            // the audio side can tell by the reported length when it is in force.
            int length = load.response.getNumSamples();
            auto inUse = [this, s] (int len)
            {
                return len == returnLoadedLength[s][0] || len == returnLoadedLength[s][1]
                       || len == returnRun[s].irSizeA || len == returnRun[s].irSizeB;
            };

            while (inUse (length))
                ++length;

            if (length != load.response.getNumSamples())
                load.response.setSize (1, length, true, true, false);
        }

        loads.push_back (std::move (load));
    }
}

void DeviceChain::loadImpulseResponses (bool fresh, std::vector<IrLoad>& loads,
                                         std::array<std::unique_ptr<juce::dsp::Convolution>, kReturnSlots>& madeA,
                                         std::array<std::unique_ptr<juce::dsp::Convolution>, kReturnSlots>& madeB) noexcept
{
    for (int s = 0; s < kReturnSlots; ++s)
    {
        if (madeA[(size_t) s] != nullptr && convolversA[(size_t) s] == nullptr)
            std::swap (convolversA[(size_t) s], madeA[(size_t) s]);

        if (madeB[(size_t) s] != nullptr && convolversB[(size_t) s] == nullptr)
            std::swap (convolversB[(size_t) s], madeB[(size_t) s]);
    }

    for (auto& load : loads)
    {
        const int s = load.slot;
        auto* active = activeOf (*this, s);
        auto* standby = idleOf (*this, s);

        if (active == nullptr)
            continue;

        const int length = load.response.getNumSamples();
        const bool direct = fresh || standby == nullptr || active->getCurrentIRSize() < kPresentIrSamples
                            || (returnPendingSize[s] <= 0 && returnRun[s].irAge < (int) (kDirectReplaceSeconds * sampleRate));
        auto* target = direct ? active : standby;

        if (direct)
        {
            returnPendingSize[s] = 0;
            returnRun[s].irAge = 0;
            returnIrLengths[s] = length;
        }
        else
        {
            returnPendingSize[s] = length;
            returnSwapCountdown[s] = -1;
        }

        returnLoadedLength[s][target == convolversB[(size_t) s].get() ? 1 : 0] = length;
        target->loadImpulseResponse (std::move (load.response), sampleRate, juce::dsp::Convolution::Stereo::no,
                                     juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
    }
}

void DeviceChain::prepareLoadedConvolvers (const std::vector<IrLoad>& loads)
{
    if (maxBlockSize <= 0 || ! (sampleRate > 0.0))
        return;

    for (const auto& load : loads)
    {
        auto* active = activeOf (*this, load.slot);

        if (active == nullptr)
            continue;

        // Preparing runs the queued load on this thread. When the engines' own thread took
        // the load first and is still building it, the engine made here lacks the response:
        // prepare again once it is built, so that a render starts with its response in place.
        const int wanted = returnLoadedLength[load.slot][convolverBActive[load.slot] ? 1 : 0];

        for (int tries = 0; tries < 400; ++tries)
        {
            active->prepare ({ sampleRate, (juce::uint32) maxBlockSize, 2 });

            if (active->getCurrentIRSize() == wanted)
                break;

            juce::Thread::sleep (5);
        }
    }
}

//==============================================================================
float DeviceChain::applyConvSend (juce::AudioBuffer<float>& buffer, int slot) noexcept
{
    const int n = buffer.getNumSamples();
    const int c = std::min (buffer.getNumChannels(), 2);
    auto* active = activeOf (*this, slot);

    if (active == nullptr || n <= 0 || c <= 0 || sendScratch.getNumSamples() < n || idleScratch.getNumSamples() < n
        || sendScratch.getNumChannels() < 2 || idleScratch.getNumChannels() < 2)
        return 0.0f;

    const auto& p = liveState->returns[slot];
    auto& run = returnRun[slot];
    const double rate = sampleRate;

    // 1. A response that waited in the idle engine takes over; the old one rings out.
    if (returnPendingSize[slot] > 0 && returnSwapCountdown[slot] == 0)
    {
        run.oldTailLeft = n + returnIrLengths[slot];
        returnIrLengths[slot] = returnPendingSize[slot];
        returnPendingSize[slot] = 0;
        returnSwapCountdown[slot] = -1;
        convolverBActive[slot] = ! convolverBActive[slot];
        run.irAge = 0;
        active = activeOf (*this, slot);
    }

    auto* idle = idleOf (*this, slot);
    const bool activeIsB = convolverBActive[slot];

    // 2. The send signal through the playing engine.
    const float g = p.sendGain * p.returnGain;

    for (int ch = 0; ch < c; ++ch)
    {
        auto* w = sendScratch.getWritePointer (ch);
        const auto* x = buffer.getReadPointer (ch);

        for (int i = 0; i < n; ++i)
            w[i] = x[i] * g;
    }

    const int sizeBefore = active->getCurrentIRSize();
    {
        juce::dsp::AudioBlock<float> block (sendScratch.getArrayOfWritePointers(), (size_t) c, 0, (size_t) n);
        active->process (juce::dsp::ProcessContextReplacing<float> (block));
    }
    (activeIsB ? run.irSizeB : run.irSizeA) = active->getCurrentIRSize();

    // 3. Presence.
    bool loading;
    const int holdBefore = run.holdLeft;

    if (sizeBefore < kPresentIrSamples)
    {
        run.holdLeft = (int) (kSwapWaitSeconds * rate) + 1;
        loading = true;
    }
    else
    {
        loading = run.holdLeft > 0;
        run.irAge = (int) std::min<std::int64_t> ((std::int64_t) run.irAge + n, kAgeCap);
    }

    // 4. The idle engine rings out its tail, and reports when it holds a pending response.
    if (idle != nullptr && (run.oldTailLeft > 0 || returnPendingSize[slot] > 0))
    {
        if (! isSilent (idleScratch))
            idleScratch.clear();

        juce::dsp::AudioBlock<float> silence (idleScratch.getArrayOfWritePointers(), (size_t) c, 0, (size_t) n);
        idle->process (juce::dsp::ProcessContextReplacing<float> (silence));
        const int idleSize = idle->getCurrentIRSize();
        (activeIsB ? run.irSizeA : run.irSizeB) = idleSize;

        for (int ch = 0; ch < c; ++ch)
            sendScratch.addFrom (ch, 0, idleScratch, ch, 0, n);

        idleScratch.clear();

        if (returnPendingSize[slot] > 0)
        {
            if (returnSwapCountdown[slot] >= 0)
                returnSwapCountdown[slot] = std::max (0, returnSwapCountdown[slot] - n);
            else if (idleSize == returnPendingSize[slot])
                returnSwapCountdown[slot] = n + (int) (kSwapWaitSeconds * rate);
        }

        run.oldTailLeft = std::max (0, run.oldTailLeft - n);
    }

    // 5. Loading: a fully wet insert is silent, everything else passes dry.
    if (loading)
    {
        if (sizeBefore >= kPresentIrSamples)
        {
            run.holdLeft = std::max (0, run.holdLeft - n);

            if (n >= holdBefore)
                run.fadeLeft = std::max (1, (int) (kFadeSeconds * rate));
        }

        if (! p.isSend && p.mix >= 1.0f)
            for (int ch = 0; ch < c; ++ch)
                buffer.applyGain (ch, 0, n, 1.0f - p.mix);

        return 0.0f;
    }

    // 6. Playing.
    const int F = std::max (1, (int) (kFadeSeconds * rate));
    const int fadeLeft = run.fadeLeft;
    float wetMix = servedMix[slot];
    float peak = 0.0f;

    for (int ch = 0; ch < c; ++ch)
    {
        auto* w = sendScratch.getWritePointer (ch);
        auto* out = buffer.getWritePointer (ch);

        for (int i = 0; i < std::min (fadeLeft, n); ++i)
            w[i] *= 1.0f - (float) (fadeLeft - i) / (float) F;

        if (p.isSend)
        {
            for (int i = 0; i < n; ++i)
                out[i] += w[i];
        }
        else if (p.mix < 1.0f && fadeLeft > 0)
        {
            for (int i = 0; i < n; ++i)
            {
                const float fade = i < fadeLeft ? 1.0f - (float) (fadeLeft - i) / (float) F : 1.0f;
                out[i] = out[i] * (1.0f - p.mix * fade) + p.mix * w[i];
            }
        }
        else
        {
            float m = servedMix[slot];

            for (int i = 0; i < n; ++i)
            {
                if (m < p.mix)
                    m = std::min (p.mix, m + mixStep);
                else if (m > p.mix)
                    m = std::max (p.mix, m - mixStep);

                out[i] = out[i] * (1.0f - m) + m * w[i];
            }

            wetMix = m;
        }

        peak = std::max (peak, sendScratch.getMagnitude (ch, 0, n));
    }

    servedMix[slot] = wetMix;

    // 7. After the block.
    if (fadeLeft > 0)
    {
        run.fadeLeft = std::max (0, fadeLeft - n);
        servedMix[slot] = p.mix;
    }

    return peak * (p.isSend ? 1.0f : p.mix);
}
