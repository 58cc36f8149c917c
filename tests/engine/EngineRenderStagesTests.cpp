// Chains cut into stages: an offline render with helpers runs the stages of a long chain one
// after the other along it, a block apart, and still writes the very bytes of one thread.
#include "RenderGraphTestSupport.h"

#include "engine/graph/Renderer.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/LowPassPlugin.h"
#include "tests/support/GtestFixtures.h"

#include <cstring>
#include <functional>

using namespace render_graph_test;

namespace render_stages_test
{
    /** y[n] = c x[n] + 0.5 y[n - 1]: a block heard out of order or stale shows. It shares
        nothing, as Plugin::keepsToItselfWhileProcessing asks, when keeps is set; a step that
        does not say so keeps its neighbours in its stage. */
    template <bool keeps>
    struct Leaky : public te::Plugin
    {
        static constexpr const char* xmlTypeName = keeps ? "qorTestStagedLeaky" : "qorTestSharedLeaky";
        explicit Leaky (te::PluginCreationInfo info) : te::Plugin (info)
        {
            coefficient = (float) (double) state.getProperty ("qorCoefficient", 0.7);
            cost = (double) state.getProperty ("qorCost", 1.0);
        }
        juce::String getName() const override              { return "Test Leaky"; }
        juce::String getPluginType() override              { return xmlTypeName; }
        bool keepsToItselfWhileProcessing() override       { return keeps; }
        double getRelativeProcessingCost() override        { return cost; }
        void initialise (const te::PluginInitialisationInfo&) override { last[0] = last[1] = 0.0f; }
        void reset() override                              { last[0] = last[1] = 0.0f; }

        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* d = rc.destBuffer->getWritePointer (ch, rc.bufferStartSample);
                for (int i = 0; i < rc.bufferNumSamples; ++i)
                    d[i] = last[ch] = coefficient * d[i] + 0.5f * last[ch];
            }
        }

        float coefficient = 0.7f;
        double cost = 1.0;
        float last[2] {};
    };
    using StagedLeaky = Leaky<true>;
    using SharedLeaky = Leaky<false>;

    /** The test latency plug-in, saying it keeps to itself. */
    struct StagedLatency : public LatencyPlugin
    {
        static constexpr const char* xmlTypeName = "qorTestStagedLatency";
        using LatencyPlugin::LatencyPlugin;
        juce::String getPluginType() override              { return xmlTypeName; }
        bool keepsToItselfWhileProcessing() override       { return true; }
    };

    /** The test instrument, saying it keeps to itself: it hears the block's MIDI in
        whichever stage it runs. */
    struct StagedSynth : public GateSynth
    {
        static constexpr const char* xmlTypeName = "qorTestStagedSynth";
        using GateSynth::GateSynth;
        juce::String getPluginType() override              { return xmlTypeName; }
        bool keepsToItselfWhileProcessing() override       { return true; }
    };

    te::Plugin* addLeaky (te::Track& t, const char* type, float coefficient, int index = -1, double cost = 1.0)
    {
        return t.pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN)
                                              .setProperty (te::IDs::type, type, nullptr)
                                              .setProperty ("qorCoefficient", coefficient, nullptr)
                                              .setProperty ("qorCost", cost, nullptr), index).get();
    }

    te::LowPassPlugin* addFilter (te::Track& t, float hz, bool high, int index = -1)
    {
        auto* p = dynamic_cast<te::LowPassPlugin*> (t.pluginList.insertPlugin (
            juce::ValueTree (te::IDs::PLUGIN)
                .setProperty (te::IDs::type, "lowpass", nullptr)
                .setProperty (te::IDs::frequency, hz, nullptr)
                .setProperty (te::IDs::filterMode, high ? "highpass" : "lowpass", nullptr), index).get());
        return p;
    }

    /** Four filters and a leaky stage in front of the fader. */
    void addChain (te::AudioTrack& t, int seed)
    {
        for (int p = 0; p < 4; ++p)
            addFilter (t, p % 2 == 0 ? 3000.0f + 400.0f * (float) ((seed + p) % 7) : 40.0f + 10.0f * (float) ((seed + p) % 5),
                       p % 2 == 1, p);
        addLeaky (t, StagedLeaky::xmlTypeName, 0.4f + 0.05f * (float) (seed % 5), 4);
    }

    inline bool sameBytes (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }

    /** Renders in batches of blocks, as the offline renderer does. */
    juce::AudioBuffer<float> renderInBatches (te::EditRenderGraph& g, int numSamples)
    {
        const auto latency = g.getLatencySamples(), total = numSamples + latency;
        const auto batch = g.getMaxBlockSize() * g.getBlocksPerBatch();
        juce::AudioBuffer<float> all (2, total);

        for (int pos = 0; pos < total; pos += batch)
            g.processBatch (pos, std::min (batch, total - pos), all, pos);

        juce::AudioBuffer<float> out (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, 0, all, ch, latency, numSamples);
        return out;
    }

    std::unique_ptr<te::EditRenderGraph> buildGraph (te::Edit& edit, int threads, int blockSize)
    {
        te::EditRenderGraph::Options o;
        o.sampleRate = render_graph_test::rate;
        o.maxBlockSize = blockSize;
        o.isRendering = true;
        o.numThreads = threads;
        return te::EditRenderGraph::build (edit, o);
    }

    constexpr int numTracks = 8;
    constexpr int numSamples = 40000;

    /** An engine whose graphs run on a given number of threads. */
    struct ThreadCount : public te::EngineBehaviour
    {
        explicit ThreadCount (int n) : threads (n) {}
        int getNumberOfCPUsToUseForAudio() override     { return threads; }
        int threads;
    };
}

namespace stages = render_stages_test;

class EngineRenderStages : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelRenderStages");
        registerPlugins (*engine);
    }

    void TearDown() override
    {
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    static void registerPlugins (te::Engine& e)
    {
        registerTestPlugins (e);
        e.getPluginManager().createBuiltInType<stages::StagedLeaky>();
        e.getPluginManager().createBuiltInType<stages::SharedLeaky>();
        e.getPluginManager().createBuiltInType<stages::StagedLatency>();
        e.getPluginManager().createBuiltInType<stages::StagedSynth>();
    }

    /** Eight tracks, each its own noise through its own chain of five. */
    std::unique_ptr<te::Edit> makeChains()  { return makeChains (*engine); }

    std::unique_ptr<te::Edit> makeChains (te::Engine& e)
    {
        auto edit = makeEdit (e, stages::numTracks);
        for (int i = 0; i < stages::numTracks; ++i)
        {
            auto* t = te::getAudioTracks (*edit)[i];
            auto source = home().getChildFile ("s" + juce::String (i) + ".wav");
            if (! source.existsAsFile())
                writeSource (home(), "s" + juce::String (i), qtest::audio::noise (0.3f, stages::numSamples / render_graph_test::rate, render_graph_test::rate, 2, 300 + i));
            addClip (*t, source, 0.0, stages::numSamples / render_graph_test::rate);
            stages::addChain (*t, i);
        }
        return edit;
    }

    std::unique_ptr<te::Engine> engine;
};

TEST_F (EngineRenderStages, EveryChainShapeRendersTheBytesOfOneThread)
{
    // Each shape changes the eight chains; the tracks named must be cut into stages with
    // helpers, and every thread count and block size gives the bytes one thread gives.
    struct Shape
    {
        const char* name;
        std::function<void (te::Edit&, juce::Array<te::AudioTrack*>&)> make;
        std::vector<int> stagedTracks;
    };

    const std::vector<Shape> shapes {
        { "plain chains", [] (te::Edit&, auto&) {}, { 0, 3, 7 } },
        { "automation along the chain", [] (te::Edit&, auto& tracks)
          {
              // A filter's cut-off part way along, the fader at the end, the pan.
              for (int i : { 0, 2 })
              {
                  auto* filter = dynamic_cast<te::LowPassPlugin*> (tracks[i]->pluginList.getPlugins()[2]);
                  auto& cutoff = filter->frequencyParam->getCurve();
                  cutoff.addPoint (te::TimePosition(), 200.0f, 0.0f);
                  cutoff.addPoint (te::TimePosition::fromSeconds (0.4), 9000.0f, 0.3f);
                  auto& fader = tracks[i]->getVolumePlugin()->volParam->getCurve();
                  fader.addPoint (te::TimePosition::fromSeconds (0.1), 0.3f, 0.0f);
                  fader.addPoint (te::TimePosition::fromSeconds (0.6), 0.9f, -0.4f);
                  auto& pan = tracks[i]->getVolumePlugin()->panParam->getCurve();
                  pan.addPoint (te::TimePosition::fromSeconds (0.2), -1.0f, 0.0f);
                  pan.addPoint (te::TimePosition::fromSeconds (0.7), 1.0f, 0.0f);
              }
          }, { 0, 2 } },
        { "a send part way along to a return part way along", [] (te::Edit&, auto& tracks)
          {
              dynamic_cast<te::AuxSendPlugin*> (addPlugin (*tracks[1], "auxsend", 2))->setBusNumber (2);
              dynamic_cast<te::AuxReturnPlugin*> (addPlugin (*tracks[4], "auxreturn", 3))->setBusNumber (2);
          }, { 1, 4 } },
        { "a sidechain keyed part way along", [] (te::Edit&, auto& tracks)
          {
              auto* key = dynamic_cast<SidechainRecorder*> (addPlugin (*tracks[5], SidechainRecorder::xmlTypeName, 3));
              key->setSidechainSourceID (tracks[6]->itemID);
          }, { 5, 6 } },
        { "latency along the chain", [] (te::Edit&, auto& tracks)
          {
              addPlugin (*tracks[0], stages::StagedLatency::xmlTypeName, 1);
              addPlugin (*tracks[3], stages::StagedLatency::xmlTypeName, 4);
              addPlugin (*tracks[6], LatencyPlugin::xmlTypeName, 2);   // keeps its neighbours' stage
          }, { 0, 3, 6 } },
        { "MIDI into an instrument part way along", [] (te::Edit&, auto& tracks)
          {
              addPlugin (*tracks[2], stages::StagedSynth::xmlTypeName, 3);
              auto clip = tracks[2]->insertMIDIClip ("m", { te::TimePosition::fromSeconds (0.05), te::TimePosition::fromSeconds (0.8) });
              for (int k = 0; k < 12; ++k)
                  clip->getSequence().addNote (60 + k, te::BeatPosition::fromBeats (0.1 + 0.13 * k), te::BeatDuration::fromBeats (0.07),
                                               20 + 9 * k, 0, nullptr);
          }, { 2 } },
        { "steps that share keep the stretch between them whole", [] (te::Edit&, auto& tracks)
          {
              stages::addLeaky (*tracks[7], stages::SharedLeaky::xmlTypeName, 0.6f, 1);
              stages::addLeaky (*tracks[7], stages::SharedLeaky::xmlTypeName, 0.5f, 4);
          }, { 7 } },
        { "tracks into a bus with its own chain", [] (te::Edit& edit, auto& tracks)
          {
              auto* bus = edit.insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (edit), nullptr, true).get();
              makeUnity (bus->getVolumePlugin());
              stages::addChain (*bus, 11);
              for (int i = 4; i < stages::numTracks; ++i)
                  tracks[i]->getOutput().setOutputToTrack (bus);
          }, { 0, 5 } },
    };

    // Nine or ten nodes: six threads want two stages a chain.
    const int all = std::max (8, juce::SystemStats::getNumCpus());

    for (auto& shape : shapes)
    {
        SCOPED_TRACE (shape.name);
        auto edit = makeChains();
        auto tracks = te::getAudioTracks (*edit);
        shape.make (*edit, tracks);

        for (int blockSize : { 128, 512 })
        {
            SCOPED_TRACE (testing::Message() << "block " << blockSize);
            te::EditRenderGraph::Options one;
            const auto blockByBlock = render (*edit, stages::numSamples, blockSize, one);
            EXPECT_GT (blockByBlock.getRMSLevel (0, 0, stages::numSamples), 0.01f);
            EXPECT_GT (blockByBlock.getRMSLevel (1, 0, stages::numSamples), 0.01f);

            {
                // (One graph at a time: a graph built while another holds the plug-ins finds
                // them running and keeps their state.)
                auto single = stages::buildGraph (*edit, 1, blockSize);
                EXPECT_EQ (single->getNumStages (tracks[0]), 1) << "one thread runs every chain whole";
                EXPECT_TRUE (stages::sameBytes (stages::renderInBatches (*single, stages::numSamples), blockByBlock));
            }

            for (int threads : { 6, all })
                for (int round = 0; round < 2; ++round)
                {
                    SCOPED_TRACE (testing::Message() << threads << " threads, round " << round);
                    auto g = stages::buildGraph (*edit, threads, blockSize);
                    for (auto i : shape.stagedTracks)
                        EXPECT_GT (g->getNumStages (tracks[i]), 1) << "track " << i << " runs in stages";
                    ASSERT_TRUE (stages::sameBytes (stages::renderInBatches (*g, stages::numSamples), blockByBlock))
                        << "stages a block apart give the bytes of one thread";
                }
        }
    }
}

TEST_F (EngineRenderStages, StagesFollowTheCostsAndTheStepsThatShare)
{
    // One track, so the stages wanted are about three a thread. Each case: its chain (a cost a
    // step, a negative one for a step that does not keep to itself), the threads, the stages
    // it runs in (the fader and meter after it weigh nothing), and whether the track plays a
    // clip (reading it costs about what a step of 1 does, and may be a stage of its own).
    struct Case
    {
        std::vector<double> chain;
        int threads, stages;
        bool clip = true;
    };

    const Case cases[] {
        { std::vector<double> (8, 1.0), 2, 3 },     // two threads: three stages
        { { 1, 1, 1, 1 }, 16, 4, false },           // no more stages than costly steps
        { { 1, 1, 1, 1 }, 16, 5 },                  // and the clip's reading
        { std::vector<double> (15, 1.0), 16, 8 },   // no more than eight a chain
        { { 0.01, 0.01, 1, 0.01 }, 16, 1, false },  // one step worth a stage
        { { 0.01, 0.01, 1, 0.01 }, 16, 2 },         // and the clip's reading before the light ones
        { { 1, -1, 1, -1, 1 }, 16, 3 },             // no cut between the two that share
        { { -1, 1, 1, 1 }, 16, 5 },                 // one that shares alone cuts nothing, nor does the reading
        { { 1, 1, 1, 1 }, 1, 1 },                   // one thread runs it whole
    };

    for (auto& c : cases)
    {
        auto edit = makeEdit (*engine, 1);
        auto* t = te::getAudioTracks (*edit)[0];
        auto noise = qtest::audio::noise (0.3f, 0.5, render_graph_test::rate, 2, 7);
        if (c.clip)
            addClip (*t, writeSource (home(), "cost", noise), 0.0, 0.5);

        juce::String description;
        for (size_t i = 0; i < c.chain.size(); ++i)
        {
            const auto cost = c.chain[i];
            stages::addLeaky (*t, cost < 0 ? stages::SharedLeaky::xmlTypeName : stages::StagedLeaky::xmlTypeName, 0.6f, (int) i, std::abs (cost));
            description << cost << " ";
        }
        SCOPED_TRACE (description + "on " + juce::String (c.threads) + " threads" + (c.clip ? ", with a clip" : ""));

        te::EditRenderGraph::Options one;
        const auto reference = render (*edit, 24000, 512, one);
        auto g = stages::buildGraph (*edit, c.threads, 512);
        EXPECT_EQ (g->getNumStages (t), c.stages);
        EXPECT_TRUE (stages::sameBytes (stages::renderInBatches (*g, 24000), reference));
    }
}

TEST_F (EngineRenderStages, LiveBlocksRunEveryChainWhole)
{
    // A playing graph adds no block of latency: its chains run whole, block after block.
    auto edit = makeChains();
    te::EditRenderGraph::Options o;
    o.sampleRate = render_graph_test::rate;
    o.maxBlockSize = 512;
    o.numThreads = std::max (4, juce::SystemStats::getNumCpus());
    o.isRendering = false;
    auto g = te::EditRenderGraph::build (*edit, o);

    for (auto* t : te::getAudioTracks (*edit))
        EXPECT_EQ (g->getNumStages (t), 1);
    EXPECT_EQ (g->getLatencySamples(), 0);
}

TEST_F (EngineRenderStages, ARenderedFileHoldsTheBytesOfOneThread)
{
    // The renderer end to end, on an engine of one thread and on one of every core: chains
    // with automation part way along, a send into a return and an instrument playing a MIDI
    // clip behind two filters write the same file.
    const int all = std::max (8, juce::SystemStats::getNumCpus());
    std::vector<juce::File> files;

    for (int threads : { 1, all })
    {
        te::Engine e (std::make_unique<te::PropertyStorage> ("QuorvelRenderStages" + juce::String (threads)), nullptr,
                      std::make_unique<stages::ThreadCount> (threads));
        registerPlugins (e);
        auto edit = makeChains (e);
        auto tracks = te::getAudioTracks (*edit);

        auto* filter = dynamic_cast<te::LowPassPlugin*> (tracks[0]->pluginList.getPlugins()[2]);
        filter->frequencyParam->getCurve().addPoint (te::TimePosition(), 300.0f, 0.0f);
        filter->frequencyParam->getCurve().addPoint (te::TimePosition::fromSeconds (0.7), 8000.0f, 0.2f);
        dynamic_cast<te::AuxSendPlugin*> (addPlugin (*tracks[1], "auxsend", 2))->setBusNumber (4);
        dynamic_cast<te::AuxReturnPlugin*> (addPlugin (*tracks[3], "auxreturn", 3))->setBusNumber (4);
        addPlugin (*tracks[5], stages::StagedSynth::xmlTypeName, 2);
        auto clip = tracks[5]->insertMIDIClip ("m", { te::TimePosition(), te::TimePosition::fromSeconds (0.8) });
        for (int k = 0; k < 8; ++k)
            clip->getSequence().addNote (60 + k, te::BeatPosition::fromBeats (0.2 * k), te::BeatDuration::fromBeats (0.1), 30 + 10 * k, 0, nullptr);

        te::Renderer::Parameters p (*edit);
        p.destFile = home().getChildFile ("stages-" + juce::String (threads) + ".wav");
        p.bitDepth = 32;
        p.sampleRateForAudio = render_graph_test::rate;
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (stages::numSamples / render_graph_test::rate) };
        ASSERT_TRUE (te::Renderer::renderToFile ("Stages", p).existsAsFile());
        files.push_back (p.destFile);
    }

    juce::MemoryBlock one, many;
    ASSERT_TRUE (files[0].loadFileAsData (one));
    ASSERT_TRUE (files[1].loadFileAsData (many));
    EXPECT_GT (one.getSize(), (size_t) stages::numSamples * 8);
    EXPECT_TRUE (one == many) << "the file of every core holds the bytes of one thread's";
    EXPECT_GT (qtest::audio::read (files[0]).getRMSLevel (0, 0, stages::numSamples), 0.01f);
}
