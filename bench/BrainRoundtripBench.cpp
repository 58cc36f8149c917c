// The brain link against the stand-in brain over a real socket: the round trip of 1000
// small requests, and the throughput of "edit_state" pushes of a 1 MB snapshot.
#include "tests/support/TestPaths.h"
#include "daw/agent/BrainClient.h"
#include "daw/agent/BrainProcess.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace brain_roundtrip_bench
{
    /** One stand-in brain and a connected client, started on first use. */
    struct Link
    {
        std::unique_ptr<qtest::ScopedTempHome> home = std::make_unique<qtest::ScopedTempHome>();
        BrainProcess process;
        BrainClient client;
        juce::String error;
        bool ok = false;

        Link()
        {
            auto project = home->home().getChildFile ("Song");
            project.createDirectory();
            ok = process.startBundled (qtest::sourceDir().getChildFile ("tools/brain/pelvaron_daw_brain"), project, error)
              && client.connectOnly (process.getPort(), error, process.getToken());
            client.connected = ok;
        }

        ~Link()
        {
            client.stop();
            process.stop();
        }
    };

    Link& link()
    {
        static Link l;
        return l;
    }

    juce::var snapshotOf (int bytes)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("seq", 1);
        o->setProperty ("blob", juce::String::repeatedString ("t", bytes));
        return juce::var (o);
    }

    void BM_BrainRoundtrip1000 (benchmark::State& state)
    {
        auto& l = link();
        if (! l.ok)
        {
            state.SkipWithError (l.error.toRawUTF8());
            return;
        }

        auto params = juce::var (new juce::DynamicObject());
        for (auto _ : state)
            for (int i = 0; i < 1000; ++i)
                if (! l.client.request ("get_strip", params, 5000).isObject())
                    state.SkipWithError (l.client.lastError.toRawUTF8());

        state.SetItemsProcessed (state.iterations() * 1000);
    }
    BENCHMARK (BM_BrainRoundtrip1000)->Name ("brain_roundtrip/1000_requests")->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();

    void BM_BrainEditState1MB (benchmark::State& state)
    {
        auto& l = link();
        if (! l.ok)
        {
            state.SkipWithError (l.error.toRawUTF8());
            return;
        }

        const auto snapshot = snapshotOf (1 << 20);
        const auto lineBytes = (int64_t) BrainClient::toLine (snapshot).getNumBytesAsUTF8();
        auto params = juce::var (new juce::DynamicObject());
        const int before = l.client.droppedPushes.load();

        for (auto _ : state)
        {
            // Reliable pushes wait for the brain to read; the round trip after them makes
            // sure the brain has taken every byte before the clock stops.
            for (int i = 0; i < 20; ++i)
                l.client.notify ("edit_state", snapshot, BrainClient::Push::reliable);
            l.client.request ("get_strip", params, 60000);
        }
        state.SetBytesProcessed (state.iterations() * 20 * lineBytes);
        state.counters["skipped"] = l.client.droppedPushes.load() - before;
    }
    BENCHMARK (BM_BrainEditState1MB)->Name ("brain_roundtrip/edit_state_1MB_x20")->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
}
