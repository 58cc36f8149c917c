// The offline renderer's writer thread: the graph renders on while a thread of its own
// converts, dithers and writes the file. The file is the same bytes as the render thread
// writing each block itself, a slow writer makes the render wait without losing or
// reordering a block, and neither the render threads nor the writer allocate.
#include "RenderGraphTestSupport.h"

#include "engine/graph/RenderBlockQueue.h"
#include "engine/graph/Renderer.h"
#include "engine/model/EditTracks.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GtestFixtures.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <thread>

using namespace render_graph_test;

namespace render_writer_test
{
    std::atomic<long> allocationsSeen { 0 };
    std::atomic<int> threadsCounted { 0 };

    /** Arms the allocation counter of the calling thread the first time; after that adds what
        the thread allocated since the last call to allocationsSeen. */
    inline void countThisThread()
    {
        if (! render_allocation_counter::armed)
        {
            render_allocation_counter::count = 0;
            render_allocation_counter::armed = true;
            ++threadsCounted;
            return;
        }
        allocationsSeen += render_allocation_counter::count;
        render_allocation_counter::count = 0;
    }

    /** A plug-in that passes its input through and counts the allocations of the threads that
        run it (the audio thread and the graph's helpers). */
    struct AllocationProbe : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestAllocationProbe";
        explicit AllocationProbe (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override      { return "Test Allocation Probe"; }
        juce::String getPluginType() override      { return xmlTypeName; }
        void applyToBuffer (const te::PluginRenderContext&) override { countThisThread(); }
    };

    /** A sink written as 16-, 24- or 32-bit WAV through JUCE's own writer, that can be made
        slow (it sleeps before every write) and that notes the order of the frames it is given,
        and counts the allocations of the thread that writes. */
    struct SinkFormat : public juce::AudioFormat
    {
        SinkFormat() : juce::AudioFormat ("Test Sink", ".wav") {}

        juce::Array<int> getPossibleSampleRates() override   { return { 44100, 48000 }; }
        juce::Array<int> getPossibleBitDepths() override     { return { 16, 24, 32 }; }
        bool canDoStereo() override                          { return true; }
        bool canDoMono() override                            { return true; }
        juce::AudioFormatReader* createReaderFor (juce::InputStream*, bool) override { return nullptr; }

        juce::AudioFormatWriter* createWriterFor (juce::OutputStream* out, double rate, unsigned int channels, int bits,
                                                  const juce::StringPairArray& meta, int quality) override
        {
            auto* inner = juce::WavAudioFormat().createWriterFor (out, rate, channels, bits, meta, quality);
            return inner == nullptr ? nullptr : new Writer (*this, inner, rate, channels, bits);
        }

        struct Writer : public juce::AudioFormatWriter
        {
            Writer (SinkFormat& f, juce::AudioFormatWriter* w, double rate, unsigned int channels, int bits)
                : juce::AudioFormatWriter (nullptr, "Test Sink", rate, channels, (unsigned int) bits), owner (f), inner (w)
            {
                usesFloatingPointData = bits == 32;
            }

            bool write (const int** samples, int numSamples) override
            {
                // Held until the test's condition holds (at most a minute), from the first block on.
                if (owner.holdUntil != nullptr && ! owner.released)
                {
                    for (int i = 0; i < 60000 && ! owner.holdUntil(); ++i)
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    owner.released = true;
                }

                // The left channel's first sample of each block, in arrival order (room taken up front).
                if (owner.firstSamples.size() < owner.firstSamples.capacity())
                    owner.firstSamples.push_back (samples[0][0]);
                auto ok = inner->write (samples, numSamples);
                owner.framesWritten += numSamples;

                // Counted after JUCE's writer, which sizes its own buffer on its first write.
                if (owner.countAllocations)
                    countThisThread();
                return ok;
            }

            SinkFormat& owner;
            std::unique_ptr<juce::AudioFormatWriter> inner;
        };

        std::function<bool()> holdUntil;
        bool released = false;
        bool countAllocations = false;
        std::vector<int> firstSamples;
        std::atomic<juce::int64> framesWritten { 0 };
    };

    struct Track
    {
        float gainDb, pan;
    };

    const Track tracks[] = { { -6.0f, -0.5f }, { -3.0f, 0.3f }, { -9.0f, 1.0f } };

    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock m;
        f.loadFileAsData (m);
        return m;
    }
}

using namespace render_writer_test;

class EngineRenderWriter : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelRenderWriter");
        registerTestPlugins (*engine);
        engine->getPluginManager().createBuiltInType<AllocationProbe>();

        // Three tracks of sine, noise and a ramp, each with its own gain and "Balance" pan.
        edit = makeEdit (*engine, 3);
        const juce::AudioBuffer<float> signals[] = { qtest::audio::sine (330.0, 0.4f, seconds, rate),
                                                     qtest::audio::noise (0.3f, seconds, rate, 2, 7),
                                                     ramp() };
        for (int i = 0; i < 3; ++i)
        {
            auto* t = te::getAudioTracks (*edit)[i];
            addClip (*t, writeSource (home(), "s" + juce::String (i), signals[i]), 0.0, seconds);
            t->getVolumePlugin()->setVolumeDb (tracks[i].gainDb);
            t->getVolumePlugin()->setPan (tracks[i].pan);
            sources.push_back (signals[i]);
        }
    }

    void TearDown() override
    {
        edit.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    static constexpr double seconds = 1.5;
    static constexpr int frames = (int) (seconds * rate);

    static juce::AudioBuffer<float> ramp()
    {
        juce::AudioBuffer<float> b (2, frames);
        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, -0.5f + (float) i / (float) frames);
        return b;
    }

    /** The edit's own rule at a frame: each source times its gain and its side of the
        "Balance" law (the far side turned down linearly), summed. */
    double expectedAt (int channel, int frame) const
    {
        double sum = 0.0;
        for (size_t i = 0; i < sources.size(); ++i)
        {
            auto side = channel == 0 ? std::min (1.0, 1.0 - tracks[i].pan) : std::min (1.0, 1.0 + tracks[i].pan);
            sum += sources[i].getSample (channel, frame) * gainOfDb (tracks[i].gainDb) * side;
        }
        return sum;
    }

    te::Renderer::Parameters paramsFor (const juce::String& name, double length = seconds)
    {
        te::Renderer::Parameters p (*edit);
        p.destFile = home().getChildFile ("out/" + name);
        p.sampleRateForAudio = rate;
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (length) };
        return p;
    }

    // A render that runs on past the clips: many batches of the longest kind, each a slice.
    static constexpr double longRenderSeconds = 6.0;
    static constexpr int longRenderFrames = (int) (longRenderSeconds * rate);

    /** Runs a render task to its end on this thread; answers the task for its figures. */
    static std::unique_ptr<te::Renderer::RenderTask> run (const te::Renderer::Parameters& p)
    {
        auto task = te::render_utils::createRenderTask (p, "Export", nullptr, nullptr);
        while (task->runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain) {}
        return task;
    }

    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
    std::vector<juce::AudioBuffer<float>> sources;
};

TEST_F (EngineRenderWriter, TheWriterThreadWritesTheSameBytesAsTheRenderThread)
{
    struct Case { const char* name; int bits; bool dither; int blockSize; double maxError; };
    const Case cases[] = {
        { "a.wav",  16, false, 512,  0.5 / 32768.0 + 1.0e-5 },
        { "b.wav",  16, true,  512,  2.5 / 32768.0 + 1.0e-5 },
        { "c.wav",  24, false, 100,  0.5 / 8388608.0 + 1.0e-5 },
        { "d.wav",  32, false, 4096, 1.0e-5 },
        { "e.aiff", 16, false, 333,  0.5 / 32768.0 + 1.0e-5 },
        { "f.flac", 24, true,  512,  2.5 / 8388608.0 + 1.0e-5 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = paramsFor (juce::String ("threaded-") + c.name);
        p.bitDepth = c.bits;
        p.ditheringEnabled = c.dither;
        p.blockSizeForAudio = c.blockSize;
        ASSERT_TRUE (run (p)->errorMessage.isEmpty());

        auto direct = paramsFor (juce::String ("direct-") + c.name);
        direct.bitDepth = c.bits;
        direct.ditheringEnabled = c.dither;
        direct.blockSizeForAudio = c.blockSize;
        direct.useWriterThread = false;
        ASSERT_TRUE (run (direct)->errorMessage.isEmpty());

        auto a = bytesOf (p.destFile), b = bytesOf (direct.destFile);
        EXPECT_GT (a.getSize(), (size_t) frames);
        EXPECT_TRUE (a == b) << "the same bytes with and without the writer thread";

        auto out = qtest::audio::read (p.destFile);
        ASSERT_EQ (out.getNumSamples(), frames);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LE (maxError (out, ch, 0, frames, [&] (int i) { return expectedAt (ch, i); }), c.maxError) << ch;
    }
}

TEST_F (EngineRenderWriter, ARenderOverAnEarlierFileReplacesItAndAReaderKeepsTheOldOne)
{
    // A 16-bit file, then a 24-bit render of another length to the same name: the name holds
    // the new render's bytes, while a stream opened on the old file still reads the old bytes
    // to their end (the old file went as a deleted file goes), and a directory in the way
    // still fails the render.
    auto first = paramsFor ("again.wav");
    first.bitDepth = 16;
    ASSERT_TRUE (run (first)->errorMessage.isEmpty());
    const auto oldBytes = bytesOf (first.destFile);
    juce::FileInputStream oldReader (first.destFile);
    ASSERT_TRUE (oldReader.openedOk());

    auto second = paramsFor ("again.wav", seconds * 0.5);
    second.bitDepth = 24;
    ASSERT_TRUE (run (second)->errorMessage.isEmpty());

    auto reference = paramsFor ("fresh.wav", seconds * 0.5);
    reference.bitDepth = 24;
    ASSERT_TRUE (run (reference)->errorMessage.isEmpty());
    EXPECT_TRUE (bytesOf (second.destFile) == bytesOf (reference.destFile)) << "the name holds the new render";
    EXPECT_FALSE (bytesOf (second.destFile) == oldBytes);

    // (Read by count: the stream's length is asked of the name, which is the new file's.)
    juce::MemoryBlock stillRead (oldBytes.getSize() + 1);
    const auto got = oldReader.read (stillRead.getData(), (int) stillRead.getSize());
    stillRead.setSize ((size_t) std::max (0, got));
    EXPECT_TRUE (stillRead == oldBytes) << "the open stream read the old file whole, " << got << " bytes";

    auto blocked = paramsFor ("in-the-way.wav");
    ASSERT_TRUE (blocked.destFile.getChildFile ("inside").create().wasOk());
    EXPECT_FALSE (run (blocked)->errorMessage.isEmpty());
    EXPECT_TRUE (blocked.destFile.isDirectory());
}

TEST_F (EngineRenderWriter, ASlowWriterMakesTheRenderWaitAndLosesNoBlock)
{
    // Blocks of 4096 rendered in batches of up to eight get a queue of at least four; the
    // sink holds its first block until the render has found the queue full and waited for
    // the writer, however the machine is loaded. The render runs on past the clips, so that
    // there are more batches than slots.
    constexpr int blockSize = 4096;
    const auto total = longRenderFrames;
    const int numBlocks = (total + blockSize - 1) / blockSize;
    SinkFormat slow;
    slow.firstSamples.reserve (4096);

    auto p = paramsFor ("slow.wav", longRenderSeconds);
    p.audioFormat = &slow;
    p.bitDepth = 24;
    p.blockSizeForAudio = blockSize;
    auto task = te::render_utils::createRenderTask (p, "Export", nullptr, nullptr);
    slow.holdUntil = [&task] { return task->getNumWaitsForWriter() > 0; };
    while (task->runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain) {}
    ASSERT_TRUE (task->errorMessage.isEmpty());
    EXPECT_GT (numBlocks / 8, te::RenderBlockQueue::slotsForBlockSize (blockSize * 8));
    EXPECT_GT (task->getNumWaitsForWriter(), 0) << "the queue filled and the render waited for the writer";
    EXPECT_EQ (slow.framesWritten.load(), total);

    // Every block in order: the first sample of each written block is the render's own at
    // that frame, and the whole file is the bytes of the render thread writing directly.
    auto direct = paramsFor ("direct.wav", longRenderSeconds);
    direct.bitDepth = 24;
    direct.blockSizeForAudio = blockSize;
    direct.useWriterThread = false;
    ASSERT_TRUE (run (direct)->errorMessage.isEmpty());
    EXPECT_TRUE (bytesOf (p.destFile) == bytesOf (direct.destFile));

    auto reference = qtest::audio::read (direct.destFile);
    ASSERT_EQ (slow.firstSamples.size(), (size_t) numBlocks);
    for (int b = 0; b < numBlocks; ++b)
        ASSERT_NEAR (slow.firstSamples[(size_t) b] / 2147483648.0, reference.getSample (0, b * blockSize), 1.0 / 8388608.0) << "block " << b;
}

TEST_F (EngineRenderWriter, NoThreadOfTheRenderAllocates)
{
    // Probes on every track count the audio thread and the helpers; the sink counts the
    // writer thread; this thread is counted while it runs the render's slices.
    for (auto* t : te::getAudioTracks (*edit))
        addPlugin (*t, AllocationProbe::xmlTypeName, 0);

    SinkFormat sink;
    sink.countAllocations = true;
    sink.firstSamples.reserve (4096);

    auto p = paramsFor ("counted.wav", longRenderSeconds);
    p.audioFormat = &sink;
    p.bitDepth = 16;
    p.ditheringEnabled = true;
    p.blockSizeForAudio = 128;
    auto task = te::render_utils::createRenderTask (p, "Export", nullptr, nullptr);

    // The first slice builds the graph and the queue and starts the threads; the writer has
    // written a block before counting starts.
    ASSERT_EQ (task->runJob(), juce::ThreadPoolJob::jobNeedsRunningAgain);
    for (int i = 0; i < 5000 && sink.framesWritten.load() == 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    allocationsSeen = 0;
    ASSERT_GE (threadsCounted.load(), 1) << "the writer thread is counted";

    // Every later slice counts on this thread, but the last, which closes the file and frees
    // the queue once the render is done.
    long onThisThread = 0;
    int slices = 0;
    for (;; ++slices)
    {
        qtest::ScopedAllocationCount counted;
        if (task->runJob() != juce::ThreadPoolJob::jobNeedsRunningAgain)
            break;
        onThisThread += counted.get();
    }
    ASSERT_GT (slices, 3);
    ASSERT_TRUE (task->errorMessage.isEmpty());

    EXPECT_EQ (onThisThread, 0) << "allocations on the render thread";
    EXPECT_EQ (allocationsSeen.load(), 0) << "allocations on the helpers or the writer thread";
    EXPECT_EQ (sink.framesWritten.load(), (juce::int64) longRenderFrames);
}

TEST_F (EngineRenderWriter, SixteenBitSamplesRoundHalvesAwayFromZeroAndHoldBeyondFullScale)
{
    // Each integer sample is the nearest step of the depth, halves away from zero; a sample
    // beyond full scale, however far, gives the step at that end of the range. The levels, in
    // steps of the 16-bit depth on unity faders: halves either side of zero, near halves, the
    // last steps of the range, and far past full scale on both sides.
    const double steps[] = { 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 0.49, -0.49, 100.25, -100.75, 7.5, -7.5,
                             32766.5, 32767.4, 32767.5, -32767.5, -32768.4, -32768.5, 40000.0, -40000.0,
                             1.0e6, -1.0e6, 3.0e9, -3.0e9 };
    constexpr int numSteps = (int) std::size (steps);
    constexpr int levelFrames = 4800;

    juce::AudioBuffer<float> source (2, levelFrames);
    for (int i = 0; i < levelFrames; ++i)
        for (int ch = 0; ch < 2; ++ch)
            source.setSample (ch, i, (float) (steps[(i + ch) % numSteps] / 32768.0));

    // An edit of its own: one track on unity faders, playing the levels.
    auto levels = makeEdit (*engine, 1);
    addClip (*te::getAudioTracks (*levels)[0], writeSource (home(), "levels", source), 0.0, levelFrames / rate);

    for (bool writerThread : { true, false })
    {
        SCOPED_TRACE (writerThread ? "writer thread" : "render thread");
        te::Renderer::Parameters p (*levels);
        p.destFile = home().getChildFile (writerThread ? "out/threaded.wav" : "out/direct.wav");
        p.sampleRateForAudio = rate;
        p.bitDepth = 16;
        p.useWriterThread = writerThread;
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (levelFrames / rate) };
        ASSERT_TRUE (te::Renderer::renderToFile ("Rounding", p).existsAsFile());

        auto written = qtest::audio::read (p.destFile);
        ASSERT_EQ (written.getNumSamples(), levelFrames);

        int wrong = 0;
        for (int i = 0; i < levelFrames; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                // The float level the graph carried, at the depth's scale, rounded by the rule.
                const auto level = (double) source.getSample (ch, i) * 32768.0;
                const auto expected = std::clamp (std::round (level), -32768.0, 32767.0);
                const auto got = (double) written.getSample (ch, i) * 32768.0;

                if (got != expected && ++wrong <= 5)
                    ADD_FAILURE() << "frame " << i << " channel " << ch << ": level " << level
                                  << " was written as " << got << ", not " << expected;
            }

        EXPECT_EQ (wrong, 0);
    }
}
