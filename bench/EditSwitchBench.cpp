// Switching a session window between two edits of its project, each of 200 tracks x 50
// clips (the outgoing edit saved, the incoming one loaded, healed and brought into the
// window), against the engine's bare save of the outgoing edit plus bare load of the
// incoming one. Both sides must end holding the same incoming edit: the same tracks, in
// order, with the same clips.
#include "bench/BenchProjectEdit.h"
#include "bench/Compare.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/projects/Project.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <cstdlib>

namespace edit_switch_bench
{
    namespace te = tracktion::engine;

    constexpr int tracks = 200, clips = 50;

    struct Bench
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> window;
        te::ProjectItem::Ptr items[2];
        int windowShows = 0;
        /** The peer's two edit files and the edit it holds, and which file that is. */
        juce::File peerFiles[2];
        std::unique_ptr<te::Edit> peerEdit;
        int peerShows = 0;
    };

    Bench& bench()
    {
        static Bench b;
        return b;
    }

    void switchWindow();

    void setUp()
    {
        auto& b = bench();
        b.home = std::make_unique<qtest::ScopedTempHome>();
        auto folder = b.home->home().getChildFile ("Bench");
        folder.createDirectory();

        b.window = std::make_unique<DawComponent> (folder);
        b.window->stopSessionTimer();
        qtest::pumpFor (30);
        auto& w = *b.window;

        if (w.library == nullptr)
        {
            std::fprintf (stderr, "edit switch bench: the project has no library\n");
            std::abort();
        }

        // Two library edits of the same size; the window shows the first before timing.
        for (int i = 0; i < 2; ++i)
        {
            b.items[i] = w.library->createNewEdit();
            b.items[i]->setName ("Edit " + juce::String (i + 1));
            benchprojects::saveProjectEdit (w.getEngine(), b.items[i]->getSourceFile(), tracks, clips);
        }

        w.library->save();
        b.windowShows = 1;
        switchWindow();

        // The peer works on copies of the same two files, in the window's engine.
        for (int i = 0; i < 2; ++i)
        {
            b.peerFiles[i] = b.home->home().getChildFile ("peer" + juce::String (i) + ".tracktionedit");
            b.items[i]->getSourceFile().copyFileTo (b.peerFiles[i]);
        }

        b.peerEdit = te::loadEditFromFile (w.getEngine(), b.peerFiles[0]);
        b.peerShows = 0;
    }

    void tearDown()
    {
        auto& b = bench();
        b.peerEdit.reset();
        b.items[0] = b.items[1] = nullptr;
        b.window.reset();
        b.home.reset();
    }

    /** The window switches to the edit it does not show. */
    void switchWindow()
    {
        auto& b = bench();
        const int next = 1 - b.windowShows;
        const auto reply = b.window->openEditItem (b.items[next]);

        if (! (bool) reply["ok"])
        {
            std::fprintf (stderr, "edit switch bench: the switch was refused: %s\n", reply["error"].toString().toRawUTF8());
            std::abort();
        }

        b.windowShows = next;
    }

    /** The engine saves the edit it holds and loads the other one. */
    void saveAndLoadBare()
    {
        auto& b = bench();
        const int next = 1 - b.peerShows;
        te::EditFileOperations (*b.peerEdit).save (false, true, false);
        b.peerEdit.reset();
        b.peerEdit = te::loadEditFromFile (b.window->getEngine(), b.peerFiles[next]);
        b.peerShows = next;
    }

    /** Track names in order, each with its clip count. */
    juce::StringArray shape (te::Edit& edit)
    {
        juce::StringArray rows;
        for (auto* track : te::getAudioTracks (edit))
            rows.add (track->getName() + ":" + juce::String (track->getClips().size()));
        return rows;
    }

    benchcmp::SameResult sameIncomingEdit()
    {
        auto& b = bench();
        auto* windowEdit = b.window->getEdit();

        if (windowEdit == nullptr || b.peerEdit == nullptr)
            return benchcmp::SameResult().differ ("a side holds no edit");

        if (b.windowShows != b.peerShows)
            return benchcmp::SameResult().differ ("the sides hold different edits");

        const auto made = shape (*windowEdit), bare = shape (*b.peerEdit);
        auto r = benchcmp::SameResult::agree().figure ("tracks", made.size());
        if (made != bare)
            r.differ ("the window's edit holds other tracks or clips than the engine's load");
        if (made.size() != tracks)
            r.differ ("the incoming edit does not hold every track");
        return r;
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "edit_switch_200x50_vs_engine_save_and_load", setUp, switchWindow, saveAndLoadBare, 5, tearDown };
        c.sameResult = sameIncomingEdit;
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
