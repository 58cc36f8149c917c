// The spectrogram taps: the audio thread copies the block at each tap's place in the chain into
// the tap's ring, and one reader (the meter thread) takes whole blocks out again. Two lock-free
// single-producer, single-consumer queues per tap: samples, and one record per block.
#include "DeviceChain.h"

#include "ChainMeterFeed.h"

void DeviceChain::tapSpectrograms (const juce::AudioBuffer<float>& buffer, int n, int ch, int position,
                                    float gainStart, float gainEnd, bool enabled) noexcept
{
    const auto& s = *liveState;

    if (! enabled || ! liveRun || s.tapCount <= 0 || n <= 0 || ch < 1 || buffer.getNumChannels() < 1)
        return;

    using Tap = monitorchain::SgTap;
    const int taps = std::min (s.tapCount, monitorchain::kMaxTaps);
    const int rightChannel = std::min (1, std::min (ch, buffer.getNumChannels()) - 1);
    bool wrote = false;

    for (int j = 0; j < taps; ++j)
    {
        const auto& place = s.taps[j];

        if (place.position != position || (s.partCount >= 2 && place.part != currentPart))
            continue;

        auto& tap = spectrogramTaps[j];
        float* ring = tap.ring.load (std::memory_order_acquire);

        if (ring == nullptr)
            continue;

        // A stream that was broken (not fed last block, or fed from another place) starts anew.
        if (! tap.fedLastBlock || tap.lastPosition != position)
            ++tap.generation;

        tap.lastPosition = position;
        tap.fedThisBlock = true;

        if (tap.blockFifo.getFreeSpace() < 1 || tap.sampleFifo.getFreeSpace() < n)
        {
            tap.overflowCount.fetch_add (1, std::memory_order_relaxed);
            continue;
        }

        // The fader ramp of this block is divided out: the picture shows the signal before it.
        const float* left = buffer.getReadPointer (0);
        const float* right = buffer.getReadPointer (rightChannel);
        const float step = (gainEnd - gainStart) / (float) n;
        int start1, size1, start2, size2;
        tap.sampleFifo.prepareToWrite (n, start1, size1, start2, size2);

        auto copy = [&] (int ringStart, int count, int from)
        {
            float* outL = ring + ringStart;
            float* outR = ring + Tap::kRingSamples + ringStart;

            for (int i = 0; i < count; ++i)
            {
                const int k = from + i;
                const float inverse = 1.0f / std::max (gainStart + step * (float) k, 0.001f);
                outL[i] = left[k] * inverse;
                outR[i] = right[k] * inverse;
            }
        };

        copy (start1, size1, 0);
        copy (start2, size2, size1);
        tap.sampleFifo.finishedWrite (size1 + size2);

        tap.blockFifo.prepareToWrite (1, start1, size1, start2, size2);
        tap.records[size1 > 0 ? start1 : start2] = { (std::uint32_t) n, blockStartSeconds.load (std::memory_order_relaxed), tap.generation };
        tap.blockFifo.finishedWrite (1);
        wrote = true;
    }

    if (wrote)
        if (auto* feed = tapFeed.load (std::memory_order_acquire))
            feed->noteWritten();
}

int DeviceChain::drainSpectrogramTap (int index, const SpectrogramReader& reader)
{
    if (index < 0 || index >= monitorchain::kMaxTaps)
        return 0;

    auto& tap = spectrogramTaps[index];
    const float* ring = tap.ring.load (std::memory_order_acquire);

    if (ring == nullptr)
        return 0;

    using Tap = monitorchain::SgTap;
    int blocks = 0;

    while (tap.blockFifo.getNumReady() > 0)
    {
        int start1, size1, start2, size2;
        tap.blockFifo.prepareToRead (1, start1, size1, start2, size2);
        const auto record = tap.records[size1 > 0 ? start1 : start2];
        tap.blockFifo.finishedRead (1);

        tap.sampleFifo.prepareToRead ((int) record.count, start1, size1, start2, size2);

        if (reader != nullptr && size1 > 0)
            reader (ring, ring + Tap::kRingSamples, start1, size1, record.generation, record.timeS);

        if (reader != nullptr && size2 > 0)
            reader (ring, ring + Tap::kRingSamples, start2, size2, record.generation,
                    record.timeS + (sampleRate > 0.0 ? size1 / sampleRate : 0.0));

        tap.sampleFifo.finishedRead (size1 + size2);
        ++blocks;
    }

    return blocks;
}
