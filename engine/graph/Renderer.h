#pragma once

#include "../model/Edit.h"
#include "../model/UIBehaviour.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace tracktion::engine
{
class Clip;
class EditRenderGraph;
class RenderBlockQueue;
class SourceReadAhead;

/** Offline rendering of an edit (or some of its tracks) to an audio file, through the
    same graph that plays it. */
class Renderer
{
public:
    /** What to render and how to write it. */
    struct Parameters
    {
        /** Parameters for an edit: every track, the whole edit, WAV at 44.1 kHz 24 bits. */
        explicit Parameters (Edit&);

        Engine* engine = nullptr;
        Edit* edit = nullptr;

        juce::File destFile;
        /** The format to write; null chooses by the destination's extension (WAV when unknown). */
        juce::AudioFormat* audioFormat = nullptr;
        /** 16, 24 or 32 (32 writes floating point where the format can). */
        int bitDepth = 24;
        bool ditheringEnabled = false;
        int blockSizeForAudio = 512;
        double sampleRateForAudio = 44100.0;
        TimeRange time;

        bool shouldNormalise = false;
        float normaliseToLevelDb = 0.0f;
        bool trimSilenceAtEnds = false;

        /** Bits over the edit's list of all tracks. */
        juce::BigInteger tracksToDo;
        bool usePlugins = true;
        bool useMasterPlugins = true;
        /** When not empty, only these clips play. */
        juce::Array<Clip*> allowedClips;
        /** When valid, that track's output is what its pre-fader sends pick up (its plug-ins
            up to its first send before the fader, the send's trim applied): the pre-fader
            freeze of the track. */
        EditItemID preFaderTapOf;

        /** Converts, dithers and writes the file on a thread of its own, fed through a
            bounded queue, while the graph renders on (in batches of blocks where that
            changes nothing); off, the render thread renders and writes block by block
            itself. The file is the same either way. */
        bool useWriterThread = true;
        /** Brings the memory-mapped sources into memory on a thread of its own, a few
            seconds ahead of the render, so the render threads do not wait for them. */
        bool readSourcesAhead = true;

        /** Written into the file with the audio (the format's metadata keys, such as the
            broadcast-wave time reference). */
        juce::StringPairArray metadata;
    };

    /** A render run in slices: each runJob renders a little and answers whether it needs
        running again. Stop it with signalJobShouldExit; a failure leaves its text in
        errorMessage (empty on success). */
    class RenderTask : public ThreadPoolJobWithProgress
    {
    public:
        RenderTask (const juce::String& taskDescription, const Parameters&, std::atomic<float>* progressToUpdate);
        ~RenderTask() override;

        JobStatus runJob() override;
        float getCurrentTaskProgress() override     { return progress.load(); }

        juce::String errorMessage;

        /** How often the render waited for its writer thread to free a block. */
        int getNumWaitsForWriter() const noexcept;

    private:
        Parameters params;
        std::atomic<float>* progressToUpdate = nullptr;
        std::atomic<float> progress { 0.0f };
        std::unique_ptr<Edit::ScopedRenderStatus> renderStatus;
        std::unique_ptr<EditRenderGraph> graph;
        std::unique_ptr<juce::AudioFormatWriter> writer;
        std::unique_ptr<RenderBlockQueue> writerQueue;
        std::unique_ptr<SourceReadAhead> readAhead;
        juce::AudioBuffer<float> block, whole;
        juce::AudioBuffer<float> intBlock;   // holds ints for integer formats (same size as floats)
        juce::int64 graphPosition = 0, framesToSkip = 0, framesDone = 0, totalFrames = 0;
        int bitsToWrite = 24, waitsForWriter = 0, batchSize = 512, writeBlockSize = 512;
        bool keepInMemory = false;
        juce::Random ditherRandom { 0x5eed };

        bool start();
        bool renderSlice();
        bool finish();
        void setProgress (float);
        void applyDither (juce::AudioBuffer<float>&, int startSample, int numSamples);
        bool writeBlock (juce::AudioBuffer<float>&, int numSamples);
        bool writeRange (juce::AudioBuffer<float>&, int startSample, int numSamples);
        bool fail (const juce::String&);
        bool failToWrite();
    };

    /** Renders to the destination file, blocking (the interface's progress hook runs
        the task); answers the file, or a null file when the render failed (the reason
        goes to the interface's warning). */
    static juce::File renderToFile (const juce::String& taskDescription, const Parameters&);

    /** Switches every plug-in of the edit off (deinitialised), so the next graph
        prepares each afresh, e.g. at a render's rate and block size. */
    static void turnOffAllPlugins (Edit&);

    /** The peak normalising and silence trimming applied to a rendered buffer; exposed
        for the renderer's own tests. Answers the number of frames kept. */
    static int trimSilence (juce::AudioBuffer<float>&, int numFrames);
    static void normalise (juce::AudioBuffer<float>&, int numFrames, float levelDb);

    /** Below this a sample counts as silence when trimming. */
    static constexpr float silenceThresholdDb = -90.0f;
};

namespace render_utils
{
    /** The task for a render, to be run step by step; null when the parameters cannot
        make one (no edit, an empty range). */
    std::unique_ptr<Renderer::RenderTask> createRenderTask (const Renderer::Parameters&, const juce::String& taskDescription,
                                                            std::atomic<float>* progressToUpdate,
                                                            juce::AudioFormatWriter::ThreadedWriter::IncomingDataReceiver*);
}

} // namespace tracktion::engine
