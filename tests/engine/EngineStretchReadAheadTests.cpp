#include "RenderGraphTestSupport.h"
#include "StretchTestSupport.h"

#include "engine/graph/EditRenderGraph.h"
#include "tests/support/GtestFixtures.h"

using namespace render_graph_test;

namespace stretch_read_ahead_test
{
    /** Engine hooks whose read-ahead switch the test sets. */
    struct ReadAheadBehaviour : public te::EngineBehaviour
    {
        bool enableReadAheadForTimeStretchNodes() override     { return readAhead; }
        bool readAhead = false;
    };

    constexpr int clipFrames = (int) (2.4 * rate);

    struct WarpedEdit
    {
        explicit WarpedEdit (const juce::File& dir)
            : behaviour (new ReadAheadBehaviour()),
              engine (std::make_unique<te::PropertyStorage> ("QuorvelStretchReadAhead"), nullptr,
                      std::unique_ptr<te::EngineBehaviour> (behaviour)),
              edit (makeEdit (engine, 1))
        {
            // The clip of the warped-clip check: 2 s of clicks over 440 Hz, 4 beats, at 100 bpm,
            // stretched in the graph (no proxy).
            edit->tempoSequence.getTempo (0)->setBpm (100.0);
            auto file = writeSource (dir, "clicks", stretch_test::clickTrain (2.0, { 0.0, 0.5, 1.0, 1.5 }, rate));
            clip = addClip (*te::getAudioTracks (*edit)[0], file, 0.0, 2.4);
            te::LoopInfo info;
            info.setNumBeats (4.0);
            clip->setLoopInfo (info);
            clip->setTimeStretchMode (4);
            clip->setAutoTempo (true);
            clip->setUsesProxy (false);
        }

        std::unique_ptr<te::EditRenderGraph> build (bool readAhead, bool offline, int blockSize)
        {
            behaviour->readAhead = readAhead;
            te::EditRenderGraph::Options o;
            o.sampleRate = rate;
            o.maxBlockSize = blockSize;
            o.isRendering = offline;
            return te::EditRenderGraph::build (*edit, o);
        }

        /** Runs a graph over the clip in blocks; before each block, whatever the test wants. */
        template <typename BeforeBlock>
        static juce::AudioBuffer<float> run (te::EditRenderGraph& g, int blockSize, BeforeBlock&& before)
        {
            juce::AudioBuffer<float> out (2, clipFrames);
            for (int pos = 0; pos < clipFrames; pos += blockSize)
            {
                before (pos);
                g.process (pos, std::min (blockSize, clipFrames - pos), out, pos);
            }
            return out;
        }

        ReadAheadBehaviour* behaviour;
        te::Engine engine;
        std::unique_ptr<te::Edit> edit;
        te::WaveAudioClip* clip = nullptr;
    };

    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
    {
        float e = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = from; i < to; ++i)
                e = std::max (e, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        return e;
    }

    /** The clicks of a render, in seconds, against those of a reference render, and the tone. */
    void expectSameClicksAndTone (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& reference)
    {
        auto found = stretch_test::inSeconds (stretch_test::findClicks (out), rate);
        auto expected = stretch_test::inSeconds (stretch_test::findClicks (reference), rate);
        ASSERT_EQ (found.size(), 4u) << ::testing::PrintToString (found);
        ASSERT_EQ (found.size(), expected.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR (found[i], expected[i], 0.005) << "click " << i;

        // The check's own places: 0, 0.6, 1.2 and 1.8 s.
        for (size_t i = 1; i < found.size(); ++i)
            EXPECT_NEAR (found[i], 0.6 * (double) i, 0.010) << "click " << i;

        EXPECT_NEAR (stretch_test::peakFrequency (out, 0, (int) (0.05 * rate), (int) (2.25 * rate), rate), 440.0, 2.0);
    }

    /** The quietest 10 ms stretch of channel 0 between two times, as RMS. */
    float quietestWindow (const juce::AudioBuffer<float>& b, double fromSeconds, double toSeconds)
    {
        const int window = (int) (0.01 * rate);
        float quietest = 1.0e9f;
        for (auto i = (int) (fromSeconds * rate); i + window <= (int) (toSeconds * rate); i += window / 2)
            quietest = std::min (quietest, b.getRMSLevel (0, i, window));
        return quietest;
    }
}

using namespace stretch_read_ahead_test;

class EngineStretchReadAhead : public qtest::TempHomeTest {};

TEST_F (EngineStretchReadAhead, AnOfflineRenderIsTheSameSampleForSampleWithOrWithoutIt)
{
    WarpedEdit w (home());

    // Without read-ahead, in two block sizes: the stretcher's chunks do not follow the blocks.
    auto plainGraph = w.build (false, true, 512);
    EXPECT_EQ (plainGraph->getStretchReadAhead(), nullptr);
    auto plain = WarpedEdit::run (*plainGraph, 512, [] (int) {});
    auto plainSmall = WarpedEdit::run (*w.build (false, true, 100), 100, [] (int) {});
    EXPECT_EQ (largestDifference (plain, plainSmall, 0, clipFrames), 0.0f);

    auto aheadGraph = w.build (true, true, 480);
    ASSERT_NE (aheadGraph->getStretchReadAhead(), nullptr);
    auto ahead = WarpedEdit::run (*aheadGraph, 480, [] (int) {});

    // Every chunk came from the read-ahead thread: the whole clip, in 512-frame chunks.
    EXPECT_GE (aheadGraph->getStretchReadAhead()->getNumChunksMade(), clipFrames / te::constants::stretchBlockFrames);
    EXPECT_EQ (largestDifference (plain, ahead, 0, clipFrames), 0.0f);
    expectSameClicksAndTone (ahead, plain);
}

TEST_F (EngineStretchReadAhead, PlaybackHandsOverToTheThreadAndStaysInTime)
{
    WarpedEdit w (home());
    auto plain = WarpedEdit::run (*w.build (false, true, 512), 512, [] (int) {});

    auto g = w.build (true, false, 512);
    ASSERT_NE (g->getStretchReadAhead(), nullptr);
    auto& thread = *g->getStretchReadAhead();

    // Paced like a device, so that the thread keeps ahead: a device's period is far longer
    // than a block takes here, so on a loaded machine each block waits (within bounds) until
    // the thread has queued what a device's pace would have let it queue.
    constexpr int handover = te::constants::stretchReadAheadHandoverFrames;
    constexpr int chunk = te::constants::stretchBlockFrames;
    int madeBeforeLastBlock = 0;
    auto out = WarpedEdit::run (*g, 512, [&] (int pos)
    {
        juce::Thread::sleep (1);
        const int wanted = std::min (pos + 512 + te::constants::stretchReadAheadLowWaterFrames + chunk,
                                     clipFrames - chunk) - handover;
        const auto until = juce::Time::getMillisecondCounter() + 2000;
        while (wanted > 0 && thread.getNumChunksMade() * chunk < wanted && juce::Time::getMillisecondCounter() < until)
            juce::Thread::sleep (1);
        if (pos + 512 >= clipFrames)
            madeBeforeLastBlock = thread.getNumChunksMade();
    });

    // Up to the hand-over the audio thread stretched the clip itself, exactly as without the thread.
    EXPECT_EQ (largestDifference (out, plain, 0, handover), 0.0f);

    // From there on the thread made it: everything after the hand-over, in chunks, and
    // playback never had to take the clip back.
    EXPECT_GE (madeBeforeLastBlock, (clipFrames - handover) / te::constants::stretchBlockFrames - 1);
    EXPECT_EQ (thread.getNumDryRuns(), 0);
    expectSameClicksAndTone (out, plain);

    // The seam is cross-faded: no step there much larger than the stretched tone's own.
    auto largestStep = [] (const juce::AudioBuffer<float>& b, int from, int to)
    {
        float step = 0.0f;
        for (int i = from; i < to; ++i)
            step = std::max (step, std::abs (b.getSample (0, i) - b.getSample (0, i - 1)));
        return step;
    };
    EXPECT_LT (largestStep (out, handover - 64, handover + te::constants::stretchReadAheadCrossfadeFrames + 64),
               1.5f * largestStep (plain, (int) (0.05 * rate), (int) (0.55 * rate)));
}

TEST_F (EngineStretchReadAhead, ADryQueueIsStretchedOnTheAudioThreadWithoutSilence)
{
    WarpedEdit w (home());
    auto plain = WarpedEdit::run (*w.build (false, true, 512), 512, [] (int) {});

    auto g = w.build (true, false, 512);
    ASSERT_NE (g->getStretchReadAhead(), nullptr);
    auto& thread = *g->getStretchReadAhead();

    // Held back at first, then let run, then held back again until its queue runs dry.
    thread.setPaused (true);
    auto out = WarpedEdit::run (*g, 512, [&] (int pos)
    {
        if (pos == (int) (0.5 * rate) / 512 * 512)
            thread.setPaused (false);
        if (pos == (int) (1.2 * rate) / 512 * 512)
            thread.setPaused (true);
        if (pos >= (int) (0.5 * rate) && pos < (int) (1.2 * rate))
            juce::Thread::sleep (1);
    });

    // While the thread was held back the audio thread stretched on without a seam: the
    // samples are those of a render without read-ahead.
    EXPECT_EQ (largestDifference (out, plain, 0, (int) (0.5 * rate)), 0.0f);

    // The queue ran dry once the thread was held back again, and the clip never fell silent.
    EXPECT_GE (thread.getNumDryRuns(), 1);
    EXPECT_GT (quietestWindow (out, 0.02, 2.35), 0.1f);
    expectSameClicksAndTone (out, plain);
}
