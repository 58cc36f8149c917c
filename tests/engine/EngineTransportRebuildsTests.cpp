// The audio thread plays on while the message thread edits, undoes and rebuilds the graph:
// the plug-ins it runs are prepared once, the click files read once, and every block it pulls
// is the click track's. (The thread-sanitizer build runs this to find races between the two.)
#include "EngineTransportSupport.h"

#include "engine/model/PluginCache.h"
#include "engine/plugins/LowPassPlugin.h"

#include <atomic>
#include <thread>

using namespace transport_test;

class EngineTransportRebuilds : public EngineTransportTest
{
protected:
    /** Pulls blocks on a thread of its own, as a device's callback thread does. */
    struct AudioThread
    {
        explicit AudioThread (qtest::FakeAudioIODevice& d) : device (d)
        {
            thread = std::thread ([this]
            {
                while (! stop.load())
                {
                    device.processBlock (deviceBlock);
                    const auto* out = device.getOutputBuffer().getReadPointer (0);
                    peak.store (std::max (peak.load(), juce::FloatVectorOperations::findMaximum (out, deviceBlock)));
                    blocks.fetch_add (1);
                    std::this_thread::yield();
                }
            });
        }

        ~AudioThread()
        {
            stop.store (true);
            thread.join();
        }

        /** Runs the message loop until the thread has pulled n more blocks. */
        bool pull (int n)
        {
            const auto target = blocks.load() + n;
            return qtest::pumpUntil ([this, target] { return blocks.load() >= target; }, 20000);
        }

        qtest::FakeAudioIODevice& device;
        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::atomic<float> peak { 0.0f };
        std::thread thread;
    };
};

TEST_F (EngineTransportRebuilds, EditsUndoesAndRebuildsWhileAnotherThreadPlaysPrepareNothingTwice)
{
    te::ClickGenerator::setClickWaveFile (*engine, true, writeClick (home(), "accent", 0.5f).getFullPathName());
    te::ClickGenerator::setClickWaveFile (*engine, false, writeClick (home(), "normal", 0.25f).getFullPathName());
    auto filter = edit->getPluginCache().createNewPlugin (juce::Identifier (te::LowPassPlugin::xmlTypeName), {});
    ASSERT_NE (track().pluginList.insertPlugin (filter, 0), nullptr);
    edit->clickTrackEnabled = true;
    edit->setClickTrackVolume (1.0f);
    transport().play (false);
    run (deviceBlock);

    const auto kept = edit->getAllPlugins();
    const auto soundsMade = context().getNumClickSoundsMade();
    const auto builds = context().getNumGraphBuilds();

    {
        AudioThread audio (*fake);
        ASSERT_TRUE (audio.pull (4));

        // Each round adds a filter to the chain or takes the last one out again by undo, and
        // rebuilds; the graph the audio thread lets go of is freed here.
        constexpr int rounds = 100;
        for (int i = 0; i < rounds; ++i)
        {
            if (i % 2 == 0)
            {
                edit->getUndoManager().beginNewTransaction();
                auto added = edit->getPluginCache().createNewPlugin (juce::Identifier (te::LowPassPlugin::xmlTypeName), {});
                ASSERT_NE (track().pluginList.insertPlugin (added, 0), nullptr);
            }
            else
            {
                ASSERT_TRUE (edit->getUndoManager().undo());
            }

            context().rebuildGraph();
            ASSERT_TRUE (audio.pull (2)) << "round " << i;
        }

        EXPECT_GE (context().getNumGraphBuilds(), builds + rounds);
        EXPECT_GE (audio.peak.load(), 0.25f) << "the clicks were heard";
    }

    EXPECT_EQ (context().getNumClickSoundsMade(), soundsMade) << "no click file read again";
    for (auto* p : kept)
        EXPECT_EQ (p->getNumPrepares(), 1) << p->getName();
}
