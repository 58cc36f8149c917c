// Mapped WAV/AIFF sources stream through guarded reads while a render runs: a source cut
// short part-way through the render gives its audio up to the cut, silence after it, a
// marked file and a grown failed-read count, and nothing crashes.
#include "RenderGraphTestSupport.h"

#include "engine/graph/AudioFileCache.h"
#include "engine/graph/Renderer.h"
#include "engine/io/GuardedAudioReader.h"
#include "engine/io/MappedReadGuard.h"
#include "engine/model/EditTracks.h"
#include "tests/engine/BusErrorTest.h"

#include <functional>
#include <unistd.h>

using namespace render_graph_test;

class EngineMappedSourceRender : public engine_tests::BusErrorTest
{
protected:
    void SetUp() override
    {
        BusErrorTest::SetUp();
        te::mapped_read_guard::install();
        engine = std::make_unique<te::Engine> ("QuorvelMappedSourceRender");
        registerTestPlugins (*engine);
    }

    void TearDown() override
    {
        engine.reset();
        BusErrorTest::TearDown();
    }

    static constexpr double seconds = 2.0;
    static constexpr int blockSize = 512;

    /** Renders the edit's first two seconds as 32-bit float; after the task's first step
        (which must not have reached the cut) calls midway, if given. */
    juce::AudioBuffer<float> renderToFloat (te::Edit& edit, const juce::String& name, std::function<void()> midway = {})
    {
        te::Renderer::Parameters p (edit);
        p.destFile = home().getChildFile ("out/" + name + ".wav");
        p.sampleRateForAudio = rate;
        p.bitDepth = 32;
        p.blockSizeForAudio = blockSize;
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (seconds) };

        auto task = te::render_utils::createRenderTask (p, "Export", nullptr, nullptr);
        EXPECT_NE (task, nullptr);
        if (task == nullptr)
            return {};

        auto status = task->runJob();
        if (midway)
            midway();

        while (status == juce::ThreadPoolJob::jobNeedsRunningAgain)
            status = task->runJob();

        EXPECT_TRUE (task->errorMessage.isEmpty()) << task->errorMessage;
        return qtest::audio::read (p.destFile);
    }

    std::unique_ptr<te::Engine> engine;
};

TEST_F (EngineMappedSourceRender, SourceCutShortDuringTheRenderGivesAudioUpToTheCutThenSilence)
{
    struct Case { qtest::audio::Format format; const char* extension; int bits; double fileRate; };
    const Case cases[] = {
        { qtest::audio::Format::wav,  ".wav",  16, rate },       // played as it is
        { qtest::audio::Format::aiff, ".aif",  24, 44100.0 },    // resampled; 6-byte frames straddle pages
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.extension);
        auto file = home().getChildFile (juce::String ("source") + c.extension);
        ASSERT_TRUE (qtest::audio::write (file, qtest::audio::noise (0.5f, seconds, c.fileRate, 2, 7), c.fileRate, c.bits, c.format));

        auto edit = makeEdit (*engine, 1);
        addClip (*te::getAudioTracks (*edit)[0], file, 0.0, seconds);

        // The reference: the same render while the file is whole.
        auto intact = renderToFloat (*edit, juce::String ("intact") + c.extension);
        ASSERT_EQ (intact.getNumSamples(), (int) (seconds * rate));
        ASSERT_GT (qtest::audio::rms (intact), 0.2f);

        // The file's frames are its last bytes; keep the first `kept` frames. The first task
        // step renders 64 blocks (32768 samples), well before the cut.
        const int frames = (int) (seconds * c.fileRate);
        const int frameBytes = 2 * c.bits / 8;
        const int kept = 60011;
        const auto cutAt = file.getSize() - (juce::int64) (frames - kept) * frameBytes;
        ASSERT_GT (kept / (c.fileRate / rate), 64 * blockSize);

        auto& cache = engine->getAudioFileCache();
        auto failedBefore = cache.getNumFailedReads();
        std::shared_ptr<te::GuardedAudioReader> used;

        auto cut = renderToFloat (*edit, juce::String ("cut") + c.extension, [&]
        {
            used = cache.getMappedReader (file);    // the reader the running graph streams through
            ASSERT_NE (used, nullptr);
            EXPECT_FALSE (used->hasFailed());
            ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) cutAt), 0);
        });
        ASSERT_NE (used, nullptr);

        // The cut arithmetic, checked by the file as it now is.
        ASSERT_EQ (te::GuardedAudioReader::open (file)->getLengthInSamples(), kept);

        // Output sample k draws on file frames around k * ratio, two either side.
        const double ratio = c.fileRate / rate;
        const int wholeUpTo = (int) std::floor ((kept - 3) / ratio);
        const int silentFrom = (int) std::ceil ((kept + 2) / ratio) + 1;
        ASSERT_EQ (cut.getNumSamples(), intact.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (maxError (cut, ch, 0, wholeUpTo, [&] (int i) { return intact.getSample (ch, i); }), 0.0f);
            EXPECT_EQ (cut.getMagnitude (ch, silentFrom, cut.getNumSamples() - silentFrom), 0.0f);
        }
        EXPECT_GT (intact.getRMSLevel (0, silentFrom, intact.getNumSamples() - silentFrom), 0.2f) << "the lost part was not silent";

        EXPECT_TRUE (used->hasFailed()) << "the file is marked";
        EXPECT_TRUE (used->isReaderReleaseWanted());
        EXPECT_GT (cache.getNumFailedReads(), failedBefore);
        EXPECT_EQ (cache.getLostFiles(), juce::StringArray (file.getFullPathName())) << "the file is reported lost";

        // The file changed on disk, so the next graph maps what it holds now and reads it.
        auto fresh = cache.getMappedReader (file);
        ASSERT_NE (fresh, nullptr);
        EXPECT_NE (fresh, used);
        EXPECT_FALSE (fresh->hasFailed());
        EXPECT_EQ (fresh->getLengthInSamples(), kept);

        // Told to validate the file, the marked reader maps what is left and reads again.
        EXPECT_TRUE (cache.validateFile (file));
        EXPECT_FALSE (used->hasFailed());
        EXPECT_TRUE (cache.getLostFiles().isEmpty()) << "a validated file is no longer lost";
        EXPECT_EQ (used->getLengthInSamples(), kept);
        juce::AudioBuffer<float> tail (2, 100);
        EXPECT_TRUE (used->read (tail, 0, kept - 100, 100));
    }
}

TEST_F (EngineMappedSourceRender, StreamedSourcesMatchTheFileSampleForSample)
{
    // A 16-bit file at the render rate plays back as the stream reader decodes it, whatever
    // the block size and through a reversed loop that wraps inside blocks.
    auto source = qtest::audio::noise (0.5f, 0.5, rate, 2, 11);
    auto file = home().getChildFile ("plain.wav");
    ASSERT_TRUE (qtest::audio::write (file, source, rate, 16));
    auto decoded = qtest::audio::read (file);
    const int len = decoded.getNumSamples();

    auto edit = makeEdit (*engine, 1);
    auto* clip = addClip (*te::getAudioTracks (*edit)[0], file, 0.01, 0.4, 0.002);
    auto out = render (*edit, 24000, 333);
    const int start = 480, offset = 96, end = start + 19200;
    EXPECT_LT (maxError (out, 1, start, end, [&] (int i) { return decoded.getSample (1, i - start + offset); }), 1.0e-6f);
    EXPECT_EQ (out.getMagnitude (0, 0, start), 0.0f);
    EXPECT_EQ (out.getMagnitude (0, end, 24000 - end), 0.0f);

    // Loop of 1000 samples from 0.1 s, reversed: the source is read backwards from its end.
    clip->setLoopRange ({ te::TimePosition::fromSeconds (0.1), te::TimePosition::fromSeconds (0.1) + te::TimeDuration::fromSeconds (1000 / rate) });
    clip->setIsReversed (true);
    out = render (*edit, 24000, 256);
    EXPECT_LT (maxError (out, 0, start, end, [&] (int i)
    {
        auto played = (i - start + offset) % 1000 + 4800;
        return decoded.getSample (0, len - 1 - played);
    }), 1.0e-6f);
}

TEST_F (EngineMappedSourceRender, StreamedAndDecodedSourcesResampleAlike)
{
    // The same 16-bit audio at 44.1 kHz as WAV (streamed) and as FLAC (decoded when the graph
    // is built) gives the same samples at 48 kHz, blocks and chunk edges notwithstanding.
    auto source = qtest::audio::noise (0.5f, 0.5, 44100.0, 2, 5);
    auto wav = home().getChildFile ("same.wav");
    auto flac = home().getChildFile ("same.flac");
    ASSERT_TRUE (qtest::audio::write (wav, source, 44100.0, 16));
    ASSERT_TRUE (qtest::audio::write (flac, source, 44100.0, 16, qtest::audio::Format::flac));

    juce::AudioBuffer<float> outs[2];
    const juce::File* files[] = { &wav, &flac };

    for (int i = 0; i < 2; ++i)
    {
        auto edit = makeEdit (*engine, 1);
        addClip (*te::getAudioTracks (*edit)[0], *files[i], 0.005, 0.45, 0.01);
        outs[i] = render (*edit, 24000, 700);
    }

    ASSERT_GT (qtest::audio::rms (outs[0]), 0.2f);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (maxError (outs[0], ch, 0, 24000, [&] (int i) { return outs[1].getSample (ch, i); }), 0.0f);
}
