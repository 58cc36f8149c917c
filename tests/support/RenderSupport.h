/*
 * Sets up an engine and edit for render tests and supplies plug-ins that misbehave on purpose: one
 * with an endless tail, one that reports a long latency and reports its blocks, one that delays
 * and scales. The fixture registers them before it makes the edit, swaps process-wide hooks for
 * test values and puts them back when the test ends. Tests steer the plug-ins through static
 * members, since the engine, not the test, creates the instances. A render then goes from a source
 * file through the edit into a file below the temporary home.
 */
#pragma once

#include "daw/export/DawRenderToFile.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/session/EngineSettings.h"

#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/SoundFileTools.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace app_render
{
    namespace te = tracktion::engine;
    using render_graph_test::rate;

    /** Passes its input at half level and adds a 0.5 tone for tailMs after the last block
        with input; reports an infinite tail. */
    struct EndlessTail : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestEndlessTail";
        explicit EndlessTail (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override      { return "Test Endless Tail"; }
        juce::String getPluginType() override      { return xmlTypeName; }
        double getTailLength() const override      { return std::numeric_limits<double>::infinity(); }
        void initialise (const te::PluginInitialisationInfo&) override { left = 0; }

        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            auto& b = *rc.destBuffer;
            bool input = false;
            /* Input is judged for the whole block and over all channels: one non-zero sample makes
               every sample of the block count as input. */
            for (int ch = 0; ch < b.getNumChannels(); ++ch)
                input = input || b.getMagnitude (ch, rc.bufferStartSample, rc.bufferNumSamples) > 0.0f;

            /* For example, 250 ms at 48000 Hz gives 12000 samples; the setting is read once per
               block. */
            const auto tailSamples = (juce::int64) std::llround (tailMs.load() * getSampleRate() / 1000.0);
            for (int i = 0; i < rc.bufferNumSamples; ++i)
            {
                /* The counter is refilled while input lasts, so the tail starts with the first
                   sample of the first silent block. The tone is chosen before the decrement: a
                   count of 2 gives two samples of 0.5, then silence. What is left carries over
                   into the next block. */
                if (input)
                    left = tailSamples;
                const auto tone = left > 0 ? 0.5f : 0.0f;
                if (left > 0 && ! input)
                    --left;
                for (int ch = 0; ch < b.getNumChannels(); ++ch)
                {
                    auto* d = b.getWritePointer (ch, rc.bufferStartSample);
                    d[i] = input ? d[i] * 0.5f : tone;
                }
            }
        }

        /* Atomic because a test may set it while the render thread reads it. */
        static inline std::atomic<double> tailMs { 0.0 };
        juce::int64 left = 0;
    };

    /** Reports a latency of two seconds and calls onBlock (render thread) with every
        block's count while set; halves what it passes. */
    struct SlowBlocks : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestSlowBlocks";
        explicit SlowBlocks (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override      { return "Test Slow Blocks"; }
        juce::String getPluginType() override      { return xmlTypeName; }
        double getLatencySeconds() override        { return 2.0; }
        void initialise (const te::PluginInitialisationInfo&) override { blocks = 0; }

        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            /* Called before the count goes up, so the first block after initialise is reported as
               0. A callback that waits here holds up the render. */
            if (onBlock != nullptr)
                onBlock (blocks);
            ++blocks;
        }

        static inline std::function<void (int)> onBlock;
        int blocks = 0;
    };

    /** Scales by 0.25 and reports 64 samples of latency (delaying by as much). */
    struct QuarterLatency : public render_graph_test::LatencyPlugin
    {
        static constexpr const char* xmlTypeName = "qorTestQuarterLatency";
        using LatencyPlugin::LatencyPlugin;
        juce::String getPluginType() override      { return xmlTypeName; }
        /* The delay as seconds at 48 kHz: 64 / 48000 is about 1.33 ms. */
        double getLatencySeconds() override        { return delaySamples / 48000.0; }
        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            /* The base does the delaying, so it must run first; the gain then touches only this
               block's range of the buffer. */
            LatencyPlugin::applyToBuffer (rc);
            for (int ch = 0; ch < rc.destBuffer->getNumChannels(); ++ch)
                rc.destBuffer->applyGain (ch, rc.bufferStartSample, rc.bufferNumSamples, 0.25f);
        }
    };

    using qtest::tools::run;

    /** The "Pk lev dB" figure of `sox file -n trim ... stats`. */
    inline double soxPeakDb (const juce::File& f, const juce::StringArray& trim)
    {
        /* The caller's values follow the effect's name, so { "0.5", "0.1" } measures 0.1 s
           starting at 0.5 s. */
        juce::StringArray effects { "trim" };
        effects.addArray (trim);
        return qtest::tools::soxStatsPeakDb ({ f.getFullPathName() }, effects);
    }

    using qtest::tools::hasSox;

    /** An edit on an engine with the workstation's behaviours, the native nodes and the
        test plug-ins; the free-space and replace hooks are restored afterwards. */
    class RenderTest : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            auto b = std::make_unique<dawsession::DawEngineBehaviour>();
            /* Ownership moves to the engine below; this plain pointer stays valid only until the
               engine is reset. */
            behaviour = b.get();
            auto ui = std::make_unique<dawsession::DawUIBehaviour>();
            uiBehaviour = ui.get();
            engine = std::make_unique<te::Engine> (std::make_unique<dawsession::EngineSettings> ("QuorvelTests"), std::move (ui), std::move (b));
            dawsession::registerNativeNodes (*engine);
            render_graph_test::registerTestPlugins (*engine);
            engine->getPluginManager().createBuiltInType<EndlessTail>();
            engine->getPluginManager().createBuiltInType<SlowBlocks>();
            engine->getPluginManager().createBuiltInType<QuarterLatency>();
            edit = render_graph_test::makeEdit (*engine, 2);
            savedFree = dawsession::g_freeBytesQuery;
            /* Two copies: a test's own hook can call defaultReplace, while the private one is kept
               for TearDown. */
            savedReplace = defaultReplace = dawsession::g_replaceFileQuery;
            savedStall = dawsession::g_renderStallSeconds;
            /* Reports 1 TiB free, so results don't depend on the machine's disk. The cast comes
               before the shift, which would overflow a 32-bit int. */
            dawsession::g_freeBytesQuery = [] (const juce::File&) { return (juce::int64) 1 << 40; };
            EndlessTail::tailMs = 0.0;
            SlowBlocks::onBlock = nullptr;
        }

        void TearDown() override
        {
            dawsession::g_freeBytesQuery = savedFree;
            dawsession::g_replaceFileQuery = savedReplace;
            dawsession::g_renderStallSeconds = savedStall;
            /* Dropped because the callback may capture locals of the finished test. */
            SlowBlocks::onBlock = nullptr;
            /* The edit refers to the engine, so it has to go first. */
            edit.reset();
            engine.reset();
            TempHomeTest::TearDown();
        }

        /* The index isn't checked; it must be below the edit's number of audio tracks. */
        te::AudioTrack& track (int i)   { return *te::getAudioTracks (*edit)[i]; }

        /** A source of a 0.5 constant over the given seconds, as a 24-bit WAV. */
        juce::File source (const juce::String& name, double seconds = 1.0)
        {
            auto f = home().getChildFile ("media/" + name);
            f.getParentDirectory().createDirectory();
            qtest::audio::write (f, render_graph_test::dc (0.5f, (int) (seconds * rate)), rate, 24);
            return f;
        }

        dawsession::RenderOptions options()
        {
            dawsession::RenderOptions o;
            o.sampleRate = rate;
            /* The message lands in the fixture's member, so it can be read after the render
               returns. */
            o.error = &error;
            return o;
        }

        bool render (const juce::File& dest, const dawsession::RenderOptions& o)
        {
            return dawsession::renderEditToFile (*engine, *edit, dest, o);
        }

        juce::File out (const juce::String& name)
        {
            /* Makes the folder only; the file itself is left for the render to create. */
            auto f = home().getChildFile ("out/" + name);
            f.getParentDirectory().createDirectory();
            return f;
        }

        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        dawsession::DawEngineBehaviour* behaviour = nullptr;
        dawsession::DawUIBehaviour* uiBehaviour = nullptr;
        juce::String error;
        /** The program's own replace step. */
        bool (*defaultReplace) (const juce::File&, const juce::File&) = nullptr;

    private:
        juce::int64 (*savedFree) (const juce::File&) = nullptr;
        bool (*savedReplace) (const juce::File&, const juce::File&) = nullptr;
        double savedStall = 60.0;
    };
}
