#include "LiveMeters.h"

#include <cmath>

namespace
{
    float liveMetersDb (double linear)
    {
        if (! (linear > 0.0))
            return LiveMeters::Snapshot::silentDb;

        return (float) juce::jmax ((double) LiveMeters::Snapshot::silentDb, 20.0 * std::log10 (linear));
    }

    constexpr double liveMetersLiveWindowMs = 250.0;
}

void LiveMeters::prepare (double rate, int numChannels)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    channels = juce::jlimit (1, 2, numChannels);
    restart();

    const juce::SpinLock::ScopedLockType sl (snapshotLock);
    snapshot = {};
}

void LiveMeters::clearGathered() noexcept
{
    peak[0] = peak[1] = 0.0f;
    sumSquares[0] = sumSquares[1] = 0.0;
    gathered = 0;
}

void LiveMeters::restart()
{
    clearGathered();
    measured.store (0, std::memory_order_relaxed);
    pending.store (false, std::memory_order_release);
}

void LiveMeters::process (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const int sourceChannels = buffer.getNumChannels();

    if (numSamples <= 0 || sourceChannels <= 0 || startSample < 0 || startSample + numSamples > buffer.getNumSamples())
        return;

    for (int ch = 0; ch < channels; ++ch)
    {
        const float* data = buffer.getReadPointer (juce::jmin (ch, sourceChannels - 1), startSample);
        float blockPeak = peak[ch];
        double squares = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const float x = std::isfinite (data[i]) ? data[i] : 0.0f;
            blockPeak = juce::jmax (blockPeak, std::abs (x));
            squares += (double) x * x;
        }

        peak[ch] = blockPeak;
        sumSquares[ch] += squares;
    }

    gathered += numSamples;
    measured.fetch_add (numSamples, std::memory_order_relaxed);
    lastBlockMs = juce::Time::getMillisecondCounterHiRes();
    pending.store (true, std::memory_order_release);
}

void LiveMeters::updateSnapshot()
{
    Snapshot next;
    next.live = juce::Time::getMillisecondCounterHiRes() - lastBlockMs <= liveMetersLiveWindowMs;

    {
        const juce::SpinLock::ScopedLockType sl (snapshotLock);
        next.peakDb[0] = snapshot.peakDb[0]; next.peakDb[1] = snapshot.peakDb[1];
        next.rmsDb[0] = snapshot.rmsDb[0];   next.rmsDb[1] = snapshot.rmsDb[1];
    }

    if (gathered > 0)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const int source = juce::jmin (ch, channels - 1);
            next.peakDb[ch] = liveMetersDb (peak[source]);
            next.rmsDb[ch] = liveMetersDb (std::sqrt (sumSquares[source] / (double) gathered));
        }
    }
    else if (! next.live)
    {
        // Nothing arrives any more: the meter rests.
        next = {};
    }

    clearGathered();
    pending.store (false, std::memory_order_release);

    const juce::SpinLock::ScopedLockType sl (snapshotLock);
    snapshot = next;
}

bool LiveMeters::readBandHistory (std::vector<float>& levels, std::vector<float>& times) const
{
    levels.clear();
    times.clear();
    return false;
}

void LiveMeters::readSnapshotInto (Snapshot& out) const
{
    const juce::SpinLock::ScopedLockType sl (snapshotLock);
    out = snapshot;
}
