// The plug-in scan window against one 60 Hz frame (16.7 ms), with a known list of 2000
// descriptions: one `rebuildRows` (the quarantine file read, the filter, the stable sort);
// one poll tick's work (`pruneSystemUnits` and `paintStatusStrip` into a picture); one paint
// of the visible table into a picture; and 200 preview lookups answered from memory. The
// peer copies the 2000 descriptions and sorts them stably by name, the floor of a rebuild.
#include "bench/Compare.h"
#include "daw/plugins/PluginPreviews.h"
#include "daw/plugins/PluginScanPanel.h"

#include <chrono>
#include <cstdio>

namespace plugin_scan_panel_bench
{
    constexpr double kFrameMs = 1000.0 / 60.0;
    constexpr int kDescriptions = 2000;

    // Read from the steady clock, whose readings never go back, so a change of the system time
    // cannot distort an interval. Only the difference of two readings has a meaning.
    double nowMs()
    {
        using namespace std::chrono;
        return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
    }

    // Carries the inputs, the times and the results from one step of the comparison to the next.
    // Members are destroyed in reverse order, so the panel goes before the known list and the
    // formats it was built with.
    struct Setup
    {
        juce::AudioPluginFormatManager formats;
        juce::KnownPluginList known;
        std::unique_ptr<PluginScanPanel> panel;
        double rebuildMs = 0, pollMs = 0, paintMs = 0, lookupsMs = 0, peerMs = 0;
        juce::StringArray panelOrder, peerOrder;
        int found = 0;
    };

    // Empty until the comparison's setUp fills it; the callbacks that dereference it must run
    // between setUp and tearDown.
    std::unique_ptr<Setup>& setup()
    {
        static std::unique_ptr<Setup> s;
        return s;
    }

    std::unique_ptr<Setup> make()
    {
        auto s = std::make_unique<Setup>();
        // The fixed seed gives the same names in the same order on each run.
        juce::Random random (7);

        for (int i = 0; i < kDescriptions; ++i)
        {
            juce::PluginDescription d;
            // The index at the end makes each name unique even when the random number repeats, so
            // the order by name has no ties.
            d.name = "Plug " + juce::String (random.nextInt (100000)) + " " + juce::String (i);
            d.pluginFormatName = i % 3 == 0 ? "LV2" : "VST3";
            d.manufacturerName = "Maker " + juce::String (i % 60);
            // The path and the id both differ per entry, so the known list does not take one
            // description for a duplicate of another and all 2000 stay.
            d.fileOrIdentifier = "/bench/plug" + juce::String (i) + ".vst3";
            d.uniqueId = d.deprecatedUid = i + 1;
            s->known.addType (d);
        }

        s->panel = std::make_unique<PluginScanPanel> (s->formats, s->known,
                                                      juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                          .getChildFile ("quorvel-scan-bench-pedal.txt"));
        s->panel->setBounds (0, 0, 780, 560);

        // These keys carry one number ("Plug 5") and the descriptions' names two ("Plug 5 12"), so
        // no key equals a description's name.
        for (int i = 0; i < 200; ++i)
            dawpreview::memCache()["Plug " + juce::String (i)] = juce::Image (juce::Image::RGB, 8, 8, true);
        return s;
    }

    // Times the four pieces of work one by one. Each call overwrites the times of the call before,
    // so the printed figures are those of the latest run, not medians.
    void runPanel (Setup& s)
    {
        auto t0 = nowMs();
        s.panel->rebuildRows();
        s.rebuildMs = nowMs() - t0;

        // The names are collected between two timed stretches, so this copying counts in none of
        // them.
        s.panelOrder.clear();
        for (auto& r : s.panel->viewRows)
            s.panelOrder.add (r.description.name);

        juce::Image strip (juce::Image::RGB, 780, 200, true);
        t0 = nowMs();
        {
            s.panel->pruneSystemUnits();
            // The inner block ends the graphics context before the clock is read.
            juce::Graphics g (strip);
            s.panel->paintStatusStrip (g);
        }
        s.pollMs = nowMs() - t0;

        t0 = nowMs();
        auto table = s.panel->pluginList.createComponentSnapshot (s.panel->pluginList.getLocalBounds(), false);
        s.paintMs = nowMs() - t0;

        t0 = nowMs();
        // Reset on each run: three repeats must leave 200 here, not 600.
        s.found = 0;
        for (int i = 0; i < 200; ++i)
            s.found += dawpreview::getCached ("Plug " + juce::String (i)).isValid() ? 1 : 0;
        s.lookupsMs = nowMs() - t0;
    }

    void runPeer (Setup& s)
    {
        const auto t0 = nowMs();
        auto copy = s.known.getTypes();
        // Ignores case and compares as text, so "Plug 100 7" comes before "Plug 20 3".
        std::stable_sort (copy.begin(), copy.end(), [] (const juce::PluginDescription& a, const juce::PluginDescription& b)
        {
            return a.name.compareIgnoreCase (b.name) < 0;
        });
        s.peerMs = nowMs() - t0;

        s.peerOrder.clear();
        for (auto& d : copy)
            s.peerOrder.add (d.name);
    }

    // The initialiser registers the comparison during static initialisation; the costly set-up
    // waits in the callbacks.
    const bool registered = []
    {
        // Static, so the lambda for the figures can use it without a capture.
        static const char* const name = "plugin-scan-panel";
        benchcmp::Comparison c;
        c.name = name;
        c.repeats = 3;
        c.setUp = [] { setup() = make(); };
        c.quorvel = [] { runPanel (*setup()); };
        c.peer = [] { runPeer (*setup()); };
        c.sameResult = []
        {
            auto& s = *setup();
            auto r = benchcmp::SameResult::agree();
            r.figure ("rows", (double) s.panelOrder.size()).figure ("previews_found", (double) s.found);
            if (s.panelOrder != s.peerOrder)
                r.differ ("the panel's rows are not the peer's order by name");
            // Equal orders alone would also pass if both sides had lost the same entries, so the
            // count is checked as well.
            if (s.panelOrder.size() != kDescriptions)
                r.differ ("the panel shows " + std::to_string (s.panelOrder.size()) + " rows");
            if (s.found != 200)
                r.differ ("the cache answered " + std::to_string (s.found) + " of 200 lookups");
            return r;
        };
        // The two times handed in are ignored in favour of the separate ones in the set-up. A
        // share of 0.5 means about 8.3 ms.
        c.figures = [] (double, double)
        {
            auto& s = *setup();
            const std::pair<const char*, double> figures[] = { { "rebuild_rows_2000", s.rebuildMs },
                                                               { "poll_tick", s.pollMs },
                                                               { "table_paint_visible_rows", s.paintMs },
                                                               { "preview_lookups_200", s.lookupsMs },
                                                               { "peer_copy_and_stable_sort_2000", s.peerMs } };
            for (auto [figure, ms] : figures)
            {
                std::printf ("%s.%s_ms %.6g\n", name, figure, ms);
                std::printf ("%s.%s_share_of_frame %.6g\n", name, figure, ms / kFrameMs);
            }
        };
        c.tearDown = []
        {
            // The preview cache lives outside the set-up, so it has to be emptied separately.
            setup().reset();
            dawpreview::memCache().clear();
        };
        return benchcmp::add (c);
    }();
}
