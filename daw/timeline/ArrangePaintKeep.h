#pragma once

// What the arrangement keeps between paints and hit tests, so that on a large edit they
// read neither every lane's track nor every clip again while nothing changed: the watch
// on the edit's tree that says when, the lane colours and the overview's spans.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/WavePaint.h"

#include "engine/model/Edit.h"
#include "engine/model/clips/ClipIdentifiers.h"

#include <optional>
#include <utility>
#include <vector>

struct ArrangeView::PaintKeep
{
    /** Each lane's clip colour, read at `coloursRead` of the edit's look version. */
    juce::uint64 coloursRead = 0;
    std::vector<std::optional<juce::Colour>> colours;

    /** One lane's overview clips as merged pixel spans, and what they were made for. */
    struct Spans
    {
        juce::uint64 placesRead = 0;
        double span = 0.0;
        int width = -1, left = 0, right = 0;
        std::vector<std::pair<int, int>> runs;
    };
    std::vector<Spans> overview;

    /** Moves on whenever the peaks of a box's thumbnail change (each thumbnail counts here). */
    juce::uint64 thumbnailChanges = 1;

    /** What a run of narrow clips was drawn for. While a paint finds the same, the run is
        drawn again from what it kept, without reading its clips or their thumbnails: its
        clips' places and looks, their peaks, the x mapping, the row, the paint's bounds,
        the lane's colours and the selection. */
    struct RunStamp
    {
        juce::uint64 places = 0, look = 0, thumbnails = 0;
        double length = 0.0, viewStart = 0.0, zoom = 0.0;
        int width = 0, margin = 0, y = 0, h = 0;
        juce::Rectangle<int> bounds;
        juce::uint32 lane = 0, body = 0;
        bool selectedTrack = false;
        const ArrangeView::ClipBox* selected = nullptr;

        bool operator== (const RunStamp&) const = default;
    };

    /** The stamp of a run of the lane drawn in row r (its y and height) within bounds now. */
    RunStamp stampNow (const ArrangeView&, int lane, juce::Rectangle<int> r, juce::Rectangle<int> bounds, double length) const;

    /** The last runs of narrow clips, by lane and first box: the envelope mask and what the
        run drew, to draw it again. */
    struct RunMask
    {
        int lane = -1;
        const ArrangeView::ClipBox* first = nullptr;
        juce::uint64 used = 0;
        wavepaint::EnvelopeRun::Kept kept;

        /** Set once the paint that drew the run stamped it. */
        bool replayable = false;
        RunStamp stamp;
        /** The run's boxes in the paint's list, from its first to its last. */
        std::size_t span = 0;
        const ArrangeView::ClipBox* last = nullptr;
        /** What it drew: the body fills, the outline's top line and side lines (x, width)
            in the row, in those colours, and the envelopes' mask over strip (when masked). */
        int y = 0, h = 0;
        std::vector<std::pair<int, int>> fills, tops, sides;
        juce::Rectangle<int> strip;
        bool masked = false;
        juce::Colour body, ink, outline;
        /** The boxes the run drew, in order, with their rectangles, and whether any of their
            clips is warped (and so may show warp marks). */
        std::vector<std::pair<ArrangeView::ClipBox*, juce::Rectangle<int>>> pieces;
        bool warped = false;
    };
    static constexpr std::size_t maxRunMasks = 32;
    std::vector<RunMask> runMasks;
    /** Runs drawn again from what they kept (statistics). */
    std::size_t runsDrawnAgain = 0;

    /** The runs the paint numbered drawnAgainIn drew again, by where they begin in its box
        list and their slot, in the list's order: the layers over the bodies take what they
        need of those boxes from the run, not from each box. */
    struct DrawnAgain
    {
        std::size_t first = 0, slot = 0;
    };
    juce::uint64 drawnAgainIn = 0;
    std::vector<DrawnAgain> drawnAgain;

    PaintKeep() { runMasks.reserve (maxRunMasks); }

    /** A lane's boxes that a paint found within reach of its bounds, in order, with their
        rectangles (placed: read from the lane's places), and what they were found for: the
        clips' places, the x mapping, the lane's row and the bounds' reach. */
    struct LaneShown
    {
        juce::uint64 places = 0;
        double length = 0.0, viewStart = 0.0, zoom = 0.0;
        int width = -1, margin = 0, top = 0, h = 0, left = 0, right = 0;
        /** The paint that last handed the rectangles on to the boxes. */
        juce::uint64 handedIn = 0;

        struct Entry
        {
            ArrangeView::ClipBox* box = nullptr;
            juce::Rectangle<int> r;
            bool takes = false, placed = false;
        };
        std::vector<Entry> boxes;
    };
    std::vector<LaneShown> shown;
    /** While forEachVisibleBox hands on a box found by a lane's kept list: its rectangle
        there (null for a box without one), so that a layer needing no more need not read
        the box. */
    const juce::Rectangle<int>* shownRect = nullptr;

    /** The run drawn again in this paint that begins at index i of its list, if any. */
    const RunMask* drawnAgainAt (juce::uint64 paint, std::size_t i, const std::vector<ArrangeView::ClipBox*>& boxes,
                                 std::size_t& cursor) const
    {
        if (paint == 0 || drawnAgainIn != paint)
            return nullptr;

        while (cursor < drawnAgain.size() && drawnAgain[cursor].first < i)
            ++cursor;

        if (cursor >= drawnAgain.size() || drawnAgain[cursor].first != i || drawnAgain[cursor].slot >= runMasks.size())
            return nullptr;

        const auto& run = runMasks[drawnAgain[cursor].slot];

        // A slot taken over later in the paint is another run's now.
        if (run.first != boxes[i] || run.used != paint || i + run.span > boxes.size() || boxes[i + run.span - 1] != run.last)
            return nullptr;

        return &run;
    }

    /** Calls fn (box) for each box of the list but those of runs drawn again in this paint
        for which skip (run) answers true. */
    template <typename Skip, typename Fn>
    void forBoxesBesideRuns (juce::uint64 paint, const std::vector<ArrangeView::ClipBox*>& boxes, Skip&& skip, Fn&& fn) const
    {
        std::size_t cursor = 0;

        for (std::size_t i = 0; i < boxes.size(); ++i)
        {
            if (const auto* run = drawnAgainAt (paint, i, boxes, cursor); run != nullptr && skip (*run))
            {
                // The boxes between the run's own lie outside the paint: they are visited.
                std::size_t p = 0;

                for (std::size_t k = i; k < i + run->span; ++k)
                {
                    if (p < run->pieces.size() && run->pieces[p].first == boxes[k])
                        ++p;
                    else
                        fn (*boxes[k]);
                }

                i += run->span - 1;
                continue;
            }

            fn (*boxes[i]);
        }
    }

    /** Whether a run of the lane kept from an earlier paint holds in row r now, so that it
        will be drawn again. */
    bool laneRunHolds (const ArrangeView&, int lane, juce::Rectangle<int> r, juce::Rectangle<int> bounds, double length) const;

    /** The run of this lane and first box, if one is kept. */
    RunMask* findRun (int lane, const ArrangeView::ClipBox* first)
    {
        for (auto& m : runMasks)
            if (m.first == first && m.lane == lane)
                return &m;

        return nullptr;
    }

    /** The slot of a run: its own, else a new one, else the one used longest ago. */
    RunMask& runSlot (int lane, const ArrangeView::ClipBox* first, juce::uint64 paint)
    {
        RunMask* slot = findRun (lane, first);

        if (slot == nullptr && runMasks.size() < maxRunMasks)
            slot = &runMasks.emplace_back();

        if (slot == nullptr)
        {
            slot = &runMasks.front();
            for (auto& m : runMasks)
                if (m.used < slot->used)
                    slot = &m;

            *slot = {};
        }

        slot->lane = lane;
        slot->first = first;
        slot->used = paint;
        return *slot;
    }
};

/** A narrow box's waveform segments and gain as the last paint found them, and what they
    were found for. */
struct ArrangeView::ClipBox::KeptWave
{
    juce::uint64 look = 0, places = 0;
    double length = 0.0, viewStart = 0.0, zoom = 0.0, thumbLength = 0.0;
    int width = 0;
    juce::Rectangle<int> band;
    float gain = 1.0f;
    std::vector<ArrangeView::WaveSegment> segments;
};

struct ArrangeView::EditLengthWatch : private juce::ValueTree::Listener
{
    explicit EditLengthWatch (tracktion::engine::Edit& e) : edit (e), root (e.state) { root.addListener (this); }
    ~EditLengthWatch() override { root.removeListener (this); }

    double length()
    {
        if (stale)
        {
            cached = edit.getLength().inSeconds();
            stale = false;
        }

        return cached;
    }

    tracktion::engine::Edit& edit;
    juce::ValueTree root;
    bool stale = true;
    double cached = 0.0;
    /** Moves on whenever a clip's start, length or take rows may have changed (never 0). */
    juce::uint64 placesVersion = 1;
    /** Moves on with any other change of the tree (names, colours, routing, the order of
        tracks): what the lanes look like may have changed (never 0). */
    juce::uint64 lookVersion = 1;

private:
    void moved()
    {
        stale = true;
        ++placesVersion;
        ++lookVersion;
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
    {
        if (id == tracktion::engine::IDs::start || id == tracktion::engine::IDs::length)
        {
            stale = true;
            ++placesVersion;
        }
        else if (id == tracktion::engine::IDs::showingTakes)
        {
            ++placesVersion;
        }
        else
        {
            ++lookVersion;
        }
    }

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override           { moved(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override    { moved(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override            { ++lookVersion; }
    void valueTreeParentChanged (juce::ValueTree&) override                          {}
    void valueTreeRedirected (juce::ValueTree&) override                             { moved(); }
};

//==============================================================================
inline ArrangeView::PaintKeep::RunStamp ArrangeView::PaintKeep::stampNow (const ArrangeView& view, int lane, juce::Rectangle<int> r,
                                                                          juce::Rectangle<int> bounds, double length) const
{
    RunStamp stamp;
    stamp.places = view.editLengthWatch != nullptr ? view.editLengthWatch->placesVersion : 0;
    stamp.look = view.editLengthWatch != nullptr ? view.editLengthWatch->lookVersion : 0;
    stamp.thumbnails = thumbnailChanges;
    stamp.length = length;
    stamp.viewStart = view.viewStart;
    stamp.zoom = view.zoom;
    stamp.width = view.getWidth();
    stamp.margin = ArrangeView::margin;
    stamp.y = r.getY();
    stamp.h = r.getHeight();
    stamp.bounds = bounds;
    stamp.lane = view.clipLaneColour (lane).getARGB();
    stamp.body = view.clipBodyColour (lane, false).getARGB();
    stamp.selectedTrack = view.laneTrackSelected (lane);
    stamp.selected = view.selectedBox;
    return stamp;
}

inline bool ArrangeView::PaintKeep::laneRunHolds (const ArrangeView& view, int lane, juce::Rectangle<int> r,
                                                  juce::Rectangle<int> bounds, double length) const
{
    std::optional<RunStamp> now;

    for (const auto& m : runMasks)
        if (m.lane == lane && m.replayable)
        {
            if (! now.has_value())
                now = stampNow (view, lane, r, bounds, length);

            if (m.stamp == *now)
                return true;
        }

    return false;
}
