#pragma once

// The channel commands' headless session on an engine with the program's own behaviours, as
// the session window makes it: its renders run as jobs on a worker thread whose progress a
// freeze watches, and the test render plug-ins are known. Restores the render hooks the
// tests change.
#include "daw/export/DawRenderToFile.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawUIBehaviour.h"
#include "daw/session/EngineSettings.h"
#include "tests/support/RenderSupport.h"
#include "tests/core/CoreChannelFixture.h"
#include "tests/support/AudioCompare.h"

namespace core_render
{
    namespace te = tracktion::engine;

    class RenderSessionTest : public core_channel::ChannelSessionTest
    {
    protected:
        std::unique_ptr<te::Engine> makeEngine() override
        {
            auto made = std::make_unique<te::Engine> (std::make_unique<dawsession::EngineSettings> ("QuorvelTests"),
                                                      std::make_unique<dawsession::DawUIBehaviour>(),
                                                      std::make_unique<dawsession::DawEngineBehaviour>());
            made->getPluginManager().createBuiltInType<app_render::SlowBlocks>();
            return made;
        }

        void SetUp() override
        {
            savedStall = dawsession::g_renderStallSeconds;
            savedFreeBytes = dawsession::g_freeBytesQuery;
            ChannelSessionTest::SetUp();
        }

        void TearDown() override
        {
            ChannelSessionTest::TearDown();
            dawsession::g_renderStallSeconds = savedStall;
            dawsession::g_freeBytesQuery = savedFreeBytes;
            app_render::SlowBlocks::onBlock = nullptr;
        }

        /** The largest difference of two renders' samples, over their common length. */
        static float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
        {
            return qtest::audio::largestDifference (a, b);
        }

    private:
        double savedStall = 0;
        decltype (dawsession::g_freeBytesQuery) savedFreeBytes = nullptr;
    };
}
