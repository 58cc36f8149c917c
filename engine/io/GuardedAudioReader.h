#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tracktion::engine
{

/** A memory-mapped WAV or AIFF file whose reads run inside guarded-read frames
    (mapped_read_guard), so that a lost page (the drive went away, the file was cut short)
    answers silence instead of ending the process.

    Threads:
    - read, getRange and touchPages may be called from any thread, the audio thread
      included: they never allocate, lock or wait.
    - open, releaseReaderIfWanted and validate run on the message or a background thread.

    Failure: when a guarded read faults, the rest of the destination is zeroed, the read
    answers false and the file is marked failed and asks for its reader to be released.
    Every later read answers silence (and false) until validate() is called. The owner
    (the audio-file cache) calls releaseReaderIfWanted() on its next update of the file to
    drop the lost mapping.

    Only what the file really holds is mapped: a header that claims more data than the file
    has is cut to the file's size, and reads past it give silence. The header is checked
    before it is mapped (audiocheck: 1 to 64 channels, PCM or float samples of a size the
    reader knows, a sane rate, chunks inside the file); a file that fails is not opened.

    Typical use by the audio-file cache and the render graph:
    @code
    auto reader = GuardedAudioReader::open (file);      // while building; null: not WAV/AIFF
    ...
    if (! reader->read (buffer, 0, startSample, numSamples))   // audio thread
        cache.noteFailedRead();                                  // silence was written
    ...
    reader->releaseReaderIfWanted();                    // the cache's next update of the file
    reader->validate();                                 // when told to validate the file again
    @endcode */
class GuardedAudioReader
{
public:
    /** Maps a WAV or AIFF file. Null when the file is not one of those, its header fails the
        checks, it cannot be read, or its samples start at an offset the converters cannot
        load from in place (callers then read it through the ordinary reader). */
    static std::unique_ptr<GuardedAudioReader> open (const juce::File&);

    /** The frames a WAV or AIFF file really holds: what its header claims, cut to the whole
        frames that lie in the file after the start of its data. -1 when the file is neither
        (or no reader opens it). Reads the header only. */
    static juce::int64 framesInFile (const juce::File&);

    ~GuardedAudioReader();

    const juce::File& getFile() const noexcept          { return file; }

    /** The file's format, as found by open or the last validate (message thread). */
    double getSampleRate() const noexcept               { return sampleRate; }
    int getNumChannels() const noexcept                 { return numChannels; }
    int getBitsPerSample() const noexcept               { return bitsPerSample; }
    /** The frames the file really holds (never more than its header claims). */
    juce::int64 getLengthInSamples() const noexcept     { return lengthInSamples; }

    /** Reads numSamples frames from startSample into dest[c][destOffset...]. Frames before
        the start or past the end of the file are silence; channels the file lacks get a
        copy of its last channel. Answers false, with silence where nothing could be read,
        when the file is marked failed, has no reader, or a lost page was hit. */
    bool read (float* const* dest, int numDestChannels, int destOffset,
               juce::int64 startSample, int numSamples) noexcept;

    /** The same into a buffer, all its channels. */
    bool read (juce::AudioBuffer<float>& dest, int destOffset, juce::int64 startSample, int numSamples) noexcept;

    /** A file handle of the reader's own for readCopied, for offline work (a render, a
        bounce): it may wait for the disk, and reads each frame once, where the first touch
        of a mapped page costs far more than copying the page with the system's read call.
        Closes the file when it goes. */
    class CopyHandle
    {
    public:
        ~CopyHandle();

    private:
        friend class GuardedAudioReader;
        CopyHandle (int fileDescriptor, std::uint64_t mappingGeneration) noexcept
            : fd (fileDescriptor), generation (mappingGeneration) {}

        int fd = -1;
        std::uint64_t generation = 0;

        JUCE_DECLARE_NON_COPYABLE (CopyHandle)
    };

    /** Opens a handle for readCopied (message thread or while building a render). Null when
        the file cannot be opened, or the process holds too many of these already: reads then
        go through the mapping. */
    std::unique_ptr<CopyHandle> openCopyHandle() const;

    /** As read(), for offline work only: 16-bit little-endian WAV frames are copied with the
        system's read call through the handle (it may wait for the disk) and converted as
        read() converts them, so the samples are the same. Other formats, a handle opened
        before the file was mapped again, or a null handle read through the mapping. A file
        that holds fewer frames than its mapping marks the file as a lost page does. */
    bool readCopied (const CopyHandle*, float* const* dest, int numDestChannels, int destOffset,
                     juce::int64 startSample, int numSamples) noexcept;

    /** Asks the system to bring a range of the file into its cache ahead of copied reads
        through the handle (without mapping it). Falls back to prefetchPages for a handle
        opened before the file was mapped again, or a null one. */
    bool prefetchCopied (const CopyHandle*, juce::int64 startSample, juce::int64 numSamples) noexcept;

    /** The lowest and highest value of each of the first numChannelsToRead channels over
        a range. On failure answers false and leaves results as they were. */
    bool getRange (juce::int64 startSample, juce::int64 numSamples,
                   juce::Range<float>* results, int numChannelsToRead) noexcept;

    /** Brings the mapped pages of a range into memory, one touch per page, so that a later
        read on the audio thread does not wait for the disk. A lost page marks the file as
        a failed read does and stops the touching. */
    bool touchPages (juce::int64 startSample, juce::int64 numSamples) noexcept;

    /** touchPages for reading ahead of a render: a lost page only stops the touching and
        answers false. The file is not marked, so every frame still there plays; the read
        that needs the lost page marks the file when the render gets there. */
    bool prefetchPages (juce::int64 startSample, juce::int64 numSamples) noexcept;

    /** A guarded read of this file failed; reads answer silence until validate(). */
    bool hasFailed() const noexcept                     { return failed.load(); }

    /** A failed read asked for the mapped reader to be dropped. */
    bool isReaderReleaseWanted() const noexcept         { return releaseWanted.load(); }

    /** Drops the mapped reader when a failed read asked for it and no read is running.
        Answers whether it was dropped (it is asked again on the next call otherwise). */
    bool releaseReaderIfWanted();

    /** Clears the marks: drops a failed mapping, or one of a file whose size changed on disk
        since it was mapped (cut short, then written whole again), maps the file again as it
        is now and lets reads through. Answers whether the file is readable again. */
    bool validate();

private:
    struct Mapping;

    explicit GuardedAudioReader (const juce::File&);

    std::unique_ptr<Mapping> makeMapping();
    void adoptFormatOf (const Mapping&);
    void markFailed() noexcept;
    bool touchRange (juce::int64 startSample, juce::int64 numSamples, bool markOnLostPage) noexcept;
    void dropMapping();
    bool readFrames (const CopyHandle*, float* const* dest, int numDestChannels, int destOffset,
                     juce::int64 startSample, int numSamples) noexcept;
    bool readPlain16 (const Mapping&, float* const* dest, int numDestChannels, int destOffset,
                      juce::int64 startSample, int numSamples) noexcept;
    bool readPlain16Copied (const Mapping&, int fd, float* const* dest, int numDestChannels, int destOffset,
                            juce::int64 startSample, int numSamples) noexcept;
    bool readMapped (const Mapping&, int* const* dest, int numDestChannels, int destOffset,
                     juce::int64 startSample, int numSamples) noexcept;

    juce::File file;
    double sampleRate = 0.0;
    int numChannels = 0, bitsPerSample = 0;
    juce::int64 lengthInSamples = 0;
    juce::int64 mappedFileSize = -1;    // the file's size when the mapping in use was made

    std::atomic<Mapping*> mapping { nullptr };
    std::uint64_t mappingsMade = 0;     // numbers each mapping, for the copy handles
    std::atomic<int> readsInFlight { 0 };
    std::atomic<bool> failed { false }, releaseWanted { false };
    std::mutex ownerLock;   // release and validate only; never taken by readers

    JUCE_DECLARE_NON_COPYABLE (GuardedAudioReader)
};

} // namespace tracktion::engine
