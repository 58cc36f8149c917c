// The file browser's refills and paint against one 60 Hz frame (16.7 ms): (a) `refresh` on the
// Plug-Ins tab with 3000 plug-ins from 60 makers, 200 pins and 100 quarantined names, with an
// empty and a one-letter search; (b) `refresh` on the Library tab with 5000 media items and
// 200 edits; (c) `rebuildTree` at the 800-row cap over a generated tree of 20 000 listed
// entries with their lengths cached, the mean of 50 rebuilds; (d) one paint of a 260 x 880
// panel showing the tree with a hovered row. The peer side copies the same rows' texts into
// row records, the least any list of them must do.
#include "bench/Compare.h"
#include "daw/content/FileBrowserPanel.h"
#include "tests/support/TempHome.h"

#include <chrono>
#include <cstdio>

namespace browser_frame_bench
{
    constexpr double kFrameMs = 1000.0 / 60.0;

    double nowMs()
    {
        using namespace std::chrono;
        return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
    }

    struct Setup
    {
        /** The panel reads and writes its list files in a home of its own. */
        std::unique_ptr<qtest::ScopedTempHome> home = std::make_unique<qtest::ScopedTempHome>();
        juce::File folder;
        std::unique_ptr<FileBrowserPanel> panel;
        double pluginsEmptyMs = 0, pluginsLetterMs = 0, libraryMs = 0, treeMs = 0, paintMs = 0;
        size_t pluginRows = 0, libraryRows = 0, treeRows = 0, peerRows = 0;
    };

    std::unique_ptr<Setup>& setup()
    {
        static std::unique_ptr<Setup> s;
        return s;
    }

    std::unique_ptr<Setup> make()
    {
        auto s = std::make_unique<Setup>();
        s->folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvel-browser-bench").getNonexistentSibling();
        s->folder.createDirectory();
        s->panel = std::make_unique<FileBrowserPanel> (s->folder);
        auto& p = *s->panel;
        p.setBounds (0, 0, 260, 880);

        std::vector<FileBrowserPanel::PluginInfo> plugins;
        for (int i = 0; i < 3000; ++i)
            plugins.push_back ({ "Plug " + juce::String (i), i % 3 == 0 ? "LV2" : "VST3", "Maker " + juce::String (i % 60), i % 7 == 0 });
        juce::StringArray held;
        for (int i = 0; i < 100; ++i)
            held.add ("Crashy " + juce::String (i));
        for (int i = 0; i < 200; ++i)
            p.pluginPins.add ("Plug " + juce::String (i * 7));
        p.setAvailablePlugins (std::move (plugins), held);

        for (int i = 0; i < 5000; ++i)
            p.libraryItems.push_back ({ "m" + juce::String (i), "Media " + juce::String (i), "wave", "recorded", "take",
                                        (double) (i % 300), s->folder.getChildFile ("m" + juce::String (i) + ".wav") });
        std::vector<FileBrowserPanel::LibraryEdit> edits;
        for (int i = 0; i < 200; ++i)
            edits.push_back ({ "e" + juce::String (i), "Edit " + juce::String (i), "" });
        p.setLibraryEdits (std::move (edits), "e3");

        // 20 000 entries: 40 folders of 25 subfolders, each subfolder 19 files; all unfolded.
        auto& listings = p.dirListings;
        p.openFolders.add (s->folder.getFullPathName());
        for (int a = 0; a < 40; ++a)
        {
            auto top = s->folder.getChildFile ("dir" + juce::String (a));
            listings[s->folder.getFullPathName()].push_back ({ top, true, 0 });
            p.openFolders.add (top.getFullPathName());
            for (int b = 0; b < 25; ++b)
            {
                auto sub = top.getChildFile ("sub" + juce::String (b));
                listings[top.getFullPathName()].push_back ({ sub, true, 0 });
                p.openFolders.add (sub.getFullPathName());
                for (int c = 0; c < 19; ++c)
                {
                    auto f = sub.getChildFile ("take " + juce::String (c) + ".wav");
                    listings[sub.getFullPathName()].push_back ({ f, false, 1000 + c });
                    p.durationCache[FileBrowserPanel::lengthKey (f, 1000 + c)] = 2.0 + c;
                }
            }
        }
        return s;
    }

    void runPanel (Setup& s)
    {
        auto& p = *s.panel;
        p.showTab (2);
        auto t0 = nowMs();
        p.refresh();
        s.pluginsEmptyMs = nowMs() - t0;
        p.searchBox.setText ("a", false);
        t0 = nowMs();
        p.refresh();
        s.pluginsLetterMs = nowMs() - t0;
        p.searchBox.setText ({}, false);
        s.pluginRows = p.pluginItems ({}).size();

        p.showTab (3);
        t0 = nowMs();
        p.refresh();
        s.libraryMs = nowMs() - t0;
        s.libraryRows = p.libraryList.items.size();

        p.showTab (0);
        t0 = nowMs();
        for (int i = 0; i < 50; ++i)
            p.rebuildTree();
        s.treeMs = (nowMs() - t0) / 50.0;
        s.treeRows = p.treeList.items.size();

        p.treeList.hoverRow = 5;
        p.treeList.hoverAddZone = true;
        juce::Image img (juce::Image::ARGB, 260, 880, true);
        juce::Graphics g (img);
        t0 = nowMs();
        p.paintEntireComponent (g, false);
        s.paintMs = nowMs() - t0;
    }

    void runPeer (Setup& s)
    {
        auto& p = *s.panel;
        std::vector<FileBrowserPanel::ItemList::Item> rows;
        for (auto& plug : p.plugins)
        {
            FileBrowserPanel::ItemList::Item r;
            r.label = r.key = plug.name;
            rows.push_back (r);
        }
        for (auto& item : p.libraryItems)
        {
            FileBrowserPanel::ItemList::Item r;
            r.label = item.name;
            r.key = item.id;
            rows.push_back (r);
        }
        s.peerRows = rows.size();
    }

    const bool registered = []
    {
        static const char* const name = "browser-frame";
        benchcmp::Comparison c;
        c.name = name;
        c.repeats = 1;
        c.setUp = [] { setup() = make(); };
        c.quorvel = [] { runPanel (*setup()); };
        c.peer = [] { runPeer (*setup()); };
        c.budgetOnly = "each refill and the paint are measured against one 60 Hz frame; the peer copies the plug-in and "
                       "library texts into row records";
        c.sameResult = []
        {
            auto& s = *setup();
            auto r = benchcmp::SameResult::agree();
            r.figure ("plugin_rows", (double) s.pluginRows).figure ("library_rows", (double) s.libraryRows)
             .figure ("tree_rows", (double) s.treeRows);
            // Every plug-in and quarantined name once, the new rack, and one header per section
            // (racks, pins, 60 makers, quarantine); every edit and media item, two headers.
            if (s.pluginRows != 3000 + 100 + 1 + 63 || s.libraryRows != 5200 + 2 || s.treeRows != 800)
                r.differ ("the panel built " + std::to_string (s.pluginRows) + " plug-in rows, " + std::to_string (s.libraryRows)
                          + " library rows and " + std::to_string (s.treeRows) + " tree rows");
            if (s.peerRows != 8000)
                r.differ ("the peer copied " + std::to_string (s.peerRows) + " rows");
            return r;
        };
        c.figures = [] (double, double)
        {
            auto& s = *setup();
            const std::pair<const char*, double> figures[] = { { "a_plugins_refresh_empty", s.pluginsEmptyMs },
                                                               { "a_plugins_refresh_one_letter", s.pluginsLetterMs },
                                                               { "b_library_refresh", s.libraryMs },
                                                               { "c_tree_rebuild_mean_of_50", s.treeMs },
                                                               { "d_tree_paint_260x880", s.paintMs } };
            for (auto [figure, ms] : figures)
            {
                std::printf ("%s.%s_ms %.6g\n", name, figure, ms);
                std::printf ("%s.%s_share_of_frame %.6g\n", name, figure, ms / kFrameMs);
            }
        };
        c.tearDown = []
        {
            auto folder = setup()->folder;
            setup().reset();
            folder.deleteRecursively();
        };
        return benchcmp::add (c);
    }();
}
