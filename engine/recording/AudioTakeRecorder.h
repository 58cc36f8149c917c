#pragma once

#include "RecordingFifo.h"
#include "../io/RecordingThumbnailManager.h"
#include "../playback/PlayHead.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <mutex>

namespace tracktion::engine
{
class TakeFileStream;

/** Records one audio input into one target: the audio thread queues what the input hears
    (from the punch-in on, placed earlier by the latency to make up), the disk writer writes
    it into take files, one file per continuous pass over the timeline (a loop wrap or a
    locate starts the next), and feeds the first file's recording thumbnail with every pass,
    each sample where its edit time lies after the punch-in (a later pass over a loop draws
    over the one before).

    Made on the message thread with its first file open; process() runs on the audio
    thread, drain() on the writer thread, finish() on the message thread once the audio
    thread has let go of it. */
class AudioTakeRecorder
{
public:
    struct Options
    {
        /** The device's input channels the input reads, left first. */
        std::vector<int> channels;
        double sampleRate = 48000.0;
        /** The first take file's name with everything but %take% filled in, its extension,
            and the format and depth of the files. */
        juce::String expandedPattern, extension;
        juce::AudioFormat* format = nullptr;
        int bitDepth = 24;
        /** Edit sample of the punch-in: nothing heard before it is kept. */
        juce::int64 punchIn = 0;
        /** Samples the input is heard late: input + output latency + the record adjustment. */
        juce::int64 latencySamples = 0;
        /** With punch on, only edit samples inside the loop range are kept. */
        bool punch = false;
        bool looping = false;
        juce::Range<juce::int64> loopRange;
    };

    /** Opens the first take file; check getError() before use. */
    AudioTakeRecorder (Options, RecordingThumbnailManager&);
    ~AudioTakeRecorder();

    /** Why the first file could not be made (empty when it was). */
    const juce::String& getError() const noexcept           { return error; }
    /** The first take file (views find the thumbnail by it). */
    const juce::File& getFirstFile() const noexcept         { return firstFile; }
    RecordingThumbnailManager::Thumbnail::Ptr getThumbnail() const { return thumbnail; }

    //==============================================================================
    /** Audio thread: the device's inputs of the block, where the piece being played starts
        in it, and the stretches of the timeline the piece plays. */
    void process (const float* const* inputs, int numInputs, int pieceOffset,
                  const tracktion::graph::PlayHead::Chunk* chunks, int numChunks) noexcept;

    //==============================================================================
    /** Writer thread: writes what is queued; answers whether there was anything. */
    bool drain();

    /** Message thread, after the audio thread and the writer have let go: writes the rest,
        the silence of a final overrun, and closes the files. */
    void finish();

    /** One continuous pass written to its own file. */
    struct Pass
    {
        juce::File file;
        juce::int64 editStart = 0, numSamples = 0;
        /** Whether the file was made by this recorder (only such files are ever deleted). */
        bool made = false;
    };

    /** The passes written (after finish). */
    const std::vector<Pass>& getPasses() const noexcept     { return passes; }

    /** Samples lost: dropped for want of room in the FIFO, or not written because the file
        failed. */
    juce::int64 getNumSamplesLost() const noexcept;
    int getNumOverruns() const noexcept                     { return fifo.getNumOverruns(); }
    /** Why writing the take stopped before its end (a full disk), or empty (after finish). */
    const juce::String& getWriteError() const noexcept      { return writeError; }
    /** Whether a write of the take failed since it started (any thread): the file holds the
        whole writes before it, and nothing more of the take reaches it. */
    bool hasWriteFailed() const noexcept                    { return writeStopped.load(); }
    RecordingFifo& getFifo() noexcept                       { return fifo; }
    const Options& getOptions() const noexcept              { return options; }

private:
    const Options options;
    juce::String error;
    juce::File firstFile;
    RecordingThumbnailManager::Thumbnail::Ptr thumbnail;
    RecordingFifo fifo;

    // Audio thread.
    bool started = false;
    juce::int64 nextEditSample = 0;

    // Writer thread (and finish, once the writer has let go).
    std::mutex writeLock;
    std::vector<Pass> passes;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    TakeFileStream* stream = nullptr;   // owned by the writer
    std::vector<int> fixed;
    juce::String writeError;
    /** The edit sample just after the last one the current pass was handed. */
    juce::int64 passEnd = 0;
    bool writeFailed = false, passHasBlocks = false;
    std::atomic<juce::int64> samplesNotWritten { 0 };
    std::atomic<bool> writeStopped { false };
    juce::AudioBuffer<float> scratch, silence;

    void pushRange (const float* const* inputs, int numInputs, int offset, int numSamples, juce::int64 editStart) noexcept;
    void writeBlock (const RecordingFifo::Block&);
    void writeSamples (const juce::AudioBuffer<float>&, int numSamples, bool countIfLost = true);
    void writeSilence (juce::int64 numSamples);
    bool writeToFile (const juce::AudioBuffer<float>&, int start, int numSamples);
    bool startNextPass (juce::int64 editStart);
    void closePass();

    JUCE_DECLARE_NON_COPYABLE (AudioTakeRecorder)
};

} // namespace tracktion::engine
