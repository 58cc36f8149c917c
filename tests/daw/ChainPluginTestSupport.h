/*
 * Builds a new engine and an edit emptied of audio tracks for each test, which then adds the lanes
 * and device chains it needs. Plug-ins come from the edit's cache by type name, so their types are
 * registered before the edit is made. A test prepares a plug-in with a block size, runs blocks of
 * a known level through it at chosen edit times, and reads the result in the same buffer. The
 * intake can stand in as the receiver of metered blocks and keeps what the last one brought. The
 * edit depends on the engine and is taken down before it.
 */
#pragma once

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceChainTailPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/session/EngineSettings.h"

#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/GtestFixtures.h"

#include <cmath>

namespace chain_plugin_test
{
    namespace te = tracktion::engine;
    using render_graph_test::rate;

    /** Takes every metered block: how many, its channels, and the gains it came with. */
    struct CountingIntake : public te::DeviceChainPlugin::MeterIntake
    {
        /* Counts add up, but channels and gains are those of the latest block. The fields are
           plain, so read them on the pushing thread or once pushing has ended. */
        void pushBlock (const juce::AudioBuffer<float>& block, float gainLeft, float gainRight) noexcept override
        {
            ++pushes;
            channels = block.getNumChannels();
            lastLeft = gainLeft;
            lastRight = gainRight;
        }

        int pushes = 0, channels = 0;
        /* Starts below zero, so that a gain of 0 that did arrive is not taken for no block at all. */
        float lastLeft = -1.0f, lastRight = -1.0f;
    };

    /** An edit (with the workstation's engine behaviour and plug-in types) whose tracks are
        made by each test, each carrying a device chain at the top. */
    class ChainPluginTest : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            /* Comes first because the edit file below lies in the temporary home. */
            qtest::TempHomeTest::SetUp();
            /* Creates JUCE's message manager on this thread before the engine is built. */
            juce::MessageManager::getInstance();
            engine = std::make_unique<te::Engine> (std::make_unique<dawsession::EngineSettings> ("Quorvel"),
                                                   std::make_unique<dawsession::DawUIBehaviour>(),
                                                   std::make_unique<dawsession::DawEngineBehaviour>());
            dawsession::registerNativeNodes (*engine);
            render_graph_test::registerTestPlugins (*engine);
            edit = te::createEmptyEdit (*engine, home().getChildFile ("songs/session.tracktionedit"));

            /* Asks for the tracks again on each pass, since deleting one changes the list. */
            while (! te::getAudioTracks (*edit).isEmpty())
                edit->deleteTrack (te::getAudioTracks (*edit).getFirst());

            render_graph_test::makeUnity (edit->getMasterVolumePlugin());
        }

        void TearDown() override
        {
            /* The edit refers to the engine, so it must go first. */
            edit.reset();
            engine.reset();
            qtest::TempHomeTest::TearDown();
        }

        /** A track with a device chain first and a unity fader. */
        te::AudioTrack& lane (const juce::String& name)
        {
            auto* t = dawsession::addBlankAudioTrack (*edit, name, nullptr);
            render_graph_test::makeUnity (t->getVolumePlugin());
            return *t;
        }

        te::Plugin::Ptr make (const char* type)
        {
            return edit->getPluginCache().createNewPlugin (type, {});
        }

        /** A device-chain plug-in on no track, kept alive for the test. */
        te::DeviceChainPlugin& fresh()
        {
            auto p = make (te::DeviceChainPlugin::xmlTypeName);
            /* The reference returned below does not keep the plug-in alive; this array does. */
            held.add (p);
            return dynamic_cast<te::DeviceChainPlugin&> (*p);
        }

        juce::UndoManager& um()     { return edit->getUndoManager(); }

        juce::ReferenceCountedArray<te::Plugin> held;

        /* Takes the first chain in the list. A track without one throws, which ends the test there
           and spares callers a null check. */
        static te::DeviceChainPlugin& chainOf (te::Track& t)
        {
            for (auto* p : t.pluginList)
                if (auto* c = dynamic_cast<te::DeviceChainPlugin*> (p))
                    return *c;

            throw std::runtime_error ("no chain");
        }

        /** A device chain in the master's list. */
        te::DeviceChainPlugin& masterChain()
        {
            auto p = make (te::DeviceChainPlugin::xmlTypeName);
            edit->getMasterPluginList().insertPlugin (p, 0);
            return dynamic_cast<te::DeviceChainPlugin&> (*p);
        }

        static juce::var description (const juce::String& json)   { return juce::JSON::parse (json); }

        static void prepare (te::Plugin& p, int blockSize)
        {
            /* Call this before runBlock, with a block size that covers the largest block to be
               run. The rate is the one runBlock turns samples into seconds with. */
            p.baseClassInitialise ({ te::TimePosition(), rate, blockSize });
        }

        /** Runs one block of a buffer through a plug-in, as the graph would at an edit time. */
        static void runBlock (te::Plugin& p, juce::AudioBuffer<float>& buffer, double startSeconds,
                              int numSamples = -1, bool rendering = true)
        {
            te::PluginRenderContext rc;
            rc.destBuffer = &buffer;
            /* A negative count means the whole buffer; a smaller one hands over just its first
               samples. */
            rc.bufferNumSamples = numSamples < 0 ? buffer.getNumSamples() : numSamples;
            /* The time range must match the sample count: at a rate of 48000, 480 samples from 2.0
               s end at 2.01 s. */
            rc.editTime = { te::TimePosition::fromSeconds (startSeconds),
                            te::TimePosition::fromSeconds (startSeconds + rc.bufferNumSamples / rate) };
            rc.isPlaying = true;
            rc.isRendering = rendering;
            p.applyToBuffer (rc);
        }

        static juce::AudioBuffer<float> level (float value, int numSamples, int channels = 2)
        {
            juce::AudioBuffer<float> b (channels, numSamples);
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, numSamples);
            return b;
        }

        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
    };
}
