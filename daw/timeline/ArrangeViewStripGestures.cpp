// The strips above the lanes as things to press and drag: the overview with its view box
// (resize from either edge, or centre and zoom), the section band (move and resize), the
// markers on the ruler (move), the chords (their hit test), and whether the view is fitted
// to the whole width. The overview strip is painted here too.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/ArrangePaintKeep.h"
#include "daw/timeline/ArrangeFit.h"

#include "daw/look/PelPalette.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/ChordClip.h"
#include "engine/model/clips/MarkerClip.h"
#include "engine/model/clips/PatternGenerator.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <cmath>

namespace te = tracktion::engine;

namespace arrange_strip_gesture_detail
{
    // The seconds the strip stands for from edge to edge, never less than what the view shows. A
    // viewLen of 100 gives 158 s, but a view showing 200 s stretches it to 200.
    double overviewSpan (const ArrangeView& v)
    {
        const double l = std::max (v.viewLen, 1.0);
        return std::max ({ 1.5 * l + 8.0, v.visibleSeconds(), 1.0 });
    }

    // Leaves a 4 pixel margin on each side, and is zero in a view too narrow for them.
    int innerWidth (const ArrangeView& v)    { return std::max (0, v.getWidth() - 8); }

    // Times outside the span are pinned to the strip's ends. In a view 808 wide with a span of 158
    // s, 79 s lands at 4 + 400 = 404.
    int overviewX (const ArrangeView& v, double t)
    {
        return 4 + juce::roundToInt (juce::jlimit (0.0, 1.0, t / overviewSpan (v)) * innerWidth (v));
    }

    // The largest viewStart allowed. Unlike overviewSpan it also counts scrollExtent: with a
    // viewLen of 100, 40 s visible and an extent of 300, the limit is 260 rather than 118.
    double scrollLimit (const ArrangeView& v)
    {
        const double l = std::max (v.viewLen, 1.0);
        const double visible = v.visibleSeconds();
        return std::max (std::max ({ 1.5 * l + 8.0, visible, v.scrollExtent }) - visible, 0.0);
    }
}

//==============================================================================
juce::Rectangle<int> ArrangeView::overviewBox() const
{
    using namespace arrange_strip_gesture_detail;
    const int x1 = overviewX (*this, viewStart);
    const int x2 = overviewX (*this, viewStart + visibleSeconds());
    // At least 8 pixels wide, so a deeply zoomed view still leaves something to grab.
    return { x1, 6, std::max (x2 - x1, 8), 24 };
}

void ArrangeView::overviewMouseDown (const juce::MouseEvent& e)
{
    using namespace arrange_strip_gesture_detail;
    const auto box = overviewBox();
    const int x = e.getPosition().x;

    // Within 4 pixels either side of the left edge: for a box starting at 100, x from 96 to 104.
    // This edge is tested first, so on an 8 pixel box the shared pixel at 104 resizes from the
    // start.
    if (x + 4 - box.getX() >= 0 && x + 4 - box.getX() <= 8)
    {
        overviewDragMode = 2;
        return;
    }

    if (x + 4 - box.getRight() >= 0 && x + 4 - box.getRight() <= 8)
    {
        overviewDragMode = 3;
        return;
    }

    // Anywhere else centres the view on the press at once, while a press on an edge changes
    // nothing until the pointer moves. The height and zoom are kept because the drag works out its
    // zoom from them.
    overviewDragMode = 4;
    overviewDragStartY = e.getPosition().y;
    overviewDragStartZoom = zoom;
    const double span = overviewSpan (*this);
    const double t = juce::jlimit (0.0, span, (double) (x - 4) / std::max (innerWidth (*this), 1) * span);
    viewStart = juce::jlimit (0.0, scrollLimit (*this), t - visibleSeconds() / 2.0);
    followSuspended = true;
    repaint();

    if (onLanesChanged != nullptr)
        onLanesChanged();
}

void ArrangeView::overviewDrag (const juce::MouseEvent& e)
{
    using namespace arrange_strip_gesture_detail;
    followSuspended = true;
    const double l = std::max (viewLen, 1.0);
    const double minZoom = zMin (l), maxZoom = zMax (l);
    // The shortest time the view may show. It also keeps the divisions below positive when the
    // pointer is dragged past the opposite edge.
    const double shortest = std::max (l / maxZoom, 0.05);
    const auto p = e.getPosition();
    const auto pointerTime = [&]
    {
        const double span = overviewSpan (*this);
        return juce::jlimit (0.0, span, (double) (p.x - 4) / std::max (innerWidth (*this), 1) * span);
    };

    if (overviewDragMode == 2)
    {
        // The end of the view is held while the start follows the pointer. With l at 100, the end
        // at 60 s and the pointer at 35 s, 25 s are visible, so the zoom is 4.
        const double end = viewStart + visibleSeconds();
        zoom = juce::jlimit (minZoom, maxZoom, l / std::max (end - pointerTime(), shortest));
        // Taken from the limited zoom and not from the pointer, so the end stays put when the zoom
        // reaches its limit.
        viewStart = end - l / zoom;
    }
    else if (overviewDragMode == 3)
    {
        // Here viewStart is the fixed side, so the zoom alone moves the right edge.
        zoom = juce::jlimit (minZoom, maxZoom, l / std::max (pointerTime() - viewStart, shortest));
    }
    else if (overviewDragMode == 4)
    {
        // Measured from the zoom at the press, so moves don't compound and returning to the
        // starting height restores it. Dragging 28 pixels down roughly doubles the zoom.
        zoom = juce::jlimit (minZoom, maxZoom, overviewDragStartZoom * std::pow (1.025, (double) (p.y - overviewDragStartY)));
        viewStart = pointerTime() - (l / zoom) / 2.0;
    }

    // Must follow the zoom change, because the scroll limit depends on how many seconds are now
    // visible.
    viewStart = juce::jlimit (0.0, scrollLimit (*this), viewStart);
    repaint();

    if (onLanesChanged != nullptr)
        onLanesChanged();
}

bool ArrangeView::fitWidthActive() const
{
    if (viewStart > 1.0e-6)
        return false;

    const double l = std::max (viewLen, 1.0);
    // Passed through clampZoom, so content that can't be fitted within the zoom limits still
    // counts as fitted when the zoom sits at the limit.
    const double fitted = clampZoom (l / arrangefit::contentSeconds (*this));
    // The tolerance is relative, a thousandth of the fitted zoom, so rounding doesn't matter at
    // high or low zooms.
    return std::abs (zoom - fitted) <= 0.001 * fitted;
}

void ArrangeView::drawOverview (juce::Graphics& g)
{
    using namespace arrange_strip_gesture_detail;
    const int w = innerWidth (*this);
    const juce::Rectangle<int> strip (4, 4, w, 28);

    if (w <= 0 || ! g.getClipBounds().intersects (strip))
        return;

    juce::Graphics::ScopedSaveState state (g);
    g.setColour (PelPalette::panel.darker (0.25f));
    g.fillRect (strip);
    g.setColour (PelPalette::border);
    g.fillRect (4, 31, w, 1);
    // Nothing drawn below can leave the strip, and the clip bounds read later are already cut down
    // to it.
    g.reduceClipRegion (strip);

    const int count = laneTracks.size();
    const int n = std::max (count, 1);
    // Below 8 lanes a pixel separates the rows. Two lanes give rows from 7 to 17 and 18 to 28.
    // With many lanes the gap goes and each row is at least 1 pixel high, so rows may share
    // pixels.
    const int gap = count < 8 ? 1 : 0;
    const auto rowOf = [&] (int lane)
    {
        const int y0 = 7 + juce::roundToInt (22.0 * lane / n);
        const int y1 = 7 - gap + juce::roundToInt (22.0 * (lane + 1) / n);
        return std::pair<int, int> (y0, std::max (y1 - y0, 1));
    };
    // The lanes' clip colours (the same rule, kept between paints).
    const auto colourOf = [this] (int lane) { return clipLaneColour (lane); };
    const auto clipArea = g.getClipBounds();
    const double span = overviewSpan (*this);
    // The same mapping as overviewX, with the span worked out once for the whole paint instead of
    // for each clip.
    const auto xAt = [span, w] (double t) { return 4 + juce::roundToInt (juce::jlimit (0.0, 1.0, t / span) * w); };

    // The note clips of each lane (the audio clips come from the lanes' kept places).
    std::vector<std::vector<const te::Clip*>> noteClips ((size_t) count);

    for (const auto* boxes : { &midiBoxes, &stepBoxes })
        for (const auto& box : *boxes)
            if (box.lane >= 0 && box.lane < count && box.clip != nullptr)
                noteClips[(size_t) box.lane].push_back (box.clip.get());

    // Each lane's clips as pixel spans, those that overlap or touch drawn as one: a lane
    // of many clips per pixel is a handful of fills, not one per clip. Lanes whose boxes
    // are the track's clips keep their spans until a clip moves or the strip changes.
    std::vector<std::pair<int, int>> spans, runs;
    // Compared with the version stored beside each lane's spans, so a new number makes them be
    // built again.
    const auto placesVersion = editLengthWatch != nullptr ? editLengthWatch->placesVersion : 0;

    if (paintKeep != nullptr)
        paintKeep->overview.resize ((size_t) count);

    for (int lane = 0; lane < count; ++lane)
    {
        auto* track = laneTracks[lane];

        if (track == nullptr || track->getClips().isEmpty())
            continue;

        spans.clear();
        const auto add = [&] (double start, double end)
        {
            const int x0 = xAt (start);
            // Even a very short clip gets one pixel.
            const int x1 = std::max (xAt (end), x0 + 1);

            // Spans outside the area being painted are dropped. The kept spans are therefore valid
            // for that area alone, which is why its left and right edges are part of the
            // comparison below.
            if (x1 >= clipArea.getX() && x0 <= clipArea.getRight())
                spans.emplace_back (x0, x1);
        };

        const auto merge = [&]
        {
            runs.clear();

            // Merging needs the spans in order of their start. The check spares the sort when they
            // are already in order.
            if (! std::is_sorted (spans.begin(), spans.end()))
                std::sort (spans.begin(), spans.end());

            for (const auto& next : spans)
            {
                // Touching counts as joined: 10 to 20 and 20 to 30 become 10 to 30. Taking the
                // larger end matters for a clip inside another: 12 to 15 must not shorten 10 to
                // 30.
                if (! runs.empty() && next.first <= runs.back().second)
                    runs.back().second = std::max (runs.back().second, next.second);
                else
                    runs.push_back (next);
            }
        };

        int first = 0, end = 0;
        const auto* places = lanePlaces (lane);
        const auto& notes = noteClips[(size_t) lane];

        // The kept spans are used when the boxes account for the track's whole clip count, for
        // example 5 audio boxes and 2 note clips on a track of 7. On a mismatch the track's own
        // clips are read instead. The call to laneBoxRange also fills first and end.
        if (places != nullptr && paintKeep != nullptr && laneBoxRange (lane, first, end)
            && end - first + (int) notes.size() == track->getClips().size())
        {
            auto& kept = paintKeep->overview[(size_t) lane];

            // Any change in the clips' places, the time scale, the width or the painted area
            // rebuilds the spans.
            if (kept.placesRead != placesVersion || kept.span != span || kept.width != w
                || kept.left != clipArea.getX() || kept.right != clipArea.getRight())
            {
                // The places are indexed from the lane's own first box, so the count starts at 0
                // and not at first.
                for (int i = 0; i < end - first; ++i)
                    add (places[i].start, places[i].end);

                for (const auto* clip : notes)
                {
                    const auto pos = clip->getPosition();
                    add (pos.getStart().inSeconds(), pos.getEnd().inSeconds());
                }

                merge();
                kept = { placesVersion, span, w, clipArea.getX(), clipArea.getRight(), runs };
            }

            runs = kept.runs;
        }
        else
        {
            for (auto* clip : track->getClips())
            {
                const auto pos = clip->getPosition();
                add (pos.getStart().inSeconds(), pos.getEnd().inSeconds());
            }

            merge();
        }

        if (runs.empty())
            continue;

        const auto [y, h] = rowOf (lane);
        g.setColour (colourOf (lane).withAlpha (0.55f));

        for (const auto& run : runs)
            g.fillRect (run.first, y, run.second - run.first, h);
    }

    // Drawn after the lanes so that they lie over existing clips, in a stronger shade of the
    // lane's colour with a one pixel red line along the top.
    for (const auto& box : captureBoxes)
    {
        if (box.lane < 0 || box.lane >= count)
            continue;

        const auto [y, h] = rowOf (box.lane);
        const int x0 = overviewX (*this, box.start);
        const int x1 = std::max (overviewX (*this, box.end), x0 + 1);
        g.setColour (colourOf (box.lane).withAlpha (0.82f));
        g.fillRect (x0, y, x1 - x0, h);
        g.setColour (juce::Colour (0xffe5484d).withAlpha (0.9f));
        g.fillRect (x0, y, x1 - x0, 1);
    }

    // A negative overviewPlayheadX means no position has been set, so it is worked out from the
    // playhead time.
    const int px = overviewPlayheadX >= 0 ? overviewPlayheadX : overviewX (*this, playheadSeconds());
    g.setColour (juce::Colour (0xffe8913a).withAlpha (0.8f));
    g.fillRect (px, 6, 1, 24);

    // The view box goes on last, over clips and playhead, and is nearly transparent so they show
    // through.
    const auto box = overviewBox().toFloat();
    g.setColour (PelPalette::text.withAlpha (0.1f));
    g.fillRoundedRectangle (box, 3.0f);
    const auto accent = PelPalette::accent.withAlpha (0.9f);
    g.setColour (accent);
    g.drawRoundedRectangle (box.reduced (0.5f).withSize (box.getWidth() - 1.0f, box.getHeight() - 1.0f), 3.0f, 1.4f);
    // The thicker bars at both ends mark the edges that overviewMouseDown takes as resize handles.
    g.fillRect (box.getX(), box.getY(), 2.0f, box.getHeight());
    g.fillRect (box.getRight() - 2.0f, box.getY(), 2.0f, box.getHeight());
}

//==============================================================================
bool ArrangeView::sectionAlive (const te::Clip* clip) const
{
    auto* arranger = edit.getArrangerTrack();
    // The clip is looked for by pointer and never read, so a pointer kept from earlier can be
    // tested even if its clip has been deleted. The cast is there because the list holds non-const
    // pointers.
    return clip != nullptr && arranger != nullptr && arranger->getClips().contains (const_cast<te::Clip*> (clip));
}

std::optional<ArrangeView::ChordHit> ArrangeView::chordAtX (int x) const
{
    auto* chords = edit.getChordTrack();

    if (chords == nullptr)
        return std::nullopt;

    const double length = std::max (viewLen, 1.0);
    // A view of 8 pixels or less has no width left inside its margins, so the time is taken as 0
    // instead of being converted.
    const double t = getWidth() - 8 < 1 ? 0.0 : xToTime (x, length);

    for (auto* clip : chords->getClips())
    {
        auto* chord = dynamic_cast<te::ChordClip*> (clip);

        if (chord == nullptr || chord->getPatternGenerator() == nullptr)
            continue;

        // The items carry lengths but no positions, so a running beat places them. In a clip
        // starting at beat 8 with two chords of 4 beats, the second covers beats 12 to 16.
        double beat = chord->getStartBeat().inBeats();
        int index = 0;

        for (const auto& item : chord->getPatternGenerator()->getChordProgression())
        {
            const double beats = item.getLengthInBeats();
            const double start = edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beat)).inSeconds();
            const double end = edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beat + beats)).inSeconds();
            beat += beats;

            // The end is excluded, so a time on the boundary between two chords belongs to the
            // later one.
            if (t >= start && t < end)
                return ChordHit { clip, index, item.state, item.getChordName(), start, end };

            ++index;
        }
    }

    return std::nullopt;
}

te::Clip* ArrangeView::sectionEdgeAt (int x, bool* startEdge) const
{
    auto* arranger = edit.getArrangerTrack();

    if (arranger == nullptr)
        return nullptr;

    const double length = std::max (viewLen, 1.0);

    for (auto* clip : arranger->getClips())
    {
        const auto pos = clip->getPosition();

        // The start is tried before the end, so a section narrow enough for both to be in reach is
        // resized from its start. Where two sections meet, the one earlier in the list wins.
        for (const bool start : { true, false })
            if (std::abs (timeToX ((start ? pos.getStart() : pos.getEnd()).inSeconds(), length) - x) <= 5)
            {
                // Written on a hit alone, so the caller's value is unchanged when nothing is
                // found.
                if (startEdge != nullptr)
                    *startEdge = start;

                return clip;
            }
    }

    return nullptr;
}

te::Clip* ArrangeView::sectionAtX (int x) const
{
    auto* arranger = edit.getArrangerTrack();

    if (arranger == nullptr)
        return nullptr;

    const double length = std::max (viewLen, 1.0);

    for (auto* clip : arranger->getClips())
    {
        const auto pos = clip->getPosition();

        // Compared in pixels with the right edge excluded, so sections that meet don't both claim
        // the pixel they share.
        if (timeToX (pos.getStart().inSeconds(), length) <= x && x < timeToX (pos.getEnd().inSeconds(), length))
            return clip;
    }

    return nullptr;
}

te::Clip* ArrangeView::markerAtX (int x) const
{
    const double length = std::max (viewLen, 1.0);
    const auto font = rulerFont (9.0f);
    te::Clip* hit = nullptr;

    for (auto* marker : edit.getMarkerManager().getMarkers())
    {
        const int mx = timeToX (marker->getPosition().getStart().inSeconds(), length);
        const int w = (int) std::ceil (font.getStringWidthFloat (marker->getName()));

        // The target runs from 6 pixels left of the marker to 10 past its name, counting at most
        // 64 pixels of name. A marker at 100 with a 30 pixel name answers from 94 to 140. The loop
        // goes on after a hit, so the last match in the list wins.
        if (x >= mx - 6 && x <= mx + std::min (w, 64) + 10)
            hit = marker;
    }

    return hit;
}

//==============================================================================
void ArrangeView::handleSectionMouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    // Handled first, so opening the menu neither moves the playhead nor opens an edit step.
    if (e.mods.isPopupMenu())
    {
        showSectionMenu (sectionAtX (p.x), p.x);
        return;
    }

    bool startEdge = false;

    // Edges come before the body because their reach extends into it. Otherwise a press just
    // inside a section would move it.
    if (auto* clip = sectionEdgeAt (p.x, &startEdge))
    {
        sectionResizeClip = clip;
        sectionResizeFromStart = startEdge;
        openStep ("resize section");
        return;
    }

    const double length = std::max (viewLen, 1.0);

    if (auto* clip = sectionAtX (p.x))
    {
        // The playhead jumps to the section's start unless takeHold holds the edit. The section
        // can be moved either way.
        if (! takeHold.holds (edit, false))
            edit.getTransport().setPosition (clip->getPosition().getStart());

        sectionMoveClip = clip;
        // The press position and the start time are kept so that dragSectionMove can work from the
        // distance dragged.
        sectionMovePressX = p.x;
        sectionMoveStartTime = clip->getPosition().getStart().inSeconds();
        openStep ("move section");
        repaint();
        return;
    }

    if (! takeHold.holds (edit, false))
        edit.getTransport().setPosition (te::TimePosition::fromSeconds (std::max (xToTime (p.x, length), 0.0)));

    repaint();
}

void ArrangeView::dragMarker (const juce::MouseEvent& e)
{
    // Looked up by ID on each move, since the marker may have gone during the drag. In that case
    // the drag state is cleared.
    auto* marker = markerById (markerDragId);

    if (marker == nullptr)
    {
        markerDragId = {};
        markerDragMoved = false;
        repaint();
        return;
    }

    if (! e.mouseWasDraggedSinceMouseDown())
        return;

    const double length = std::max (viewLen, 1.0);
    // The distance dragged is added to the original start, so the marker doesn't jump to the
    // pointer. Starting at 10 s, pressed at 10.2 s and dragged to 12.2 s, it goes to 12 s.
    double t = std::max (markerDragStartTime + xToTime (e.getPosition().x, length) - xToTime (markerDragPressX, length), 0.0);

    // Snapping comes after the offset, so the marker's start lands on the grid and not the
    // pointer.
    if (snapAllowed (e.mods))
        t = snapTime (t, length);

    if (std::abs (t - marker->getPosition().getStart().inSeconds()) > 1.0e-9)
    {
        // The step is opened at the first real change of position, so a drag that snaps back to
        // the same place adds none.
        if (! markerDragMoved)
        {
            openStep ("move marker");
            markerDragMoved = true;
        }

        marker->setStart (te::TimePosition::fromSeconds (t), false, true);
    }
}

void ArrangeView::dragSectionMove (const juce::MouseEvent& e)
{
    const double length = std::max (viewLen, 1.0);
    double t = std::max (sectionMoveStartTime + xToTime (e.getPosition().x, length) - xToTime (sectionMovePressX, length), 0.0);

    if (snapAllowed (e.mods))
        t = snapTime (t, length);

    // The last argument keeps the length, so both ends of the section move together.
    sectionMoveClip->setStart (te::TimePosition::fromSeconds (t), false, true);
    repaint();
}

void ArrangeView::dragSectionResize (const juce::MouseEvent& e)
{
    const double length = std::max (viewLen, 1.0);
    double t = xToTime (e.getPosition().x, length);

    if (snapAllowed (e.mods))
        t = snapTime (t, length);

    auto& clip = *sectionResizeClip;
    const auto pos = clip.getPosition();
    const double start = pos.getStart().inSeconds(), end = pos.getEnd().inSeconds();
    // The least length left to the section, taken at its start and never below 0.05 s.
    const double shortest = std::max (barsSecAt (start, 0.25), 0.05);

    // The limits apply after snapping, so they win over the grid. For a section from 4 s to 8 s
    // with a shortest length of 0.5 s, the start stops at 7.5 s and the end at 4.5 s. Moving the
    // start doesn't keep the length, so the end stays where it is.
    if (sectionResizeFromStart)
        clip.setStart (te::TimePosition::fromSeconds (juce::jlimit (0.0, std::max (end - shortest, 0.0), std::max (t, 0.0))), false, false);
    else
        clip.setEnd (te::TimePosition::fromSeconds (std::max (t, start + shortest)), true);

    repaint();
}
