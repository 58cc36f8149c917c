/*
 * Turns a stored duck entry into parameters and a list of hit times, and runs the resulting gain
 * curve over a block of audio. readDuckParams fills a parameter record and a shared hit record;
 * applyDuck reads both from the live chain and picks one of three ways to find the curve phase:
 * the beat position, the last captured hit, or onsets of a key signal. Phases become gains through
 * curveValueAt, the one segment search behind both the exact and the single-precision curve.
 * DuckMem carries clocks, hints, glides and filter states from block to block.
 */
#include "DeviceChainDuck.h"
#include "DuckLaw.h"
#include "FastDecibels.h"
#include "DeviceChain.h"
#include "DeviceChainRead.h"
#include "DeviceChainWindows.h"

#include <algorithm>
#include <cmath>

using namespace monitorchain;

void monitorchain::readDuckParams (const juce::var& entry, DuckParams& p, std::shared_ptr<const DuckHits>& hits)
{
    // Both outputs are wiped first, so nothing from an earlier entry survives and the early return
    // below leaves `hits` null.
    p = DuckParams();
    p.present = true;
    hits.reset();

    const bool legacy = ! chainread::has (entry, "curve") && (chainread::has (entry, "depth_db") || chainread::has (entry, "threshold_db"));

    if (legacy)
    {
        // Depth becomes the mix that gives the same drop where the curve reads 0: 6 dB gives 1 -
        // 10^(-6/20) = 0.4988 after rounding, and applyDuck's gain there is 1 - 0.4988 = 0.5012,
        // again about -6 dB. An entry with only a threshold gets the 6 dB default.
        const double d = chainread::numeric (entry, "depth_db", 6.0);
        const double mix = juce::jlimit (0.0, 1.0, 1.0 - std::pow (10.0, -d / 20.0));
        p.trigger = 1;
        p.curve = 1;
        p.length = 1;
        p.band = false;
        p.bandHz = 320.0f;
        p.mix = (float) (std::round (mix * 10000.0) / 10000.0);
    }
    else
    {
        const auto& trigger = entry["trigger"];

        if (trigger.isString())
            p.trigger = trigger.toString().equalsIgnoreCase ("track") ? 1 : 0;
        else
            p.trigger = std::round (chainread::numeric (entry, "trigger", 0.0)) > 0.0 ? 1 : 0;

        p.curve = (int) juce::jlimit (1.0, 16.0, std::round (chainread::numeric (entry, "curve", 1.0)));

        const auto& length = entry["length"];

        if (length.isString())
        {
            const auto t = length.toString();
            p.length = t == "1/8" ? 0 : t == "1/4" ? 1 : t == "1/2" ? 2 : t == "1/1" ? 3 : 1;
        }
        else
        {
            p.length = (int) juce::jlimit (0.0, 3.0, std::round (chainread::numeric (entry, "length", 1.0)));
        }

        p.mix = (float) chainread::numeric (entry, "mix", 1.0, 0.0, 1.0);
        p.band = chainread::flag (entry, "band", false);
        p.bandHz = (float) chainread::numeric (entry, "band_hz", 320.0, 20.0, 5120.0);
    }

    const auto* times = entry["hits_s"].getArray();

    // Hits matter only to the track trigger. Without an array `hits` stays null and applyDuck
    // listens to the key instead; an empty array still makes a record, and a playing duck then
    // follows that record, finds no hit and holds its gain at 1.
    if (times == nullptr || p.trigger != 1)
        return;

    const auto* quarters = entry["hits_q"].getArray();
    auto made = std::make_shared<DuckHits>();
    made->generation = DuckHits::nextGeneration();

    for (int i = 0; i < times->size(); ++i)
    {
        const double t = chainread::toNumber (times->getReference (i));
        // A hit without a beat position is placed at two quarters a second, which is 120 beats a
        // minute: 1.5 s becomes 3.0.
        const double q = quarters != nullptr && quarters->size() > i ? chainread::toNumber (quarters->getReference (i)) : 2.0 * t;

        // Times must rise strictly, since applyDuck searches them by halves; a duplicate, an
        // earlier time or a non-finite value is dropped together with its beat position, which
        // keeps both lists the same length.
        if (std::isfinite (t) && std::isfinite (q) && (made->times.empty() || t > made->times.back()))
        {
            made->times.push_back (t);
            made->quarters.push_back (q);
        }
    }

    hits = std::move (made);
}

namespace
{
    /** A curve's value at a phase, its segments' powers taken by `power`. */
    template <typename Power>
    [[gnu::always_inline]] inline double curveValueAt (int curve, double phase, int& hint, Power power) noexcept
    {
        using namespace ducklaw;
        curve = juce::jlimit (1, kCurves, curve);
        phase = std::isfinite (phase) ? juce::jlimit (0.0, 1.0, phase) : 0.0;

        const int first = kCurveStart[curve - 1], last = kCurveStart[curve] - 1;
        // The hint is kept only if it lies inside this curve's points and not beyond the phase;
        // otherwise the search restarts at the first segment. A hint left by another curve or a
        // later phase therefore costs time but does not change the value.
        int i = hint >= first && hint < last && phase >= kPoints[hint].x ? hint : first;

        while (i + 1 < last && phase >= kPoints[i + 1].x)
            ++i;

        hint = i;
        const auto& a = kPoints[i];
        const auto& b = kPoints[i + 1];
        // Two points at the same x form a step with no width; u = 0 avoids the division by zero.
        const double u = b.x > a.x ? (phase - a.x) / (b.x - a.x) : 0.0;

        // The segment's end is its end point's value exactly.
        if (u >= 1.0)
            return b.y;

        return a.y + (b.y - a.y) * (a.e == 1.0 ? std::max (u, 0.0) : power (std::max (u, 0.0), a.e));
    }
}

double monitorchain::duckCurveAt (int curve, double phase, int& hint) noexcept
{
    return curveValueAt (curve, phase, hint, [] (double u, double e) noexcept { return std::pow (u, e); });
}

namespace
{
    /** u^e as the audio takes it: 2^(e log2 u) in single precision. */
    inline float duckPower (float u, float e) noexcept
    {
        return fastdb::exp2 (e * fastdb::log2 (u));
    }

    /** Where a phase falls on a curve: its value outright, or the base, span, u and e of a
        power still to take (base + span u^e). */
    struct CurvePlace
    {
        double value = 0.0, base = 0.0, span = 0.0;
        float u = 0.0f, e = 1.0f;
        bool power = false;

        double take() const noexcept { return power ? base + span * (double) duckPower (u, e) : value; }
    };

    /** Always inlined, as curveValueAt is: a place kept in memory is read back in other widths
        than it was written in, which stalls the processor on every sample it is taken. */
    [[gnu::always_inline]] inline CurvePlace duckCurvePlace (int curve, double phase, int& hint) noexcept
    {
        CurvePlace place;
        // The callback runs only for a curved segment with u below 1; straight segments and end
        // points come back as a finished value.
        place.value = curveValueAt (curve, phase, hint, [&place] (double u, double e) noexcept
        {
            // A u too small for a normal float keeps the exact power (the exponents go down to
            // about 0.1, so its power need not be tiny).
            if (! (u > 1.0e-30))
                return std::pow (u, e);

            place.power = true;
            place.u = (float) u;
            place.e = (float) e;
            return 0.0;
        });

        if (place.power)
        {
            // curveValueAt answered a.y + (b.y - a.y) * 0: recover the segment from the hint.
            const auto& a = ducklaw::kPoints[hint];
            const auto& b = ducklaw::kPoints[hint + 1];
            place.base = a.y;
            place.span = b.y - a.y;
        }

        return place;
    }
}

double monitorchain::duckCurveGainAt (int curve, double phase, int& hint) noexcept
{
    return duckCurvePlace (curve, phase, hint).take();
}

double monitorchain::applyDuck (DeviceChain& chain, juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>* key,
                                long long timelineSample, bool playing, int slot, DuckMem& mem) noexcept
{
    const auto& s = chain.live();
    const int n = buffer.getNumSamples();
    const int chans = std::min (2, buffer.getNumChannels());
    const double rate = chain.sampleRate;

    // The negated test also turns away a NaN rate. Nothing is touched on this path: audio, record
    // and read-outs stay as they were.
    if (slot < 0 || slot >= std::min (s.duckCount, kMaxInstances) || n <= 0 || ! (rate > 0.0))
        return -1.0;

    const auto& p = s.duckParams[slot];
    const auto* hits = s.duckHits[slot].get();
    const auto& host = chain.hostPosition;

    // The beat grid of the block.
    double bps, start;

    if (host.valid && playing)
    {
        // Beats per sample come from the host's own block span, so tempo changes are followed
        // block by block; the start moves back by the latency to match the delayed audio. With
        // 0.04 beats over 960 samples, bps is 1/24000, and a latency of 480 samples moves the
        // start back 0.02 beats.
        bps = (host.ppqEnd - host.ppqStart) / std::max (n, 1);
        start = host.ppqStart - bps * chain.stepLatencyNow;
    }
    else
    {
        // Without a running transport the grid goes on from the record's own clock, at the host's
        // tempo if known, else at 2 beats a second.
        bps = (host.valid ? host.beatsPerSecond : 2.0) / rate;
        start = mem.beatClock;
    }

    // Updated in both cases, so when the transport stops the beat count carries on from where it
    // had got to.
    mem.beatClock = start + bps * n;

    const double Q = ducklaw::kLengthQuarters[juce::jlimit (0, 3, p.length)];
    const double m = juce::jlimit (0.0, 1.0, (double) p.mix);
    const int curve = juce::jlimit (1, ducklaw::kCurves, p.curve);
    const double endPhase = ducklaw::kEndPhase[curve - 1];
    int scratchHint = 0;
    const double startValue = duckCurveAt (curve, 0.0, scratchHint);
    const double endValue = duckCurveAt (curve, endPhase, scratchHint);
    const double w = juce::MathConstants<double>::pi * p.bandHz / rate;
    // A one-pole low-pass with unity gain at 0 Hz. At 320 Hz and 48 kHz w is 0.0209, so bandB is
    // 0.0205 and bandA is -0.959.
    const double bandB = w / (w + 1.0), bandA = (w - 1.0) / (w + 1.0);
    const int glide = std::max (1, chain.duckGlide);

    // 0 follows the beat, 1 the captured hits, 2 the key. A track duck uses its hits only while
    // playing, so stopping the transport hands it to the key detector.
    const int mode = p.trigger == 0 ? 0 : (hits != nullptr && playing ? 1 : 2);
    float* io[2] { chans > 0 ? buffer.getWritePointer (0) : nullptr, chans > 1 ? buffer.getWritePointer (1) : nullptr };
    auto& hitCount = chain.duckHitCount[(size_t) slot];
    double phase = -1.0, smallestGain = 1.0, keyPeak = 0.0;

    // The live key detector: a 160 Hz high-pass and its peak and average followers.
    const double K = std::tan (juce::MathConstants<double>::pi * 160.0 / rate);
    const double hb0 = 1.0 / (1.0 + std::sqrt (2.0) * K + K * K), hb1 = -2.0 * hb0, hb2 = hb0;
    const double ha1 = 2.0 * hb0 * (K * K - 1.0), ha2 = hb0 * (1.0 - std::sqrt (2.0) * K + K * K);
    const double peakFall = std::exp (-1.0 / (0.010 * rate)), averageK = std::exp (-1.0 / (0.020 * rate));
    const auto holdOff = (std::int64_t) std::llround (0.032 * rate);
    const int keyChans = key != nullptr ? std::min (2, key->getNumChannels()) : 0;
    const int keyLength = key != nullptr ? key->getNumSamples() : 0;

    // A replaced hit list makes the stored index meaningless. The minimum position marks the place
    // as unknown, which forces a fresh search at the first sample.
    if (mode == 1 && mem.hitsSeen != hits->generation)
    {
        mem.hitIndex = -1;
        mem.hitHint = 0;
        mem.lastPos = std::numeric_limits<std::int64_t>::min();
        mem.hitsSeen = hits->generation;
        mem.gliding = false;
    }

    const auto hitSample = [hits, rate] (int i) { return (std::int64_t) std::llround (rate * hits->times[(size_t) i]); };
    const int hitTotal = hits != nullptr ? (int) hits->times.size() : 0;

    // The block runs in pieces: the curve's place at every sample first, then the powers of
    // the places that need one (side by side), then the audio. A keyed duck that triggers
    // while its last value still waits for its power takes that power on the spot.
    constexpr int piece = 256;
    double curveOf[piece];

    // The live key detector's filter states and followers, kept out of the record while the
    // block runs (each is in its own recursion from one sample to the next).
    double kz0[4], kz1[4];
    std::copy (mem.keyState[0], mem.keyState[0] + 4, kz0);
    std::copy (mem.keyState[1], mem.keyState[1] + 4, kz1);
    double keyPeakFollow = mem.peak, keyAverage = mem.average;

    CurvePlace places[piece];
    int waiting[piece];
    float placeU[piece], placeE[piece], powers[piece];
    bool valueWaits = false;
    int lastWaiting = -1;

    for (int pieceStart = 0; pieceStart < n; pieceStart += piece)
    {
        const int len = std::min (piece, n - pieceStart);
        int waitingCount = 0;

        // Returns a finished value at once; otherwise queues the power and returns 0 as a
        // placeholder, which is overwritten once the piece's powers are done. A caller that needs
        // the real value earlier has to take it from `places`.
        const auto defer = [&] (const CurvePlace& place, int at) noexcept
        {
            if (! place.power)
                return place.value;

            places[waitingCount] = place;
            placeU[waitingCount] = place.u;
            placeE[waitingCount] = place.e;
            waiting[waitingCount++] = at;
            return 0.0;
        };

        for (int at = 0; at < len; ++at)
        {
            const int j = pieceStart + at;
            double c = 1.0;

            if (mode == 0)
            {
                const double cycles = (start + bps * j) / Q;
                phase = cycles - std::floor (cycles);
                c = defer (duckCurvePlace (curve, phase, mem.syncHint), at);
            }
            else if (mode == 1)
            {
                const std::int64_t pos = (std::int64_t) timelineSample + j;

                // A jump, a loop or a first block breaks the run of positions. The search finds
                // the last hit at or before `pos` (-1 if none) and counts no hit, so relocating
                // does not raise the hit counter.
                if (mem.lastPos == std::numeric_limits<std::int64_t>::min() || pos != mem.lastPos + 1)
                {
                    int lo = 0, hi = hitTotal;

                    while (lo < hi)
                    {
                        const int mid = (lo + hi) / 2;

                        if (hitSample (mid) <= pos)
                            lo = mid + 1;
                        else
                            hi = mid;
                    }

                    mem.hitIndex = lo - 1;
                    mem.hitHint = 0;
                    mem.gliding = false;
                }

                while (mem.hitIndex + 1 < hitTotal && hitSample (mem.hitIndex + 1) <= pos)
                {
                    ++mem.hitIndex;
                    mem.hitHint = 0;
                    mem.gliding = false;
                    hitCount.store (hitCount.load (std::memory_order_relaxed) + 1.0f, std::memory_order_relaxed);
                }

                mem.lastPos = pos;

                if (mem.hitIndex >= 0)
                {
                    // Time since the hit is measured in beats, so the curve's length follows the
                    // tempo; clamping at 0 covers a beat position slightly ahead of its sample.
                    // The value is taken at once, because the glide below may need it as its
                    // starting point.
                    phase = std::max ((start + bps * j - hits->quarters[(size_t) mem.hitIndex]) / Q, 0.0);
                    c = phase < endPhase ? duckCurveGainAt (curve, phase, mem.hitHint) : endValue;
                }

                // The glide into the next hit, so that the curve's first value lands on the hit.
                if (mem.hitIndex + 1 < hitTotal)
                {
                    const auto next = hitSample (mem.hitIndex + 1);
                    const auto from = std::max<std::int64_t> (next - glide, 0);

                    if (pos >= from && pos < next)
                    {
                        if (! mem.gliding)
                        {
                            mem.gliding = true;
                            mem.glideFrom = c;
                        }

                        // With the next hit at 1000 and a glide of 100, `from` is 900: sample 949
                        // gives y = 0.5 and a quarter of the way, sample 999 gives y = 1 and the
                        // full start value. A hit at 40 leaves only 40 samples, so the divisor
                        // shrinks to 40.
                        const double y = (double) (pos - from + 1) / (double) std::max<std::int64_t> (std::min<std::int64_t> (next, glide), 1);
                        c = mem.glideFrom + (startValue - mem.glideFrom) * y * y;
                    }
                }
            }
            else
            {
                double d = 0.0;

                for (int ch = 0; ch < keyChans && j < keyLength; ++ch)
                {
                    const double x = key->getSample (ch, j);
                    keyPeak = std::max (keyPeak, std::abs (x));
                    double* z = ch == 0 ? kz0 : kz1;
                    const double y = hb0 * x + hb1 * z[0] + hb2 * z[1] - ha1 * z[2] - ha2 * z[3];
                    z[1] = z[0];
                    z[0] = x;
                    z[3] = z[2];
                    z[2] = y;
                    d = std::max (d, std::abs (y));
                }

                // The peak jumps up at once and falls over 10 ms; the average trails it over 20
                // ms. An onset shows as a peak above 0.1 and about 6 dB over the average.
                keyPeakFollow = std::max (d, keyPeakFollow * peakFall);
                keyAverage = keyAverage * averageK + keyPeakFollow * (1.0 - averageK);
                const bool hot = keyPeakFollow > 0.1 && keyPeakFollow > keyAverage * 1.9952623;

                // Once fired, the detector rearms only when the peak is back within about 1.8 dB
                // of the average, so one long onset does not fire twice.
                if (keyPeakFollow < keyAverage * 1.2302688)
                    mem.armed = true;

                if (hot && ! mem.wasHot && mem.armed && mem.sampleCount - mem.lastTrigger >= holdOff)
                {
                    mem.lastTrigger = mem.sampleCount;
                    mem.armed = false;
                    hitCount.store (hitCount.load (std::memory_order_relaxed) + 1.0f, std::memory_order_relaxed);
                    mem.gliding = true;
                    mem.glideCount = 0;

                    // mem.value is still the placeholder 0 here, and gliding from it would make
                    // the gain jump.
                    if (valueWaits)
                        mem.value = places[lastWaiting].take();

                    mem.glideFrom = mem.value;
                }

                mem.wasHot = hot;

                if (mem.gliding)
                {
                    ++mem.glideCount;
                    const double y = (double) mem.glideCount / glide;
                    // Quadratic like the glide into a captured hit, but it starts after the onset,
                    // as a live key cannot be known ahead; the curve begins on the sample after
                    // the glide ends.
                    mem.value = mem.glideFrom + (startValue - mem.glideFrom) * y * y;

                    if (mem.glideCount >= glide)
                    {
                        mem.gliding = false;
                        mem.playing = true;
                        mem.phase = 0.0;
                        mem.hint = 0;
                    }
                }
                else if (mem.playing)
                {
                    const int before = waitingCount;
                    mem.value = mem.phase < endPhase ? defer (duckCurvePlace (curve, juce::jlimit (0.0, 1.0, mem.phase), mem.hint), at) : endValue;
                    mem.phase += bps / Q;

                    if (waitingCount > before)
                    {
                        valueWaits = true;
                        lastWaiting = before;
                    }
                }
                else
                {
                    mem.value = 1.0;
                }

                // The value is real again unless this very sample queued a power.
                if (! mem.playing || mem.gliding || waitingCount == 0 || waiting[waitingCount - 1] != at)
                    valueWaits = false;

                phase = mem.playing ? mem.phase : -1.0;
                ++mem.sampleCount;
                c = mem.value;
            }

            curveOf[at] = c;
        }

        // The powers the piece's places wait for.
        for (int d = 0; d < waitingCount; ++d)
            powers[d] = duckPower (placeU[d], placeE[d]);

        for (int d = 0; d < waitingCount; ++d)
            curveOf[waiting[d]] = places[d].base + places[d].span * (double) powers[d];

        // Must happen before the next piece, which refills `places` and `waiting` from index 0.
        if (valueWaits)
        {
            mem.value = curveOf[waiting[lastWaiting]];
            valueWaits = false;
        }

        for (int at = 0; at < len; ++at)
        {
            const int j = pieceStart + at;
            // Mix scales the dip: a curve value of 0.2 at mix 0.5 gives 1 - 0.5 x 0.8 = 0.6.
            const double g = 1.0 - m * (1.0 - curveOf[at]);
            smallestGain = std::min (smallestGain, std::abs (g));

            for (int ch = 0; ch < chans; ++ch)
            {
                const double x = io[ch][j];

                if (p.band)
                {
                    auto& z = mem.lowState[ch];
                    const double lp = bandB * (x + z[0]) - bandA * z[1];
                    z[0] = x;
                    z[1] = lp;
                    // Only the low part is scaled; the rest is the input minus that part, so a
                    // gain of 1 gives the input back.
                    io[ch][j] = (float) (lp * g + (x - lp));
                }
                else
                {
                    io[ch][j] = (float) (x * g);
                }
            }
        }
    }

    std::copy (kz0, kz0 + 4, mem.keyState[0]);
    std::copy (kz1, kz1 + 4, mem.keyState[1]);
    mem.peak = keyPeakFollow;
    mem.average = keyAverage;

    // The key level: the detector's input in live mode, the key buffer's peak otherwise.
    if (mode != 2 && key != nullptr && ! key->hasBeenCleared())
        for (int ch = 0; ch < keyChans; ++ch)
            keyPeak = std::max (keyPeak, (double) key->getMagnitude (ch, 0, std::min (keyLength, n)));

    // Stored as a positive number of decibels: a smallest gain of 0.5 gives 6.02. The floor of
    // 1e-6 caps it at 120 and avoids the logarithm of 0.
    const double largestReduction = std::max (0.0, -20.0 * std::log10 (std::max (smallestGain, 1.0e-6)));
    mem.depthDb = (float) largestReduction;
    chain.duckDepthDb[(size_t) slot].store ((float) largestReduction, std::memory_order_relaxed);
    chain.duckKeyDb[(size_t) slot].store (keyPeak > 0.0 ? (float) (20.0 * std::log10 (std::max (keyPeak, 1.0e-6))) : -120.0f,
                                          std::memory_order_relaxed);
    chain.duckPhase[(size_t) slot].store ((float) phase, std::memory_order_relaxed);
    chain.duckRan[(size_t) slot].store (1.0f, std::memory_order_relaxed);
    return phase;
}
