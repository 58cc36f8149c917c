// The round trip of the brain's command requests through a session window: the stand-in
// brain sends 100 "tempo.set" requests during one turn, each guarded, run, answered with
// a fresh edit snapshot pushed first. Reports the mean and the largest "app_ms" (the
// window's own time per request) and the wall time per request.
#include "daw/agent/SharedBrain.h"
#include "daw/window/DawComponent.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

namespace command_entry_bench
{
    constexpr int requests = 100;

    void BM_BrainCommandRoundTrip (benchmark::State& state)
    {
        qtest::ScopedTempHome home;
        const auto record = home.home().getChildFile ("received.jsonl");
        const auto script = home.home().getChildFile ("script.json");

        juce::String steps;
        // The tempo runs from 100 to 149 and wraps, so request 49 sends 149 and request 50 sends
        // 100; no two neighbouring requests ask for the same tempo.
        for (int i = 0; i < requests; ++i)
            steps << (i > 0 ? "," : "") << "{\"daw_request\":\"tempo.set\",\"args\":{\"bpm\":" << (100 + i % 50) << "},\"turn\":1}";

        script.replaceWithText ("{\"methods\":{\"chat\":{\"steps\":[" + steps + "]}}}");

        qtest::ScopedEnv brain ("PELVARON_DAW_BRAIN", qtest::standInBrain().getFullPathName());
        qtest::ScopedEnv recordPath ("PELVARON_STANDIN_RECORD", record.getFullPathName());
        qtest::ScopedEnv scriptPath ("PELVARON_STANDIN_SCRIPT", script.getFullPathName());
        qtest::ScopedEnv noAutoBrain ("PELVARON_DAW_NO_AUTOBRAIN", "1");

        for (auto _ : state)
        {
            state.PauseTiming();
            SharedBrain::instance().discard();
            // The replies are counted from this file, so lines from an earlier iteration would
            // inflate the figures.
            record.deleteFile();
            auto folder = home.home().getChildFile ("Song");
            folder.createDirectory();
            auto w = std::make_unique<DawComponent> (folder);
            state.ResumeTiming();

            w->startAction ("chat");
            const auto until = juce::Time::getMillisecondCounter() + 120000;
            // Dispatching in 5 ms slices can add about one slice after the turn ends, roughly 0.05
            // ms per request over 100. After two minutes the wait gives up, and "answered" then
            // shows how many replies arrived.
            while (w->runThread.isThreadRunning() && juce::Time::getMillisecondCounter() < until)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

            state.PauseTiming();
            double total = 0, largest = 0;
            int answered = 0;

            for (const auto& line : qtest::standInReceived (record))
            {
                if (! line.hasProperty ("daw_reply"))
                    continue;

                const double ms = line["app_ms"];
                total += ms;
                largest = std::max (largest, ms);
                ++answered;
            }

            state.counters["answered"] = answered;
            state.counters["app_ms_mean"] = answered > 0 ? total / answered : 0.0;
            state.counters["app_ms_max"] = largest;
            w.reset();
            SharedBrain::instance().discard();
            state.ResumeTiming();
        }

        // The item count assumes the full 100 requests, so read the rate together with "answered".
        state.SetItemsProcessed (state.iterations() * requests);
    }
    BENCHMARK (BM_BrainCommandRoundTrip)->Name ("brain_command_round_trip_100")->Unit (benchmark::kMillisecond)->Iterations (1);
}
