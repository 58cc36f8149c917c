// What the MCP tool "get_project" costs on the message thread: on an edit of 200 tracks with
// 25 clips each, the compact read and the full read of one track, each as a ratio to
// building the fresh edit snapshot alone on the same edit, and the compact read in ms.
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

namespace mcp_project_read_bench
{
    namespace te = tracktion::engine;

    /** The mean of a few runs of the function, in ms. */
    template <typename Fn>
    double meanMs (Fn&& fn, int runs = 3)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (int i = 0; i < runs; ++i)
            fn();

        return (juce::Time::getMillisecondCounterHiRes() - start) / runs;
    }

    void BM_McpProjectRead (benchmark::State& state)
    {
        qtest::ScopedTempHome home;
        qtest::ScopedEnv noBrain ("PELVARON_DAW_BRAIN", home.home().getChildFile ("none").getFullPathName());
        auto folder = home.home().getChildFile ("Song");
        folder.createDirectory();
        auto w = std::make_unique<DawComponent> (folder);
        auto& edit = *w->getEdit();
        edit.ensureNumberOfAudioTracks (200);

        for (int t = 0; t < 200; ++t)
        {
            auto* track = te::getAudioTracks (edit)[t];
            track->setName ("T" + juce::String (t));

            for (int c = 0; c < 25; ++c)
                track->insertMIDIClip ("c" + juce::String (c), { te::TimePosition::fromSeconds (c * 4.0), te::TimePosition::fromSeconds (c * 4.0 + 3.0) }, nullptr);
        }

        for (auto _ : state)
        {
            // The same work on both sides: a read is the snapshot and its trimming.
            const auto compact = w->mcpProjectRead ({});
            const auto one = w->mcpProjectRead ("T100");

            if (compact["tracks"].size() != 200 || (int) compact["tracks"][100]["clip_count"] != 25 || one["clips"].size() != 25)
            {
                state.SkipWithError ("the reads do not show the edit");
                return;
            }

            const auto snapshotMs = meanMs ([&] { benchmark::DoNotOptimize (w->buildFreshEditSnapshot()); });
            const auto compactMs = meanMs ([&] { benchmark::DoNotOptimize (w->mcpProjectRead ({})); });
            const auto oneMs = meanMs ([&] { benchmark::DoNotOptimize (w->mcpProjectRead ("T100")); });

            state.counters["snapshot_ms"] = snapshotMs;
            state.counters["compact_ms"] = compactMs;
            state.counters["compact_ratio"] = compactMs / snapshotMs;
            state.counters["one_track_ratio"] = oneMs / snapshotMs;
        }
    }
    BENCHMARK (BM_McpProjectRead)->Name ("mcp_project_read_200x25")->Unit (benchmark::kMillisecond)->Iterations (1);
}
