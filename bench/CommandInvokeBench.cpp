// The cost of one command's frame (lookup, checks, gates, dispatch, scope record) for a
// looks-only command on a project of 100 tracks.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/TempHome.h"

#include <benchmark/benchmark.h>

namespace command_invoke_bench
{
    /** A window on a project of 100 named tracks. */
    std::unique_ptr<DawComponent> openWindow (const juce::File& home)
    {
        auto folder = home.getChildFile ("Bench");
        folder.createDirectory();
        auto w = std::make_unique<DawComponent> (folder);
        w->getEdit()->ensureNumberOfAudioTracks (100);

        int n = 0;
        for (auto* track : tracktion::engine::getAudioTracks (*w->getEdit()))
            track->setName ("Track " + juce::String (++n));

        return w;
    }

    void BM_CommandInvokeLooksOnly (benchmark::State& state)
    {
        // Made and dropped per run, so that nothing outlives the message manager.
        qtest::ScopedTempHome home;
        auto window = openWindow (home.home());
        auto& w = *window;
        const int id = dawcmd::idForKey ("grid.toggle_snap");
        auto* args = new juce::DynamicObject();
        args->setProperty ("on", true);
        const juce::var argsVar (args);

        for (auto _ : state)
            benchmark::DoNotOptimize (w.invokeCommand (id, argsVar));
    }
    BENCHMARK (BM_CommandInvokeLooksOnly)->Name ("command_invoke")->Unit (benchmark::kMicrosecond);
}
