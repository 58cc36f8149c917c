// Drags over the arrangement and its clip menu on the shared large edit (400 audio tracks ×
// 1500 clips, a 1480 × 880 view showing 2 s): one drag move of a groove over a clip and one
// of an audio file, each against the same move on an edit of only the lanes in view; and
// the clip menu of an audio clip with 500 groove templates in the pool against the same
// menu with none.
#include "bench/ArrangeBenchEdit.h"
#include "bench/Compare.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Engine.h"
#include "engine/model/groove/GrooveTemplate.h"
#include "engine/model/groove/GrooveTemplateManager.h"

#include <cstdio>
#include <stdexcept>

namespace arrange_drops_bench
{
    namespace te = tracktion::engine;
    using namespace arrangebench;

    // Each count is both a loop length and a divisor: the printer divides a run's time by it, so
    // loop and printer must use the same one. grooveCount is also the bound that sameMenus tests
    // against.
    constexpr int movesPerRun = 20, menusPerRun = 20, grooveCount = 500;
    // Left edge of the shown span, in seconds. overClip aims 1.3 s further right, at 101.3 s,
    // inside the 100 to 102 s in view.
    constexpr double shownFrom = 100.0;

    /** The peer: the lanes the large view shows, with their clips, on an engine of its own
        (whose groove pool stays empty). */
    struct Peer
    {
        // Members go in reverse order: the view before the edit it shows, the edit before its
        // engine. releasePeer keeps the same order by hand.
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        LaneLayout layout;
        std::unique_ptr<ArrangeView> view;
    };

    Peer& peer()
    {
        static Peer p;
        return p;
    }

    int lanesInView (ArrangeView& v)
    {
        // Counts from lane 0 and stops at the first lane whose top is at or below the bottom edge,
        // so a lane cut off by that edge still counts. Starting at 0 keeps the lane numbers equal
        // in both edits.
        int n = 0;
        while (n < v.laneTracks.size() && v.laneTop (n) < v.laneArea().getBottom())
            ++n;
        return n;
    }

    void showTwoSeconds (ArrangeView& v)
    {
        v.showSpanFrom (2.0, shownFrom);
    }

    // Set-up for all three comparisons. The large view is stopped and put on its span on each
    // call; the peer is built once and kept until releasePeer.
    void ensurePeer()
    {
        ensureBuilt();
        stopTransport();
        // Must come before lanesInView measures this view, since the peer gets as many lanes as
        // that finds.
        showTwoSeconds (*frame().view);
        auto& p = peer();

        if (p.view != nullptr)
            return;

        p.engine = std::make_unique<te::Engine> ("QuorvelArrangeDropsPeer");
        p.edit = te::Edit::createEdit ({ *p.engine, makeEditState (frame(), lanesInView (*frame().view)), { 1, 1 } });
        p.view = std::make_unique<ArrangeView> (*p.edit, juce::StringArray(), p.layout);
        // Size and span have to match the large view: found() reports x positions, and 101.3 s
        // maps to another x in a view of another width or span.
        p.view->setBounds (0, 0, viewW, viewH);
        p.view->resyncIfEditChanged();
        showTwoSeconds (*p.view);
    }

    // Does nothing harmful when no peer was built. Leaving the view null is what makes the next
    // ensurePeer build a new one.
    void releasePeer()
    {
        auto& p = peer();
        if (p.view != nullptr)
            p.view->releaseEdit();
        p.view.reset();
        p.edit.reset();
        p.engine.reset();
    }

    /** A clip of the middle visible lane starts at 100.8 s: 101.3 s lies on it. */
    juce::Point<int> overClip (ArrangeView& v)
    {
        // The lane is looked up in the view passed in, so each side finds its own middle lane;
        // sameFind then checks that the two agree.
        const int lane = v.laneIndexAtY (v.laneArea().getCentreY());
        // 101.3 s is the middle of a 1 s clip that starts at 100.8 s, and y is half-way down the
        // lane, so the point is well clear of the clip's edges.
        return { v.timeToX (shownFrom + 1.3, std::max (v.viewLen, 1.0)), v.laneTop (lane) + v.laneH (lane) / 2 };
    }

    /** Drag moves alternating between two points a pixel apart, so that none is skipped. */
    void moves (ArrangeView& v, const juce::String& description)
    {
        const auto at = overClip (v);

        // i & 1 gives 0, 1, 0, 1 and so on. As movesPerRun is even, a run ends on the second point
        // and the next starts on the first, so no position repeats between runs either.
        for (int i = 0; i < movesPerRun; ++i)
            v.itemDragMove ({ description, nullptr, at + juce::Point<int> (i & 1, 0) });
    }

    const juce::String grooveDrag = "pelbrowser:groove:Swing", fileDrag = "pelbrowser:file:/tmp/none.wav";

    /** What a move found: the target lane, the clip's index on its track, the preview x. */
    std::string found (ArrangeView& v, const juce::String& description)
    {
        // Clears what earlier moves left, so that the text below tells of this one enter.
        v.resetDropState();
        v.itemDragEnter ({ description, nullptr, overClip (v) });
        const ArrangeView::MidiBox* midi = nullptr;
        const ArrangeView::ClipBox* audio = nullptr;
        // Asks the hit test directly, beside the state that the enter stored. audio stays null
        // when no audio clip is hit, which turns into -1 below.
        const auto rect = v.grooveTargetAt (overClip (v), &midi, &audio);
        const int lane = audio != nullptr ? audio->lane : -1;
        // The two edits hold different clip objects, so the clip is named by its index on the
        // track, which can be compared across them.
        const int index = audio != nullptr && v.laneTracks[lane] != nullptr ? v.laneTracks[lane]->getClips().indexOf (audio->clip.get()) : -1;
        // A groove drag is told by its clip target, any other drag by its drop preview. "stored 1"
        // means the rectangle kept by the enter equals the one from the direct query.
        const auto text = description == grooveDrag
                              ? "lane " + std::to_string (lane) + " clip " + std::to_string (index) + " x " + std::to_string (rect.getX())
                                    + " stored " + std::to_string (v.grooveTargetRect == rect)
                              : "row " + std::to_string (v.dropPreviewLane) + " x " + std::to_string (v.dropPreviewX);
        return text;
    }

    benchcmp::SameResult sameFind (const juce::String& description)
    {
        const auto a = found (*frame().view, description), b = found (*peer().view, description);
        // Equal texts are not enough: two sides that both found nothing would agree, so a -1 in
        // the text also counts as a difference.
        if (a != b || a.find ("-1") != std::string::npos)
            return benchcmp::SameResult().differ ("the large edit found " + a + ", the lanes in view " + b);
        return benchcmp::SameResult::agree();
    }

    //==============================================================================
    void fillGroovePool()
    {
        // Tops the pool up to grooveCount, so a second call adds nothing.
        auto& pool = engine().getGrooveTemplateManager();
        while (pool.getNumTemplates() < grooveCount)
        {
            te::GrooveTemplate t;
            // Splits the number into tens and units, which keeps the names distinct: template 123
            // becomes "Groove 12 3".
            t.setName ("Groove " + juce::String (pool.getNumTemplates() / 10) + " " + juce::String (pool.getNumTemplates() % 10));
            t.setLatenessProportion (1, 0.2f, 1.0f);
            // An index one past the end adds a template instead of replacing one. The loop ends
            // only because the count grows this way.
            pool.updateTemplate (pool.getNumTemplates(), t);
        }
    }

    void emptyGroovePool()
    {
        // Takes out every template in the pool, whether or not fillGroovePool put it there, from
        // the last down so that the remaining indices stay put.
        auto& pool = engine().getGrooveTemplateManager();
        while (pool.getNumTemplates() > 0)
            pool.deleteTemplate (pool.getNumTemplates() - 1);
    }

    te::Clip* menuClip (ArrangeView& v, int& lane)
    {
        lane = v.laneIndexAtY (v.laneArea().getCentreY());
        // With starts 1.2 s apart counted from zero, index 84 lies at 84 × 1.2 = 100.8 s, in the
        // shown span. lane goes back to the caller because buildClipMenu wants it too.
        return v.laneTracks[lane]->getClips()[84];
    }

    void menus (ArrangeView& v)
    {
        int lane = -1;
        auto* clip = menuClip (v, lane);

        // The clip is looked up once, outside the loop, and each menu is dropped unshown, so the
        // time is that of building menus.
        for (int i = 0; i < menusPerRun; ++i)
            v.buildClipMenu (clip, lane);
    }

    /** The menu's entries as text lines, the groove submenu's apart. */
    void flatten (const juce::PopupMenu& menu, const std::string& path, std::vector<std::string>& rest, int& grooveItems)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();

            if (item.isSeparator)
                continue;

            // The item ID is part of the line, so two menus with equal texts but different IDs
            // still count as different.
            const auto line = path + "/" + item.text.toStdString() + "#" + std::to_string (item.itemID);
            // True for the "Groove" entry itself and for whatever lies below it, as the path then
            // begins with "/Groove".
            const bool inGroove = path.rfind ("/Groove", 0) == 0 || item.text == "Groove";

            // Below "Groove" only entries without a submenu are counted. The "Groove" entry itself
            // goes to rest, so both menus must have it with the same ID.
            if (inGroove && item.text != "Groove")
                grooveItems += item.subMenu == nullptr ? 1 : 0;
            else
                rest.push_back (line);

            if (item.subMenu != nullptr)
                flatten (*item.subMenu, path + "/" + item.text.toStdString(), rest, grooveItems);
        }
    }

    benchcmp::SameResult sameMenus()
    {
        int laneA = -1, laneB = -1;
        const auto a = frame().view->buildClipMenu (menuClip (*frame().view, laneA), laneA);
        const auto b = peer().view->buildClipMenu (menuClip (*peer().view, laneB), laneB);
        std::vector<std::string> restA, restB;
        int groovesA = 0, groovesB = 0;
        flatten (a, "", restA, groovesA);
        flatten (b, "", restB, groovesB);

        if (restA != restB)
            return benchcmp::SameResult().differ ("the menus differ outside the groove submenu");
        // The peer's single entry belongs to no template. The large edit has its 500 templates on
        // top of such an entry, so 501 passes and 500 does not.
        if (groovesA <= grooveCount || groovesB != 1)
            return benchcmp::SameResult().differ ("the groove submenus hold " + std::to_string (groovesA) + " and " + std::to_string (groovesB) + " entries");
        return benchcmp::SameResult::agree();
    }

    //==============================================================================
    std::function<void (double, double)> printer (std::string tag, int perRun, std::string peerName)
    {
        // Captures by value, because the function is called after printer has returned. Both times
        // are for a whole run: 40 ms over 20 calls prints as 2.0000 ms.
        return [tag, perRun, peerName] (double quorvelMs, double peerMs)
        {
            const double own = quorvelMs / perRun, other = peerMs / perRun;
            std::printf ("arrange_drops.%s_ms %.4f\n", tag.c_str(), own);
            std::printf ("arrange_drops.%s_frames %.4f\n", tag.c_str(), own / frameMs);
            std::printf ("arrange_drops.%s_%s_ms %.4f\n", tag.c_str(), peerName.c_str(), other);
            std::printf ("arrange_drops.%s_%s_frames %.4f\n", tag.c_str(), peerName.c_str(), other / frameMs);
            std::printf ("arrange_drops.%s_above_peer_frames %.4f\n", tag.c_str(), (own - other) / frameMs);
            // A peer time of zero prints a ratio of 0 instead of dividing by it.
            std::printf ("arrange_drops.%s_per_call_ratio %.3f\n", tag.c_str(), other > 0.0 ? own / other : 0.0);
            std::printf ("arrange_drops.clips %d\n", boxCount());
            std::printf ("arrange_drops.peak_memory_mb %.0f\n", peakMegabytes());
        };
    }

    void tearDownAll()
    {
        // The pool is emptied first, before release() lets go of the shared set-up. For the drag
        // comparisons, which add no grooves, this step is still run.
        emptyGroovePool();
        releasePeer();
        release();
    }

    benchcmp::Comparison moveComparison (std::string name, std::string tag, juce::String description)
    {
        // The description is copied into each function, since they run long after this call. Both
        // sides make the same number of moves, so one divisor serves both.
        benchcmp::Comparison c { std::move (name), [] { ensurePeer(); },
                                 [description] { moves (*frame().view, description); },
                                 [description] { moves (*peer().view, description); }, 5 };
        c.sameResult = [description] { return sameFind (description); };
        c.tearDown = tearDownAll;
        c.figures = printer (std::move (tag), movesPerRun, "lanes_in_view");
        return c;
    }

    // Registers while the program's statics are set up. grooveDrag and fileDrag stand above in the
    // same file and are therefore already constructed.
    const bool grooveRegistered = benchcmp::add (moveComparison (
        "arrange_drops_groove_drag_move_over_clip_400x1500_vs_lanes_in_view", "groove_drag_move", grooveDrag));

    const bool fileRegistered = benchcmp::add (moveComparison (
        "arrange_drops_file_drag_move_400x1500_vs_lanes_in_view", "file_drag_move", fileDrag));

    const bool menuRegistered = benchcmp::add ([]
    {
        // Both engines get the same set-up, but only the pool behind engine() is filled; the
        // peer's engine has a pool of its own and stays without grooves.
        benchcmp::Comparison c { "arrange_drops_audio_clip_menu_500_grooves_vs_no_grooves",
                                 [] { ensurePeer(); fillGroovePool(); },
                                 [] { menus (*frame().view); }, [] { menus (*peer().view); }, 5 };
        c.sameResult = sameMenus;
        c.tearDown = tearDownAll;
        c.figures = printer ("audio_clip_menu", menusPerRun, "no_grooves");
        return c;
    }());
}
