// The return slots on the audio side: the pass over in-line returns and sends, the modulated
// ping-pong delay, the slot clear that follows a change of kinds, and the level read-outs.
#include "ChainFastMath.h"
#include "ChainReturnsRun.h"
#include "DeviceChain.h"

#include <cmath>

using namespace monitorchain;

namespace
{
    /** 0.14 Hz in radians per second: the delay's modulation. */
    constexpr double kDelayLfoRadPerSecond = 0.8796459;

    // Gives the highest absolute sample over the first n samples of the given channels as a linear
    // value, 0 for silence; the callers turn it into decibels.
    double largestAbs (const juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
    {
        double peak = 0.0;

        for (int ch = 0; ch < channels; ++ch)
            peak = std::max (peak, (double) buffer.getMagnitude (ch, 0, n));

        return peak;
    }
}

// Tells whether the slot's buffers are large enough for its settings. The processing indexes them
// without growing them, so applySendReturns skips the slot when this says no. A part the slot does
// not use is not looked at.
bool returnsdsp::ringsFit (const SendReturnParams& p, const WetRings& rings) noexcept
{
    if (p.hasDelay && (rings.delay.getNumChannels() < 2 || rings.delay.getNumSamples() < p.delayRingNeed))
        return false;

    if (p.hasReverb)
    {
        if (rings.reverb.getNumChannels() < 2 || rings.reverb.getNumSamples() < std::max (p.preDelay, 1))
            return false;

        // Only the last entry of lineLen is measured, so no earlier line may be longer than it.
        // With a last length of 4000 and a depth of 8.3 the need is 4000 + 17 + 4 = 4021 samples.
        const int lineNeed = p.lineLen[kRevLines - 1] + (int) std::ceil (2.0 * p.lineModDepth) + 4;

        if (rings.lines.getNumChannels() < 26 || rings.lines.getNumSamples() < lineNeed)
            return false;
    }

    return true;
}

// Works in short stretches: the delayed samples of a stretch are read for each channel, filtered,
// written to wet, and then fed back into the ring with the new input. The caller must have checked
// ringsFit, and c is 1 or 2. Filter states, clock and write index are loaded from run and put back
// at the end, so successive blocks join without a step.
QUORVEL_WIDE_VECTORS void returnsdsp::runDelay (const SendReturnParams& p, ReturnRun& run, WetRings& rings, const float* const* in,
                           float* const* wet, int c, int n, float g, double rate) noexcept
{
    constexpr int kDelaySub = 64;
    const int length = rings.delay.getNumSamples();
    float* ring[2] = { rings.delay.getWritePointer (0), rings.delay.getWritePointer (1) };
    // Crossing over needs two channels; a mono buffer takes the plain feedback path even when the
    // setting is on.
    const bool pingPong = p.pingPong && c == 2;
    const double feedback = p.feedback;
    const double outGain = p.delayOutGain;
    const double maxDelay = length - 3.0;
    // The stored index is folded into the ring's present length, so one left over from a longer
    // ring cannot point past the end.
    int w = run.delayIndex % length;

    // The modulation as a rotating phasor, set exactly at the block start.
    const double phase = kDelayLfoRadPerSecond * (double) run.delayClock / rate;
    // Each sample turns the phasor by one fixed angle through the sine and cosine sum rules, which
    // spares a library call per sample. Rounding drift lasts one block at most, since the phase is
    // taken anew from the clock each time.
    const double sinStep = std::sin (kDelayLfoRadPerSecond / rate), cosStep = std::cos (kDelayLfoRadPerSecond / rate);
    double sinNow = std::sin (phase), cosNow = std::cos (phase);

    // The three sections with the two channels' states side by side.
    using chainmath::Pair;
    Pair b0[3], b1[3], b2[3], a1[3], a2[3], z[3][2];

    for (int k = 0; k < 3; ++k)
    {
        const auto& q = p.delayFilter[k];
        b0[k] = Pair { q.b0, q.b0 };
        b1[k] = Pair { q.b1, q.b1 };
        b2[k] = Pair { q.b2, q.b2 };
        a1[k] = Pair { q.a1, q.a1 };
        a2[k] = Pair { q.a2, q.a2 };
        z[k][0] = Pair { run.delayState[0][k][0], run.delayState[1][k][0] };
        z[k][1] = Pair { run.delayState[0][k][1], run.delayState[1][k][1] };
    }

    // A stretch may not reach the samples its own reads take: the newest is the shortest
    // delay less one behind.
    const double shortest = juce::jlimit (1.0, maxDelay, p.delay - p.modDepth);
    // A shortest delay of 40.7 samples gives stretches of 38, one of 66 or more gives the full 64,
    // and a very short one falls to single samples.
    const int longestStretch = juce::jlimit (1, kDelaySub, (int) shortest - 2);
    // Without ping-pong the second channel's delay is one percent longer, 1010 samples against
    // 1000, so the two sides drift apart. It only lengthens the delay, so the stretch limit found
    // above holds for both channels.
    const double scale[2] = { 1.0, p.pingPong ? 1.0 : 1.01 };
    double delays[kDelaySub], read[2][kDelaySub];

    for (int done = 0; done < n;)
    {
        // Ending the stretch at the ring's end lets the writes below run on without wrapping: with
        // a length of 1000 and w at 990, 10 samples are done before w returns to 0.
        const int count = std::min ({ n - done, longestStretch, length - w });

        for (int ch = 0; ch < c; ++ch)
        {
            // Both channels start the stretch from the same phase. Only the last one stores the
            // advanced phasor; storing it after the first would shift the second channel's
            // modulation.
            double sn = sinNow, cs = cosNow;

            for (int s = 0; s < count; ++s)
            {
                delays[s] = juce::jlimit (1.0, maxDelay, p.delay * scale[ch] + p.modDepth * sn);
                const double r = sn * cosStep + cs * sinStep;
                cs = cs * cosStep - sn * sinStep;
                sn = r;
            }

            if (ch == c - 1)
            {
                sinNow = sn;
                cosNow = cs;
            }

            readRing (ring[ch], length, w, delays, read[ch], count);
        }

        // The three sections of both channels at once (a mono buffer's second lane stays 0).
        for (int s = 0; s < count; ++s)
        {
            Pair y = { read[0][s], c > 1 ? read[1][s] : 0.0 };

            for (int k = 0; k < 3; ++k)
            {
                // A second-order section in transposed direct form II, with two stored values per
                // section. The output o must be found first, because both state updates use it,
                // and z[k][0] must take the old z[k][1] before that is overwritten.
                const Pair o = b0[k] * y + z[k][0];
                z[k][0] = b1[k] * y - a1[k] * o + z[k][1];
                z[k][1] = b2[k] * y - a2[k] * o;
                y = o;
            }

            for (int ch = 0; ch < c; ++ch)
            {
                // The filtered value replaces the raw one in read, so the feedback below carries
                // it and each repeat is filtered once more. The output gain goes to wet alone and
                // does not change the decay.
                read[ch][s] = y[ch];
                wet[ch][done + s] = (float) (outGain * y[ch]);
            }
        }

        if (pingPong)
        {
            for (int s = 0; s < count; ++s)
            {
                // The input enters the first ring only, as the mean of both sides, and each ring
                // is fed from the other one's filtered output. An impulse is therefore heard first
                // on channel 0, then on channel 1 scaled by the feedback, then on channel 0 again
                // scaled by its square.
                ring[0][w + s] = (float) (g * 0.5 * ((double) in[0][done + s] + in[1][done + s]) + feedback * read[1][s]);
                ring[1][w + s] = (float) (feedback * read[0][s]);
            }
        }
        else
        {
            for (int ch = 0; ch < c; ++ch)
                for (int s = 0; s < count; ++s)
                    ring[ch][w + s] = (float) (feedback * read[ch][s] + (double) g * in[ch][done + s]);
        }

        w = w + count == length ? 0 : w + count;
        done += count;
    }

    for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < c; ++ch)
        {
            run.delayState[ch][k][0] = z[k][0][ch];
            run.delayState[ch][k][1] = z[k][1][ch];
        }
    run.delayClock += n;
    run.delayIndex = w;
    // The ring now holds sound; without lowering this flag clearWetSlot would skip it and old
    // echoes would survive a change of kinds.
    rings.delayClear = false;
}

//==============================================================================
void DeviceChain::applySendReturns (juce::AudioBuffer<float>& buffer, bool sends, int onlySlot) noexcept
{
    const int n = buffer.getNumSamples();
    const int c = std::min (buffer.getNumChannels(), 2);

    // The negated comparison also turns away a sample rate that is NaN, which a test for <= 0
    // would let through.
    if (n <= 0 || c <= 0 || ! (sampleRate > 0.0))
        return;

    auto& s = *liveState;
    const int count = std::min (s.returnCount, kReturnSlots);
    int first = -1, last = -1;
    bool anyInsert = false;

    // Finds the first and last slots of the kind this pass serves, and whether an in-line return
    // exists at all; the bus levels below depend on these.
    for (int j = 0; j < count; ++j)
    {
        if (! s.returns[j].present)
            continue;

        if (s.returns[j].isSend == sends)
        {
            first = first < 0 ? j : first;
            last = j;
        }

        anyInsert = anyInsert || ! s.returns[j].isSend;
    }

    // One kind owns the bus levels, so that the two passes do not overwrite each other: the
    // in-line returns when there are any, else the sends. When slots are run one at a time, the
    // input level comes from the call for the first slot and the output level from the call for
    // the last.
    const bool metersBus = ! (sends && anyInsert);
    const bool runsFirst = first >= 0 && (onlySlot < 0 || onlySlot == first);
    const bool runsLast = last >= 0 && (onlySlot < 0 || onlySlot == last);

    if (metersBus && runsFirst)
        sendBusInDb.store (returnsdsp::peakDb (largestAbs (buffer, c, n)), std::memory_order_relaxed);

    // A negative onlySlot runs through the slots in order, otherwise just that slot is run, and
    // none if it lies at or beyond count. Each slot works on the buffer as the one before left it.
    for (int j = onlySlot < 0 ? 0 : onlySlot; j < (onlySlot < 0 ? count : std::min (onlySlot + 1, count)); ++j)
    {
        const auto& p = s.returns[j];

        if (! p.present || p.isSend != sends)
            continue;

        auto& run = returnRun[j];

        // A new identity means the slot holds another device, so its old tails are wiped before it
        // runs. An in-line delay or reverb below full mix starts at 0 and ramps up to its mix; the
        // others start at their target.
        if (p.identity != servedGeneration[j])
        {
            clearWetSlot (j);
            servedGeneration[j] = p.identity;
            servedMix[j] = ! p.isSend && (p.hasDelay || p.hasReverb) && p.mix < 1.0f ? 0.0f : p.mix;
        }

        const double inPeak = largestAbs (buffer, c, n);
        double outPeak = 0.0;

        if (p.hasConvolution)
        {
            outPeak = applyConvSend (buffer, j);
        }
        else
        {
            auto& rings = wetRings[(size_t) j];

            // A slot whose buffers do not fit leaves the sound untouched, and its level read-outs
            // keep their last values.
            if (! returnsdsp::ringsFit (p, rings) || sendScratch.getNumSamples() < n || sendScratch.getNumChannels() < 2)
                continue;

            const float g = p.sendGain * p.returnGain;
            const float* in[2] = { buffer.getReadPointer (0), buffer.getReadPointer (c - 1) };
            float* wet[2] = { sendScratch.getWritePointer (0), sendScratch.getWritePointer (1) };

            if (p.hasDelay)
                returnsdsp::runDelay (p, run, rings, in, wet, c, n, g, sampleRate);

            // After a delay the reverb works in place on the delay's output. The gain g is then
            // already in the signal, so 1 is passed to keep it from being applied twice.
            if (p.hasReverb)
                returnsdsp::runReverb (p, run, rings, p.hasDelay ? wet : in, p.hasDelay ? 1.0f : g, wet, c, n, sampleRate);

            if (! p.hasDelay && ! p.hasReverb)
                continue;

            if (p.isSend)
            {
                for (int ch = 0; ch < c; ++ch)
                {
                    buffer.addFrom (ch, 0, sendScratch, ch, 0, n);
                    outPeak = std::max (outPeak, (double) sendScratch.getMagnitude (ch, 0, n));
                }
            }
            else
            {
                float* out[2] = { buffer.getWritePointer (0), buffer.getWritePointer (c - 1) };
                const float target = p.mix;
                float wetMix = servedMix[j];

                for (int i = 0; i < n; ++i)
                {
                    // The mix moves by at most mixStep per sample and stops exactly on the target,
                    // which avoids clicks. With a step of 0.001 a move from 0 to 0.3 takes about
                    // 300 samples.
                    if (wetMix < target)
                        wetMix = std::min (target, wetMix + mixStep);
                    else if (wetMix > target)
                        wetMix = std::max (target, wetMix - mixStep);

                    for (int ch = 0; ch < c; ++ch)
                    {
                        // The level read-out follows the wet share alone, while the buffer gets
                        // the crossfade: a mix of 0.25 keeps 0.75 of the dry sound.
                        const float added = wet[ch][i] * wetMix;
                        out[ch][i] = out[ch][i] * (1.0f - wetMix) + added;
                        outPeak = std::max (outPeak, (double) std::abs (added));
                    }
                }

                servedMix[j] = wetMix;
            }
        }

        returnInDb[(size_t) j].store (returnsdsp::peakDb (inPeak), std::memory_order_relaxed);
        returnOutDb[(size_t) j].store (returnsdsp::peakDb (outPeak), std::memory_order_relaxed);

        if (metersBus && runsLast && j == last)
            sendBusOutDb.store (returnsdsp::peakDb (outPeak), std::memory_order_relaxed);
    }
}

// Silences everything a slot can carry over: rings, running state and convolution engines. The
// flags save the audio thread from zeroing long buffers that are still clear.
void DeviceChain::clearWetSlot (int slot) noexcept
{
    if (slot < 0 || slot >= kReturnSlots)
        return;

    auto& rings = wetRings[(size_t) slot];

    if (! rings.delayClear)  { rings.delay.clear();  rings.delayClear = true; }
    if (! rings.reverbClear) { rings.reverb.clear(); rings.reverbClear = true; }
    if (! rings.linesClear)  { rings.lines.clear();  rings.linesClear = true; }

    returnRun[slot].clearRunning();

    for (auto* side : { &convolversA, &convolversB })
        if (auto& engine = (*side)[(size_t) slot]; engine != nullptr)
            engine->reset();

    wetRingsHolding = -1;
}

float DeviceChain::getWetInsertInDb (int i) const noexcept
{
    if (i < 0 || i >= kMaxInlineReturns)
        return -120.0f;

    // The table holds the slot number plus one, so 0 stands for no slot: a stored 3 reads slot 2,
    // and a stored 0 gives -1 and the -120 dB floor.
    const int slot = wetInsertSlot[(size_t) i].load (std::memory_order_relaxed) - 1;
    return slot >= 0 && slot < kReturnSlots ? returnInDb[(size_t) slot].load (std::memory_order_relaxed) : -120.0f;
}

// Uses the same lookup as getWetInsertInDb but reads the output level, which for an in-line delay
// or reverb is the wet share after the mix.
float DeviceChain::getWetInsertWetDb (int i) const noexcept
{
    if (i < 0 || i >= kMaxInlineReturns)
        return -120.0f;

    const int slot = wetInsertSlot[(size_t) i].load (std::memory_order_relaxed) - 1;
    return slot >= 0 && slot < kReturnSlots ? returnOutDb[(size_t) slot].load (std::memory_order_relaxed) : -120.0f;
}
