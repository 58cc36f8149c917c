// The preferences window's and the export window's work on the message thread, against the
// plain save of the same preferences record measured in the same run: one save and apply of
// the preferences to a session window (clamp, write prefs.json, apply to the arrangement and
// the engineer panel), one refresh of the open preferences panel, and one paint of the
// export panel's well into an image (fifteen times a second while an export renders). The
// figures are printed as fractions of a 16.7 ms frame; the goal is each below half a frame.
#include "bench/Compare.h"
#include "daw/app/Prefs.h"
#include "daw/export/ExportPanel.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/window/DawComponent.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <cstdio>
#include <stdexcept>

namespace prefs_window_bench
{
    constexpr int runsPerSide = 50;
    constexpr double frameMs = 1000.0 / 60.0;

    struct State
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<DawComponent> window;
        std::unique_ptr<dawprefs::PrefsPanel> panel;
        std::unique_ptr<dawexport::ExportPanel> exportPanel;
        juce::Image well;
        juce::File plainFile;
    };

    State& state()
    {
        static State s;
        return s;
    }

    void setUp()
    {
        auto& s = state();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        s.window = std::make_unique<DawComponent> (s.home->home().getChildFile ("Song"));

        if (! qtest::pumpUntil ([&s] { return s.window->armed; }, 60000))
            throw std::runtime_error ("the window's start-up did not settle");

        s.window->setSize (1480, 880);
        s.plainFile = s.home->home().getChildFile ("plain-prefs.json");

        // The record as a page leaves it: a value out of range that the save clamps.
        dawprefs::live().retrospectiveSeconds = 45;
        dawprefs::live().agentEffort = "high";

        s.panel = std::make_unique<dawprefs::PrefsPanel> (dawprefs::live(), s.window->collectPrefsData(),
                                                          s.window->prefsCallbacks(), nullptr);

        dawexport::PanelData d;
        d.name = "Song";
        d.folder = s.home->home().getChildFile ("bounces").getFullPathName();
        d.editLength = 180.0;
        d.sessionRate = 48000.0;
        d.hasLoop = true;
        d.loopEnd = 8.0;
        s.exportPanel = std::make_unique<dawexport::ExportPanel> (d, dawexport::Callbacks());
        s.exportPanel->stage = dawexport::ExportPanel::rendering;
        s.exportPanel->progressShown = 0.42f;
        s.exportPanel->applyStage();
        s.well = juce::Image (juce::Image::ARGB, s.exportPanel->getWidth(), s.exportPanel->getHeight(), true);
    }

    void saveAndApply()
    {
        for (int i = 0; i < runsPerSide; ++i)
            state().window->applyAndSavePrefs();
    }

    void plainSave()
    {
        for (int i = 0; i < runsPerSide; ++i)
            dawprefs::save (state().plainFile, dawprefs::live());
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "prefs_apply_and_save_vs_plain_save", setUp, saveAndApply, plainSave, 7 };
        c.sameResult = []
        {
            auto& s = state();
            const auto applied = dawprefs::defaultPrefsFile().loadFileAsString();
            const auto plain = s.plainFile.loadFileAsString();
            auto r = benchcmp::SameResult::agree();
            r.figure ("file_bytes", (double) applied.getNumBytesAsUTF8());
            r.figure ("retrospective_seconds", (double) dawprefs::live().retrospectiveSeconds);

            if (applied.isEmpty() || applied != plain)
                r.differ ("the saved and applied record's file is not the plain save's");
            if (dawprefs::live().retrospectiveSeconds != 30)
                r.differ ("the record was not clamped");
            return r;
        };
        c.figures = [] (double quorvelMs, double peerMs)
        {
            auto& s = state();
            const double applyMs = quorvelMs / runsPerSide, saveMs = peerMs / runsPerSide;

            const double refreshMs = benchcmp::medianMs ([&s]
            {
                for (int i = 0; i < runsPerSide; ++i)
                    s.panel->refreshAll();
            }, 7) / runsPerSide;

            const double wellMs = benchcmp::medianMs ([&s]
            {
                for (int i = 0; i < runsPerSide; ++i)
                {
                    juce::Graphics g (s.well);
                    s.exportPanel->paintWell (g);
                }
            }, 7) / runsPerSide;

            std::printf ("prefs_window.apply_and_save_ms %.4f\n", applyMs);
            std::printf ("prefs_window.plain_save_ms %.4f\n", saveMs);
            std::printf ("prefs_window.apply_and_save_frame_fraction %.4f\n", applyMs / frameMs);
            std::printf ("prefs_window.plain_save_frame_fraction %.4f\n", saveMs / frameMs);
            std::printf ("prefs_window.refresh_all_ms %.4f\n", refreshMs);
            std::printf ("prefs_window.refresh_all_frame_fraction %.4f\n", refreshMs / frameMs);
            std::printf ("prefs_window.export_well_paint_ms %.4f\n", wellMs);
            std::printf ("prefs_window.export_well_paint_frame_fraction %.4f\n", wellMs / frameMs);
        };
        c.tearDown = []
        {
            auto& s = state();
            s.exportPanel.reset();
            s.panel.reset();
            s.window.reset();
            s.home.reset();
        };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
