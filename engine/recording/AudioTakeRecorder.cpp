#include "AudioTakeRecorder.h"
#include "TakeFileStream.h"
#include "TakeFiles.h"
#include "../model/EngineConstants.h"

#include <cstring>
#include <limits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace tracktion::engine
{

namespace audio_take_detail
{
    constexpr juce::int64 farAway = std::numeric_limits<juce::int64>::max() / 4;
    constexpr int silenceBlock = 4096;
    // JUCE's writers take plain float arrays; no input of the engine has more channels.
    constexpr int maxChannels = 2;
    // The disk writer writes continuous blocks in pieces of up to this many samples.
    constexpr int gatherSamples = 32768;
    // ... handing the file writer this many at a time.
    constexpr int writePiece = 2048;

    /** Floats to the full-scale integers the format writers take, exactly as they make them
        (-1 and below the lowest integer, 1 and above the highest, the rest scaled by the
        highest and rounded to the nearest, halves to even), two at a time where the
        processor can. */
    void toFullScaleInts (int* dest, const float* src, int numSamples) noexcept
    {
        constexpr double top = (double) std::numeric_limits<int>::max();
        int i = 0;

       #if defined (__SSE2__)
        const auto one = _mm_set1_pd (1.0), minusOne = _mm_set1_pd (-1.0);
        const auto scale = _mm_set1_pd (top), bottom = _mm_set1_pd ((double) std::numeric_limits<int>::min());

        for (; i + 4 <= numSamples; i += 4)
        {
            const auto four = _mm_loadu_ps (src + i);
            const __m128d halves[] = { _mm_cvtps_pd (four), _mm_cvtps_pd (_mm_movehl_ps (four, four)) };
            __m128i ints[2];

            for (int h = 0; h < 2; ++h)
            {
                const auto v = halves[h];
                auto scaled = _mm_mul_pd (_mm_min_pd (v, one), scale);
                const auto atBottom = _mm_cmple_pd (v, minusOne);
                scaled = _mm_or_pd (_mm_and_pd (atBottom, bottom), _mm_andnot_pd (atBottom, scaled));
                ints[h] = _mm_cvtpd_epi32 (scaled);     // rounds to nearest, halves to even
            }

            _mm_storeu_si128 (reinterpret_cast<__m128i*> (dest + i), _mm_unpacklo_epi64 (ints[0], ints[1]));
        }
       #endif

        for (; i < numSamples; ++i)
        {
            const double v = src[i];
            dest[i] = v <= -1.0 ? std::numeric_limits<int>::min()
                    : v >= 1.0  ? std::numeric_limits<int>::max()
                                : juce::roundToInt (top * v);
        }
    }
}

AudioTakeRecorder::AudioTakeRecorder (Options o, RecordingThumbnailManager& thumbnails)
    : options (std::move (o)),
      fifo ((int) options.channels.size(),
            (int) std::ceil (constants::recordingFifoSeconds * options.sampleRate))
{
    const int numChannels = (int) options.channels.size();
    silence.setSize (numChannels, audio_take_detail::silenceBlock);
    silence.clear();
    // The writer's buffers are touched here, so that the take does not fault them in.
    scratch.setSize (numChannels, audio_take_detail::gatherSamples + 8192);
    scratch.clear();
    fixed.assign ((size_t) (numChannels * audio_take_detail::writePiece), 0);

    firstFile = takefiles::firstFreeFile (options.expandedPattern, options.extension);

    if (options.format == nullptr)
    {
        error = "Cannot record into \"" + firstFile.getFullPathName() + "\": no audio format to write it in";
        return;
    }

    writer = takefiles::openTakeWriter (firstFile, *options.format, options.sampleRate, numChannels, options.bitDepth, error,
                                        &stream);
    if (writer == nullptr)
        return;

    passes.push_back ({ firstFile, options.punchIn, 0, true });
    passEnd = options.punchIn;
    nextEditSample = options.punchIn;
    thumbnail = thumbnails.getThumbnailFor (firstFile);
    thumbnail->punchInTime = TimePosition::fromSeconds ((double) options.punchIn / options.sampleRate);
    thumbnail->reset (numChannels, options.sampleRate);
}

AudioTakeRecorder::~AudioTakeRecorder()
{
    writer.reset();
}

juce::int64 AudioTakeRecorder::getNumSamplesLost() const noexcept
{
    return fifo.getNumSamplesDropped() + samplesNotWritten.load();
}

//==============================================================================
void AudioTakeRecorder::process (const float* const* inputs, int numInputs, int pieceOffset,
                                 const tracktion::graph::PlayHead::Chunk* chunks, int numChunks) noexcept
{
    using namespace audio_take_detail;

    const float* channelPointers[maxChannels] = {};
    const int numChannels = std::min ((int) options.channels.size(), maxChannels);

    for (int i = 0; i < numChunks; ++i)
    {
        const auto& c = chunks[i];

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const int deviceChannel = options.channels[(size_t) ch];
            channelPointers[ch] = inputs != nullptr && deviceChannel < numInputs && inputs[deviceChannel] != nullptr
                                    ? inputs[deviceChannel] + pieceOffset + c.offsetInBlock : nullptr;
        }

        // The input heard now was played latencySamples ago.
        auto editStart = c.timelineStart - options.latencySamples;
        int offset = 0, remaining = c.numSamples;

        // Just after a loop wrap the late input still belongs to the end of the pass before.
        const auto loopLength = options.loopRange.getLength();
        if (options.looping && started && loopLength > 0 && editStart < options.loopRange.getStart()
            && editStart + loopLength == nextEditSample)
        {
            const int tail = (int) std::min<juce::int64> (remaining, options.loopRange.getStart() - editStart);
            pushRange (channelPointers, numChannels, offset, tail, editStart + loopLength);
            offset += tail;
            remaining -= tail;
            editStart += tail;
        }

        pushRange (channelPointers, numChannels, offset, remaining, editStart);
    }
}

void AudioTakeRecorder::pushRange (const float* const* channels, int numChannels, int offset, int numSamples,
                                   juce::int64 editStart) noexcept
{
    using namespace audio_take_detail;

    if (numSamples <= 0)
        return;

    // What is kept: from the punch-in on until the take has started, then everything; with
    // punch on, only what lies inside the loop range.
    juce::int64 lo = started ? -farAway : options.punchIn;
    juce::int64 hi = farAway;

    if (options.punch && ! options.loopRange.isEmpty())
    {
        lo = std::max (lo, options.loopRange.getStart());
        hi = options.loopRange.getEnd();
    }

    const auto from = std::max (editStart, lo);
    const auto to = std::min (editStart + numSamples, hi);
    if (to <= from)
        return;

    const float* moved[maxChannels] = {};
    const int skip = (int) (from - editStart);
    for (int ch = 0; ch < numChannels; ++ch)
        moved[ch] = channels[ch] != nullptr ? channels[ch] + offset + skip : nullptr;

    fifo.push (moved, numChannels, (int) (to - from), from);
    started = true;
    nextEditSample = to;
}

//==============================================================================
bool AudioTakeRecorder::drain()
{
    const std::lock_guard<std::mutex> sl (writeLock);

    // Blocks that follow on from each other are gathered and handed on in one go (the pass
    // bookkeeping and the thumbnail's lock are paid per stretch, not per device block).
    RecordingFifo::Block gathered;
    bool wrote = false;

    for (;;)
    {
        const int n = fifo.peekNumSamples();
        const bool follows = gathered.numSamples > 0 && n > 0
                              && gathered.numSamples + n <= audio_take_detail::gatherSamples;

        if (gathered.numSamples > 0 && ! follows)
        {
            writeBlock (gathered);
            gathered = {};
            wrote = true;
        }

        if (n <= 0)
            return wrote;

        if (scratch.getNumSamples() < gathered.numSamples + n)
            scratch.setSize (scratch.getNumChannels(), gathered.numSamples + n, true);

        RecordingFifo::Block block;
        if (! fifo.pop (block, scratch, gathered.numSamples))
            return wrote;

        if (gathered.numSamples == 0)
        {
            gathered = block;
        }
        else if (block.gapBefore == 0 && block.editStart == gathered.editStart + gathered.numSamples)
        {
            gathered.numSamples += block.numSamples;
        }
        else
        {
            // Not a continuation: what was gathered goes first, then this block from the start.
            writeBlock (gathered);
            for (int ch = 0; ch < scratch.getNumChannels(); ++ch)
                std::memmove (scratch.getWritePointer (ch), scratch.getReadPointer (ch, gathered.numSamples),
                              sizeof (float) * (size_t) block.numSamples);
            gathered = block;
        }
    }
}

void AudioTakeRecorder::writeBlock (const RecordingFifo::Block& block)
{
    if (passes.empty())
        return;

    auto& pass = passes.back();

    if (! passHasBlocks && block.gapBefore == 0)
    {
        // The first block of a pass fixes where it starts.
        pass.editStart = block.editStart;
    }
    else if (block.editStart != passEnd + block.gapBefore)
    {
        // A wrap or a locate: what was dropped belongs to the pass it ends, the block to a new one.
        writeSilence (block.gapBefore);
        // When the next file cannot be made, its samples are counted as lost below.
        startNextPass (block.editStart);
    }
    else
    {
        writeSilence (block.gapBefore);
    }

    // Where the pass has got to on the timeline, whether or not the file took the samples
    // (after a failed write the rest of the pass is lost, not a new pass).
    writeSamples (scratch, block.numSamples);
    passHasBlocks = true;
    passEnd = block.editStart + block.numSamples;
}

void AudioTakeRecorder::writeSamples (const juce::AudioBuffer<float>& source, int numSamples, bool countIfLost)
{
    if (numSamples <= 0 || passes.empty())
        return;

    auto& pass = passes.back();

    if (writer == nullptr || writeFailed)
    {
        if (countIfLost)
            samplesNotWritten += numSamples;
        return;
    }

    // The thumbnail draws the take from the punch-in: each sample goes where its edit time
    // lies after it, so a later pass over a loop draws over the pass before, and a take that
    // starts after the punch-in (punch on) is drawn where it was heard.
    const auto at = pass.editStart + pass.numSamples - options.punchIn;

    // In pieces small enough to stay in the cache through the conversions; the file takes or
    // refuses each piece whole, so what the pass counts is what the file holds.
    int done = 0;
    while (done < numSamples)
    {
        const int n = std::min (numSamples - done, audio_take_detail::writePiece);

        if (! writeToFile (source, done, n))
        {
            // A full disk: what is in the file stays, the rest of the take is counted as lost.
            writeFailed = true;
            samplesNotWritten += numSamples - done;
            if (writeError.isEmpty())
                writeError = stream == nullptr || stream->getError().isEmpty() ? juce::String ("the file could not be written")
                           : stream->isFull() ? "the disk is full: " + stream->getError()
                                              : stream->getError();
            writeStopped.store (true);
            break;
        }

        pass.numSamples += n;
        done += n;
    }

    if (thumbnail != nullptr && at + done > 0)
    {
        const auto skip = (int) std::max<juce::int64> (0, -at);
        thumbnail->addBlockAt (at + skip, source, skip, done - skip);
    }
}

void AudioTakeRecorder::writeSilence (juce::int64 numSamples)
{
    while (numSamples > 0)
    {
        auto n = (int) std::min<juce::int64> (numSamples, silence.getNumSamples());
        // Silence stands for samples already counted as dropped.
        writeSamples (silence, n, false);
        numSamples -= n;
    }
}

bool AudioTakeRecorder::writeToFile (const juce::AudioBuffer<float>& source, int start, int numSamples)
{
    const int numChannels = std::min (source.getNumChannels(), audio_take_detail::maxChannels);
    const int* channels[audio_take_detail::maxChannels + 1] = {};

    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (writer->isFloatingPoint())
        {
            channels[ch] = reinterpret_cast<const int*> (source.getReadPointer (ch, start));
        }
        else
        {
            auto* dest = fixed.data() + ch * audio_take_detail::writePiece;
            audio_take_detail::toFullScaleInts (dest, source.getReadPointer (ch, start), numSamples);
            channels[ch] = dest;
        }
    }

    return writer->write (channels, numSamples);
}

bool AudioTakeRecorder::startNextPass (juce::int64 editStart)
{
    closePass();

    auto file = takefiles::firstFreeFile (options.expandedPattern, options.extension);
    juce::String why;
    writer = takefiles::openTakeWriter (file, *options.format, options.sampleRate, (int) options.channels.size(),
                                        options.bitDepth, why, &stream);
    passes.push_back ({ file, editStart, 0, writer != nullptr });
    passHasBlocks = false;
    passEnd = editStart;

    if (writer == nullptr)
    {
        writeFailed = true;
        if (writeError.isEmpty())
            writeError = why;
        writeStopped.store (true);
        return false;
    }

    writeFailed = false;
    return true;
}

void AudioTakeRecorder::closePass()
{
    if (writer != nullptr)
        writer->flush();
    writer.reset();
    stream = nullptr;
}

void AudioTakeRecorder::finish()
{
    drain();

    const std::lock_guard<std::mutex> sl (writeLock);
    writeSilence (fifo.takeTrailingGap());
    closePass();

    // A pass whose file could not be made, or that got nothing, leaves no take.
    for (auto it = passes.begin(); it != passes.end();)
    {
        if (it->numSamples == 0)
        {
            if (it->made)
                it->file.deleteFile();
            it = passes.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

} // namespace tracktion::engine
