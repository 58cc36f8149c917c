// The overdrive: a drive stage with a classic curve (a biased exponential clipper between a
// fixed pre- and de-emphasis) and three amp characters (input sections, a power-law shaper,
// output sections, short delay taps and a post gain); an optional band-pass before the drive, a
// tone control, the output gain and a dry/wet mix after it, and the shaper optionally
// oversampled with the dry path aligned to the oversampler's latency.

#include "ColourOverdriveStages.h"
#include "ColourStereo.h"
#include "DryAlign.h"
#include "DeviceChain.h"
#include "DeviceChainDesign.h"
#include "DeviceChainRead.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace monitorchain;

const float DeviceChain::kOdF0 = (float) (1.0 - std::exp (-0.2));
const float DeviceChain::kOdEb = (float) std::exp (0.2);

namespace
{
    /** The character of an entry: text names it ("smooth", "crunchy", "power"; any other text
        is the classic curve), a number is its index (negative gives 0, at most 3). */
    int characterOf (const juce::var& entry)
    {
        if (! chainread::has (entry, "character"))
            return 0;

        const auto& v = entry["character"];

        if (v.isString())
        {
            const auto name = v.toString();
            return name == "smooth" ? 1 : name == "crunchy" ? 2 : name == "power" ? 3 : 0;
        }

        if (! (v.isInt() || v.isInt64() || v.isDouble() || v.isBool()))
            return 0;

        const double number = (double) v;

        if (! (number >= 0.0))
            return 0;

        return (int) std::min (std::trunc (number), 3.0);
    }

    // The state's history buffer holds two kinds of past, 128 samples per channel: channels 0
    // and 1 the dry input (aligned with alignDryToLatency), channels 2 and 3 the drive signal
    // (the input stage's output), newest last. The drive history lets a block that falls back
    // to the base rate continue the oversampled path's timeline, and the oversampler pick up
    // where the base rate left off.
    constexpr int kDriveHistory = 2;

    /** The last `length` samples of the history followed by the block become the history. */
    void keepDriveHistory (float* history, int length, const float* v, int n) noexcept
    {
        if (n >= length)
        {
            std::copy (v + n - length, v + n, history);
            return;
        }

        std::memmove (history, history + n, sizeof (float) * (size_t) (length - n));
        std::copy (v, v + n, history + length - n);
    }

    /** Delays the block by `latency` samples through the history (which then takes the
        stream's last samples). */
    void delayThroughDriveHistory (float* history, int length, float* v, int n, int latency) noexcept
    {
        float next[128];
        const int keep = std::min (length, 128);

        for (int k = 0; k < keep; ++k)
        {
            const int at = n - keep + k;
            next[k] = at >= 0 ? v[at] : history[length + at];
        }

        const int lag = std::min (latency, keep);

        for (int k = n - 1; k >= lag; --k)
            v[k] = v[k - lag];

        for (int k = 0; k < std::min (lag, n); ++k)
            v[k] = history[length - lag + k];

        std::copy (next, next + keep, history + length - keep);
    }

    /** The oversampling factor a setting asks for: 1, 2, 4 or 8. */
    int oversampleFactorOf (juce::int64 setting) noexcept
    {
        return setting < 2 ? 1 : setting < 4 ? 2 : setting < 8 ? 4 : 8;
    }
}

void monitorchain::readOverdriveParams (const juce::var& entry, OdParams& p, double sr)
{
    p = OdParams();
    p.present = true;

    p.driveDb = (float) chainread::plain (entry, "drive_db", 12.0, 0.0, 36.0);
    p.driveGain = (float) std::pow (10.0, (double) p.driveDb / 20.0);
    p.invDrive = p.driveGain != 0.0f ? 1.0f / p.driveGain : 1.0f;

    p.character = characterOf (entry);
    setOverdriveCharacter (p);

    p.filterOn = chainread::flag (entry, "filter_on", false);
    p.freqHz = (float) chainread::plain (entry, "freq_hz", 800.0, 40.0, std::min (0.45 * sr, 12000.0));
    p.q = (float) chainread::plain (entry, "q", 0.7, 0.3, 8.0);
    p.band = DeviceChain::makeBiquadD (7, sr, p.freqHz, p.q, 0.0);

    if (p.filterOn)
        p.bandF = DeviceChain::makeBiquad ("bandpass", sr, p.freqHz, p.q, 0.0);

    p.toneLp = DeviceChain::makeBiquad ("lpf", sr, 3000.0, 0.707, 0.0);
    p.tone = (float) chainread::plain (entry, "tone", 0.5, 0.0, 1.0);

    const double outputDb = chainread::plain (entry, "output_db", 0.0);
    p.outGain = outputDb < -24.0 ? (float) 0.06309573444801933 : (float) std::pow (10.0, std::min (outputDb, 12.0) / 20.0);
    p.mix = (float) chainread::plain (entry, "mix", 1.0, 0.0, 1.0);

    p.preEmph = DeviceChain::makeBiquadD (1, sr, 300.0, 0.707, -9.0);
    p.deEmph = DeviceChain::makeBiquadD (1, sr, 300.0, 0.707, 9.0);

    if (sr > 0.0)
    {
        // A second-order low-pass whose damping is 1.4144271570014144 (Q 0.707), not sqrt 2.
        constexpr double damping = 1.4144271570014144;
        const double k = 1.0 / std::tan (juce::MathConstants<double>::pi * std::min (0.49 * sr, 6500.0) / sr);
        const double norm = 1.0 / (1.0 + damping * k + k * k);
        p.postLp = { norm, 2.0 * norm, norm, 2.0 * norm * (1.0 - k * k), (1.0 - damping * k + k * k) * norm };

        const double t = std::tan (juce::MathConstants<double>::pi * std::min (0.49 * sr, 10.0) / sr);
        p.dcBlock = { 1.0 / (t + 1.0), -1.0 / (t + 1.0), 0.0, (t - 1.0) / (t + 1.0), 0.0 };
    }

    p.oversample = oversampleFactorOf (chainread::integer (entry, "oversample", 8));
}

float DeviceChain::applyOverdrive (juce::AudioBuffer<float>& buffer, int slot, OdMem& mem) noexcept
{
    const auto& p = live().odParams[slot];
    const int channels = std::min (buffer.getNumChannels(), 2);
    const int n = buffer.getNumSamples();
    const int osIndex = p.oversample >= 8 ? 2 : p.oversample >= 4 ? 1 : p.oversample >= 2 ? 0 : -1;
    const int reported = osIndex >= 0 ? odLatency[osIndex] : 0;

    if (channels <= 0 || n <= 0 || mem.dryDelay.getNumChannels() < 2 + kDriveHistory)
        return -120.0f;

    odstage::Stages stages (p, *this, mem);
    float inPeak = 0.0f, drivePeak = 0.0f, outPeak = 0.0f;
    const int historyLength = mem.dryDelay.getNumSamples();
    juce::AudioBuffer<float> dryHistory (mem.dryDelay.getArrayOfWritePointers(), 2, historyLength);
    const auto driveHistory = [&mem] (int c) { return mem.dryDelay.getWritePointer (2 + c); };

    auto* oversampler = osIndex >= 0 ? mem.oversamplers[osIndex].get() : nullptr;
    const bool oversampled = oversampler != nullptr && channels == numChannels && n <= maxBlockSize
                             && n <= dryScratch.getNumSamples() && channels <= dryScratch.getNumChannels();

    if (oversampled)
    {
        // Back from the base rate: the oversampler starts again from the drive signal's recent
        // past, so that its output takes over where the base-rate blocks left off.
        if (mem.blockCounter > 0)
        {
            oversampler->reset();

            for (int start = 0; start < historyLength; start += maxBlockSize)
            {
                const int m = std::min (maxBlockSize, historyLength - start);

                for (int c = 0; c < channels; ++c)
                    juce::FloatVectorOperations::copy (dryScratch.getWritePointer (c), driveHistory (c) + start, m);

                juce::dsp::AudioBlock<float> past (dryScratch.getArrayOfWritePointers(), (size_t) channels, (size_t) m);
                auto up = oversampler->processSamplesUp (past);

                for (int c = 0; c < channels; ++c)
                    stages.shape (up.getChannelPointer ((size_t) c), (int) up.getNumSamples());

                oversampler->processSamplesDown (past);
            }

            mem.blockCounter = 0;
        }

        for (int c = 0; c < channels; ++c)
        {
            float* x = buffer.getWritePointer (c);
            juce::FloatVectorOperations::copy (dryScratch.getWritePointer (c), x, n);
            drivePeak = std::max (drivePeak, stages.input (x, n, c));
            keepDriveHistory (driveHistory (c), historyLength, x, n);
        }

        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) channels, (size_t) n);
        auto up = oversampler->processSamplesUp (block);

        for (int c = 0; c < channels; ++c)
            stages.shape (up.getChannelPointer ((size_t) c), (int) up.getNumSamples());

        oversampler->processSamplesDown (block);

        alignDryToLatency (dryScratch, dryHistory, channels, n, reported);
        mem.dryClear = false;
        mem.latency = reported;

        for (int c = 0; c < channels; ++c)
        {
            const float* dry = dryScratch.getReadPointer (c);
            inPeak = std::max (inPeak, odstage::peakOf (dry, n));
            outPeak = std::max (outPeak, stages.output (buffer.getWritePointer (c), n, c, dry, 0));
        }
    }
    else
    {
        // The base rate. An oversampling device that falls back to it (a channel count other
        // than the prepared one, or a block too long) keeps the latency it reports: the dry
        // input and the drive signal are both delayed by it through their histories, so the
        // output neither jumps ahead nor loses its past. Without oversampling there is nothing
        // to align.
        if (reported > 0)
        {
            mem.latency = reported;
            mem.dryClear = false;
            ++mem.blockCounter;
        }
        else if (mem.latency != 0)
        {
            mem.dryDelay.clear();
            mem.dryClear = true;
            mem.latency = 0;
        }

        // Each channel in turn, through the scratch buffer's first channel, in pieces as long
        // as the scratch buffer: the drive signal is worked in the scratch, the block itself
        // becomes the aligned dry signal, then takes the output.
        const int room = dryScratch.getNumChannels() > 0 ? std::min (dryScratch.getNumSamples(), maxBlockSize) : 0;

        if (room <= 0)
            return -120.0f;

        for (int c = 0; c < channels; ++c)
        {
            float* channel = buffer.getWritePointer (c);

            for (int start = 0; start < n; start += room)
            {
                const int m = std::min (room, n - start);
                float* x = channel + start;
                float* work = dryScratch.getWritePointer (0);

                juce::FloatVectorOperations::copy (work, x, m);
                drivePeak = std::max (drivePeak, stages.input (work, m, c));

                if (reported > 0)
                {
                    delayThroughDriveHistory (driveHistory (c), historyLength, work, m, reported);
                    juce::AudioBuffer<float> dryPiece (&x, 1, m);
                    juce::AudioBuffer<float> dryPast (mem.dryDelay.getArrayOfWritePointers() + c, 1, historyLength);
                    alignDryToLatency (dryPiece, dryPast, 1, m, reported);
                }

                inPeak = std::max (inPeak, odstage::peakOf (x, m));
                stages.shape (work, m);
                outPeak = std::max (outPeak, stages.output (work, m, c, x, start));
                juce::FloatVectorOperations::copy (x, work, m);
            }
        }
    }

    stages.advanceRing (n);

    const auto db = [] (float peak) { return 20.0f * std::log10 (std::max (peak, 0.000001f)); };
    const float outDb = db (outPeak);
    odInDb[(size_t) slot].store (db (inPeak), std::memory_order_relaxed);
    odDriveDb[(size_t) slot].store (db (drivePeak), std::memory_order_relaxed);
    odOutDb[(size_t) slot].store (outDb, std::memory_order_relaxed);
    return outDb;
}
