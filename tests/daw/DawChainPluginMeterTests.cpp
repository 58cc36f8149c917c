// The meter feed of the device-chain plug-in: the audio thread's FIFO, the shared drain
// thread "daw-meter-feed" and the meters it runs.
#include "daw/devices/DeviceChainPlugin.h"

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

TEST (DawChainPluginMeter, AStereoFeedGivenAMonoBlockWritesBothChannelsWithTheirGains)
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

TEST (DawChainPluginMeter, AFeedStartedWithOneChannelKeepsOneFifoChannel)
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

TEST (DawChainPluginMeter, AFullFifoDropsTheSurplusOfABlock)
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

TEST (DawChainPluginMeter, MutedGainsFeedSilenceSoTheMetersFall)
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

class DawChainPluginMeterPlugin : public qtest::EditTest
{
protected:
    void SetUp() override
    {
        qtest::EditTest::SetUp();
        juce::MessageManager::getInstance();
        engine->getPluginManager().createBuiltInType<te::DeviceChainPlugin>();
    }

    te::DeviceChainPlugin& chainOn (te::AudioTrack& t)
    {
        juce::ValueTree tree (te::IDs::PLUGIN);
        tree.setProperty (te::IDs::type, te::DeviceChainPlugin::xmlTypeName, nullptr);
        return dynamic_cast<te::DeviceChainPlugin&> (*t.pluginList.insertPlugin (tree, -1));
    }
};

TEST_F (DawChainPluginMeterPlugin, TheSharedThreadMetersWhatTheBlockHandsOver)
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

TEST_F (DawChainPluginMeterPlugin, DeletingTheLastPluginStopsTheMeterThread)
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

TEST (DawChainPluginMeter, ATapWhoseGenerationChangesRestartsItsMeters)
{
    auto owned = std::make_unique<DeviceChain>();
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

TEST (DawChainPluginMeter, TheDrainMapsInTheFifoThatStartLeftUncleared)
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

// With every meter at rest and nothing written, the drain thread rests without a timer; the
// audio thread's write rings it, so the block is read by the sweep it starts, as an awake
// drain reads it by its next sweep. A chain engine's block fills its spectrogram tap before
// the plug-in hands the block to the main meters: the sweep after the tap's ring also comes
// as soon as the second write does.
TEST (DawChainPluginMeter, ARestingDrainReadsTheFirstBlockWrittenAfterItsRestAtOnce)
{
    constexpr double rate = 48000.0;
    constexpr int block = 480;

    struct Case { const char* name; bool tap, main; };
    const Case cases[] { { "the main meters", false, true },
                         { "a spectrogram tap", true, false },
                         { "a chain's block: its tap, then its main meters", true, true } };

    // Every case's feed is made first, so that they all settle in one rest.
    struct Rig
    {
        DeviceChain engine;
        te::ChainMeterFeed feed;
    };
    std::vector<std::unique_ptr<Rig>> rigs;

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        auto r = std::make_unique<Rig>();
        r->engine.prepare (rate, 2, block, false);
        r->engine.applyDeviceChain (juce::JSON::parse (R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "spectrogram"}]})"), true);
        r->engine.setProcessed (true);
        r->feed.monitor = &r->engine;
        r->feed.start (rate, 2, block);
        rigs.push_back (std::move (r));
    }

    auto& drain = *rigs.front()->feed.drain;

    // 1 kHz at 0.5: ten whole periods in the block, a mean square of 0.125.
    juce::AudioBuffer<float> tone (2, block);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            tone.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
    const float toneRmsDb = 10.0f * std::log10 (0.125f);

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        auto& r = *rigs[i];
        SCOPED_TRACE (c.name);

        ASSERT_TRUE (qtest::sleepUntil ([&] { return drain.isResting(); }, 30000)) << "the drain rests once every meter rests";
        EXPECT_GT (drain.restCount(), 0);
        const int sweepsAtRest = drain.sweepCount();
        ASSERT_EQ (r.feed.meters.getSamplesMeasured(), 0);

        if (c.tap)
        {
            auto played = tone;
            r.engine.process (played, nullptr, 0, true, 0);
        }

        if (c.main)
            r.feed.push (tone, 1.0f, 1.0f);

        const auto read = [&]
        {
            auto* tapMeters = r.feed.getTapMeters (0);
            return (! c.main || r.feed.meters.getSamplesMeasured() >= block)
                   && (! c.tap || (tapMeters != nullptr && tapMeters->getSamplesMeasured() >= block));
        };

        // Looked at without pause: the sweeps after the first come a period apart.
        const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 10000.0;
        while (! read() && juce::Time::getMillisecondCounterHiRes() < giveUp)
            std::this_thread::yield();

        const int sweepsToRead = drain.sweepCount() - sweepsAtRest;
        ASSERT_TRUE (read()) << "the write woke the drain";
        EXPECT_LE (sweepsToRead, 2) << "read by the sweep the write started, or by the one the block's second write started";

        // What the readers show: the tone, whole.
        LiveMeters::Snapshot snap;
        if (c.main)
        {
            ASSERT_TRUE (qtest::sleepUntil ([&] { r.feed.meters.readSnapshotInto (snap); return snap.active; }, 5000));
            EXPECT_NEAR (snap.rmsDbL, toneRmsDb, 0.05);
            EXPECT_NEAR (snap.rmsDbR, toneRmsDb, 0.05);
        }

        if (c.tap)
        {
            auto& tapMeters = *r.feed.getTapMeters (0);
            ASSERT_TRUE (qtest::sleepUntil ([&] { tapMeters.readSnapshotInto (snap); return snap.active; }, 5000));
            EXPECT_EQ (tapMeters.getSamplesMeasured(), block);
            EXPECT_NEAR (snap.rmsDbL, toneRmsDb, 0.05);
        }

        // This feed's meters now fall for a while: it goes, so that the next case starts at rest.
        r.feed.stop();
    }

    for (auto& r : rigs)
        r->feed.monitor = nullptr;
}
