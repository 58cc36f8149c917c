// The device glue's two costs the chain views and the assistant meet.
// Meter reads: the dock's and the zoom's host bound to one chain plug-in (128 entries, its
// meters holding a played signal) read the meter snapshot 60 times per 16.7 ms tick of a
// simulated clock for 600 ticks, against one copy of the meters per tick into a local
// snapshot (the one copy the 4 ms rule allows).
// Agent writes: 64 "params" writes of a device command parsed, resolved against a 128-entry
// chain and clamped, against writing the same 64 values into the same entries, already found.
#include "bench/Compare.h"
#include "daw/devices/ChainParams.h"
#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/DeviceParamWrites.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawNativeNodes.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace device_glue_bench
{
    namespace te = tracktion::engine;

    constexpr int ticks = 600, readsPerTick = 60, entries = 128, writes = 64;
    constexpr double frameMs = 1000.0 / 60.0;

    /** A busy chain: a fader, then compressors, EQs and choruses in turn. */
    juce::var busyChain()
    {
        static const char* const kinds[] = { "comp", "eq", "chorus" };
        juce::Array<juce::var> list;
        list.add (juce::JSON::parse (R"({"type": "gain", "gain_db": 0})"));

        for (int i = 1; i < entries; ++i)
        {
            auto* e = new juce::DynamicObject();
            e->setProperty ("type", kinds[(i - 1) % 3]);
            e->setProperty ("uid", "u" + juce::String (i));
            e->setProperty ("threshold_db", -18.0);
            e->setProperty ("mix", 1.0);
            list.add (juce::var (e));
        }

        auto* c = new juce::DynamicObject();
        c->setProperty ("entries", list);
        return juce::var (c);
    }

    //==============================================================================
    // Meter reads

    juce::uint32 simulatedMs = 1000;
    juce::uint32 simulatedClock()   { return simulatedMs; }

    struct MeterRig
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        te::Plugin::Ptr plugin;
        DawMonitorHost dock, zoom;
        LiveMeters::Snapshot local;
        int copies = 0;
        float lastPeak = 0.0f;

        ~MeterRig()
        {
            dock.setNode (nullptr);
            zoom.setNode (nullptr);
            te::DeviceChainPlugin::setMeterClock (nullptr);

            if (plugin != nullptr && plugin->isInitialised())
                plugin->baseClassDeinitialise();
        }
    };

    std::unique_ptr<MeterRig>& meterRig()
    {
        static std::unique_ptr<MeterRig> r;
        return r;
    }

    te::DeviceChainPlugin& meterPlugin()   { return dynamic_cast<te::DeviceChainPlugin&> (*meterRig()->plugin); }

    void meterSetUp()
    {
        juce::MessageManager::getInstance();
        auto r = std::make_unique<MeterRig>();
        r->engine = std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> ("QuorvelDeviceGlueBench"), nullptr, nullptr);
        dawsession::registerNativeNodes (*r->engine);
        r->edit = te::Edit::createEdit ({ *r->engine, {}, te::ProjectItemID (1, 1) });
        r->plugin = r->edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
        r->plugin->baseClassInitialise ({ te::TimePosition(), 48000.0, 480 });
        auto& chain = dynamic_cast<te::DeviceChainPlugin&> (*r->plugin);
        chain.setChainStep (busyChain());

        // Half a second of a played signal reaches the meters through the feed and its drain.
        juce::AudioBuffer<float> block (2, 480);
        juce::Random random (127);

        for (int b = 0; b < 50; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (ch, i, 0.5f * std::sin (0.06f * (float) (b * 480 + i)) + 0.05f * (random.nextFloat() - 0.5f));

            while (chain.feed.getFreeSpace() < block.getNumSamples())
                std::this_thread::yield();

            chain.feed.push (block, 1.0f, 1.0f);
        }

        LiveMeters::Snapshot seen;

        for (int wait = 0; wait < 5000; ++wait)
        {
            chain.feed.meters.readSnapshotInto (seen);

            if (chain.feed.getNumReady() == 0 && seen.peakDb > -20.0f && ! seen.spectrum.empty())
                break;

            juce::Thread::sleep (1);
        }

        if (seen.peakDb <= -20.0f || seen.spectrum.empty())
            throw std::runtime_error ("the meters never measured the played signal");

        // The meters stand still while the reads are timed, so both sides read the same values.
        chain.stopMeterFeed();

        te::DeviceChainPlugin::setMeterClock (&simulatedClock);
        r->dock.setNode (&chain);
        r->zoom.setNode (&chain);
        meterRig() = std::move (r);
    }

    void hostReads()
    {
        auto& r = *meterRig();
        auto& chain = meterPlugin();
        r.copies = 0;

        // A copy stamps the plug-in's copy time with the clock's millisecond, which stands
        // still within a tick: comparing it around each tick's reads finds every copy that
        // comparing it around each read would, without timing that bookkeeping as reads.
        for (int t = 0; t < ticks; ++t)
        {
            simulatedMs += 17;
            const auto before = chain.meterSnapshotMs;

            for (int i = 0; i < readsPerTick; i += 2)
            {
                r.lastPeak = r.dock.meterSnapshot().peakDb;
                r.lastPeak = r.zoom.meterSnapshot().peakDb;
            }

            r.copies += chain.meterSnapshotMs != before ? 1 : 0;
        }
    }

    void oneCopyPerTick()
    {
        auto& r = *meterRig();
        const auto* meters = meterPlugin().metersOfTap (-1);

        for (int t = 0; t < ticks; ++t)
            meters->readSnapshotInto (r.local);
    }

    benchcmp::SameResult sameMeters()
    {
        auto& r = *meterRig();
        const auto& shared = r.dock.meterSnapshot();
        auto result = benchcmp::SameResult::agree();
        result.figure ("copies_per_tick", (double) r.copies / ticks);

        if (r.copies > ticks)
            result.differ ("the hosts copied the meters " + std::to_string (r.copies) + " times in " + std::to_string (ticks) + " ticks");

        if (shared.peakDb != r.local.peakDb || shared.spectrum != r.local.spectrum || shared.bands != r.local.bands)
            result.differ ("the shared snapshot differs from the meters' own copy");

        return result;
    }

    //==============================================================================
    // Agent writes

    struct WriteRig
    {
        juce::var chain, args;
        juce::var written;
        std::vector<std::pair<juce::String, double>> direct;   // field, value of each write
        std::vector<juce::var> directEntries;                  // the entries of `written` they go to
        std::vector<juce::var> found;
        std::vector<DeviceParamWrite> parsed;
    };

    WriteRig& writeRig()
    {
        static WriteRig r;
        return r;
    }

    void writeSetUp()
    {
        auto& r = writeRig();
        r.chain = busyChain();
        auto* params = new juce::DynamicObject();
        r.direct.clear();

        // Write k reaches the k-th device after the fader: its type's occurrence k / 3.
        for (int k = 0; k < writes; ++k)
        {
            static const char* const kinds[] = { "comp", "eq", "chorus" };
            static const char* const fields[] = { "ratio", "gain_db", "mix" };
            const double values[] = { 1.5 + 0.1 * (k % 50), -6.0 + 0.2 * (k % 40), 0.01 * (k % 90) };
            const auto target = juce::String (kinds[k % 3]) + "#" + juce::String (k / 3) + "." + fields[k % 3];
            params->setProperty (target, values[k % 3]);
            r.direct.push_back ({ fields[k % 3], (double) (float) values[k % 3] });
        }

        r.written = juce::JSON::parse (juce::JSON::toString (r.chain, true));
        r.directEntries.clear();

        for (int k = 0; k < writes; ++k)
            r.directEntries.push_back (r.written["entries"][k + 1]);

        auto* a = new juce::DynamicObject();
        a->setProperty ("params", juce::var (params));
        r.args = juce::var (a);
    }

    void parseResolveClamp()
    {
        auto& r = writeRig();
        juce::String error;
        r.parsed = deviceParamWrites (r.args, error);

        if (! resolveDeviceWrites (r.chain, r.parsed, r.found, error) || ! clampDeviceWrites (r.parsed, error))
            throw std::runtime_error (error.toStdString());
    }

    void writeFound()
    {
        auto& r = writeRig();

        for (size_t k = 0; k < r.direct.size(); ++k)
            writeParam (r.directEntries[k], r.direct[k].first, r.direct[k].second);
    }

    benchcmp::SameResult sameWrites()
    {
        auto& r = writeRig();
        auto result = benchcmp::SameResult::agree();

        if (r.parsed.size() != (size_t) writes || r.found.size() != (size_t) writes)
            return result.differ ("the command's writes were " + std::to_string (r.parsed.size()) + ", not 64");

        // The resolved and clamped writes, applied to a copy, give the directly written chain.
        auto applied = juce::JSON::parse (juce::JSON::toString (r.chain, true));
        std::vector<juce::var> entriesOfCopy;
        juce::String error;

        if (! resolveDeviceWrites (applied, r.parsed, entriesOfCopy, error))
            return result.differ (error.toStdString());

        for (size_t i = 0; i < r.parsed.size(); ++i)
            writeParam (entriesOfCopy[i], r.parsed[i].field, (double) (float) r.parsed[i].value);

        if (juce::JSON::toString (applied, true) != juce::JSON::toString (r.written, true))
            result.differ ("the parsed writes land elsewhere or with other values than the direct ones");

        return result;
    }

    //==============================================================================
    const bool registered = []
    {
        benchcmp::Comparison meters { "device_glue_meter_reads_two_hosts_60_per_tick_vs_one_copy_per_tick",
                                      meterSetUp, hostReads, oneCopyPerTick, 5, [] { meterRig().reset(); } };
        meters.sameResult = sameMeters;
        meters.figures = [] (double quorvelMs, double peerMs)
        {
            std::printf ("device_glue.meter_reads_per_tick_ms %.5f\n", quorvelMs / ticks);
            std::printf ("device_glue.meter_reads_per_tick_frames %.5f\n", quorvelMs / ticks / frameMs);
            std::printf ("device_glue.meter_one_copy_ms %.5f\n", peerMs / ticks);
            std::printf ("device_glue.meter_copies_per_tick %.3f\n", (double) meterRig()->copies / ticks);
        };
        benchcmp::add (meters);

        benchcmp::Comparison agent { "device_glue_agent_writes_64_on_128_entries_vs_direct_writes",
                                     writeSetUp, parseResolveClamp, writeFound, 5 };
        agent.sameResult = sameWrites;
        agent.figures = [] (double quorvelMs, double peerMs)
        {
            std::printf ("device_glue.agent_writes_ms %.5f\n", quorvelMs);
            std::printf ("device_glue.agent_writes_frames %.5f\n", quorvelMs / frameMs);
            std::printf ("device_glue.direct_writes_ms %.5f\n", peerMs);
        };
        benchcmp::add (agent);
        return true;
    }();
}
