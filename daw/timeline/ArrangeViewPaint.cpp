// The arrangement's paint in its layers: backgrounds and lanes, the ruler and marker strip,
// clip bodies, the grid, the launcher override, move feedback, the time selection, the loop,
// markers, the playhead, the bottom ruler and the empty state; over the children the group
// focus scrim and the assistant's glow. Lane colours live here too.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/ArrangePaintKeep.h"

#include "daw/agent/AgentGlow.h"
#include "daw/look/PelPalette.h"
#include "daw/snapshot/ArrangeRows.h"
#include "daw/snapshot/ClipQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/TrackOutput.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <map>

namespace te = tracktion::engine;

namespace arrange_view_paint_detail
{
    const juce::Colour loopTeal { 0xff53dac2 }, playheadOrange { 0xffe8913a };

    /** The region a lane is seen through: the scrolling lanes, or the pinned dock. */
    // The lane area's left edge and width: its top, which reads the edit's strips, is the
    // layout's lanesTop, so the per-lane regions never walk the edit's tracks.
    juce::Rectangle<int> regionOf (const ArrangeView& view, int lane)
    {
        auto& layout = view.layout;
        const int width = std::max (0, view.getWidth() - 8);

        if (layout.isPinned (lane))
        {
            const int h = layout.pinnedRegionHeight();
            return { 4, layout.lanesBottom - h, width, h };
        }

        return { 4, layout.lanesTop, width, std::max (0, layout.scrollBottom() - layout.lanesTop) };
    }

    juce::Rectangle<int> scrollingRegion (const ArrangeView& view)
    {
        return { 4, view.layout.lanesTop, std::max (0, view.getWidth() - 8),
                 std::max (0, view.layout.scrollBottom() - view.layout.lanesTop) };
    }
}

//==============================================================================
juce::Colour ArrangeView::laneColourRaw (int lane) const
{
    if (lane < 0 || lane >= laneTracks.size() || laneTracks[lane] == nullptr)
        return PelPalette::trackColour (lane);

    auto* track = laneTracks[lane];
    const auto own = track->getColour();
    const auto name = track->getName();

    if (lane < (int) laneIsGroupHead.size() && laneIsGroupHead[(size_t) lane])
    {
        if (! own.isTransparent())
            return own;

        const auto group = name.fromFirstOccurrenceOf ("bus:", false, false);
        return PelPalette::trackColour (group.isEmpty() ? 1 : group.hashCode());
    }

    if (name.startsWith ("return:"))
        return arrange_view_paint_detail::loopTeal;

    if (! own.isTransparent())
        return own;

    if (auto* bus = track->getOutput().getDestinationTrack(); bus != nullptr && bus->getName().startsWith ("bus:"))
    {
        const auto busColour = bus->getColour();

        if (! busColour.isTransparent())
            return busColour.darker (0.15f);

        return PelPalette::busFamilyColour (bus->getName().fromFirstOccurrenceOf ("bus:", false, false)).darker (0.15f);
    }

    return PelPalette::trackColour (dawsession::trackColourOrdinal (edit, *track));
}

juce::Rectangle<int> ArrangeView::focusScrimRect (int lane) const
{
    if (lane < 0 || lane >= laneTracks.size() || getWidth() <= 0)
        return {};

    const auto region = arrange_view_paint_detail::regionOf (*this, lane);
    const int top = laneTop (lane);
    const int from = std::max (top, region.getY());
    const int to = std::min (top + std::max (laneH (lane), 1) - 1, region.getBottom());

    if (to <= from)
        return {};

    return { 0, from, getWidth(), to - from };
}

float ArrangeView::clipGlowLevel (const te::Clip* clip) const
{
    if (clip == nullptr)
        return 0.0f;

    return agentglow::Registry::global().level ("clip:" + clip->itemID.toString());
}

void ArrangeView::forEachVisibleBox (juce::Rectangle<int> bounds, const std::function<void (ClipBox&)>& fn)
{
    const int lanes = laneTracks.size();
    int lane = 0;

    // With the lane index: the lanes' tops summed once, each shown lane's boxes in order,
    // less those whose clips lie more than 16 px left or right of the bounds (every layer
    // draws a box within 12 px of its rectangle, which keeps its x while it is moved).
    if (int first = 0, end = 0; laneBoxRange (0, first, end))
    {
        const double length = std::max (viewLen, 1.0);
        const int left = bounds.getX() - 16, right = bounds.getRight() + 16;

        forLaneTops ([&] (int k, int top, int h)
        {
            if (top >= bounds.getBottom() || top + h <= bounds.getY() || ! laneBoxRange (k, first, end) || first == end)
                return false;

            const auto* places = lanePlaces (k);

            // The lane's boxes within reach are kept until their places, the x mapping or the
            // row change, so that a paint then reads only the narrow boxes a layer asks for.
            if (places != nullptr && paintKeep != nullptr && editLengthWatch != nullptr)
            {
                auto& keep = *paintKeep;

                if (keep.shown.size() != (size_t) lanes)
                    keep.shown.assign ((size_t) lanes, {});

                auto& shown = keep.shown[(size_t) k];
                const auto version = editLengthWatch->placesVersion;

                // A list found for a wider reach serves a narrower one (the layers' bounds differ).
                const bool readAgain = shown.places != version || shown.length != length || shown.viewStart != viewStart
                                || shown.zoom != zoom || shown.width != getWidth() || shown.margin != margin || shown.top != top
                                || shown.h != h || left < shown.left || right > shown.right;

                if (readAgain)
                {
                    shown = { version, length, viewStart, zoom, getWidth(), margin, top, h, left, right, 0, {} };

                    for (int i = first; i < end; ++i)
                    {
                        auto* box = clipBoxes.getUnchecked (i);

                        if (i + 8 < end)
                            __builtin_prefetch (clipBoxes.getUnchecked (i + 8));

                        if (box->clip == nullptr)
                        {
                            shown.boxes.push_back ({ box, {}, false, false });
                            continue;
                        }

                        const auto& place = places[i - first];
                        const int x = timeToX (place.start, length);
                        const int width = std::max (3, timeToX (place.end, length) - x);

                        if (x <= right && x + width >= left)
                            shown.boxes.push_back ({ box, { x, top + 2, width, h - 3 }, place.takes, true });
                    }
                }

                // The rectangles are handed to the boxes once a paint for the layers that ask for
                // them; while a run of the lane will be drawn again, only to the wide ones: the
                // narrow ones are then most often in the run, which has their rectangles.
                const bool hand = paintNumber != 0 && shown.handedIn != paintNumber;
                const bool runHolds = hand && ! readAgain && keep.laneRunHolds (*this, k, { 0, top + 2, 0, h - 3 }, bounds, length);
                shown.handedIn = paintNumber;

                for (const auto& e : shown.boxes)
                {
                    if (e.placed && (e.r.getX() > right || e.r.getRight() < left))
                        continue;

                    if (hand && e.placed && (! runHolds || e.r.getWidth() >= narrowClipWidth))
                    {
                        e.box->paintRect = e.r;
                        e.box->rectPaint = paintNumber;
                        e.box->paintTakes = e.takes ? 1 : 0;
                    }

                    keep.shownRect = e.placed ? &e.r : nullptr;
                    fn (*e.box);
                }

                keep.shownRect = nullptr;
                return false;
            }

            for (int i = first; i < end; ++i)
            {
                auto& box = *clipBoxes.getUnchecked (i);

                // The boxes lie apart in memory: the one a few ahead is asked for now.
                if (i + 8 < end)
                    __builtin_prefetch (clipBoxes.getUnchecked (i + 8));

                if (places != nullptr && box.clip != nullptr)
                {
                    const auto& place = places[i - first];
                    const int x = timeToX (place.start, length);
                    const int width = std::max (3, timeToX (place.end, length) - x);

                    if (x > right || x + width < left)
                        continue;

                    // Within a paint the box's rectangle is known from here on.
                    if (paintNumber != 0)
                    {
                        box.paintRect = { x, top + 2, width, h - 3 };
                        box.rectPaint = paintNumber;
                        box.paintTakes = place.takes ? 1 : 0;
                    }
                }

                fn (box);
            }

            return false;
        });

        return;
    }

    // The boxes follow the lanes' order: skip whole lanes outside the bounds.
    auto it = clipBoxes.begin();
    const auto end = clipBoxes.end();

    while (it != end)
    {
        lane = (*it)->lane;
        const bool shown = lane >= 0 && lane < lanes && laneTop (lane) < bounds.getBottom()
                        && laneTop (lane) + laneH (lane) > bounds.getY();

        if (! shown && lane >= 0)
        {
            it = std::lower_bound (it, end, lane + 1, [] (const ClipBox* box, int l) { return box->lane < l; });
            continue;
        }

        fn (**it);
        ++it;
    }
}

void ArrangeView::drawEmptyState (juce::Graphics& g)
{
    const auto lanes = laneArea();

    if (lanes.getHeight() < 24 || std::max (0, getWidth() - 8) < 80)
        return;

    g.setColour ((dragHover ? PelPalette::accent : PelPalette::textDim).withAlpha (0.8f));
    g.setFont (juce::Font (13.0f));
    g.drawText (dragHover ? "Drop to add a track" : "Drop audio, stems, or samples here", lanes,
                juce::Justification::centred, true);
}

//==============================================================================
void ArrangeView::paint (juce::Graphics& g)
{
    using namespace arrange_view_paint_detail;
    resyncIfEditChanged();

    // The clips' edge tables of this paint (each lane's sorted once, when first asked for).
    std::map<int, LaneEdges> edgeTables;
    paintEdges = &edgeTables;
    paintNumber = ++paintsBegun;
    const juce::ScopeGuard endOfPaint { [this] { paintEdges = nullptr; paintNumber = 0; } };

    const double length = std::max (viewLen, 1.0);
    const auto lanes = laneArea();
    const auto clipBounds = g.getClipBounds();
    const int w = std::max (0, getWidth() - 8);
    const int s = sectionH();
    const int laneCount = laneTracks.size();
    const auto white = juce::Colours::white;

    // 1. Background and overview.
    g.fillAll (PelPalette::bg);
    {
        juce::Graphics::ScopedSaveState state (g);
        drawOverview (g);
    }

    // 2. The lanes' ground with the time zebra.
    if (! lanes.isEmpty())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (lanes);
        g.setColour (PelPalette::laneBg);
        g.fillRect (lanes);
        paintTimeZebra (g, lanes, length);
    }

    // 3. Lanes: selection, folded group ghosts, separators.
    for (int k = 0; k < laneCount; ++k)
    {
        const int top = laneTop (k), h = laneH (k);
        const auto region = regionOf (*this, k);
        const juce::Rectangle<int> band (4, top, w, h);

        if (! band.intersects (clipBounds) || ! band.intersects (region))
            continue;

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (region);

        if (selectedTracks.contains (laneNames[k]))
        {
            g.setColour (white.withAlpha (0.055f));
            g.fillRect (band);
        }

        const bool head = k < (int) laneIsGroupHead.size() && laneIsGroupHead[(size_t) k];

        if (head && layout.foldedGroups.contains (laneGroups[k]))
        {
            const auto colour = clipLaneColour (k);

            const auto busName = "bus:" + laneGroups[k];

            for (auto* member : te::getAudioTracks (edit))
            {
                auto* dest = member->getOutput().getDestinationTrack();

                if (dest == nullptr || dest->getName() != busName)
                    continue;

                for (auto* clip : member->getClips())
                {
                    const auto pos = clip->getPosition();
                    const int x0 = timeToX (pos.getStart().inSeconds(), length);
                    const int x1 = timeToX (pos.getEnd().inSeconds(), length);
                    auto ghost = juce::Rectangle<int> (x0, top + 3, x1 - x0 < 3 ? std::max (2, x1 - x0) : x1 - x0, h - 6)
                                     .getIntersection (lanes);

                    if (ghost.isEmpty() || ! ghost.intersects (clipBounds))
                        continue;

                    g.setColour (colour.withAlpha (0.22f));
                    g.fillRect (ghost);
                    g.setColour (colour.withAlpha (0.45f));
                    g.fillRect (ghost.getX(), ghost.getY(), ghost.getWidth(), 1);
                }
            }
        }

        const bool last = k == laneCount - 1;
        const bool nextHead = ! last && k + 1 < (int) laneIsGroupHead.size() && laneIsGroupHead[(size_t) k + 1];
        float alpha = 0.154f;

        if (! last && ! nextHead)
        {
            const bool same = k + 1 >= (int) laneInGroup.size() || k >= (int) laneInGroup.size()
                              || laneInGroup[(size_t) k + 1] == laneInGroup[(size_t) k];
            alpha = same ? 0.07f : 0.154f;
        }

        g.setColour (white.withAlpha (alpha));
        g.fillRect (lanes.getX(), top + h - 1, lanes.getWidth(), 1);
    }

    // 4. The line above the pinned dock.
    if (returnLaneCount > 0)
    {
        g.setColour (PelPalette::text.withAlpha (0.18f));
        g.fillRect (lanes.getX(), layout.lanesBottom - layout.pinnedRegionHeight() - 1, lanes.getWidth(), 1);
    }

    // 5. The master strip.
    {
        const int top = masterTop();

        if (selectedTracks.contains ("master"))
        {
            g.setColour (white.withAlpha (0.055f));
            g.fillRect (lanes.getX(), top, lanes.getWidth(), layout.masterHeight);
        }

        g.setColour (white.withAlpha (0.07f));
        g.fillRect (lanes.getX(), top, lanes.getWidth(), 1);
        g.fillRect (lanes.getX(), lanes.getBottom() - 1, lanes.getWidth(), 1);
    }

    // 6. Ruler, marker and loop strip, marker flags.
    {
        juce::Graphics::ScopedSaveState state (g);
        paintRuler (g, length);
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        paintMarkerStrip (g, length);
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        paintMarkerFlags (g, length);
    }

    // 7. Clip bodies, moved clips on top.
    const auto scrolling = scrollingRegion (*this);
    const auto isSibling = [this] (const te::Clip* clip)
    {
        return std::any_of (groupSibs.begin(), groupSibs.end(), [clip] (const GroupSib& sib) { return sib.clip == clip; });
    };
    const auto isMoved = [&] (const ClipBox& box)
    {
        if (pressMode == Mode::move && pressedBox != nullptr)
            return &box == pressedBox || isSibling (box.clip);

        return noteMoveClip != nullptr && groupMove && isSibling (box.clip);
    };
    // The audio boxes in paint order: those not moved, then the moved ones on top.
    std::vector<ClipBox*> moved, ordered;

    if (! scrolling.isEmpty())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (scrolling);
        const auto paintBounds = g.getClipBounds();

        // Moved clips may be drawn on other lanes than their own (only while a move runs, so
        // that an idle paint never walks every box).
        if ((pressMode == Mode::move && pressedBox != nullptr) || (noteMoveClip != nullptr && groupMove))
            for (auto* box : clipBoxes)
                if (isMoved (*box))
                    moved.push_back (box);

        forEachVisibleBox (paintBounds, [&] (ClipBox& box)
        {
            if (! isMoved (box))
                ordered.push_back (&box);
        });

        ordered.insert (ordered.end(), moved.begin(), moved.end());
        paintClipBodies (g, ordered, length);

        for (const auto& box : midiBoxes)
            paintNoteClip (g, box, length, false);

        for (const auto& box : stepBoxes)
            paintNoteClip (g, box, length, true);
    }

    // 8. The automation lanes over the rows.
    {
        juce::Graphics::ScopedSaveState state (g);
        paintAutomationLanes (g, length);
    }

    // 9. Grid lines.
    {
        juce::Graphics::ScopedSaveState state (g);
        paintGridLines (g, length);
    }

    // 10. Clip headers over the grid: title bands, then the marks and fades of audio clips.
    if (! scrolling.isEmpty())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (scrolling);
        paintClipHeaders (g, ordered, length);

        for (const auto* boxes : { &midiBoxes, &stepBoxes })
            for (const auto& box : *boxes)
                if (const auto r = drawnNoteRect (box, midiClipRect (box, length)); noteClipBand (r.getHeight()) > 0)
                    paintHeaderStrip (g, r, box.lane,
                                  box.clip != nullptr ? dawsession::clipTitle (*box.clip) : juce::String(),
                                  box.clip != nullptr && box.clip == selectedNoteClip,
                                  boxes == &midiBoxes && box.clip != nullptr ? dawsession::clipGrooveName (*box.clip) : juce::String(), 0);

        // A run drawn again holds clips too narrow for fades or an FX chip; its warp marks
        // are drawn only when one of its clips is warped.
        const auto marks = [&] (ClipBox& box) { paintClipMarks (g, box, length); };
        const auto fades = [&] (ClipBox& box) { paintClipFades (g, box, length); };

        if (paintKeep != nullptr)
        {
            paintKeep->forBoxesBesideRuns (paintNumber, ordered, [] (const PaintKeep::RunMask& run) { return ! run.warped; }, marks);
            paintKeep->forBoxesBesideRuns (paintNumber, ordered, [] (const PaintKeep::RunMask&) { return true; }, fades);
        }
        else
        {
            std::for_each (ordered.begin(), ordered.end(), [&] (ClipBox* box) { marks (*box); });
            std::for_each (ordered.begin(), ordered.end(), [&] (ClipBox* box) { fades (*box); });
        }
    }

    // 11. Lanes whose launcher slots play instead of the arrangement.
    if (! scrolling.isEmpty())
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (scrolling);
        g.setColour (PelPalette::bg.withAlpha (0.62f));

        for (int k = 0; k < laneCount; ++k)
            if (laneTracks[k] != nullptr && laneTracks[k]->playSlotClips.get())
                g.fillRect (4, laneTop (k), w, laneH (k));
    }

    // 12. The launcher's capture boxes and the takes being recorded.
    drawSessionCapturePreviews (g, length);
    drawLiveRecordingTakes (g, length);

    // 13. The automation hover hint.
    if (autoHoverLabel.isNotEmpty())
    {
        const juce::Rectangle<int> box (autoHoverPos.x + 10, autoHoverPos.y - 20, 7 * autoHoverLabel.length() + 12, 16);
        g.setColour (PelPalette::bg.withAlpha (0.94f));
        g.fillRoundedRectangle (box.toFloat(), 3.0f);
        g.setColour (juce::Colour (0xffe5484d));
        g.setFont (juce::Font (10.0f, juce::Font::bold));
        g.drawText (autoHoverLabel, box, juce::Justification::centred, true);
    }

    paintAutoReadout (g);

    // 14. Where a moved clip will land.
    if ((pressMode == Mode::move && pressedBox != nullptr) || noteMoveClip != nullptr)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (scrolling);
        const int firstReturn = laneCount - returnLaneCount;
        const bool audio = pressMode == Mode::move && pressedBox != nullptr;
        const int target = audio ? moveTargetRow : noteMoveTargetRow;
        const int from = audio ? pressedBox->lane : noteMoveFromLane;
        const int lastTrack = firstReturn - 1;

        if (audio && firstReturn > 0 && target >= firstReturn)
        {
            const int lastH = laneH (lastTrack);
            const juce::Rectangle<float> row (5.0f, (float) (laneTop (lastTrack) + lastH + 3),
                                              getWidth() > 10 ? (float) getWidth() - 10.0f : 0.0f,
                                              (float) std::max (lastH - 2, 0));
            g.setColour (PelPalette::accent.withAlpha (0.1f));
            g.fillRect (row);
            g.setColour (PelPalette::accent.withAlpha (0.8f));
            const float dashes[] = { 5.0f, 4.0f };
            g.drawDashedLine ({ row.getX(), row.getY(), row.getRight(), row.getY() }, dashes, 2, 1.6f);
            g.drawDashedLine ({ row.getX(), row.getBottom(), row.getRight(), row.getBottom() }, dashes, 2, 1.6f);
            g.setFont (juce::Font (11.0f, juce::Font::bold));
            g.drawText ("+ New track", juce::Rectangle<float> (13.0f, row.getY(), getWidth() > 18 ? (float) getWidth() - 26.0f : 0.0f,
                                                              row.getHeight()),
                        juce::Justification::centredLeft, true);
        }
        else if (target >= 0 && target <= lastTrack && target != from)
        {
            g.setColour (PelPalette::accent.withAlpha (0.85f));
            g.fillRect (5, laneTop (target) + 1, 3, laneH (target) - 2);
        }

        const te::Clip* movedClip = audio ? static_cast<const te::Clip*> (pressedBox->clip) : noteMoveClip;

        if (movedClip != nullptr)
        {
            g.setColour (white.withAlpha (0.9f));
            g.fillRect (timeToX (movedClip->getPosition().getStart().inSeconds(), length) - 1, lanes.getY(), 2, lanes.getHeight());
        }
    }

    // 15. The time selection.
    if (timeSelection.active && timeSelection.end > timeSelection.start && timeSelection.firstLane >= 0
        && timeSelection.lastLane >= timeSelection.firstLane)
    {
        const int x0 = timeToX (timeSelection.start, length);
        const int x1 = std::max (x0 + 1, timeToX (timeSelection.end, length));
        const int top = laneTop (timeSelection.firstLane);
        const int bottom = laneTop (timeSelection.lastLane) + laneH (timeSelection.lastLane);
        g.setColour (white.withAlpha (0.42f));
        g.fillRect (x0, top, x1 - x0, bottom - top);
        g.setColour (white.withAlpha (0.6f));
        g.fillRect (x0, top, 1, bottom - top);
        g.fillRect (x1, top, 1, bottom - top);
    }

    // 16. Section row, chord strip and tempo lane.
    for (const auto strip : { &ArrangeView::paintSectionRow, &ArrangeView::paintChordStrip, &ArrangeView::paintTempoLane })
    {
        juce::Graphics::ScopedSaveState state (g);
        (this->*strip) (g, length);
    }

    // 17. The loop over the lanes.
    auto& transport = edit.getTransport();

    if (transport.looping.get())
    {
        const auto loop = transport.getLoopRange();
        const int x0 = timeToX (loop.getStart().inSeconds(), length);
        const int x1 = std::max (x0 + 1, timeToX (loop.getEnd().inSeconds(), length));
        g.setColour (loopTeal.withAlpha (0.06f));
        g.fillRect (x0, lanes.getY(), x1 - x0, lanes.getHeight());
        g.setColour (loopTeal.withAlpha (0.45f));
        g.fillRect (x0, lanes.getY(), 1, lanes.getHeight());
        g.fillRect (x1, lanes.getY(), 1, lanes.getHeight());
    }

    // 18. The loop drag's readout.
    paintLoopDragReadout (g, length);

    // 19. Marker lines.
    if (auto* markers = edit.getMarkerTrack())
    {
        g.setColour (loopTeal.withAlpha (0.4f));

        for (auto* marker : markers->getClips())
        {
            const int x = timeToX (marker->getPosition().getStart().inSeconds(), length);

            if (x >= 3 && x <= lanes.getRight() + 1)
                g.fillRect (x, lanes.getY(), 1, lanes.getHeight());
        }
    }

    // 20. The playhead.
    const int px = playheadX >= 0 ? playheadX : timeToX (playheadSeconds(), length);

    if (px >= 3 && px <= lanes.getRight() + 1)
    {
        const int rulerTop = 32 + s;
        g.setColour (playheadOrange);
        g.fillRect (px, rulerTop, 1, std::max (0, getHeight() - 4 - rulerTop));
        juce::Path head;
        head.addTriangle ((float) px - 5.0f, (float) rulerTop, (float) px + 5.0f, (float) rulerTop, (float) px,
                          (float) rulerTop + 7.0f);
        g.fillPath (head);
    }

    // 21. The bottom clock ruler.
    if (bottomRulerShown)
    {
        juce::Graphics::ScopedSaveState state (g);
        paintBottomRuler (g, length, px);
    }

    // 22, 23. No lanes yet; a drop on the way.
    if (laneCount == 0)
        drawEmptyState (g);

    if (dragHover)
    {
        drawDropPreview (g);
        g.setColour (PelPalette::accent.withAlpha (0.9f));
        g.drawRoundedRectangle (1.5f, 1.5f, std::max (0.0f, (float) getWidth() - 3.0f), std::max (0.0f, (float) getHeight() - 3.0f),
                                4.0f, 2.5f);
    }
}

void ArrangeView::paintOverChildren (juce::Graphics& g)
{
    const double length = std::max (viewLen, 1.0);
    const int laneCount = laneTracks.size();

    // The group in focus: every lane outside it is dimmed toward the lanes' ground.
    if (layout.focusedGroup.isNotEmpty() && laneCount > 0)
    {
        juce::String current;
        g.setColour (PelPalette::laneBg.withAlpha (0.45f));

        for (int k = 0; k < laneCount; ++k)
        {
            juce::String group;
            const bool head = k < (int) laneIsGroupHead.size() && laneIsGroupHead[(size_t) k];
            const bool member = k >= (int) laneInGroup.size() || laneInGroup[(size_t) k] != 0;

            if (head)
            {
                current = laneTracks[k] != nullptr ? laneTracks[k]->getName().fromFirstOccurrenceOf ("bus:", false, false)
                                                   : laneGroups[k];
                group = laneGroups[k];
            }
            else if (member)
            {
                group = current;
            }

            if (group != layout.focusedGroup)
                if (const auto r = focusScrimRect (k); ! r.isEmpty())
                    g.fillRect (r);
        }
    }

    // The assistant's glow around the clips it changed.
    if (! agentglow::Registry::global().anyActiveWithPrefix ("clip:"))
        return;

    for (auto* box : clipBoxes)
        if (const float level = clipGlowLevel (box->clip); level > 0.0f)
            agentglow::drawGlow (g, midiClipRect (*box, length).toFloat(), level, 4.0f);

    for (const auto* boxes : { &midiBoxes, &stepBoxes })
        for (const auto& box : *boxes)
            if (const float level = clipGlowLevel (box.clip); level > 0.0f)
                agentglow::drawGlow (g, drawnNoteRect (box, midiClipRect (box, length)).toFloat(), level, 4.0f);
}
