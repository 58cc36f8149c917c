#include "Renderer.h"

#include "AudioFileCache.h"
#include "EditRenderGraph.h"
#include "RenderBlockQueue.h"
#include "SourceReadAhead.h"
#include "../model/EditTracks.h"

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace tracktion::engine
{

namespace renderer_detail
{
    // Blocks rendered per step of a task: small enough for a responsive progress and stop.
    constexpr int blocksPerSlice = 64;
    // How far ahead of the render its sources are brought into memory, in steps of a chunk.
    constexpr double readAheadSeconds = 4.0, readAheadChunkSeconds = 0.25;

    /** Deletes the file a render replaces. Its name goes at once; freeing its blocks (for a
        file of some megabytes, milliseconds on a journalling file system, before the render
        could start) is left to a thread of its own, which closes the last handle on them.
        A reader that has the old file open keeps it whole, as with a plain delete. */
    inline bool deleteReplacedFile (const juce::File& f)
    {
        if (f.isDirectory())
            return f.deleteFile();

        const auto path = f.getFullPathName();
        const int handle = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);

        if (::unlink (path.toRawUTF8()) != 0)
        {
            if (handle >= 0)
                ::close (handle);
            return false;
        }

        if (handle >= 0)
        {
            try
            {
                std::thread ([handle] { ::close (handle); }).detach();
            }
            catch (const std::system_error&)
            {
                ::close (handle);
            }
        }

        return true;
    }
}

Renderer::Parameters::Parameters (Edit& e) : engine (&e.engine), edit (&e)
{
    time = { TimePosition(), TimePosition() + e.getLength() };
    auto numTracks = getAllTracks (e).size();
    if (numTracks > 0)
        tracksToDo.setRange (0, numTracks, true);
}

//==============================================================================
Renderer::RenderTask::RenderTask (const juce::String& desc, const Parameters& p, std::atomic<float>* progressTarget)
    : ThreadPoolJobWithProgress (desc), params (p), progressToUpdate (progressTarget)
{
    if (params.edit != nullptr)
        renderStatus = std::make_unique<Edit::ScopedRenderStatus> (*params.edit, false);
}

Renderer::RenderTask::~RenderTask()
{
    readAhead.reset();
    writerQueue.reset();
    writer.reset();
    graph.reset();
}

void Renderer::RenderTask::setProgress (float p)
{
    progress.store (p);
    if (progressToUpdate != nullptr)
        progressToUpdate->store (p, std::memory_order_release);
}

bool Renderer::RenderTask::fail (const juce::String& message)
{
    errorMessage = message;
    readAhead.reset();
    writerQueue.reset();
    writer.reset();
    params.destFile.deleteFile();
    return false;
}

juce::ThreadPoolJob::JobStatus Renderer::RenderTask::runJob()
{
    if (graph == nullptr && ! start())
        return jobHasFinished;

    if (shouldExit())
    {
        fail (TRANS("The render was stopped"));
        return jobHasFinished;
    }

    if (framesDone < totalFrames)
    {
        if (! renderSlice())
            return jobHasFinished;
        if (framesDone < totalFrames)
            return jobNeedsRunningAgain;
    }

    if (finish())
        setProgress (1.0f);
    return jobHasFinished;
}

bool Renderer::RenderTask::start()
{
    if (params.edit == nullptr || params.engine == nullptr)
        return fail (TRANS("Nothing to render"));

    auto rate = params.sampleRateForAudio > 0.0 ? params.sampleRateForAudio : 44100.0;
    auto blockSize = juce::jlimit (16, 65536, params.blockSizeForAudio);
    totalFrames = (juce::int64) std::llround (params.time.getLength().inSeconds() * rate);

    if (totalFrames <= 0)
        return fail (TRANS("The range to render is empty"));

    auto& formats = params.engine->getAudioFormatManager();
    auto* format = params.audioFormat;
    if (format == nullptr)
        format = formats.findFormatForFileExtension (params.destFile.getFileExtension());
    if (format == nullptr || ! format->canDoStereo())
        format = formats.findFormatForFileExtension (".wav");

    bitsToWrite = params.bitDepth == 16 || params.bitDepth == 32 ? params.bitDepth : 24;
    if (! format->getPossibleBitDepths().contains (bitsToWrite))
        bitsToWrite = 24;

    if (! params.destFile.getParentDirectory().createDirectory()
        || (params.destFile.exists() && ! renderer_detail::deleteReplacedFile (params.destFile)))
        return fail (TRANS("Couldn't write to the file") + ": " + params.destFile.getFullPathName());

    auto stream = std::make_unique<juce::FileOutputStream> (params.destFile);
    if (stream->failedToOpen())
        return fail (TRANS("Couldn't open the file") + ": " + params.destFile.getFullPathName());

    writer.reset (format->createWriterFor (stream.get(), rate, 2, bitsToWrite, params.metadata, 0));
    if (writer == nullptr)
        return fail (TRANS("Couldn't write this kind of file") + ": " + params.destFile.getFullPathName());
    stream.release();

    // The graph reads the edit: build it on the message thread, or holding its lock.
    EditRenderGraph::Options o;
    o.sampleRate = rate;
    o.maxBlockSize = blockSize;
    o.includeAllTracks = false;
    o.tracksToInclude = params.tracksToDo;
    o.usePlugins = params.usePlugins;
    o.useMasterPlugins = params.useMasterPlugins;
    o.allowedClips = params.allowedClips;
    o.preFaderTapOf = params.preFaderTapOf;
    o.isRendering = true;
    o.numThreads = params.engine->getEngineBehaviour().getNumberOfCPUsToUseForAudio();

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        graph = EditRenderGraph::build (*params.edit, o);
    }
    else
    {
        const juce::MessageManagerLock mml (this);
        if (! mml.lockWasGained())
            return fail (TRANS("The render was stopped"));
        graph = EditRenderGraph::build (*params.edit, o);
    }

    block.setSize (2, blockSize * graph->getBlocksPerBatch());
    writeBlockSize = blockSize;
    intBlock.setSize (2, std::max (blockSize, 4096));
    keepInMemory = params.shouldNormalise || params.trimSilenceAtEnds;
    if (keepInMemory)
        whole.setSize (2, (int) totalFrames);

    // Past the latency the graph renders a batch of blocks at a time where it can; they are
    // dithered and written block by block, as if they had come one at a time. Without the
    // writer thread the render goes block by block throughout.
    batchSize = params.useWriterThread ? blockSize * graph->getBlocksPerBatch() : blockSize;
    if (params.useWriterThread && ! keepInMemory)
        writerQueue = std::make_unique<RenderBlockQueue> (RenderBlockQueue::slotsForBlockSize (batchSize), 2, batchSize,
                                                          [this] (juce::AudioBuffer<float>& b, int n) { return writeBlock (b, n); });

    // The first latency samples are what was before the range; render past the end by as much.
    framesToSkip = graph->getLatencySamples();
    graphPosition = (juce::int64) std::llround (params.time.getStart().inSeconds() * rate);

    if (params.readSourcesAhead)
        readAhead = std::make_unique<SourceReadAhead> ([g = graph.get()] (juce::int64 from, int n) { g->touchSources (from, n); },
                                                       graphPosition, (juce::int64) (rate * renderer_detail::readAheadSeconds),
                                                       (int) (rate * renderer_detail::readAheadChunkSeconds));

    setProgress (0.0f);
    return true;
}

bool Renderer::RenderTask::renderSlice()
{
    const auto blockSize = graph->getMaxBlockSize();

    for (int b = 0; b < renderer_detail::blocksPerSlice && framesDone < totalFrames;)
    {
        if (framesToSkip > 0)
        {
            auto n = (int) std::min<juce::int64> (blockSize, framesToSkip);
            graph->process (graphPosition, n, block);
            graphPosition += n;
            framesToSkip -= n;
            ++b;
            continue;
        }

        auto n = (int) std::min<juce::int64> (batchSize, totalFrames - framesDone);

        if (keepInMemory)
        {
            graph->processBatch (graphPosition, n, whole, (int) framesDone);
        }
        else if (writerQueue != nullptr)
        {
            if (writerQueue->hasFailed())
                return failToWrite();

            graph->processBatch (graphPosition, n, writerQueue->acquire());
            writerQueue->push (n);
        }
        else
        {
            graph->processBatch (graphPosition, n, block);
            if (! writeBlock (block, n))
                return failToWrite();
        }

        graphPosition += n;
        framesDone += n;
        b += (n + blockSize - 1) / blockSize;
    }

    if (readAhead != nullptr)
        readAhead->renderedUpTo (graphPosition);

    setProgress (std::min (0.999f, (float) ((double) framesDone / (double) totalFrames)));
    return true;
}

bool Renderer::RenderTask::finish()
{
    readAhead.reset();

    if (keepInMemory)
    {
        auto frames = (int) totalFrames;
        if (params.trimSilenceAtEnds)
            frames = trimSilence (whole, frames);
        if (params.shouldNormalise)
            normalise (whole, frames, params.normaliseToLevelDb);

        if (frames > 0 && ! writeRange (whole, 0, frames))
            return failToWrite();
    }

    if (writerQueue != nullptr)
    {
        const bool written = writerQueue->flush();
        waitsForWriter = writerQueue->getNumWaitsForWriter();
        writerQueue.reset();
        if (! written)
            return failToWrite();
    }

    // Not every writer can flush part-way (and says so); closing it writes everything.
    writer.reset();
    if (! params.destFile.existsAsFile())
        return fail (TRANS("Couldn't write to the file") + ": " + params.destFile.getFullPathName());

    graph.reset();
    return true;
}

void Renderer::RenderTask::applyDither (juce::AudioBuffer<float>& buf, int startSample, int numSamples)
{
    if (! params.ditheringEnabled || bitsToWrite >= 32)
        return;

    // Triangular dither of one step of the written depth, so the rounding error is noise
    // that does not follow the signal.
    auto step = 1.0f / (float) (1 << (bitsToWrite - 1));

    for (int ch = 0; ch < buf.getNumChannels(); ++ch)
    {
        auto* d = buf.getWritePointer (ch, startSample);
        for (int i = 0; i < numSamples; ++i)
            d[i] += step * (ditherRandom.nextFloat() - ditherRandom.nextFloat());
    }
}

bool Renderer::RenderTask::failToWrite()
{
    return fail (TRANS("Couldn't write to the file") + ": " + params.destFile.getFullPathName());
}

int Renderer::RenderTask::getNumWaitsForWriter() const noexcept
{
    return writerQueue != nullptr ? writerQueue->getNumWaitsForWriter() : waitsForWriter;
}

bool Renderer::RenderTask::writeBlock (juce::AudioBuffer<float>& buf, int numSamples)
{
    // Dithered and written block by block, as the graph's blocks came.
    for (int start = 0; start < numSamples; start += writeBlockSize)
        if (! writeRange (buf, start, std::min (writeBlockSize, numSamples - start)))
            return false;
    return true;
}

bool Renderer::RenderTask::writeRange (juce::AudioBuffer<float>& buf, int startSample, int numSamples)
{
    applyDither (buf, startSample, numSamples);

    if (bitsToWrite >= 32)
        return writer->writeFromAudioSampleBuffer (buf, startSample, numSamples);

    // Integer samples rounded to the nearest step of the depth, halves away from zero (the
    // writer itself would cut off the low bits), left-justified in 32 bits as writers take
    // them. Values past full scale (and not-a-number, as silence) are held to the depth's
    // range before rounding, so that a sample far beyond it still gives the nearest step.
    const auto scale = (double) (1 << (bitsToWrite - 1));
    const auto shift = 32 - bitsToWrite;
    const auto maxStep = (1 << (bitsToWrite - 1)) - 1;
    const auto held = scale + 1.0;
    bool ok = true;

    for (int start = 0; start < numSamples && ok; start += intBlock.getNumSamples())
    {
        auto n = std::min (intBlock.getNumSamples(), numSamples - start);
        const int* channels[3] = { nullptr, nullptr, nullptr };

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* in = buf.getReadPointer (ch, startSample + start);
            auto* out = reinterpret_cast<int*> (intBlock.getWritePointer (ch));

            // Truncation, then a step away from zero when the part cut off is half or more:
            // what lround gives, in a loop the compiler turns into vector code.
            for (int i = 0; i < n; ++i)
            {
                auto v = (double) in[i] * scale;
                v = v == v ? std::min (held, std::max (-held, v)) : 0.0;
                const auto whole = (int) v;
                const auto cut = v - (double) whole;
                const auto rounded = whole + (cut >= 0.5 ? 1 : 0) - (cut <= -0.5 ? 1 : 0);
                out[i] = (int) ((unsigned) std::min (maxStep, std::max (-maxStep - 1, rounded)) << shift);
            }

            channels[ch] = out;
        }

        ok = writer->write (channels, n);
    }

    return ok;
}

//==============================================================================
int Renderer::trimSilence (juce::AudioBuffer<float>& buf, int numFrames)
{
    auto threshold = juce::Decibels::decibelsToGain (silenceThresholdDb);
    auto loud = [&] (int i)
    {
        for (int ch = 0; ch < buf.getNumChannels(); ++ch)
            if (std::abs (buf.getSample (ch, i)) > threshold)
                return true;
        return false;
    };

    int first = 0, last = numFrames;
    while (first < numFrames && ! loud (first))
        ++first;
    while (last > first && ! loud (last - 1))
        --last;

    auto kept = last - first;
    if (first > 0 && kept > 0)
        for (int ch = 0; ch < buf.getNumChannels(); ++ch)
            std::memmove (buf.getWritePointer (ch), buf.getReadPointer (ch) + first, sizeof (float) * (size_t) kept);

    return kept;
}

void Renderer::normalise (juce::AudioBuffer<float>& buf, int numFrames, float levelDb)
{
    auto peak = buf.getMagnitude (0, numFrames);
    if (peak > 0.0f)
        buf.applyGain (0, numFrames, juce::Decibels::decibelsToGain (levelDb) / peak);
}

//==============================================================================
juce::File Renderer::renderToFile (const juce::String& taskDescription, const Parameters& params)
{
    auto task = render_utils::createRenderTask (params, taskDescription, nullptr, nullptr);
    if (task == nullptr)
        return {};

    params.engine->getUIBehaviour().runTaskWithProgressBar (*task);

    if (task->errorMessage.isNotEmpty())
    {
        params.engine->getUIBehaviour().showWarningMessage (task->errorMessage);
        return {};
    }

    return params.destFile.existsAsFile() ? params.destFile : juce::File();
}

void Renderer::turnOffAllPlugins (Edit& edit)
{
    for (auto* p : edit.getAllPlugins())
        while (p->isInitialised())
            p->baseClassDeinitialise();
}

//==============================================================================
std::unique_ptr<Renderer::RenderTask> render_utils::createRenderTask (const Renderer::Parameters& params, const juce::String& desc,
                                                                      std::atomic<float>* progressToUpdate,
                                                                      juce::AudioFormatWriter::ThreadedWriter::IncomingDataReceiver*)
{
    if (params.edit == nullptr || params.engine == nullptr || params.time.getLength().inSeconds() <= 0.0)
        return {};

    return std::make_unique<Renderer::RenderTask> (desc, params, progressToUpdate);
}

} // namespace tracktion::engine
