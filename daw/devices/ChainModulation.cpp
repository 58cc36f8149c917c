// The chorus (one or two triangle-modulated voices with a darkened, high-passed wet path) and
// the flanger (a sine-modulated short delay with feedback). Both tie their modulation to the
// song position while playing and to their own clocks while stopped; a jump glides their delays
// over 30 ms during live runs and starts them clean during an offline render.
#include "ChainFastMath.h"
#include "ChorusLaw.h"
#include "FastDecibels.h"
#include "DeviceChain.h"

#include <cmath>
#include <limits>

using namespace monitorchain;

namespace
{
    constexpr double kModPi = juce::MathConstants<double>::pi;

    double fracOf (double x) noexcept   { return x - chainmath::floorOf (x); }

    double triangleOf (double phase) noexcept
    {
        return fastdb::choose (phase < 0.25, 4.0 * phase, fastdb::choose (phase < 0.75, 2.0 - 4.0 * phase, 4.0 * phase - 4.0));
    }

    /** The largest delay the line can be read at: its buffer length (the largest delay it
        takes plus one) minus 3. */
    double modMaxDelay (const ModDelayLine& line) noexcept
    {
        return (double) line.getMaximumDelayInSamples() + 1.0 - 3.0;
    }

    /** What a block does about a jump of the position: start clean, glide, or neither. The
        common part of the chorus and the flanger; answers true when the block starts clean. */
    template <typename Mem>
    bool modulationJump (Mem& mem, double pos, bool liveRun, double rate) noexcept
    {
        const bool jumped = pos != mem.expectedPos;

        if (mem.resetPending || (mem.primed && jumped && ! liveRun))
        {
            mem.line.reset();
            mem.glideLeft = 0;
            mem.resetPending = mem.primed = mem.glidePending = false;
            return true;
        }

        mem.resetPending = false;
        mem.glidePending = mem.primed && jumped;

        if (mem.glidePending)
            mem.glideLen = mem.glideLeft = std::max (1, (int) std::lround (0.03 * rate));

        return false;
    }

    /** A computed delay, clamped, glided from the last one when a glide is running. */
    double glidedDelay (double d, double lo, double hi, double& last, double& offset, bool firstOfGlide, int glideLeft, int glideLen) noexcept
    {
        d = juce::jlimit (lo, hi, d);

        if (firstOfGlide)
            offset = last - d;

        if (glideLeft > 0)
            d = juce::jlimit (lo, hi, d + offset * glideLeft / glideLen);

        last = d;
        return d;
    }

    /** The samples a chorus works out at once. */
    constexpr int kChorusPiece = 64;

    /** One chorus voice's delays in samples (before any clamp or glide) for samples
        first .. first + count - 1 of the block: a triangle of the song time t, at `speed` turns a
        second from `offset`, swinging `swing` ms around `centre` ms. */
    QUORVEL_WIDE_VECTORS void chorusVoiceDelays (double* __restrict d, int first, int count, double pos, double secondsPerSample,
                                                 double o, double speed, double offset, double centre, double swing,
                                                 double rate) noexcept
    {
        for (int s = 0; s < count; ++s)
        {
            const double t = (pos + (first + s)) * secondsPerSample;
            d[s] = rate * (centre + swing * triangleOf (fracOf (o + speed * t + offset))) / 1000.0;
        }
    }

    /** A piece's computed delays of one voice, each clamped and glided (glidedDelay) with the
        glide's samples left at the block's sample i being max(0, glideFirst - i). */
    void glidePiece (double* d, int done, int count, double lo, double hi, double& last, double& offset, bool firstOfGlide,
                     int glideFirst, int glideLen) noexcept
    {
        for (int s = 0; s < count; ++s)
        {
            const int i = done + s;
            d[s] = glidedDelay (d[s], lo, hi, last, offset, firstOfGlide && i == 0, std::max (0, glideFirst - i), glideLen);
        }
    }

    /** A piece's computed delays of one side held to lo .. hi where no glide runs in it (what
        glidePiece does then). */
    QUORVEL_WIDE_VECTORS void clampPiece (double* __restrict d, int count, double lo, double hi, double& last) noexcept
    {
        for (int s = 0; s < count; ++s)
            d[s] = fastdb::atMost (fastdb::atLeast (d[s], lo), hi);   // juce::jlimit's value, as a choice that vectorises

        last = d[count - 1];
    }

    /** What the flanger's sides share while they run: the feedback, the mix and the wet peak
        so far (eight lanes of it). */
    struct FlangerLanes
    {
        double feedback, mix;
        float peaks[8] {};

        double peak() const noexcept   { return *std::max_element (std::begin (peaks), std::end (peaks)); }
    };

    /** One side of the flanger over a piece: its reads at the delays `d`, the feedback written
        back and the mix, in stretches in which no read reaches a sample written within them
        (each at most as long as the piece's shortest delay less one). */
    QUORVEL_WIDE_VECTORS void flangerSide (ModDelayLine& line, int ch, float* __restrict io, const double* __restrict d, int count,
                                           FlangerLanes& lanes) noexcept
    {
        float delays[kChorusPiece], wet[kChorusPiece], write[kChorusPiece];
        int shortest = std::numeric_limits<int>::max();

        for (int s = 0; s < count; ++s)
        {
            delays[s] = (float) d[s];
            shortest = std::min (shortest, (int) delays[s]);
        }

        const int run = std::max (1, shortest - 1);
        const double feedback = lanes.feedback, mix = lanes.mix, dry = 1.0 - mix;
        const bool allWet = mix >= 1.0;

        for (int at = 0; at < count; at += run)
        {
            const int m = std::min (run, count - at);
            line.popRun (ch, delays + at, wet + at, m);

            for (int s = at; s < at + m; ++s)
            {
                const double x = io[s], w = wet[s];
                const double v = x + feedback * w;
                // std::isfinite's test and juce::jlimit's value, as choices that vectorise.
                write[s] = (float) fastdb::choose (std::abs (v) <= std::numeric_limits<double>::max(),
                                                   fastdb::atMost (fastdb::atLeast (v, -64.0), 64.0), 0.0);
                io[s] = (float) fastdb::choose (allWet, w, mix * w + dry * x);
            }

            line.pushRun (ch, write + at, m);
        }

        int s = 0;

        for (; s + 8 <= count; s += 8)
            for (int k = 0; k < 8; ++k)
                lanes.peaks[k] = fastdb::atLeast (lanes.peaks[k], std::abs (wet[s + k]));

        for (; s < count; ++s)
            lanes.peaks[0] = fastdb::atLeast (lanes.peaks[0], std::abs (wet[s]));
    }

    float wetDbOf (double peak) noexcept
    {
        return peak <= 0.000001 ? -120.0f : (float) std::max (20.0 * std::log10 (peak), -100.0);
    }

    float meanSquareDb (double sum, double count) noexcept
    {
        const double ms = count > 0.0 ? sum / count : 0.0;
        return ms < 1.0e-12 ? -120.0f : (float) (10.0 * std::log10 (ms));
    }
}

void DeviceChain::applyChorus (juce::AudioBuffer<float>& buffer, int slot, ChoMem& mem, long long position, bool playing) noexcept
{
    const int n = buffer.getNumSamples();
    const int chans = buffer.getNumChannels();
    const double rate = sampleRate;

    if (n <= 0 || chans <= 0 || ! (rate > 0.0))
        return;

    const auto& p = liveState->choParams[slot];
    mem.ran = true;

    const double pos = playing ? (double) position : (double) mem.counter;

    if (modulationJump (mem, pos, liveRun, rate) || ! mem.primed)
        mem.settle();

    const int c = std::min (chans, 2);
    const double maxDelay = modMaxDelay (mem.line);
    const bool voice1 = p.mode == 0 || p.mode == 2, voice2 = p.mode == 1 || p.mode == 2;

    // The wet path: a first-order high-pass, then the voicing shelf (bilinear, no prewarping).
    const double K = std::tan (kModPi * (p.mode == 2 ? 60.0 : 38.0) / rate);
    const double hpB0 = 1.0 / (1.0 + K), hpA1 = (K - 1.0) / (K + 1.0);
    const double twoRate = 2.0 * rate, wz = 62663.46370556345, wp = 21716.1335542333;
    const double shA0 = 1.0 + twoRate / wp;
    const double shB0 = 1.3455 * (1.0 + twoRate / wz) / shA0, shB1 = 1.3455 * (1.0 - twoRate / wz) / shA0;
    const double shA1 = (1.0 - twoRate / wp) / shA0;

    // Mix law: both gains 1 at the middle.
    const double h = p.mix;
    double dryGain, wetGain;

    if (h <= 0.5)
    {
        dryGain = 1.0 + h - 2.0 * h * h;
        wetGain = h + 2.0 * h * h;
    }
    else
    {
        const double l = 1.0 - h;
        dryGain = l + 2.0 * l * l;
        wetGain = 1.0 + l - 2.0 * l * l;
    }

    const double outGain = std::pow (10.0, p.outputDb / 20.0);
    const double stereo = p.stereo;
    double sumDry = 0.0, sumOut = 0.0, sumLR = 0.0, sumLL = 0.0, sumRR = 0.0, wetPeak = 0.0;
    const bool firstOfGlide = mem.glidePending;
    const double secondsPerSample = 1.0 / rate;

    // The block in pieces: the voices' delays of a piece, clamped and glided, are worked out in
    // loops of their own.
    const int glideFirst = mem.glideLeft;

    for (int done = 0; done < n; done += kChorusPiece)
    {
        const int count = std::min (kChorusPiece, n - done);
        double raw[2][2][kChorusPiece];

        for (int ch = 0; ch < c; ++ch)
        {
            const double o = ch == 1 ? 0.5 : 0.0;

            for (int v = 0; v < 2; ++v)
            {
                if (! (v == 0 ? voice1 : voice2))
                    continue;

                const auto* line = choruslaw::kLines[v];
                chorusVoiceDelays (raw[ch][v], done, count, pos, secondsPerSample, o, line[choruslaw::kRate],
                                   line[choruslaw::kPhase], line[choruslaw::kCentre], line[choruslaw::kDepth], rate);

                glidePiece (raw[ch][v], done, count, 4.0, maxDelay, mem.lastDelay[ch][v], mem.glideOffset[ch][v], firstOfGlide,
                            glideFirst, mem.glideLen);
            }
        }

        for (int s = 0; s < count; ++s)
        {
            const int i = done + s;
            double wet[2] {}, dry[2] {};

            for (int ch = 0; ch < c; ++ch)
            {
                const double x = buffer.getSample (ch, i);
                dry[ch] = x;
                mem.line.pushSample (ch, (float) x);
                double sum = 0.0;

                if (voice1)
                    sum += mem.line.popSample (ch, (float) raw[ch][0][s], ! voice2);

                if (voice2)
                    sum += mem.line.popSample (ch, (float) raw[ch][1][s], true);

                auto& hp = mem.filterState[ch][0];
                const double high = hpB0 * (sum - hp[0]) - hpA1 * hp[1];
                hp[0] = sum;
                hp[1] = high;

                auto& sh = mem.filterState[ch][1];
                const double shelved = shB0 * high + shB1 * sh[0] - shA1 * sh[1];
                sh[0] = high;
                sh[1] = shelved;

                wet[ch] = shelved;
                wetPeak = std::max (wetPeak, std::abs (shelved));
            }

            const double left = outGain * (dryGain * dry[0] + wetGain * wet[0]);
            buffer.setSample (0, i, (float) left);
            sumDry += dry[0] * dry[0];
            sumOut += left * left;
            double right = left;

            if (c > 1)
            {
                right = outGain * (dryGain * dry[1] + wetGain * ((1.0 - stereo) * wet[0] + stereo * wet[1]));
                buffer.setSample (1, i, (float) right);
                sumDry += dry[1] * dry[1];
                sumOut += right * right;
            }

            sumLR += left * right;
            sumLL += left * left;
            sumRR += right * right;
        }
    }

    mem.glideLeft = std::max (0, glideFirst - n);

    for (int ch = 2; ch < chans; ++ch)
        buffer.applyGain (ch, 0, n, (float) (outGain * dryGain));

    mem.glidePending = false;
    mem.expectedPos = pos + n;
    mem.primed = true;
    mem.counter += n;

    const double a = std::exp (-n / (0.3 * rate));
    mem.meanLR = a * mem.meanLR + (1.0 - a) * sumLR / n;
    mem.meanLL = a * mem.meanLL + (1.0 - a) * sumLL / n;
    mem.meanRR = a * mem.meanRR + (1.0 - a) * sumRR / n;
    const double corr = mem.meanLL + mem.meanRR <= 0.000001
                            ? 1.0 : juce::jlimit (-1.0, 1.0, mem.meanLR / std::sqrt (mem.meanLL * mem.meanRR + 1.0e-24));

    chorusWetDb[(size_t) slot].store (wetDbOf (wetPeak), std::memory_order_relaxed);
    chorusInDb[(size_t) slot].store (meanSquareDb (sumDry, (double) n * c), std::memory_order_relaxed);
    chorusOutDb[(size_t) slot].store (meanSquareDb (sumOut, (double) n * c), std::memory_order_relaxed);
    chorusCorr[(size_t) slot].store ((float) corr, std::memory_order_relaxed);
    chorusTime[(size_t) slot].store ((pos + n - 1) / rate, std::memory_order_relaxed);
}

void DeviceChain::applyFlanger (juce::AudioBuffer<float>& buffer, int slot, FlaMem& mem, long long position, bool playing) noexcept
{
    const int n = buffer.getNumSamples();
    const int chans = buffer.getNumChannels();
    const double rate = sampleRate;

    if (n <= 0 || chans <= 0 || ! (rate > 0.0))
        return;

    const auto& p = liveState->flaParams[slot];
    mem.ran = true;

    const double pos = playing ? (double) position : (double) mem.counter;
    modulationJump (mem, pos, liveRun, rate);

    const int c = std::min (chans, 2);
    const double base = rate * p.delayMs / 1000.0;
    const double depth = p.depth;
    const double hi = std::min (modMaxDelay (mem.line), base * (1.0 + depth) + 4.0);
    const double feedback = juce::jlimit (-0.95, 0.95, (double) p.feedback);
    const double mix = p.mix;
    const bool firstOfGlide = mem.glidePending;

    // Both sides' sines as rotating phasors side by side (lane 0 the left, lane 1 the right), set
    // exactly at the block start.
    using chainmath::Pair;
    Pair sinNow, cosNow;
    const double step = 2.0 * kModPi * p.rateHz / rate, sinStep = std::sin (step), cosStep = std::cos (step);

    for (int ch = 0; ch < 2; ++ch)
    {
        const double phase = 2.0 * kModPi * (p.rateHz * pos / rate + (ch == 1 ? p.stereoDeg / 360.0 : 0.0));
        sinNow[ch] = std::sin (phase);
        cosNow[ch] = std::cos (phase);
    }

    // The block in pieces: each side's delays of a piece, clamped and glided, are worked out in
    // loops of their own; then each side's reads, feedback and writes run in stretches short
    // enough that no read reaches a sample written within them.
    const int glideFirst = mem.glideLeft;
    float* const io0[2] = { buffer.getWritePointer (0), buffer.getWritePointer (c - 1) };
    const double top = std::max (hi, 4.0);
    FlangerLanes lanes { feedback, mix };

    for (int done = 0; done < n; done += kChorusPiece)
    {
        const int count = std::min (kChorusPiece, n - done);
        double delays[2][kChorusPiece];

        for (int s = 0; s < count; ++s)
        {
            const Pair modulation = sinNow;
            const Pair rotated = sinNow * cosStep + cosNow * sinStep;
            cosNow = cosNow * cosStep - sinNow * sinStep;
            sinNow = rotated;
            delays[0][s] = base * (1.0 + depth * modulation[0]);
            delays[1][s] = base * (1.0 + depth * modulation[1]);
        }

        for (int ch = 0; ch < c; ++ch)
        {
            double* d = delays[ch];

            if ((firstOfGlide && done == 0) || glideFirst > done)
                glidePiece (d, done, count, 4.0, top, mem.lastDelay[ch], mem.glideOffset[ch], firstOfGlide, glideFirst, mem.glideLen);
            else
                clampPiece (d, count, 4.0, top, mem.lastDelay[ch]);

            flangerSide (mem.line, ch, io0[ch] + done, d, count, lanes);
        }
    }

    const double peak = lanes.peak();
    mem.glideLeft = std::max (0, glideFirst - n);
    mem.glidePending = false;
    mem.expectedPos = pos + n;
    mem.primed = true;
    mem.counter += n;

    flangerPhase[(size_t) slot].store ((float) fracOf (p.rateHz * (pos + n - 1) / rate), std::memory_order_relaxed);
    flangerWetDb[(size_t) slot].store (wetDbOf (peak), std::memory_order_relaxed);
}

void DeviceChain::settleModulationAfterBlock() noexcept
{
    choPool.forEachRecord ([] (ChoMem& m)
    {
        if (! m.ran)
            m.resetPending = true;

        m.ran = false;
    });

    flaPool.forEachRecord ([] (FlaMem& m)
    {
        if (! m.ran)
            m.resetPending = true;

        m.ran = false;
    });

    afPool.forEachRecord ([] (AfMem& m) { m.ranLast = m.ran; });
}

bool runTimeDeviceStep (DeviceChain& e, juce::AudioBuffer<float>& buffer, LinStep kind, int instance,
                        const juce::AudioBuffer<float>* sidechain, std::int64_t position, bool playing) noexcept
{
    const auto& s = e.live();
    const auto at = (long long) (position - e.stepLatencyNow);

    switch (kind)
    {
        case LinStep::SendReturn:
            if (instance >= 0 && instance < s.returnCount)
                e.applySendReturns (buffer, false, instance);
            return true;

        case LinStep::Chorus:
            if (instance >= 0 && instance < s.choCount && s.choParams[instance].present)
                if (auto* mem = e.choPool.seated (instance))
                    e.applyChorus (buffer, instance, *mem, at, playing);
            return true;

        case LinStep::Flanger:
            if (instance >= 0 && instance < s.flaCount && s.flaParams[instance].present)
                if (auto* mem = e.flaPool.seated (instance))
                    e.applyFlanger (buffer, instance, *mem, at, playing);
            return true;

        case LinStep::AutoFilter:
            if (instance >= 0 && instance < s.afCount && s.afParams[instance].present)
                if (auto* mem = e.afPool.seated (instance))
                    e.applyAutoFilter (buffer, instance, *mem, sidechain, at, playing);
            return true;

        default:
            return false;
    }
}
