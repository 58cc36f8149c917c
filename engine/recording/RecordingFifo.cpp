/*
 * Carries blocks of audio from one writing thread to one reading thread through two rings: one for
 * the samples, one for a header per block. push fills the samples first and the header last, and
 * the reader goes by the headers, so a block becomes visible only when complete. Drops gather in
 * pendingGap until the next block that fits takes them along.
 */
#include "RecordingFifo.h"

namespace tracktion::engine
{

namespace recording_fifo_detail
{
    // Blocks are rarely shorter than this; shorter ones only share the header ring sooner.
    constexpr int typicalShortestBlock = 16;
}

// AbstractFifo leaves one slot unused to tell full from empty, hence capacity + 1. A capacity of
// 48000 gives 48000 / 16 + 64 = 3064 headers.
RecordingFifo::RecordingFifo (int numChannels, int capacitySamples)
    : capacity (juce::jmax (1, capacitySamples)),
      samples (juce::jmax (1, numChannels), capacity + 1),
      sampleFifo (capacity + 1),
      headers ((size_t) (capacity / recording_fifo_detail::typicalShortestBlock + 64)),
      headerFifo ((int) headers.size())
{
    samples.clear();
}

bool RecordingFifo::push (const float* const* channels, int numChannels, int numSamples, juce::int64 editStart) noexcept
{
    // Empty blocks get no header, so a peek of 0 can only mean that nothing is queued.
    if (numSamples <= 0)
        return true;

    // Both rings are checked before either is touched, so a block goes in whole or not at all.
    if (sampleFifo.getFreeSpace() < numSamples || headerFifo.getFreeSpace() < 1)
    {
        drop (numSamples);
        return false;
    }

    int s1, n1, s2, n2;
    sampleFifo.prepareToWrite (numSamples, s1, n1, s2, n2);

    for (int ch = 0; ch < samples.getNumChannels(); ++ch)
    {
        const float* src = ch < numChannels ? channels[ch] : nullptr;
        auto* dest = samples.getWritePointer (ch);

        if (src != nullptr)
        {
            juce::FloatVectorOperations::copy (dest + s1, src, n1);
            if (n2 > 0)
                juce::FloatVectorOperations::copy (dest + s2, src + n1, n2);
        }
        else
        {
            // The ring still holds older audio here, which would be heard if a missing channel
            // were skipped.
            juce::FloatVectorOperations::clear (dest + s1, n1);
            if (n2 > 0)
                juce::FloatVectorOperations::clear (dest + s2, n2);
        }
    }

    sampleFifo.finishedWrite (n1 + n2);

    int h1, hn1, h2, hn2;
    headerFifo.prepareToWrite (1, h1, hn1, h2, hn2);
    // Only this thread adds to the gap while it records: a plain read and reset will do.
    const auto gap = pendingGap.load (std::memory_order_relaxed);
    if (gap != 0)
        pendingGap.store (0, std::memory_order_relaxed);
    // One slot lies in just one of the two ranges. After two dropped blocks of 512, this header
    // carries a gap of 1024.
    headers[(size_t) (hn1 > 0 ? h1 : h2)] = { editStart, gap, numSamples };
    headerFifo.finishedWrite (1);
    return true;
}

void RecordingFifo::drop (int numSamples) noexcept
{
    pendingGap += numSamples;
    samplesDropped += numSamples;
    ++numOverruns;
}

int RecordingFifo::peekNumSamples() const noexcept
{
    if (headerFifo.getNumReady() < 1)
        return 0;

    int h1, hn1, h2, hn2;
    headerFifo.prepareToRead (1, h1, hn1, h2, hn2);
    return headers[(size_t) (hn1 > 0 ? h1 : h2)].numSamples;
}

bool RecordingFifo::pop (Block& info, juce::AudioBuffer<float>& dest, int destStart) noexcept
{
    if (headerFifo.getNumReady() < 1)
        return false;

    int h1, hn1, h2, hn2;
    headerFifo.prepareToRead (1, h1, hn1, h2, hn2);
    const auto header = headers[(size_t) (hn1 > 0 ? h1 : h2)];

    int s1, n1, s2, n2;
    sampleFifo.prepareToRead (header.numSamples, s1, n1, s2, n2);
    jassert (n1 + n2 == header.numSamples);

    for (int ch = 0; ch < samples.getNumChannels() && ch < dest.getNumChannels(); ++ch)
    {
        dest.copyFrom (ch, destStart, samples, ch, s1, n1);
        if (n2 > 0)
            dest.copyFrom (ch, destStart + n1, samples, ch, s2, n2);
    }

    // The space goes back to the writer only after the copy.
    sampleFifo.finishedRead (n1 + n2);
    headerFifo.finishedRead (1);

    info = { header.editStart, header.numSamples, header.gapBefore };
    return true;
}

} // namespace tracktion::engine
