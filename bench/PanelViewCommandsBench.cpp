// The window's looks-only panel switches on a project of 100 tracks with its track views:
// one `view.toggle_dock` and one `view.tooltips` through the command entry (the frame, the
// case and the window's re-layout; not the deferred paint), each beside the frame's own cost
// for `grid.toggle_snap` in the same run.
#include "bench/Compare.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawOpening.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <stdexcept>

namespace panel_view_commands_bench
{
    namespace te = tracktion::engine;
    constexpr int trackCount = 100, callsPerRun = 50;

    struct Window
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> w;
    };

    Window& window()
    {
        static Window s;
        return s;
    }

    void open()
    {
        auto& s = window();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = s.home->home().getChildFile ("Bench");
        folder.createDirectory();
        s.w = std::make_unique<DawComponent> (folder);
        s.w->setSize (1600, 1000);

        auto& edit = *s.w->getEdit();
        edit.ensureNumberOfAudioTracks (trackCount);
        juce::StringArray names;

        for (int i = 0; i < trackCount; ++i)
        {
            te::getAudioTracks (edit)[i]->setName ("Track " + juce::String (i + 1));
            names.add ("Track " + juce::String (i + 1));
        }

        s.w->trackedNodes = dawsession::insertTrackedNodes (edit, names);
        s.w->buildTrackUI();
    }

    void close()
    {
        auto& s = window();
        s.w.reset();
        s.home.reset();
    }

    /** Runs the command callsPerRun times without arguments (each a switch); throws when one
        is refused. */
    void runSwitch (const char* key)
    {
        auto& w = *window().w;
        const int id = dawcmd::idForKey (key);

        for (int i = 0; i < callsPerRun; ++i)
            if (! (bool) w.invokeCommand (id, juce::var (new juce::DynamicObject()))["ok"])
                throw std::runtime_error (std::string (key) + " was refused");
    }

    void addSwitch (const char* key, const char* name)
    {
        benchcmp::Comparison c { name, open, [key] { runSwitch (key); }, [] { runSwitch ("grid.toggle_snap"); }, 5 };
        c.tearDown = close;
        c.budgetOnly = "two different looks-only commands: the ratio is the panel switch's cost over the command frame's own";
        c.figures = [name] (double quorvelMs, double peerMs)
        {
            std::printf ("%s.mean_ms %.4f\n", name, quorvelMs / callsPerRun);
            std::printf ("%s.command_invoke_mean_ms %.4f\n", name, peerMs / callsPerRun);
        };
        benchcmp::add (std::move (c));
    }

    const bool added = []
    {
        addSwitch ("view.toggle_dock", "view_toggle_dock_100_tracks_vs_command_invoke");
        addSwitch ("view.tooltips", "view_tooltips_100_tracks_vs_command_invoke");
        return true;
    }();
}
