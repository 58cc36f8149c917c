// The live graph's helper threads, played through a device at its own pace: what they render
// is the offline render to the bit at every block size and load, they cost about what the work
// costs while the edit plays, and nothing while its chains sleep.
#include "RenderGraphTestSupport.h"

#include "engine/devices/DeviceManager.h"
#include "engine/graph/EditRenderGraph.h"
#include "engine/graph/GraphWorkers.h"
#include "engine/model/EngineBehaviour.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/ThreadCpu.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

using namespace render_graph_test;

namespace live_helpers_test
{
    /** A stage of a known rule, y[n] = 0.75 x[n] + 0.5 y[n - 1], that also keeps its thread
        busy for a fixed share of a sounding block's duration: the work a real chain does. */
    struct BusyStage : public te::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestLiveBusyStage";
        static constexpr double shareOfBlock = 0.04;

        explicit BusyStage (te::PluginCreationInfo info) : te::Plugin (info) {}
        juce::String getName() const override      { return "Test Live Busy Stage"; }
        juce::String getPluginType() override      { return xmlTypeName; }
        void initialise (const te::PluginInitialisationInfo&) override { last[0] = last[1] = 0.0f; }
        void reset() override                      { last[0] = last[1] = 0.0f; }

        void applyToBuffer (const te::PluginRenderContext& rc) override
        {
            // Like most effects, cheap on silence.
            const bool sounds = rc.destBuffer->getMagnitude (rc.bufferStartSample, rc.bufferNumSamples) > 0.0f;
            const auto until = std::chrono::steady_clock::now()
                             + std::chrono::nanoseconds (sounds ? (long long) (shareOfBlock * rc.bufferNumSamples / render_graph_test::rate * 1.0e9) : 0);

            for (int ch = 0; ch < 2; ++ch)
            {
                auto* d = rc.destBuffer->getWritePointer (ch, rc.bufferStartSample);
                for (int i = 0; i < rc.bufferNumSamples; ++i)
                    d[i] = last[ch] = 0.75f * d[i] + 0.5f * last[ch];
            }

            while (std::chrono::steady_clock::now() < until) {}
        }

        float last[2] {};
    };

    /** An engine behaviour with a fixed number of audio threads, whatever the machine has. */
    struct FiveThreads : public te::EngineBehaviour
    {
        int getNumberOfCPUsToUseForAudio() override     { return 5; }
    };

    constexpr int numTracks = 8;
    // A clip lasts while the silent chains fall asleep (some 4 s) and the measured blocks play.
    constexpr double playSeconds = 0.5, sleepSeconds = 0.25, clipSeconds = 8.0;

    /** How many chains sound: none (every clip lies past what is played), the first, all. */
    enum class Load { none, one, all };

    inline const char* nameOf (Load l)   { return l == Load::none ? "no chain awake" : l == Load::one ? "one chain awake" : "every chain awake"; }

    inline double cpuSeconds (clockid_t clock)
    {
        timespec ts {};
        clock_gettime (clock, &ts);
        return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
    }

    /** The CPU time (s) the scheduler counted for every helper thread of the process. */
    inline double helpersCpuSeconds()   { return qtest::threadCpuSeconds (te::GraphWorkers::threadName); }

    inline bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumSamples() != b.getNumSamples())
            return false;
        for (int ch = 0; ch < 2; ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }
}

namespace lh = live_helpers_test;

class EngineLiveHelpers : public qtest::TempHomeTest
{
protected:
    void TearDown() override
    {
        edit.reset();
        if (engine != nullptr)
            engine->getDeviceManager().deviceManager.closeAudioDevice();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    void makeEngine (int blockSize)
    {
        edit.reset();
        if (engine != nullptr)
            engine->getDeviceManager().deviceManager.closeAudioDevice();
        engine = std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> ("QuorvelLiveHelpers"), nullptr,
                                               std::make_unique<lh::FiveThreads>());
        registerTestPlugins (*engine);
        engine->getPluginManager().createBuiltInType<lh::BusyStage>();

        qtest::FakeAudioDeviceOptions o;
        o.sampleRate = render_graph_test::rate;
        o.blockSize = blockSize;
        o.numInputChannels = 0;
        fake = qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, o);
        ASSERT_NE (fake, nullptr);
    }

    /** Eight tracks, each a clip through two busy stages; the clips that do not sound lie
        past the played time. */
    void makeEdit (lh::Load load)
    {
        edit = render_graph_test::makeEdit (*engine, lh::numTracks);
        for (int t = 0; t < lh::numTracks; ++t)
        {
            auto& track = *te::getAudioTracks (*edit)[t];
            for (int s = 0; s < 2; ++s)
                ASSERT_NE (addPlugin (track, lh::BusyStage::xmlTypeName, s), nullptr);

            auto source = writeSource (home(), "tone" + juce::String (t),
                                       qtest::audio::sine (220.0 * (t + 1), 0.1f, lh::clipSeconds, render_graph_test::rate));
            const bool sounds = load == lh::Load::all || (load == lh::Load::one && t == 0);
            addClip (track, source, sounds ? 0.0 : 60.0, lh::clipSeconds);
        }
    }

    /** Pulls numSamples from the device in its blocks, each when the device's clock says it is
        due (as a device's callback comes), from now on. */
    juce::AudioBuffer<float> pullAtDevicePace (int numSamples, int blockSize)
    {
        juce::AudioBuffer<float> out (2, numSamples);
        const auto blockTime = std::chrono::nanoseconds ((long long) (blockSize / render_graph_test::rate * 1.0e9));
        auto due = std::chrono::steady_clock::now();

        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);
            fake->processBlock (n);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, fake->getOutputBuffer(), ch, 0, n);
            due += blockTime;
            std::this_thread::sleep_until (due);
        }

        return out;
    }

    te::EditPlaybackContext& context()
    {
        edit->getTransport().ensureContextAllocated();
        return *edit->getTransport().getCurrentPlaybackContext();
    }

    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
    qtest::FakeAudioIODevice* fake = nullptr;
};

TEST_F (EngineLiveHelpers, PlayedBlocksAreTheOfflineRenderAndHelpersCostTheWorkOrNothingWhileChainsSleep)
{
    // At each block size and load: the edit plays from its start through a device of that
    // block on five audio threads, block after block until the chains that hear nothing
    // sleep, then at the device's own pace. Those blocks are the offline render's (one
    // thread) to the bit, and cost the audio threads (the callback's and the helpers) at most
    // twice what the offline render of the same blocks cost, plus a twentieth of a core for
    // the device's callback itself (some 15 us a block at 32 frames on a loaded machine;
    // helpers that spun from one block to the next would spend their cores' whole time).
    // Then the transport stops and every chain falls asleep: over the next blocks the
    // helpers' CPU is under a hundredth of a core.
    const auto loadNow = juce::File ("/proc/loadavg").loadFileAsString().trim();
    constexpr auto sampleRate = render_graph_test::rate;
    const int playSamples = (int) (lh::playSeconds * sampleRate), sleepSamples = (int) (lh::sleepSeconds * sampleRate);
    const int chains = lh::numTracks + 1;

    for (int blockSize : { 32, 64, 256, 1024 })
        for (auto load : { lh::Load::none, lh::Load::one, lh::Load::all })
        {
            SCOPED_TRACE (testing::Message() << "block " << blockSize << ", " << lh::nameOf (load) << ", load " << loadNow);
            makeEngine (blockSize);
            ASSERT_FALSE (HasFatalFailure());
            makeEdit (load);
            ASSERT_FALSE (HasFatalFailure());

            // Playing, until the silent chains sleep: every chain with no chain awake (the
            // master too), all tracks but the first with one.
            const int asleepWanted = load == lh::Load::none ? chains : load == lh::Load::one ? lh::numTracks - 1 : 0;
            context();
            edit->getTransport().play (false);
            int from = 0;
            for (; from < (int) (10.0 * sampleRate) && context().getNumChainsAsleep() < asleepWanted; from += blockSize)
                fake->processBlock (blockSize);
            ASSERT_EQ (context().getNumChainsAsleep(), asleepWanted) << "after " << from << " samples";

            // The audio threads' CPU: the device's callback (this thread) and the helpers.
            const auto liveBefore = lh::cpuSeconds (CLOCK_THREAD_CPUTIME_ID) + lh::helpersCpuSeconds();
            const auto played = pullAtDevicePace (playSamples, blockSize);
            const auto liveCpu = lh::cpuSeconds (CLOCK_THREAD_CPUTIME_ID) + lh::helpersCpuSeconds() - liveBefore;

            // Stopped: a block count, bounded, until every chain sleeps.
            edit->getTransport().stop (false, false);
            for (int i = 0; i < (int) (10.0 * sampleRate) / blockSize && context().getNumChainsAsleep() < chains; ++i)
                fake->processBlock (blockSize);
            ASSERT_EQ (context().getNumChainsAsleep(), chains) << "every chain sleeps once the edit stops";

            const auto helpersBefore = lh::helpersCpuSeconds();
            pullAtDevicePace (sleepSamples, blockSize);
            const auto helpersCpu = lh::helpersCpuSeconds() - helpersBefore;
            EXPECT_LT (helpersCpu, 0.01 * lh::sleepSeconds) << "the helpers spent " << helpersCpu << " s while the chains slept";

            // The offline render of the same blocks (the plug-ins to themselves again, as the
            // playback graph lets them go), timed over those blocks alone.
            edit->getTransport().freePlaybackContext();
            te::EditRenderGraph::Options o;
            o.sampleRate = sampleRate;
            o.maxBlockSize = blockSize;
            o.isRendering = true;
            auto offlineGraph = te::EditRenderGraph::build (*edit, o);
            ASSERT_EQ (offlineGraph->getLatencySamples(), 0);
            juce::AudioBuffer<float> offline (2, playSamples), before (2, blockSize);
            for (int pos = 0; pos < from; pos += blockSize)
                offlineGraph->process (pos, blockSize, before, 0);
            const auto offlineBefore = lh::cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            for (int pos = 0; pos < playSamples; pos += blockSize)
                offlineGraph->process (from + pos, std::min (blockSize, playSamples - pos), offline, pos);
            const auto offlineCpu = lh::cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - offlineBefore;
            offlineGraph.reset();

            EXPECT_TRUE (lh::sameBits (played, offline)) << "the played blocks are the offline render's";
            if (load != lh::Load::none)
                EXPECT_GT (played.getRMSLevel (0, 0, playSamples), 0.01f);
            EXPECT_LE (liveCpu, 2.0 * offlineCpu + 0.05 * lh::playSeconds)
                << "playing cost the audio threads " << liveCpu << " s of CPU; the offline render of the blocks " << offlineCpu << " s";

            std::cout << "[ live helpers ] block " << blockSize << ", " << lh::nameOf (load) << ": playing " << liveCpu / lh::playSeconds
                      << " of a core (offline " << offlineCpu / lh::playSeconds << "), helpers asleep " << helpersCpu / lh::sleepSeconds
                      << " of a core; load " << loadNow << std::endl;
        }
}
