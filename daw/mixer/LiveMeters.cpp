#include "LiveMeters.h"

#include "KWeighting.h"

#include <cmath>

namespace
{
    constexpr double liveWindowMs = 250.0;
    constexpr double silenceMagnitude = 1.0e-9;
    constexpr double loudnessOffset = -0.691;
    constexpr double powerFloor = 1.0e-10;

    std::int64_t systemClockMs()
    {
        return juce::Time::currentTimeMillis();
    }

    std::atomic<LiveMeters::Clock> meterClock { &systemClockMs };

    double lufsOf (double power)
    {
        return power > powerFloor ? loudnessOffset + 10.0 * std::log10 (power) : (double) LiveMeters::Snapshot::silentDb;
    }

    float peakDbOf (float linear)
    {
        return linear > (float) silenceMagnitude ? juce::jmax (LiveMeters::Snapshot::silentDb, 20.0f * std::log10 (linear))
                                                 : LiveMeters::Snapshot::silentDb;
    }

    juce::dsp::IIR::Coefficients<float>::Ptr coefficientsOf (const kweighting::Section& s)
    {
        return new juce::dsp::IIR::Coefficients<float> ((float) s.b0, (float) s.b1, (float) s.b2,
                                                        1.0f, (float) s.a1, (float) s.a2);
    }

    /** Re-sums a ring exactly, so that the running sum carries no rounding from the past. */
    double exactSum (const std::vector<float>& ring)
    {
        double sum = 0.0;
        for (float q : ring)
            sum += (double) q;
        return sum;
    }
}

void LiveMeters::setClock (Clock clock) noexcept
{
    meterClock.store (clock != nullptr ? clock : &systemClockMs, std::memory_order_release);
}

std::int64_t LiveMeters::nowMs() noexcept
{
    return meterClock.load (std::memory_order_acquire)();
}

LiveMeters::LiveMeters()
{
    const kweighting::Section passThrough;
    for (int ch = 0; ch < 2; ++ch)
    {
        shelf[ch].coefficients = coefficientsOf (passThrough);
        highPass[ch].coefficients = coefficientsOf (passThrough);
    }
}

void LiveMeters::prepare (double rate, int numChannels)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    channels = juce::jlimit (1, 2, numChannels);

    const auto stages = kweighting::design (sampleRate);
    for (int ch = 0; ch < 2; ++ch)
    {
        shelf[ch].coefficients = coefficientsOf (stages[0]);
        highPass[ch].coefficients = coefficientsOf (stages[1]);
    }

    momentaryLength = juce::jmax (1, (int) std::round (0.4 * sampleRate));
    shortLength = juce::jmax (1, (int) std::round (3.0 * sampleRate));
    blockHopLength = juce::jmax (1, (int) std::round (0.1 * sampleRate));

    for (int ch = 0; ch < 2; ++ch)
    {
        momentaryRing[ch].assign ((size_t) momentaryLength, 0.0f);
        shortRing[ch].assign ((size_t) shortLength, 0.0f);
    }

    binCounts.assign ((size_t) gatingBins, 0);
    binPowers.assign ((size_t) gatingBins, 0.0);
    midRing.assign ((size_t) sideRingSize, 0.0f);
    sideRing.assign ((size_t) sideRingSize, 0.0f);
    prepared = true;

    reset();

    // A new rate starts every reading afresh.
    displayPeak = displayPeakL = displayPeakR = Snapshot::silentDb;
    rmsL = rmsR = tpL = tpR = Snapshot::silentDb;
    balance = correlation = 0.0f;
    active = false;

    const juce::SpinLock::ScopedLockType sl (snapshotLock);
    snapshot.spectrum.clear();
    snapshot.sideSpectrum.clear();
    snapshot.bands.clear();
    snapshot.momentaryLufs = snapshot.shortTermLufs = snapshot.integratedLufs = Snapshot::silentDb;
    snapshot.peakDb = snapshot.peakDbL = snapshot.peakDbR = Snapshot::silentDb;
    snapshot.active = false;
    snapshot.rmsDbL = snapshot.rmsDbR = snapshot.truePeakDbL = snapshot.truePeakDbR = Snapshot::silentDb;
    snapshot.crestDb = 0.0f;
    snapshot.overs = 0;
    snapshot.balance = snapshot.correlation = 0.0f;
}

void LiveMeters::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        shelf[ch].reset();
        highPass[ch].reset();
        std::fill (momentaryRing[ch].begin(), momentaryRing[ch].end(), 0.0f);
        std::fill (shortRing[ch].begin(), shortRing[ch].end(), 0.0f);
        momentarySum[ch] = shortSum[ch] = 0.0;
    }

    momentaryPos = shortPos = 0;
    momentaryFilled = false;
    blockHop = 0;
    std::fill (binCounts.begin(), binCounts.end(), 0);
    std::fill (binPowers.begin(), binPowers.end(), 0.0);
    updatePeak = updatePeakL = updatePeakR = 0.0f;
    std::fill (midRing.begin(), midRing.end(), 0.0f);
    std::fill (sideRing.begin(), sideRing.end(), 0.0f);
    midSidePos = 0;
    silentSamples = 0;

    sumLL = sumRR = sumLR = 0.0;
    statCount = 0;
    truePeakL = truePeakR = 0.0f;
    std::fill (std::begin (historyL), std::end (historyL), 0.0f);
    std::fill (std::begin (historyR), std::end (historyR), 0.0f);
    crest = 0.0f;
    overs = 0;

    measured.store (0, std::memory_order_relaxed);
    pending.store (false, std::memory_order_release);
}

void LiveMeters::restart()
{
    reset();
    lastFedMs = 0;
}

void LiveMeters::process (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const int sourceChannels = buffer.getNumChannels();

    if (numSamples <= 0 || ! prepared || sourceChannels <= 0 || startSample < 0
        || startSample + numSamples > buffer.getNumSamples())
        return;

    const float magnitude = buffer.hasBeenCleared() ? 0.0f : buffer.getMagnitude (startSample, numSamples);

    if (magnitude >= (float) silenceMagnitude)
    {
        silentSamples = 0;
    }
    else
    {
        // Long silence freezes the readings instead of spending work on them.
        if (silentSamples >= (std::int64_t) shortLength + sideRingSize)
            return;

        silentSamples += numSamples;
    }

    lastFedMs = nowMs();

    const float* left = buffer.getReadPointer (0, startSample);
    const float* right = channels == 2 && sourceChannels >= 2 ? buffer.getReadPointer (1, startSample) : left;

    for (int i = 0; i < numSamples; ++i)
    {
        const float l = std::isfinite (left[i]) ? left[i] : 0.0f;
        const float r = std::isfinite (right[i]) ? right[i] : 0.0f;
        measureSample (l, r);
    }

    measured.fetch_add (numSamples, std::memory_order_relaxed);
    pending.store (true, std::memory_order_release);
}

void LiveMeters::measureSample (float left, float right) noexcept
{
    const float in[2] { left, right };

    for (int ch = 0; ch < channels; ++ch)
    {
        const float y = highPass[ch].processSample (shelf[ch].processSample (in[ch]));
        const float q = y * y;

        auto& m = momentaryRing[ch][(size_t) momentaryPos];
        momentarySum[ch] += (double) (q - m);
        m = q;

        auto& s = shortRing[ch][(size_t) shortPos];
        shortSum[ch] += (double) (q - s);
        s = q;
    }

    // Each wrap re-sums the rings exactly, so the rounding of the running differences never
    // accumulates over a long session.
    if (++momentaryPos >= momentaryLength)
    {
        momentaryPos = 0;
        momentaryFilled = true;
        for (int ch = 0; ch < channels; ++ch)
            momentarySum[ch] = exactSum (momentaryRing[ch]);
    }

    if (++shortPos >= shortLength)
    {
        shortPos = 0;
        for (int ch = 0; ch < channels; ++ch)
            shortSum[ch] = exactSum (shortRing[ch]);
    }

    // Gating blocks are whole 400 ms windows: none is taken before the first window is full.
    if (++blockHop >= blockHopLength)
    {
        blockHop = 0;
        double power = 0.0;
        for (int ch = 0; ch < channels; ++ch)
            power += momentarySum[ch] / momentaryLength;

        if (momentaryFilled && power > powerFloor)
        {
            const double blockLufs = loudnessOffset + 10.0 * std::log10 (power);
            if (blockLufs >= -70.0)
            {
                const auto bin = (size_t) juce::jlimit (0, gatingBins - 1, (int) ((blockLufs + 70.0) / 0.1));
                ++binCounts[bin];
                binPowers[bin] += power;
            }
        }
    }

    const float absL = std::abs (left), absR = std::abs (right);
    updatePeakL = juce::jmax (updatePeakL, absL);
    updatePeakR = juce::jmax (updatePeakR, absR);
    updatePeak = juce::jmax (updatePeak, absL, absR);

    accumulateStats (left, right);

    midRing[(size_t) midSidePos] = (left + right) * 0.5f;
    sideRing[(size_t) midSidePos] = (left - right) * 0.5f;
    midSidePos = (midSidePos + 1) % sideRingSize;
}

float LiveMeters::stepEstimate (float (&h)[4], float x) noexcept
{
    h[0] = h[1];
    h[1] = h[2];
    h[2] = h[3];
    h[3] = x;

    const float p0 = h[0], p1 = h[1], p2 = h[2], p3 = h[3];
    auto at = [&] (float t)
    {
        return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t
                       + (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t * t * t);
    };

    return juce::jmax (std::abs (p2), std::abs (at (0.25f)), std::abs (at (0.5f)), std::abs (at (0.75f)));
}

void LiveMeters::accumulateStats (float left, float right) noexcept
{
    sumLL += (double) left * left;
    sumRR += (double) right * right;
    sumLR += (double) left * right;
    ++statCount;

    const float estimateL = stepEstimate (historyL, left);
    const float estimateR = stepEstimate (historyR, right);
    truePeakL = juce::jmax (truePeakL, estimateL);
    truePeakR = juce::jmax (truePeakR, estimateR);

    if (estimateL > 1.0f || estimateR > 1.0f)
        ++overs;
}

double LiveMeters::windowLufs (const double (&sums)[2], int length) const noexcept
{
    if (channels <= 0)
        return Snapshot::silentDb;

    double power = 0.0;
    for (int ch = 0; ch < channels; ++ch)
        power += sums[ch] / length;
    return lufsOf (power);
}

double LiveMeters::momentaryLufsDb() const noexcept     { return windowLufs (momentarySum, momentaryLength); }
double LiveMeters::shortTermLufsDb() const noexcept     { return windowLufs (shortSum, shortLength); }

double LiveMeters::integratedLufsDb() const noexcept
{
    std::int64_t blocks = 0;
    double energy = 0.0;
    for (size_t i = 0; i < binCounts.size(); ++i)
    {
        blocks += binCounts[i];
        energy += binPowers[i];
    }

    if (blocks == 0 || energy <= 0.0)
        return Snapshot::silentDb;

    // The relative gate is applied per bin, by the bin's centre.
    const double gate = loudnessOffset + 10.0 * std::log10 (energy / (double) blocks) - 10.0;
    std::int64_t gatedBlocks = 0;
    double gatedEnergy = 0.0;
    for (size_t i = 0; i < binCounts.size(); ++i)
    {
        if (-70.0 + ((double) i + 0.5) * 0.1 >= gate)
        {
            gatedBlocks += binCounts[i];
            gatedEnergy += binPowers[i];
        }
    }

    if (gatedBlocks == 0 || gatedEnergy <= 0.0)
        return Snapshot::silentDb;

    return juce::jmax ((double) Snapshot::silentDb, loudnessOffset + 10.0 * std::log10 (gatedEnergy / (double) gatedBlocks));
}

void LiveMeters::updateSnapshot()
{
    const auto now = nowMs();
    active = lastFedMs > 0 && (double) (now - lastFedMs) < liveWindowMs;

    if (active)
    {
        displayPeak = peakDbOf (updatePeak);
        displayPeakL = peakDbOf (updatePeakL);
        displayPeakR = peakDbOf (updatePeakR);
        updatePeak = updatePeakL = updatePeakR = 0.0f;
    }
    else
    {
        displayPeak += (Snapshot::silentDb - displayPeak) * 0.2f;
        displayPeakL += (Snapshot::silentDb - displayPeakL) * 0.2f;
        displayPeakR += (Snapshot::silentDb - displayPeakR) * 0.2f;
    }

    bool windowHeld = false;
    if (statCount > 0)
    {
        const double mL = sumLL / statCount, mR = sumRR / statCount;
        rmsL = mL > 1.0e-12 ? (float) (10.0 * std::log10 (mL)) : Snapshot::silentDb;
        rmsR = mR > 1.0e-12 ? (float) (10.0 * std::log10 (mR)) : Snapshot::silentDb;
        tpL = peakDbOf (truePeakL);
        tpR = peakDbOf (truePeakR);
        balance = mL + mR > 1.0e-12 ? (float) ((mR - mL) / (mL + mR)) : 0.0f;
        const double root = std::sqrt (sumLL * sumRR);
        correlation = root > 1.0e-12 ? (float) juce::jlimit (-1.0, 1.0, sumLR / root) : 0.0f;

        const float truePeak = juce::jmax (tpL, tpR), rms = juce::jmax (rmsL, rmsR);
        if (truePeak > -90.0f && rms > -90.0f)
            crest = juce::jmax (crest, truePeak - rms);

        if (statCount >= (int) (0.3 * sampleRate))
        {
            sumLL = sumRR = sumLR = 0.0;
            statCount = 0;
            truePeakL = truePeakR = 0.0f;
        }

        windowHeld = statCount > 0;
    }
    else
    {
        rmsL = rmsR = tpL = tpR = Snapshot::silentDb;
        balance = correlation = 0.0f;
    }

    const auto momentary = active ? (float) momentaryLufsDb() : Snapshot::silentDb;
    const auto shortTerm = (float) shortTermLufsDb();
    const auto integrated = (float) integratedLufsDb();

    pending.store (false, std::memory_order_release);

    const juce::SpinLock::ScopedLockType sl (snapshotLock);
    snapshot.momentaryLufs = momentary;
    if (active)
    {
        snapshot.shortTermLufs = shortTerm;
        snapshot.integratedLufs = integrated;
    }
    snapshot.peakDb = displayPeak;
    snapshot.peakDbL = displayPeakL;
    snapshot.peakDbR = displayPeakR;
    snapshot.active = active;
    if (active || windowHeld)
    {
        snapshot.rmsDbL = rmsL;
        snapshot.rmsDbR = rmsR;
        snapshot.truePeakDbL = tpL;
        snapshot.truePeakDbR = tpR;
        snapshot.balance = balance;
        snapshot.correlation = correlation;
    }
    snapshot.crestDb = crest;
    snapshot.overs = overs;
}

bool LiveMeters::readBandHistory (std::vector<float>& levels, std::vector<float>& times) const
{
    levels.clear();
    times.clear();
    return false;
}

std::int64_t LiveMeters::readSpectrogram (std::int64_t, std::vector<std::uint8_t>& columns, bool,
                                          std::vector<double>* columnTimes) const
{
    columns.clear();

    if (columnTimes != nullptr)
        columnTimes->clear();

    return 0;
}

void LiveMeters::readSnapshotInto (Snapshot& out) const
{
    const juce::SpinLock::ScopedLockType sl (snapshotLock);
    out.spectrum.assign (snapshot.spectrum.begin(), snapshot.spectrum.end());
    out.sideSpectrum.assign (snapshot.sideSpectrum.begin(), snapshot.sideSpectrum.end());
    out.bands.assign (snapshot.bands.begin(), snapshot.bands.end());
    out.momentaryLufs = snapshot.momentaryLufs;
    out.shortTermLufs = snapshot.shortTermLufs;
    out.integratedLufs = snapshot.integratedLufs;
    out.peakDb = snapshot.peakDb;
    out.peakDbL = snapshot.peakDbL;
    out.peakDbR = snapshot.peakDbR;
    out.active = snapshot.active;
    out.rmsDbL = snapshot.rmsDbL;
    out.rmsDbR = snapshot.rmsDbR;
    out.crestDb = snapshot.crestDb;
    out.truePeakDbL = snapshot.truePeakDbL;
    out.truePeakDbR = snapshot.truePeakDbR;
    out.overs = snapshot.overs;
    out.balance = snapshot.balance;
    out.correlation = snapshot.correlation;
}

LiveMeters::Snapshot LiveMeters::readSnapshot() const
{
    Snapshot out;
    readSnapshotInto (out);
    return out;
}
