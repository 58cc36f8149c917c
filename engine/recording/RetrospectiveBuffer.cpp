/*
 * Keeps the latest stretch of each input in a ring, whether or not playback runs, and hands back
 * the newest unbroken run on request. Each piece written also leaves a mark that ties its samples
 * to an edit position. readLatest follows the marks backwards to find where the run began, then
 * copies the samples out while process may still be writing. The two sides share no lock: the
 * counters written and marksWritten tell the reader what is there and what has been overwritten.
 */
#include "RetrospectiveBuffer.h"
#include "../devices/WaveInputDevice.h"

namespace tracktion::engine
{

namespace retrospective_detail
{
    // Blocks are rarely shorter than this; shorter ones only use up the marks sooner.
    constexpr int typicalShortestPiece = 16;
    // JUCE's buffers are read by channel; no input of the engine has more channels.
    constexpr int maxChannels = 2;
}

RetrospectiveBuffer::RetrospectiveBuffer (std::vector<Input> inputs, double rate) : sampleRate (rate)
{
    for (auto& in : inputs)
    {
        if (in.device == nullptr || in.seconds <= 0 || in.channels.empty())
            continue;

        auto r = std::make_unique<Ring>();
        r->input = in;
        // Rounded up, so the ring is never shorter than asked for: 30 seconds at 44100 Hz give
        // 1323000 samples and 82751 marks.
        r->capacity = (int) std::ceil (in.seconds * rate);
        r->samples.setSize ((int) in.channels.size(), r->capacity);
        r->samples.clear();
        r->marks.resize ((size_t) (r->capacity / retrospective_detail::typicalShortestPiece + 64));
        rings.push_back (std::move (r));
    }
}

RetrospectiveBuffer::~RetrospectiveBuffer() = default;

bool RetrospectiveBuffer::keeps (const std::vector<Input>& inputs, double rate) const
{
    if (rate != sampleRate)
        return false;

    // The same filter as in the constructor, since inputs it passed over have no ring. The rest
    // must match in order as well, because rings are compared by index.
    std::vector<Input> kept;
    for (auto& in : inputs)
        if (in.device != nullptr && in.seconds > 0 && ! in.channels.empty())
            kept.push_back (in);

    if (kept.size() != rings.size())
        return false;

    for (size_t i = 0; i < kept.size(); ++i)
        if (! (kept[i] == rings[i]->input))
            return false;
    return true;
}

//==============================================================================
void RetrospectiveBuffer::process (const float* const* inputs, int numInputs, int pieceOffset, int numSamples,
                                   const tracktion::graph::PlayHead::Chunk* chunks, int numChunks,
                                   juce::int64 standingPosition) noexcept
{
    for (auto& r : rings)
    {
        // Without chunks playback stands, and the whole piece is marked with the one position it
        // stands at.
        if (numChunks == 0)
            write (*r, inputs, numInputs, pieceOffset, numSamples, standingPosition, false);

        // Each chunk gets a mark of its own, so a jump inside a block, such as a loop wrap, splits
        // it into pieces with their own edit positions.
        for (int i = 0; i < numChunks; ++i)
            write (*r, inputs, numInputs, pieceOffset + chunks[i].offsetInBlock, chunks[i].numSamples,
                   chunks[i].timelineStart, true);
    }
}

void RetrospectiveBuffer::write (Ring& r, const float* const* inputs, int numInputs, int offset, int numSamples,
                                 juce::int64 editStart, bool playing) noexcept
{
    if (numSamples <= 0)
        return;

    // A running total that is never wrapped; the place in the ring is its remainder by the
    // capacity.
    const auto start = r.written.load (std::memory_order_relaxed);

    for (int ch = 0; ch < r.samples.getNumChannels() && ch < retrospective_detail::maxChannels; ++ch)
    {
        const int deviceChannel = r.input.channels[(size_t) ch];
        const float* src = inputs != nullptr && deviceChannel < numInputs && inputs[deviceChannel] != nullptr
                             ? inputs[deviceChannel] + offset : nullptr;
        auto* dest = r.samples.getWritePointer (ch);

        for (int done = 0; done < numSamples;)
        {
            const int at = (int) ((start + done) % r.capacity);
            // Copies up to the end of the ring, then goes on at its start: with a capacity of 1000
            // and a total of 900, 300 samples go in as 100 at 900 and 200 at 0.
            const int n = std::min (numSamples - done, r.capacity - at);
            if (src != nullptr)
                juce::FloatVectorOperations::copy (dest + at, src + done, n);
            else
                juce::FloatVectorOperations::clear (dest + at, n);
            done += n;
        }
    }

    const auto m = r.marksWritten.load (std::memory_order_relaxed);
    r.marks[(size_t) (m % (juce::int64) r.marks.size())] = { start, editStart, numSamples, playing };
    r.written.store (start + numSamples, std::memory_order_release);
    // Raised last, with release order: a reader that sees the new count also sees the mark and the
    // samples it describes.
    r.marksWritten.store (m + 1, std::memory_order_release);
}

//==============================================================================
bool RetrospectiveBuffer::readLatest (const WaveInputDevice& device, juce::AudioBuffer<float>& audio, juce::int64& editEnd) const
{
    const Ring* ring = nullptr;
    for (auto& r : rings)
        if (r->input.device == &device)
            ring = r.get();

    if (ring == nullptr)
        return false;

    const auto numMarks = ring->marksWritten.load (std::memory_order_acquire);
    if (numMarks == 0)
        return false;

    const auto markCount = (juce::int64) ring->marks.size();
    auto markAt = [&] (juce::int64 i) { return ring->marks[(size_t) (i % markCount)]; };

    const auto newest = markAt (numMarks - 1);
    // Edit time passes only while playing: a block of 512 from 48000 ends at 48512, but one heard
    // standing at 48000 ends at 48000.
    editEnd = newest.playing ? newest.editStart + newest.numSamples : newest.editStart;
    const auto ringEnd = newest.ringStart + newest.numSamples;

    // Back through the marks while each block leads on to the next: a block that played up to
    // where the next one played (or stood), or a block that stood where the next one stood.
    juce::int64 runStart = newest.ringStart;
    auto later = newest;

    // Once the marks have gone round, the oldest slot is the next to be written, so the walk stops
    // short of it.
    for (auto i = numMarks - 2; i >= 0 && i > numMarks - markCount; --i)
    {
        const auto m = markAt (i);
        // A block from 1000 with 512 samples leads on to one at 1512, not to one at 4000. A
        // standing block never leads on to a playing one, so starting playback begins a new run.
        const bool leadsOn = m.playing ? m.editStart + m.numSamples == later.editStart
                                       : (! later.playing && m.editStart == later.editStart);
        if (! leadsOn)
            break;

        runStart = m.ringStart;
        later = m;

        if (ringEnd - runStart >= ring->capacity)
            break;
    }

    // What the audio thread has overwritten meanwhile is not part of the run.
    runStart = std::max (runStart, ringEnd - ring->capacity);
    const auto length = (int) (ringEnd - runStart);
    if (length <= 0)
        return false;

    audio.setSize (ring->samples.getNumChannels(), length);
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int done = 0; done < length;)
        {
            const int at = (int) ((runStart + done) % ring->capacity);
            const int n = std::min (length - done, ring->capacity - at);
            audio.copyFrom (ch, done, ring->samples, ch, at, n);
            done += n;
        }

    // Samples overwritten while they were copied are dropped from the front.
    const auto overwritten = ring->written.load (std::memory_order_acquire) - ring->capacity - runStart;
    if (overwritten > 0)
    {
        // With a capacity of 1000, a run from 5000 and a total now at 6200, the first 200 samples
        // are lost. Cutting at the front leaves editEnd valid; if nothing remains, the answer is
        // false.
        const int keep = length - (int) std::min<juce::int64> (overwritten, length);
        juce::AudioBuffer<float> tail (audio.getNumChannels(), keep);
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            tail.copyFrom (ch, 0, audio, ch, length - keep, keep);
        audio = std::move (tail);
    }

    return audio.getNumSamples() > 0;
}

} // namespace tracktion::engine
