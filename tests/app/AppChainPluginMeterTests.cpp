// The meter feed of the device-chain plug-in: the audio thread's FIFO, the shared drain
// thread "daw-meter-feed" and the meters it runs.
#include "daw/devices/MonitorChainPlugin.h"

#include "engine/model/Identifiers.h"
#include "engine/model/PluginManager.h"
#include "tests/support/EditFixture.h"
#include "tests/support/MessageLoop.h"

#include <thread>

#include <sys/mman.h>
#include <unistd.h>

namespace te = tracktion::engine;

namespace
{
    /** Threads of this process named like the meter drain. */
    int meterThreadsRunning()
    {
        int count = 0;

        for (auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
            if (task.getChildFile ("comm").loadFileAsString().trim() == te::ChainMeterDrain::threadName)
                ++count;

        return count;
    }


    juce::AudioBuffer<float> meterBlock (int channels, int samples, float value)
    {
        juce::AudioBuffer<float> b (channels, samples);

        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), value * (float) (ch + 1), samples);

        return b;
    }

    /** A feed taken off the drain, so that the test alone reads its FIFO. */
    struct DetachedFeed
    {
        DetachedFeed (double rate, int channels, int block)
        {
            feed.start (rate, channels, block);
            feed.drain->remove (&feed);
        }

        /** The next `count` samples of a FIFO channel, read and released. */
        std::vector<float> take (int channel, int count, bool release = true)
        {
            std::vector<float> out;
            int s1, n1, s2, n2;
            feed.fifo.prepareToRead (count, s1, n1, s2, n2);

            for (int i = 0; i < n1; ++i) out.push_back (feed.fifoBuffer.getSample (channel, s1 + i));
            for (int i = 0; i < n2; ++i) out.push_back (feed.fifoBuffer.getSample (channel, s2 + i));

            if (release)
                feed.fifo.finishedRead (n1 + n2);

            return out;
        }

        te::ChainMeterFeed feed;
    };
}

TEST (AppChainPluginMeter, AStereoFeedGivenAMonoBlockWritesBothChannelsWithTheirGains)
{
    DetachedFeed d (48000.0, 2, 256);
    const auto mono = meterBlock (1, 100, 0.5f);
    d.feed.push (mono, 0.5f, 0.25f);

    ASSERT_EQ (d.feed.getNumReady(), 100);
    const auto left = d.take (0, 100, false);
    const auto right = d.take (1, 100);

    for (int i = 0; i < 100; ++i)
    {
        ASSERT_FLOAT_EQ (left[(size_t) i], 0.25f) << i;
        ASSERT_FLOAT_EQ (right[(size_t) i], 0.125f) << i;
    }
}

TEST (AppChainPluginMeter, AFeedStartedWithOneChannelKeepsOneFifoChannel)
{
    DetachedFeed d (48000.0, 1, 256);
    EXPECT_EQ (d.feed.fifoBuffer.getNumChannels(), 1);
    EXPECT_EQ (d.feed.writeChannels[1], nullptr);

    d.feed.push (meterBlock (2, 64, 0.5f), 2.0f, 0.0f);
    const auto only = d.take (0, 64);
    ASSERT_EQ (only.size(), 64u);
    EXPECT_FLOAT_EQ (only[10], 1.0f) << "channel 0 at the left gain";

    EXPECT_EQ (d.feed.fifo.getTotalSize(), 48000) << "one second at this rate";
    DetachedFeed big (8000.0, 2, 2048);
    EXPECT_EQ (big.feed.fifo.getTotalSize(), 8 * 2048) << "or eight blocks, whichever is larger";
}

TEST (AppChainPluginMeter, AFullFifoDropsTheSurplusOfABlock)
{
    DetachedFeed d (1000.0, 2, 16);   // capacity max (128, 1000)
    const int usable = d.feed.fifo.getTotalSize() - 1;

    d.feed.push (meterBlock (2, 1500, 0.1f), 1.0f, 1.0f);
    EXPECT_EQ (d.feed.getNumReady(), usable) << "what fits goes in, the rest is dropped";
    d.feed.push (meterBlock (2, 10, 0.9f), 1.0f, 1.0f);
    EXPECT_EQ (d.feed.getNumReady(), usable);

    const auto kept = d.take (0, usable);
    EXPECT_FLOAT_EQ (kept.back(), 0.1f) << "the later block found no room";

    d.feed.push (juce::AudioBuffer<float> (2, 0), 1.0f, 1.0f);
    EXPECT_EQ (d.feed.getNumReady(), 0) << "an empty block feeds nothing";
}

TEST (AppChainPluginMeter, MutedGainsFeedSilenceSoTheMetersFall)
{
    DetachedFeed d (48000.0, 2, 256);
    LiveMeters::Snapshot snap;

    for (int i = 0; i < 4; ++i)
        d.feed.push (meterBlock (2, 256, 0.5f), 1.0f, 1.0f);

    d.feed.drainOnce();
    d.feed.meters.readSnapshotInto (snap);
    EXPECT_NEAR (snap.peakDbL, 20.0 * std::log10 (0.5), 0.01);
    EXPECT_NEAR (snap.peakDbR, 0.0, 0.01) << "channel 1 carries 1.0";
    EXPECT_NEAR (snap.rmsDbL, 20.0 * std::log10 (0.5), 0.01);
    EXPECT_TRUE (snap.active);

    // The same audio, with the track muted.
    auto loud = meterBlock (2, 256, 0.5f);
    d.feed.push (loud, 0.0f, 0.0f);
    d.feed.drainOnce();
    d.feed.meters.readSnapshotInto (snap);
    EXPECT_EQ (snap.peakDbL, LiveMeters::Snapshot::silentDb);
    EXPECT_EQ (snap.peakDbR, LiveMeters::Snapshot::silentDb);
    EXPECT_NEAR (snap.rmsDbR, 10.0 * std::log10 (1024.0 / 1280.0), 0.01) << "the open window holds the silent block too";
    EXPECT_FLOAT_EQ (loud.getSample (0, 10), 0.5f) << "the audio itself is untouched";
}

class AppChainPluginMeterPlugin : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        juce::MessageManager::getInstance();
        engine->getPluginManager().createBuiltInType<te::MonitorChainPlugin>();
    }

    te::MonitorChainPlugin& chainOn (te::AudioTrack& t)
    {
        juce::ValueTree tree (te::IDs::PLUGIN);
        tree.setProperty (te::IDs::type, te::MonitorChainPlugin::xmlTypeName, nullptr);
        return dynamic_cast<te::MonitorChainPlugin&> (*t.pluginList.insertPlugin (tree, -1));
    }
};

TEST_F (AppChainPluginMeterPlugin, TheSharedThreadMetersWhatTheBlockHandsOver)
{
    auto& p = chainOn (track (0));
    p.initialise ({ {}, 48000.0, 512 });

    auto* intake = p.meterIntake.load();
    ASSERT_NE (intake, nullptr) << "the feed is installed where the block frame hands its audio";
    // Blocks keep coming, as from a playing track, until a reading shows them: a sweep without
    // new audio shows no peak, so a single block could be missed by a reader that comes late.
    const auto block = meterBlock (2, 512, 0.25f);
    const auto metered = [] (const LiveMeters::Snapshot& s) { return s.active && s.peakDbL > -90.0f; };

    LiveMeters::Snapshot snap;
    EXPECT_TRUE (qtest::sleepUntil ([&] { intake->pushBlock (block, 1.0f, 0.5f); p.feed.meters.readSnapshotInto (snap); return metered (snap); }, 5000))
        << "drained by the 20 ms sweeps";
    EXPECT_NEAR (snap.peakDbL, 20.0 * std::log10 (0.25), 0.01);
    EXPECT_NEAR (snap.peakDbR, 20.0 * std::log10 (0.25), 0.01) << "0.5 × 0.5";

    LiveMeters::Snapshot cached;
    EXPECT_TRUE (qtest::sleepUntil ([&] { intake->pushBlock (block, 1.0f, 0.5f); cached = p.getMeterSnapshot(); return metered (cached); }, 5000));
    EXPECT_NEAR (cached.peakDbL, snap.peakDbL, 0.01);

    std::vector<float> levels, loudness;
    for (int tap : { 5, 0, 3, -1 })
    {
        levels = { 1.0f };
        loudness = { 2.0f };
        EXPECT_EQ (p.readBandHistory (tap, levels, loudness), 0) << tap << ": no quarter second measured yet";
        EXPECT_TRUE (levels.empty() && loudness.empty()) << tap;
    }

    p.deinitialise();
}

TEST_F (AppChainPluginMeterPlugin, DeletingTheLastPluginStopsTheMeterThread)
{
    auto& p = chainOn (track (0));
    p.initialise ({ {}, 48000.0, 512 });
    ASSERT_TRUE (te::ChainMeterDrain::exists());
    EXPECT_TRUE (qtest::sleepUntil ([] { return meterThreadsRunning() == 1; }, 1000)) << "the thread names itself once started";

    auto& second = chainOn (track (1));
    EXPECT_EQ (meterThreadsRunning(), 1) << "one thread for all plug-ins";

    p.deinitialise();
    juce::ignoreUnused (second);
    edit.reset();   // every plug-in of the edit goes

    const auto began = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (qtest::sleepUntil ([] { return meterThreadsRunning() == 0; }, 2000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - began, 2000.0);
    EXPECT_FALSE (te::ChainMeterDrain::exists());
}

TEST (AppChainPluginMeter, ATapWhoseGenerationChangesRestartsItsMeters)
{
    auto owned = std::make_unique<MonitorChain>();
    auto& engine = *owned;
    te::ChainMeterFeed feed;
    feed.start (48000.0, 2, 256);
    feed.drain->remove (&feed);
    feed.monitor = &engine;

    // A tap ring with two queued blocks of different stream generations.
    auto& tap = engine.spectrogramTaps[2];
    tap.owner = std::make_unique<float[]> ((size_t) monitorchain::SgTap::kRingSamples * 2);
    std::fill_n (tap.owner.get(), monitorchain::SgTap::kRingSamples * 2, 0.5f);
    tap.ring.store (tap.owner.get());

    auto queue = [&] (int count, int generation)
    {
        int s1, n1, s2, n2;
        tap.sampleFifo.prepareToWrite (count, s1, n1, s2, n2);
        tap.sampleFifo.finishedWrite (n1 + n2);
        tap.blockFifo.prepareToWrite (1, s1, n1, s2, n2);
        tap.records[n1 > 0 ? s1 : s2] = { (std::uint32_t) count, 1.5, generation };
        tap.blockFifo.finishedWrite (1);
    };

    queue (100, 7);
    feed.drainOnce();
    auto* meters = feed.getTapMeters (2);
    ASSERT_NE (meters, nullptr) << "made on demand";
    EXPECT_EQ (feed.getTapMeters (1), nullptr);
    EXPECT_EQ (meters->getSamplesMeasured(), 100);
    EXPECT_EQ (feed.tapGeneration[2], 7);

    queue (50, 8);
    feed.drainOnce();
    EXPECT_EQ (feed.getTapMeters (2), meters) << "the same meters";
    EXPECT_EQ (meters->getSamplesMeasured(), 50) << "restarted before the new samples";
    EXPECT_EQ (feed.tapGeneration[2], 8);
    EXPECT_DOUBLE_EQ (meters->getNextBlockTime(), 1.5 + 50.0 / 48000.0) << "set before the block, advanced by it";

    LiveMeters::Snapshot snap;
    meters->readSnapshotInto (snap);
    EXPECT_NEAR (snap.peakDbL, 20.0 * std::log10 (0.5), 0.01);
    feed.monitor = nullptr;
}

TEST (AppChainPluginMeter, TheDrainMapsInTheFifoThatStartLeftUncleared)
{
    DetachedFeed d (48000.0, 2, 256);
    d.feed.mapPagesIfOwed();
    EXPECT_FALSE (d.feed.pagesOwed.load());

    // Every whole page of the FIFO is in memory before the audio thread writes to it.
    const auto page = (std::uintptr_t) ::sysconf (_SC_PAGESIZE);
    const auto first = (std::uintptr_t) d.feed.fifoBuffer.getReadPointer (0);
    const auto end = (std::uintptr_t) (d.feed.fifoBuffer.getReadPointer (1) + d.feed.fifoBuffer.getNumSamples());
    const auto from = (first + page - 1) / page * page, to = end / page * page;
    ASSERT_GT (to, from);
    std::vector<unsigned char> resident ((to - from) / page);
    ASSERT_EQ (::mincore ((void*) from, to - from, resident.data()), 0);
    EXPECT_TRUE (std::all_of (resident.begin(), resident.end(), [] (unsigned char r) { return (r & 1) != 0; }));

    // The FIFO is not cleared: it hands out only what was written since its start.
    d.feed.push (meterBlock (2, 32, 0.5f), 1.0f, 1.0f);
    EXPECT_EQ (d.feed.getNumReady(), 32);
    EXPECT_FLOAT_EQ (d.take (0, 32).back(), 0.5f);

    // A start at the same size keeps the memory it has.
    d.feed.start (48000.0, 2, 256);
    d.feed.drain->remove (&d.feed);
    EXPECT_FALSE (d.feed.pagesOwed.load());
    EXPECT_EQ (d.feed.getNumReady(), 0);
}
