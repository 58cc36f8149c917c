#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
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
    has is cut to the file's size, and reads past it give silence.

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
    /** Maps a WAV or AIFF file. Null when the file is not one of those or cannot be read. */
    static std::unique_ptr<GuardedAudioReader> open (const juce::File&);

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

    /** Clears the marks: drops a failed mapping, maps the file again as it is now and
        lets reads through. Answers whether the file is readable again. */
    bool validate();

private:
    struct Mapping;

    explicit GuardedAudioReader (const juce::File&);

    std::unique_ptr<Mapping> makeMapping();
    void adoptFormatOf (const Mapping&);
    void markFailed() noexcept;
    bool touchRange (juce::int64 startSample, juce::int64 numSamples, bool markOnLostPage) noexcept;
    void dropMapping();
    bool readPlain16 (const Mapping&, float* const* dest, int numDestChannels, int destOffset,
                      juce::int64 startSample, int numSamples) noexcept;
    bool readMapped (const Mapping&, int* const* dest, int numDestChannels, int destOffset,
                     juce::int64 startSample, int numSamples) noexcept;

    juce::File file;
    double sampleRate = 0.0;
    int numChannels = 0, bitsPerSample = 0;
    juce::int64 lengthInSamples = 0;

    std::atomic<Mapping*> mapping { nullptr };
    std::atomic<int> readsInFlight { 0 };
    std::atomic<bool> failed { false }, releaseWanted { false };
    std::mutex ownerLock;   // release and validate only; never taken by readers

    JUCE_DECLARE_NON_COPYABLE (GuardedAudioReader)
};

} // namespace tracktion::engine
