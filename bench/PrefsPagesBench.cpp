// The preferences pages that rebuild while the user works: the MIDI page after every pick of an
// input's menu and the Control Surfaces page after every port change and every 800 ms while the
// tunnel starts, and a refresh of all nine pages; against the floor of one page of 128 plain
// rows with a label and a hint, measured in the same run. The data is hand-made: 64 MIDI inputs,
// 64 MIDI outputs and 8 surfaces, answered fresh by collectData as the window does. The figures
// are printed as fractions of a 16.7 ms frame; the goal is each below one frame.
#include "bench/Compare.h"
#include "daw/app/Prefs.h"
#include "daw/prefs/PrefsPanel.h"
#include "daw/prefs/PrefsWidgets.h"

#include <cstdio>

namespace prefs_pages_bench
{
    constexpr int runsPerSide = 20;
    constexpr int floorRows = 128;
    constexpr double frameMs = 1000.0 / 60.0;

    dawprefs::PanelData bigData()
    {
        dawprefs::PanelData d;
        d.quantizeChoices = { "off", "1/4 note", "1/8 note", "1/16 note" };

        for (int i = 0; i < 64; ++i)
        {
            dawprefs::MidiInInfo in;
            in.name = "MIDI In " + juce::String (i + 1);
            in.enabled = true;
            in.channelMask = i % 2 == 0 ? 0xffff : (1 << (i % 16));
            in.noteLow = i % 3 == 0 ? 36 : 0;
            in.noteHigh = i % 3 == 0 ? 96 : 127;
            in.offsetMs = (i % 5) - 2.0;
            d.midiInputNames.add (in.name);
            d.midiInputs.push_back (in);

            const auto out = "MIDI Out " + juce::String (i + 1);
            d.midiOutputNames.add (out);
            d.syncOutputs.push_back ({ out, i % 2 == 0, i % 3 == 0, i % 4 == 0 });
        }

        for (int i = 0; i < 8; ++i)
            d.surfaces.push_back ({ "Surface " + juce::String (i + 1), i < 6, i < 6 ? d.midiInputNames[i] : juce::String(),
                                    i < 4 ? d.midiOutputNames[i] : juce::String() });

        d.mcpRunning = true;
        d.mcpLocalUrl = "http://127.0.0.1:47615/mcp";
        d.mcpAllowedApps = { "ChatGPT", "Claude" };
        return d;
    }

    struct State
    {
        dawprefs::Prefs prefs;
        dawprefs::PanelData data;
        std::unique_ptr<dawprefs::PrefsPanel> panel;
        std::unique_ptr<dawprefs::detail::Page> floor;
    };

    State& state()
    {
        static State s;
        return s;
    }

    void setUp()
    {
        auto& s = state();
        s.data = bigData();
        dawprefs::Callbacks callbacks;
        callbacks.collectData = [] { return state().data; };
        s.panel = std::make_unique<dawprefs::PrefsPanel> (s.prefs, s.data, std::move (callbacks), nullptr);
        s.panel->setSize (760, 560);
        s.panel->showCategory (1);
        s.floor = std::make_unique<dawprefs::detail::Page>();
        s.floor->setSize (600, 4000);
    }

    void buildFloor()
    {
        auto& page = *state().floor;
        page.clear();

        for (int i = 0; i < floorRows; ++i)
            page.add (std::make_unique<dawprefs::detail::Row> ("Row " + juce::String (i + 1), nullptr, 110,
                                                              "a hint beside the control"),
                      28);

        page.resized();
    }

    int rowsOn (dawprefs::detail::Page& page)
    {
        int rows = 0;
        for (auto& e : page.entries)
            if (dynamic_cast<dawprefs::detail::Row*> (e.component) != nullptr && ! e.component->getBounds().isEmpty())
                ++rows;
        return rows;
    }

    benchcmp::Comparison comparison()
    {
        benchcmp::Comparison c { "prefs_pages_rebuild_midi_vs_plain_rows", setUp,
                                 [] { for (int i = 0; i < runsPerSide; ++i) state().panel->rebuildMidi(); },
                                 [] { for (int i = 0; i < runsPerSide; ++i) buildFloor(); }, 7 };
        c.sameResult = []
        {
            auto& s = state();
            const int midiRows = rowsOn (s.panel->page (1));
            const int plainRows = rowsOn (*s.floor);
            auto r = benchcmp::SameResult::agree();
            r.figure ("midi_rows", midiRows);
            r.figure ("plain_rows", plainRows);

            // 64 inputs and 64 outputs: as many laid-out rows as the floor's page.
            if (midiRows != floorRows || plainRows != floorRows)
                r.differ ("the pages do not both hold 128 laid-out rows");
            return r;
        };
        c.figures = [] (double quorvelMs, double peerMs)
        {
            auto& s = state();
            const double midiMs = quorvelMs / runsPerSide, floorMs = peerMs / runsPerSide;
            const double surfacesMs = benchcmp::medianMs ([&s]
            {
                for (int i = 0; i < runsPerSide; ++i)
                    s.panel->rebuildSurfaces();
            }, 7) / runsPerSide;
            const double refreshMs = benchcmp::medianMs ([&s]
            {
                for (int i = 0; i < runsPerSide; ++i)
                    s.panel->refreshAll();
            }, 7) / runsPerSide;

            std::printf ("prefs_pages.rebuild_midi_ms %.4f\n", midiMs);
            std::printf ("prefs_pages.rebuild_surfaces_ms %.4f\n", surfacesMs);
            std::printf ("prefs_pages.refresh_all_ms %.4f\n", refreshMs);
            std::printf ("prefs_pages.plain_rows_128_ms %.4f\n", floorMs);
            std::printf ("prefs_pages.rebuild_midi_frame_fraction %.4f\n", midiMs / frameMs);
            std::printf ("prefs_pages.rebuild_surfaces_frame_fraction %.4f\n", surfacesMs / frameMs);
            std::printf ("prefs_pages.refresh_all_frame_fraction %.4f\n", refreshMs / frameMs);
            std::printf ("prefs_pages.plain_rows_128_frame_fraction %.4f\n", floorMs / frameMs);
        };
        c.tearDown = []
        {
            auto& s = state();
            s.panel.reset();
            s.floor.reset();
        };
        return c;
    }

    const bool registered = benchcmp::add (comparison());
}
