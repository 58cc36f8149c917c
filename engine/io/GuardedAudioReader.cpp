#include "GuardedAudioReader.h"

#include "CheckedAudioFormat.h"
#include "MappedReadGuard.h"

#include <cstdint>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace tracktion::engine
{
namespace guarded_audio_reader_detail
{
    // The mapped reader keeps its layout (where frame n lies in the file) protected; reads
    // need it to stop each guarded step at a page boundary.
    struct MappedReaderAccess : juce::MemoryMappedAudioFormatReader
    {
        static juce::int64 filePositionOf (const juce::MemoryMappedAudioFormatReader& r, juce::int64 sample) noexcept
        {
            return (r.*(&MappedReaderAccess::sampleToFilePos)) (sample);
        }

        static const void* addressOf (const juce::MemoryMappedAudioFormatReader& r, juce::int64 sample) noexcept
        {
            return (r.*(&MappedReaderAccess::sampleToPointer)) (sample);
        }
    };

    /** Asks the kernel to bring a mapped range into memory in one call, without a fault per
        page. Answers false when it could not (an older kernel, or a page that cannot be
        read: the kernel reports that instead of raising a bus error); the caller then touches
        the pages one by one under the guard, which finds the lost page. */
    static bool populateMapped (const void* first, const void* last, juce::int64 pageSize) noexcept
    {
        auto from = reinterpret_cast<std::uintptr_t> (first);
        auto to = reinterpret_cast<std::uintptr_t> (last);
        auto page = (std::uintptr_t) pageSize;
        auto start = from - from % page;

        if (to < from)
            return false;

       #ifdef MADV_POPULATE_READ
        return madvise (reinterpret_cast<void*> (start), (size_t) (to - start + 1), MADV_POPULATE_READ) == 0;
       #else
        return false;
       #endif
    }

    // Copy handles open across the process, and the most allowed at a time (each holds a
    // file descriptor).
    inline std::atomic<int> copyHandlesOpen { 0 };
    constexpr int mostCopyHandles = 256;

    // Channels getRange computes on the stack before handing results over.
    constexpr int maxRangeChannels = 64;

    /** A mapped reader of a WAV or AIFF file whose header passed the checks (audiocheck): its
        channels are 1 to 64, its length no more than the file holds. */
    static juce::MemoryMappedAudioFormatReader* createMappedReader (const juce::File& f)
    {
        CheckedAudioFormat wav (std::make_unique<juce::WavAudioFormat>(), CheckedAudioFormat::Header::wav);

        if (auto* r = wav.createMemoryMappedReader (f))
            return r;

        CheckedAudioFormat aiff (std::make_unique<juce::AiffAudioFormat>(), CheckedAudioFormat::Header::aiff);
        return aiff.createMemoryMappedReader (f);
    }

    /** Frames the file holds past the reader's first frame, never more than its header claims. */
    static juce::int64 framesHeld (const juce::MemoryMappedAudioFormatReader& r, const juce::File& f,
                                   juce::int64 dataStart, juce::int64 bytesPerFrame) noexcept
    {
        if (bytesPerFrame <= 0)
            return 0;

        auto inFile = juce::jmax ((juce::int64) 0, (f.getSize() - dataStart) / bytesPerFrame);
        return juce::jmin (inFile, juce::jmax ((juce::int64) 0, r.lengthInSamples));
    }

    /** True when every sample of the mapping lies at an address its converter may load from:
        the framework's converters read 16-bit, 32-bit and 64-bit samples in place as whole
        words (24-bit and 8-bit ones byte by byte), and the mapping keeps the file's offset
        within a page. A file whose samples start elsewhere (an AIFF sound offset, a WAV chunk
        of 2 bytes before 32-bit data) is read through the ordinary reader, which copies. */
    static bool samplesLieAligned (juce::int64 dataStart, juce::int64 bytesPerFrame, unsigned int numChannels) noexcept
    {
        if (numChannels == 0 || bytesPerFrame % (juce::int64) numChannels != 0)
            return false;

        const auto sampleBytes = bytesPerFrame / (juce::int64) numChannels;
        const auto wordBytes = juce::jmin ((juce::int64) 8, sampleBytes & -sampleBytes);   // its lowest power of two
        return wordBytes > 0 && dataStart % wordBytes == 0;
    }

    /** A RIFF or RF64 file: WAV with little-endian samples (not the big-endian RIFX). */
    static bool isLittleEndianWav (const juce::File& f)
    {
        char tag[4] = {};
        juce::FileInputStream in (f);
        if (! in.openedOk() || in.read (tag, 4) != 4)
            return false;
        return std::memcmp (tag, "RIFF", 4) == 0 || std::memcmp (tag, "RF64", 4) == 0;
    }

    /** Frames of interleaved 16-bit little-endian samples into float channels, scaled as
        the reader's own conversion scales them (the sample over 32768, exactly). */
    static void convertPlain16 (const unsigned char* frames, int fileChannels, float* const* dest,
                                int numDestChannels, int destOffset, int numFrames) noexcept
    {
        constexpr float scale = 1.0f / 32768.0f;

       #if JUCE_LITTLE_ENDIAN
        // Samples as they lie in the file (a RIFF data chunk starts on an even byte); loops
        // the compiler turns into vector code.
        auto* in = reinterpret_cast<const std::int16_t*> (frames);
        auto aligned = reinterpret_cast<std::uintptr_t> (frames) % alignof (std::int16_t) == 0;

        if (aligned && fileChannels == 2 && numDestChannels >= 2 && dest[0] != nullptr && dest[1] != nullptr)
        {
            auto* left = dest[0] + destOffset;
            auto* right = dest[1] + destOffset;

            for (int i = 0; i < numFrames; ++i)
            {
                left[i] = (float) in[2 * i] * scale;
                right[i] = (float) in[2 * i + 1] * scale;
            }
            return;
        }

        if (aligned)
        {
            for (int c = 0; c < juce::jmin (fileChannels, numDestChannels); ++c)
                if (auto* out = dest[c])
                    for (int i = 0; i < numFrames; ++i)
                        out[destOffset + i] = (float) in[(size_t) i * (size_t) fileChannels + (size_t) c] * scale;
            return;
        }
       #endif

        for (int c = 0; c < juce::jmin (fileChannels, numDestChannels); ++c)
        {
            auto* out = dest[c];
            if (out == nullptr)
                continue;

            for (int i = 0; i < numFrames; ++i)
            {
                auto* b = frames + 2 * ((size_t) i * (size_t) fileChannels + (size_t) c);
                out[destOffset + i] = (float) (std::int16_t) (std::uint16_t) (b[0] | (b[1] << 8)) * scale;
            }
        }
    }

    static void clearChannels (float* const* dest, int numDestChannels, int offset, int num) noexcept
    {
        for (int c = 0; c < numDestChannels; ++c)
            if (dest[c] != nullptr)
                std::memset (dest[c] + offset, 0, sizeof (float) * (size_t) num);
    }
}

/** One mapping of the file: the reader and what the file really holds. */
struct GuardedAudioReader::Mapping
{
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader;
    juce::int64 available = 0;      // frames inside the file, never more than the header claims
    juce::int64 dataStart = 0;      // file position of frame 0
    juce::int64 bytesPerFrame = 0;
    juce::int64 pageSize = 4096;
    bool plain16 = false;           // 16-bit little-endian frames, read straight from the mapping
    std::uint64_t generation = 0;   // which mapping of the reader this is

    /** Frames from startSample up to the next page boundary, at least one. */
    juce::int64 framesInPage (juce::int64 startSample) const noexcept
    {
        auto position = dataStart + startSample * bytesPerFrame;
        auto pageEnd = (position / pageSize + 1) * pageSize;
        return juce::jmax ((juce::int64) 1, (pageEnd - position) / bytesPerFrame);
    }
};

std::unique_ptr<GuardedAudioReader> GuardedAudioReader::open (const juce::File& f)
{
    std::unique_ptr<GuardedAudioReader> reader (new GuardedAudioReader (f));
    auto m = reader->makeMapping();

    if (m == nullptr)
        return {};

    reader->adoptFormatOf (*m);
    reader->mapping.store (m.release());
    return reader;
}

GuardedAudioReader::GuardedAudioReader (const juce::File& f) : file (f) {}

juce::int64 GuardedAudioReader::framesInFile (const juce::File& f)
{
    using namespace guarded_audio_reader_detail;
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader (createMappedReader (f));

    if (reader == nullptr || reader->numChannels == 0 || reader->numChannels > (unsigned int) audiocheck::mostChannels)
        return -1;

    const auto dataStart = MappedReaderAccess::filePositionOf (*reader, 0);
    return framesHeld (*reader, f, dataStart, MappedReaderAccess::filePositionOf (*reader, 1) - dataStart);
}

GuardedAudioReader::~GuardedAudioReader()
{
    delete mapping.exchange (nullptr);
}

std::unique_ptr<GuardedAudioReader::Mapping> GuardedAudioReader::makeMapping()
{
    using namespace guarded_audio_reader_detail;

    auto m = std::make_unique<Mapping>();
    m->generation = ++mappingsMade;
    m->reader.reset (createMappedReader (file));

    if (m->reader == nullptr || m->reader->numChannels == 0 || m->reader->numChannels > (unsigned int) audiocheck::mostChannels)
        return {};

    m->dataStart = MappedReaderAccess::filePositionOf (*m->reader, 0);
    m->bytesPerFrame = MappedReaderAccess::filePositionOf (*m->reader, 1) - m->dataStart;
    m->pageSize = juce::jmax ((juce::int64) 1, (juce::int64) sysconf (_SC_PAGESIZE));

    if (m->bytesPerFrame <= 0 || ! samplesLieAligned (m->dataStart, m->bytesPerFrame, m->reader->numChannels))
        return {};

    m->plain16 = m->reader->bitsPerSample == 16 && ! m->reader->usesFloatingPointData
                  && m->bytesPerFrame == 2 * (juce::int64) m->reader->numChannels
                  && isLittleEndianWav (file);

    m->available = framesHeld (*m->reader, file, m->dataStart, m->bytesPerFrame);

    if (m->available > 0 && ! m->reader->mapSectionOfFile ({ 0, m->available }))
        return {};

    if (m->available > 0)
    {
        auto mapped = m->reader->getMappedSection();

        if (mapped.getStart() != 0)
            return {};

        m->available = juce::jmin (m->available, mapped.getEnd());
    }

    return m;
}

void GuardedAudioReader::adoptFormatOf (const Mapping& m)
{
    sampleRate = m.reader->sampleRate;
    numChannels = (int) m.reader->numChannels;
    bitsPerSample = (int) m.reader->bitsPerSample;
    lengthInSamples = m.available;
    mappedFileSize = file.getSize();
}

void GuardedAudioReader::markFailed() noexcept
{
    // Failed first: a release that sees the request must also see reads turned away.
    failed.store (true);
    releaseWanted.store (true);
}

//==============================================================================
bool GuardedAudioReader::read (juce::AudioBuffer<float>& dest, int destOffset, juce::int64 startSample, int numSamples) noexcept
{
    return read (dest.getArrayOfWritePointers(), dest.getNumChannels(), destOffset, startSample, numSamples);
}

bool GuardedAudioReader::read (float* const* dest, int numDestChannels, int destOffset,
                               juce::int64 startSample, int numSamples) noexcept
{
    return readFrames (nullptr, dest, numDestChannels, destOffset, startSample, numSamples);
}

bool GuardedAudioReader::readCopied (const CopyHandle* handle, float* const* dest, int numDestChannels, int destOffset,
                                     juce::int64 startSample, int numSamples) noexcept
{
    return readFrames (handle, dest, numDestChannels, destOffset, startSample, numSamples);
}

bool GuardedAudioReader::readFrames (const CopyHandle* handle, float* const* dest, int numDestChannels, int destOffset,
                                     juce::int64 startSample, int numSamples) noexcept
{
    using namespace guarded_audio_reader_detail;

    if (numSamples <= 0 || numDestChannels <= 0)
        return true;

    readsInFlight.fetch_add (1);
    auto* m = failed.load() ? nullptr : mapping.load();
    bool ok = m != nullptr;

    if (! ok)
    {
        clearChannels (dest, numDestChannels, destOffset, numSamples);
    }
    else
    {
        // Frames outside the file are silence; the rest comes from the mapping.
        auto first = juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, -startSample);
        auto end = juce::jlimit (first, (juce::int64) numSamples, m->available - startSample);

        clearChannels (dest, numDestChannels, destOffset, (int) first);
        clearChannels (dest, numDestChannels, destOffset + (int) end, numSamples - (int) end);

        if (end > first)
        {
            auto fileChannels = juce::jmin ((int) m->reader->numChannels, numDestChannels);
            auto asInt = reinterpret_cast<int* const*> (dest);

            if (m->plain16 && handle != nullptr && handle->generation == m->generation)
                ok = readPlain16Copied (*m, handle->fd, dest, fileChannels, destOffset + (int) first,
                                        startSample + first, (int) (end - first));
            else if (m->plain16)
                ok = readPlain16 (*m, dest, fileChannels, destOffset + (int) first,
                                  startSample + first, (int) (end - first));
            else
                ok = readMapped (*m, asInt, fileChannels, destOffset + (int) first,
                                 startSample + first, (int) (end - first));

            if (! m->reader->usesFloatingPointData && ! m->plain16)
                for (int c = 0; c < fileChannels; ++c)
                    if (dest[c] != nullptr)
                        juce::FloatVectorOperations::convertFixedToFloat (dest[c] + destOffset + first,
                                                                          asInt[c] + destOffset + first,
                                                                          1.0f / (float) 0x7fffffff, (int) (end - first));

            for (int c = fileChannels; c < numDestChannels; ++c)
                if (dest[c] != nullptr && dest[fileChannels - 1] != nullptr)
                    std::memcpy (dest[c] + destOffset, dest[fileChannels - 1] + destOffset, sizeof (float) * (size_t) numSamples);
        }
    }

    readsInFlight.fetch_sub (1);
    return ok;
}

bool GuardedAudioReader::readPlain16 (const Mapping& m, float* const* dest, int numDestChannels, int destOffset,
                                      juce::int64 startSample, int numSamples) noexcept
{
    using guarded_audio_reader_detail::MappedReaderAccess;

    // As readMapped: one guarded step per page, everything before a lost page delivered.
    for (int done = 0; done < numSamples;)
    {
        auto step = (int) juce::jmin ((juce::int64) (numSamples - done), m.framesInPage (startSample + done));
        auto stepOffset = destOffset + done;
        auto* frames = static_cast<const unsigned char*> (MappedReaderAccess::addressOf (*m.reader, startSample + done));

        bool ran = mapped_read_guard::run ([&]
        {
            guarded_audio_reader_detail::convertPlain16 (frames, (int) m.reader->numChannels, dest, numDestChannels,
                                                         stepOffset, step);
        });

        if (! ran)
        {
            guarded_audio_reader_detail::clearChannels (dest, numDestChannels, stepOffset, numSamples - done);
            markFailed();
            return false;
        }

        done += step;
    }

    return true;
}

bool GuardedAudioReader::readPlain16Copied (const Mapping& m, int fd, float* const* dest, int numDestChannels, int destOffset,
                                            juce::int64 startSample, int numSamples) noexcept
{
    // Whole frames per call, as many as the buffer holds; a short read means the file holds
    // less than it did when it was mapped: what came is delivered, silence after it.
    alignas (16) unsigned char bytes[16384];
    const auto frameBytes = (size_t) m.bytesPerFrame;
    const int framesPerCall = (int) juce::jmax ((size_t) 1, sizeof (bytes) / frameBytes);

    if (frameBytes > sizeof (bytes))
        return readPlain16 (m, dest, numDestChannels, destOffset, startSample, numSamples);

    for (int done = 0; done < numSamples;)
    {
        const int wanted = juce::jmin (framesPerCall, numSamples - done);
        const auto wantedBytes = (size_t) wanted * frameBytes;
        const auto position = m.dataStart + (startSample + done) * m.bytesPerFrame;
        size_t got = 0;

        while (got < wantedBytes)
        {
            const auto n = ::pread (fd, bytes + got, wantedBytes - got, (off_t) (position + (juce::int64) got));

            if (n < 0 && errno == EINTR)
                continue;

            if (n <= 0)
                break;

            got += (size_t) n;
        }

        const int frames = (int) (got / frameBytes);
        guarded_audio_reader_detail::convertPlain16 (bytes, (int) m.reader->numChannels, dest, numDestChannels,
                                                     destOffset + done, frames);

        if (frames < wanted)
        {
            guarded_audio_reader_detail::clearChannels (dest, numDestChannels, destOffset + done + frames,
                                                        numSamples - done - frames);
            markFailed();
            return false;
        }

        done += wanted;
    }

    return true;
}

std::unique_ptr<GuardedAudioReader::CopyHandle> GuardedAudioReader::openCopyHandle() const
{
    using namespace guarded_audio_reader_detail;
    auto* m = mapping.load();

    if (m == nullptr || failed.load() || ! m->plain16)
        return {};

    // Handles are few at a time: past the limit, reads go through the mapping.
    if (copyHandlesOpen.fetch_add (1) >= mostCopyHandles)
    {
        copyHandlesOpen.fetch_sub (1);
        return {};
    }

    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
    {
        copyHandlesOpen.fetch_sub (1);
        return {};
    }

    return std::unique_ptr<CopyHandle> (new CopyHandle (fd, m->generation));
}

GuardedAudioReader::CopyHandle::~CopyHandle()
{
    ::close (fd);
    guarded_audio_reader_detail::copyHandlesOpen.fetch_sub (1);
}

bool GuardedAudioReader::readMapped (const Mapping& m, int* const* dest, int numDestChannels, int destOffset,
                                     juce::int64 startSample, int numSamples) noexcept
{
    // One guarded step per page, so that everything before a lost page is delivered.
    for (int done = 0; done < numSamples;)
    {
        auto step = (int) juce::jmin ((juce::int64) (numSamples - done), m.framesInPage (startSample + done));
        auto* reader = m.reader.get();
        auto stepOffset = destOffset + done;
        auto stepStart = startSample + done;

        bool ran = mapped_read_guard::run ([&]
        {
            reader->readSamples (dest, numDestChannels, stepOffset, stepStart, step);
        });

        if (! ran)
        {
            for (int c = 0; c < numDestChannels; ++c)
                if (dest[c] != nullptr)
                    std::memset (dest[c] + stepOffset, 0, sizeof (int) * (size_t) (numSamples - done));

            markFailed();
            return false;
        }

        done += step;
    }

    return true;
}

bool GuardedAudioReader::getRange (juce::int64 startSample, juce::int64 numSamples,
                                   juce::Range<float>* results, int numChannelsToRead) noexcept
{
    using namespace guarded_audio_reader_detail;

    readsInFlight.fetch_add (1);
    auto* m = failed.load() ? nullptr : mapping.load();
    bool ok = m != nullptr;

    if (ok)
    {
        auto start = juce::jlimit ((juce::int64) 0, m->available, startSample);
        auto end = juce::jlimit (start, m->available, startSample + numSamples);
        auto channels = juce::jlimit (0, juce::jmin (maxRangeChannels, (int) m->reader->numChannels), numChannelsToRead);
        juce::Range<float> levels[maxRangeChannels];
        auto* reader = m->reader.get();

        if (end > start && channels > 0)
            ok = mapped_read_guard::run ([&] { reader->readMaxLevels (start, end - start, levels, channels); });

        if (ok)
            for (int c = 0; c < numChannelsToRead; ++c)
                results[c] = c < channels ? levels[c] : juce::Range<float>();
    }

    readsInFlight.fetch_sub (1);
    return ok;
}

bool GuardedAudioReader::touchPages (juce::int64 startSample, juce::int64 numSamples) noexcept
{
    return touchRange (startSample, numSamples, true);
}

bool GuardedAudioReader::prefetchPages (juce::int64 startSample, juce::int64 numSamples) noexcept
{
    return touchRange (startSample, numSamples, false);
}

bool GuardedAudioReader::prefetchCopied (const CopyHandle* handle, juce::int64 startSample, juce::int64 numSamples) noexcept
{
    readsInFlight.fetch_add (1);
    auto* m = failed.load() ? nullptr : mapping.load();
    const bool copied = m != nullptr && handle != nullptr && handle->generation == m->generation;
    bool ok = m != nullptr;

    if (copied)
    {
        auto end = juce::jlimit ((juce::int64) 0, m->available, startSample + numSamples);
        auto begin = juce::jlimit ((juce::int64) 0, end, startSample);

        if (begin < end)
            ok = ::posix_fadvise (handle->fd, (off_t) (m->dataStart + begin * m->bytesPerFrame),
                                  (off_t) ((end - begin) * m->bytesPerFrame), POSIX_FADV_WILLNEED) == 0;
    }

    readsInFlight.fetch_sub (1);
    return copied ? ok : prefetchPages (startSample, numSamples);
}

bool GuardedAudioReader::touchRange (juce::int64 startSample, juce::int64 numSamples, bool markOnLostPage) noexcept
{
    readsInFlight.fetch_add (1);
    auto* m = failed.load() ? nullptr : mapping.load();
    bool ok = m != nullptr;

    if (ok)
    {
        auto end = juce::jlimit ((juce::int64) 0, m->available, startSample + numSamples);
        auto begin = juce::jmax ((juce::int64) 0, startSample);
        auto* reader = m->reader.get();

        if (begin < end)
        {
            using guarded_audio_reader_detail::MappedReaderAccess;
            auto* first = static_cast<const char*> (MappedReaderAccess::addressOf (*reader, begin));
            auto* last = static_cast<const char*> (MappedReaderAccess::addressOf (*reader, end - 1)) + m->bytesPerFrame - 1;

            if (guarded_audio_reader_detail::populateMapped (first, last, m->pageSize))
                begin = end;
        }

        for (auto s = begin; s < end; s += m->framesInPage (s))
        {
            if (! mapped_read_guard::run ([&] { reader->touchSample (s); }))
            {
                if (markOnLostPage)
                    markFailed();
                ok = false;
                break;
            }
        }
    }

    readsInFlight.fetch_sub (1);
    return ok;
}

//==============================================================================
bool GuardedAudioReader::releaseReaderIfWanted()
{
    const std::lock_guard<std::mutex> lock (ownerLock);

    if (! releaseWanted.load() || readsInFlight.load() != 0)
        return false;

    dropMapping();
    return true;
}

void GuardedAudioReader::dropMapping()
{
    // Reads that start from here on see the failed mark and leave the mapping alone.
    delete mapping.exchange (nullptr);
    releaseWanted.store (false);
}

bool GuardedAudioReader::validate()
{
    const std::lock_guard<std::mutex> lock (ownerLock);

    if (! failed.load() && mapping.load() != nullptr)
    {
        if (file.getSize() == mappedFileSize)
            return true;

        // The file changed size under a mapping that still reads: reads are turned away
        // while it is mapped again as it is now.
        markFailed();
    }

    if (mapping.load() != nullptr)
    {
        // Failed reads are turned away, so the wait is only for reads already past the check.
        while (readsInFlight.load() != 0)
            std::this_thread::yield();

        dropMapping();
    }

    auto m = makeMapping();

    if (m == nullptr)
        return false;

    adoptFormatOf (*m);
    mapping.store (m.release());
    releaseWanted.store (false);
    failed.store (false);
    return true;
}

} // namespace tracktion::engine
