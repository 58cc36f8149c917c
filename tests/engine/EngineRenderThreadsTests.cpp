// The render graph on several threads: every node waits only for its own inputs, yet the
// samples are the very ones one thread renders, and the ones the edit's own rule gives.
#include "RenderGraphTestSupport.h"

#include "engine/graph/GraphWorkers.h"
#include "engine/model/EditTracks.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GtestFixtures.h"

#include <cstring>

using namespace render_graph_test;

namespace render_threads_test
{
    /** A stage whose output is a known function of its input: y[n] = c x[n] + 0.5 y[n - 1]
        (c from the plug-in's tree), so a block run out of order or on stale input shows. */
    struct LeakyStage : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestLeakyStage";
        explicit LeakyStage (te::PluginCreationInfo info) : te::Plugin (info)
        {
            coefficient = (float) (double) state.getProperty ("qorCoefficient", 1.0);
        }
        juce::String getName() const override      { return "Test Leaky Stage"; }
        juce::String getPluginType() override      { return xmlTypeName; }
        void initialise (const te::PluginInitialisationInfo&) override { last[0] = last[1] = 0.0f; }
        void reset() override                      { last[0] = last[1] = 0.0f; }

        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* d = rc.destBuffer->getWritePointer (ch, rc.bufferStartSample);
                for (int i = 0; i < rc.bufferNumSamples; ++i)
                    d[i] = last[ch] = leaky (coefficient, d[i], last[ch]);
            }
        }

        static float leaky (float c, float x, float previous)     { return c * x + 0.5f * previous; }

        float coefficient = 1.0f;
        float last[2] {};
    };

    constexpr int numTracks = 16, stagesPerTrack = 3, busAfter = 8;

    float coefficientOf (int track, int stage)  { return 0.1f + 0.05f * (float) ((track * 7 + stage * 3) % 11); }

    void addStages (te::Track& t, int track)
    {
        for (int s = 0; s < stagesPerTrack; ++s)
            t.pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN)
                                           .setProperty (te::IDs::type, LeakyStage::xmlTypeName, nullptr)
                                           .setProperty ("qorCoefficient", coefficientOf (track, s), nullptr), s);
    }

    /** The chain's rule run over a whole signal. */
    std::vector<double> throughStages (const std::vector<double>& in, int track)
    {
        auto out = in;
        for (int s = 0; s < stagesPerTrack; ++s)
        {
            double previous = 0.0;
            for (auto& v : out)
                v = previous = coefficientOf (track, s) * v + 0.5 * previous;
        }
        return out;
    }

    /** Renders as render() does, but in batches of blocks (processBatch): the same blocks
        in the same order, each node running a whole batch at once. */
    juce::AudioBuffer<float> renderInBatches (te::Edit& edit, int numSamples, int blockSize, te::EditRenderGraph::Options o,
                                              int& blocksPerBatch)
    {
        o.sampleRate = rate;
        o.maxBlockSize = blockSize;
        o.isRendering = true;
        auto g = te::EditRenderGraph::build (edit, o);
        blocksPerBatch = g->getBlocksPerBatch();
        const auto latency = g->getLatencySamples(), total = numSamples + latency, batch = blockSize * blocksPerBatch;
        juce::AudioBuffer<float> all (2, total);

        for (int pos = 0; pos < total; pos += batch)
            g->processBatch (pos, std::min (batch, total - pos), all, pos);

        juce::AudioBuffer<float> out (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, 0, all, ch, latency, numSamples);
        return out;
    }

    struct Fixture
    {
        std::unique_ptr<te::Edit> edit;
        std::vector<std::vector<double>> sources;   // left channel of each track's source
        std::vector<double> busSource;
    };
}

using namespace render_threads_test;

class EngineRenderThreads : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelRenderThreads");
        registerTestPlugins (*engine);
        engine->getPluginManager().createBuiltInType<LeakyStage>();
    }

    void TearDown() override
    {
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    /** 16 tracks, each its own noise through its own chain; the second half play into a bus
        track (itself through a chain) that joins the master with the first half. */
    Fixture makeSixteenTracks (int numSamples)
    {
        Fixture f;
        f.edit = makeEdit (*engine, numTracks + 1);
        auto* bus = te::getAudioTracks (*f.edit)[numTracks];
        addStages (*bus, numTracks);

        for (int i = 0; i < numTracks; ++i)
        {
            auto* t = te::getAudioTracks (*f.edit)[i];
            auto noise = qtest::audio::noise (0.3f, numSamples / rate, rate, 2, 100 + i);
            addClip (*t, writeSource (home(), "n" + juce::String (i), noise), 0.0, numSamples / rate);
            addStages (*t, i);
            if (i >= busAfter)
                t->getOutput().setOutputToTrack (bus);

            f.sources.emplace_back (noise.getReadPointer (0), noise.getReadPointer (0) + numSamples);
        }
        return f;
    }

    std::unique_ptr<te::Engine> engine;
};

TEST_F (EngineRenderThreads, EveryThreadCountAndBlockSizeRendersTheSameSamples)
{
    constexpr int numSamples = 80000;
    auto f = makeSixteenTracks (numSamples);

    // The edit's rule: each track through its chain at unity, the bus's half summed through
    // the bus's chain, everything summed at the master.
    std::vector<double> expected ((size_t) numSamples, 0.0), busIn ((size_t) numSamples, 0.0);
    for (int i = 0; i < numTracks; ++i)
    {
        auto out = throughStages (f.sources[(size_t) i], i);
        auto& into = i >= busAfter ? busIn : expected;
        for (size_t k = 0; k < out.size(); ++k)
            into[k] += out[k];
    }
    auto bus = throughStages (busIn, numTracks);
    for (size_t k = 0; k < bus.size(); ++k)
        expected[k] += bus[k];

    const int all = std::max (3, juce::SystemStats::getNumCpus());
    std::optional<juce::AudioBuffer<float>> reference;

    for (int blockSize : { 64, 512, 4096 })
        for (int threads : { 1, 2, all })
        {
            te::EditRenderGraph::Options o;
            o.numThreads = threads;
            auto out = render (*f.edit, numSamples, blockSize, o);
            int blocksPerBatch = 0;
            auto batched = renderInBatches (*f.edit, numSamples, blockSize, o, blocksPerBatch);
            SCOPED_TRACE (testing::Message() << "block " << blockSize << ", " << threads << " threads");

            // With helpers a batch holds eight runs of 4096 samples of each node, which the
            // threads share out run by run; 80000 samples make several such batches.
            EXPECT_EQ (blocksPerBatch, std::max (1, 4096 / blockSize) * (threads > 1 ? 8 : 1))
                << "nothing here stops a node running a batch";
            EXPECT_LT (maxError (out, 0, 0, numSamples, [&] (int k) { return expected[(size_t) k]; }), 2.0e-5f);

            if (! reference)
                reference = out;

            for (int ch = 0; ch < 2; ++ch)
            {
                ASSERT_EQ (maxError (out, ch, 0, numSamples, [&] (int k) { return reference->getSample (ch, k); }), 0.0f)
                    << "every thread count gives the very samples of one thread, at every block size";
                ASSERT_EQ (maxError (batched, ch, 0, numSamples, [&] (int k) { return reference->getSample (ch, k); }), 0.0f)
                    << "batches of blocks give the samples of block after block";
            }
        }

    EXPECT_GT (reference->getRMSLevel (0, 0, numSamples), 0.05f);
}

namespace render_threads_test
{
    /** Plays the graph live (not rendering) block by block, as a device's callback does;
        blocksAlone and blocksCalledIn get the graph's light-block counts at the end. */
    juce::AudioBuffer<float> playLive (te::Edit& edit, int numSamples, int blockSize, te::EditRenderGraph::Options o,
                                       std::int64_t& blocksAlone, std::int64_t& blocksCalledIn)
    {
        o.sampleRate = rate;
        o.maxBlockSize = blockSize;
        o.isRendering = false;
        auto g = te::EditRenderGraph::build (edit, o);
        juce::AudioBuffer<float> out (2, numSamples);

        for (int pos = 0; pos < numSamples; pos += blockSize)
            g->process (pos, std::min (blockSize, numSamples - pos), out, pos);

        blocksAlone = g->getLightBlockCounts().alone;
        blocksCalledIn = g->getLightBlockCounts().calledIn;
        return out;
    }
}

TEST_F (EngineRenderThreads, LiveBlocksGiveTheSamplesOfOneThreadWithHelpersAloneOrCallingThemIn)
{
    // Sixteen parallel chains and a bus played live: on one thread, with the helpers woken
    // for every block, and with light blocks kept on the calling thread (at 512 samples the
    // work is light; at 16 a block that outgrows a quarter of its time calls the helpers
    // in). Every way gives the very samples of one thread.
    constexpr int numSamples = 48000;
    auto f = makeSixteenTracks (numSamples);
    const int all = std::max (3, juce::SystemStats::getNumCpus());

    for (int blockSize : { 512, 16 })
    {
        SCOPED_TRACE (testing::Message() << "block " << blockSize);
        std::int64_t alone = 0, calledIn = 0;

        te::EditRenderGraph::Options one;
        const auto reference = playLive (*f.edit, numSamples, blockSize, one, alone, calledIn);
        EXPECT_GT (reference.getRMSLevel (0, 0, numSamples), 0.05f);
        EXPECT_EQ (alone + calledIn, 0) << "one thread has no helpers to choose";

        te::EditRenderGraph::Options helpers;
        helpers.numThreads = all;
        helpers.lightBlocksAlone = false;
        const auto withHelpers = playLive (*f.edit, numSamples, blockSize, helpers, alone, calledIn);
        EXPECT_EQ (alone + calledIn, 0) << "the helpers are woken for every block";

        helpers.lightBlocksAlone = true;
        const auto adaptive = playLive (*f.edit, numSamples, blockSize, helpers, alone, calledIn);
        EXPECT_GT (alone + calledIn, 0) << "blocks started on the calling thread alone";
        if (blockSize == 512)
            EXPECT_GT (alone, 0) << "a light block ran alone to its end";

        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ (maxError (withHelpers, ch, 0, numSamples, [&] (int k) { return reference.getSample (ch, k); }), 0.0f);
            ASSERT_EQ (maxError (adaptive, ch, 0, numSamples, [&] (int k) { return reference.getSample (ch, k); }), 0.0f);
        }
    }
}

TEST_F (EngineRenderThreads, ARoutingLoopKeepsTheOneThreadOrderOnEveryThreadCount)
{
    // Track 0 plays into track 1 and track 1 sends back to a return on track 0: one of them
    // hears the other a block late. With helpers the late one must still not be overwritten
    // while it is read.
    constexpr int numSamples = 9600;
    auto f = makeSixteenTracks (numSamples);
    auto tracks = te::getAudioTracks (*f.edit);
    tracks[0]->getOutput().setOutputToTrack (tracks[1]);
    dynamic_cast<te::AuxSendPlugin*> (addPlugin (*tracks[1], "auxsend"))->setBusNumber (5);
    dynamic_cast<te::AuxReturnPlugin*> (addPlugin (*tracks[0], "auxreturn", 0))->setBusNumber (5);

    te::EditRenderGraph::Options one, many;
    many.numThreads = std::max (4, juce::SystemStats::getNumCpus());
    auto a = render (*f.edit, numSamples, 128, one);

    for (int round = 0; round < 3; ++round)
    {
        int blocksPerBatch = 0;
        auto b = render (*f.edit, numSamples, 128, many);
        auto c = renderInBatches (*f.edit, numSamples, 128, many, blocksPerBatch);
        EXPECT_EQ (blocksPerBatch, 1) << "a node hearing a block late cannot run ahead in batches";
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ (maxError (a, ch, 0, numSamples, [&] (int k) { return b.getSample (ch, k); }), 0.0f) << round;
            ASSERT_EQ (maxError (a, ch, 0, numSamples, [&] (int k) { return c.getSample (ch, k); }), 0.0f) << round;
        }
    }
}

namespace render_threads_test
{
    /** A modifier that holds still: enough to make a parameter one another node may move. */
    struct SteadyModifier : public te::AutomatableParameter::Modifier
    {
        float getCurrentValue() override    { return 0.1f; }
    };

    inline bool sameBytes (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }
}

TEST_F (EngineRenderThreads, AutomationMovesInsideBatchesAsItDoesBlockByBlock)
{
    // Faders and pans moving on several tracks and on the bus, one of them behind a plug-in's
    // latency (its curve is read that much earlier): batches of blocks must move each of
    // them block by block, exactly as single blocks do.
    constexpr int numSamples = 30000;
    auto f = makeSixteenTracks (numSamples);
    auto tracks = te::getAudioTracks (*f.edit);
    addPlugin (*tracks[3], LatencyPlugin::xmlTypeName, 0);

    for (int i : { 0, 3, 5, 9, numTracks })
    {
        auto* volume = tracks[i]->getVolumePlugin();
        auto& fader = volume->volParam->getCurve();
        fader.addPoint (te::TimePosition(), 0.3f, 0.0f);
        fader.addPoint (te::TimePosition::fromSeconds (0.2 + 0.01 * i), 0.8f, 0.4f);
        fader.addPoint (te::TimePosition::fromSeconds (0.5), 0.5f, -0.3f);
        auto& pan = volume->panParam->getCurve();
        pan.addPoint (te::TimePosition::fromSeconds (0.1), 0.0f, 0.0f);
        pan.addPoint (te::TimePosition::fromSeconds (0.55), 1.0f, 0.0f);
    }

    const int all = std::max (3, juce::SystemStats::getNumCpus());

    for (bool withModifier : { false, true })
    {
        SteadyModifier steady;
        if (withModifier)
            tracks[7]->getVolumePlugin()->volParam->addModifier (steady, 0.5f);

        for (int blockSize : { 64, 512 })
            for (int threads : { 1, all })
            {
                SCOPED_TRACE (testing::Message() << "block " << blockSize << ", " << threads << " threads"
                                                 << (withModifier ? ", a modifier" : ""));
                te::EditRenderGraph::Options o;
                o.numThreads = threads;
                auto blocks = render (*f.edit, numSamples, blockSize, o);
                int blocksPerBatch = 0;
                auto batched = renderInBatches (*f.edit, numSamples, blockSize, o, blocksPerBatch);

                // A modifier's source cannot be told: its parameter might be moved by
                // another node, so such a graph keeps to block after block.
                EXPECT_EQ (blocksPerBatch, withModifier ? 1 : 4096 / blockSize * (threads > 1 ? 8 : 1));
                EXPECT_TRUE (sameBytes (blocks, batched)) << "batches give the bytes of block after block";
                EXPECT_GT (blocks.getRMSLevel (0, 0, numSamples), 0.01f);
                EXPECT_GT (blocks.getRMSLevel (1, 0, numSamples), 0.01f);
            }

        if (withModifier)
            tracks[7]->getVolumePlugin()->volParam->removeModifier (steady);
    }

    // Batches that move automation allocate nothing, on this thread or the helpers.
    {
        te::EditRenderGraph::Options o;
        o.sampleRate = rate;
        o.maxBlockSize = 512;
        o.isRendering = true;
        o.numThreads = all;
        auto g = te::EditRenderGraph::build (*f.edit, o);
        ASSERT_GT (g->getBlocksPerBatch(), 1);
        const int batch = 512 * g->getBlocksPerBatch();
        juce::AudioBuffer<float> dest (2, batch);
        g->processBatch (0, batch, dest);

        long allocations = 0;
        {
            qtest::ScopedAllocationCount counter;
            for (int pos = batch; pos < numSamples; pos += batch)
                g->processBatch (pos, batch, dest);
            allocations = counter.get();
        }
        EXPECT_EQ (allocations, 0);
    }

    // The automation is heard: a render without it differs.
    for (int i : { 0, 3, 5, 9, numTracks })
    {
        tracks[i]->getVolumePlugin()->volParam->getCurve().clear (nullptr);
        tracks[i]->getVolumePlugin()->panParam->getCurve().clear (nullptr);
    }
    te::EditRenderGraph::Options o;
    int blocksPerBatch = 0;
    auto still = renderInBatches (*f.edit, numSamples, 512, o, blocksPerBatch);
    auto moving = [&]
    {
        auto& fader = tracks[0]->getVolumePlugin()->volParam->getCurve();
        fader.addPoint (te::TimePosition(), 0.3f, 0.0f);
        fader.addPoint (te::TimePosition::fromSeconds (0.5), 0.8f, 0.0f);
        return renderInBatches (*f.edit, numSamples, 512, o, blocksPerBatch);
    }();
    EXPECT_FALSE (sameBytes (still, moving));
}
