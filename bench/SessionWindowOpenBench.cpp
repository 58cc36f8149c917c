// Opening a project of 200 tracks x 50 clips as a session window (the whole constructor up
// to the posted call that settles the start-up) against the engine's bare load of the same
// edit file. Neither side's teardown is timed: what each run opens stays open until the
// comparison ends. The window's edit must hold what the engine's bare load holds.
#include "bench/BenchProjectEdit.h"
#include "bench/Compare.h"
#include "bench/TreeCompare.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawOpening.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/EditFileOperations.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

namespace session_window_open_bench
{
    namespace te = tracktion::engine;

    juce::File folder()
    {
        static auto f = qtest::makeTempFolder ("quorvel-window-open-bench");
        return f;
    }

    te::Engine& engine()
    {
        static te::Engine e ("QuorvelWindowOpenBench");
        static const int registered = dawsession::registerNativeNodes (e);
        juce::ignoreUnused (registered);
        return e;
    }

    juce::File editFile()   { return folder().getChildFile ("session.tracktionedit"); }

    std::vector<std::unique_ptr<DawComponent>>& windows()
    {
        static std::vector<std::unique_ptr<DawComponent>> w;
        return w;
    }

    std::vector<std::unique_ptr<te::Edit>>& bareEdits()
    {
        static std::vector<std::unique_ptr<te::Edit>> e;
        return e;
    }

    DawComponent& window()      { return *windows().back(); }
    te::Edit& bareEdit()        { return *bareEdits().back(); }

    /** 200 audio tracks of 50 MIDI clips each, every track and the master with its chain. */
    void setUp()
    {
        benchprojects::saveProjectEdit (engine(), editFile(), 200, 50);
    }

    void openWindow()
    {
        windows().push_back (std::make_unique<DawComponent> (folder()));

        if (! qtest::pumpUntil ([] { return window().armed; }, 60000))
            throw std::runtime_error ("the window's start-up did not settle");
    }

    void bareLoad()
    {
        bareEdits().push_back (te::loadEditFromFile (engine(), editFile()));
    }

    benchcmp::Comparison openComparison()
    {
        benchcmp::Comparison c { "session_window_open_200x50_vs_engine_load", setUp, openWindow, bareLoad, 5 };
        c.sameResult = []
        {
            // The window's library gives the edit the project's item id; the rest must agree.
            auto bare = bareEdit().state.createCopy(), opened = window().getEdit()->state.createCopy();
            bare.removeProperty ("projectID", nullptr);
            opened.removeProperty ("projectID", nullptr);
            auto r = benchcmp::holdsTree (bare, opened);
            const auto tracks = te::getAudioTracks (*window().getEdit()).size();
            r.figure ("window_tracks", tracks);

            if (tracks != 200)
                r.differ ("the window's edit has " + std::to_string (tracks) + " tracks");

            return r;
        };
        c.tearDown = []
        {
            windows().clear();
            bareEdits().clear();
        };
        return c;
    }

    const bool registered = benchcmp::add (openComparison());
}
