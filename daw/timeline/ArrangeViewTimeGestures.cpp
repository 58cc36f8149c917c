// The gestures on time rather than clips: drawing, moving and resizing the loop (a click
// toggles it), the marquee that picks a time range over lanes, scrubbing the playhead, and
// cutting the time selection out of its clips to move the pieces as a block.
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

// Turns a press on the loop strip into one of four gestures kept in loopGesture: 1 draws a new
// loop, 2 moves the whole loop, 3 drags its start and 4 drags its end. Only the press state is
// stored here; the transport is written by applyLoopDrag. For 1, 3 and 4 loopAnchor is the side
// that stays put.
void ArrangeView::beginLoopGesture (const juce::MouseEvent& e)
{
    const double length = std::max (viewLen, 1.0);
    const double tp = std::max (xToTime (e.x, length), 0.0);
    loopDragged = false;
    const auto range = edit.getTransport().getLoopRange();
    const double s = range.getStart().inSeconds(), end = range.getEnd().inSeconds();

    // A range of 1 ms or less counts as no loop, so a press then draws a new one.
    if (end - s > 0.001)
    {
        const int xs = timeToX (s, length), xe = timeToX (end, length);

        // Both edges are tested before the inside, so the 8 pixels within each edge resize rather
        // than move. On a very narrow loop, where both edges are in reach, the start wins.
        if (std::abs (e.x - xs) <= 8)
        {
            loopGesture = 3;
            loopAnchor = end;
        }
        else if (std::abs (e.x - xe) <= 8)
        {
            loopGesture = 4;
            loopAnchor = s;
        }
        else if (xs < e.x && e.x < xe)
        {
            loopGesture = 2;
            // A move is worked out from the press time and both ends at the press, so rounding and
            // snapping do not add up over many drag events.
            loopPressTime = tp;
            loopStartAtPress = s;
            loopEndAtPress = end;
        }
        else
        {
            loopGesture = 1;
            loopAnchor = tp;
        }
    }
    else
    {
        loopGesture = 1;
        loopAnchor = tp;
    }

    // The timer's edge scrolling reads this, so it must be current even if the pointer never moves
    // after the press.
    lastPointerX = e.x;
}

double ArrangeView::loopTimeAtX (int x, bool snap) const
{
    const double length = std::max (viewLen, 1.0);
    const double t = getWidth() < 9 ? 0.0 : xToTime (x, length);
    return gestureSnap (t, snap, length);
}

// Writes the loop for the pointer time t. It is also called from the timer's edge scrolling, so it
// may run without a mouse event and must depend only on t and the press state.
void ArrangeView::applyLoopDrag (double t, bool snap)
{
    auto& transport = edit.getTransport();

    if (takeHold.holds (edit, true))
        return;

    double a = 0.0, b = 0.0;

    if (loopGesture == 1 || loopGesture == 3 || loopGesture == 4)
    {
        if (! transport.looping.get() || transport.looping.isUsingDefault())
            transport.looping = true;

        // The dragged side may cross the anchor: with the anchor at 4 s, t = 2.5 gives 2.5 to 4,
        // and t = 6 gives 4 to 6. At t = 4 the loop is widened to 4 to 4.01, so it is never empty.
        a = std::min (t, loopAnchor);
        b = std::max (t, loopAnchor);

        if (b - a < 0.01)
            b = a + 0.01;
    }
    else if (loopGesture == 2)
    {
        // Pressing at 5 s in a loop from 4 to 8 and dragging to 7 gives 6 to 10. Only the start is
        // snapped and held at zero; the end follows from the length at the press, so the length
        // survives both.
        a = std::max (loopStartAtPress + (t - loopPressTime), 0.0);

        if (snap)
            a = std::max (snapTime (a, std::max (viewLen, 1.0)), 0.0);

        b = std::max (a + (loopEndAtPress - loopStartAtPress), a + 0.01);
    }
    else
    {
        repaint();
        return;
    }

    transport.setLoopRange ({ te::TimePosition::fromSeconds (a), te::TimePosition::fromSeconds (b) });
    repaint();
}

//==============================================================================
int ArrangeView::marqueeLaneAt (int y) const
{
    if (laneTracks.isEmpty())
        return -1;

    // A y outside the lanes still has to give one, so that a marquee can run past them: above the
    // first lane gives 0, other misses give the lane chosen at the end.
    if (const int hit = layout.laneAt (y); hit >= 0)
        return hit;

    const int above = ordinaryLaneCount() > 0 ? laneTop (0) : layout.lanesBottom - layout.pinnedRegionHeight();

    if (y < above)
        return 0;

    // Steps back over the return lanes: 6 lanes with 2 returns give 6 - 1 - 2 = 3.
    return std::max (laneTracks.size() - 1 - returnLaneCount, 0);
}

// Starts an empty, inactive selection at the pointer and puts the playhead there unless a take
// holds it. beginSelectionMove also falls back to this when there is nothing to drag.
void ArrangeView::beginMarquee (const juce::MouseEvent& e)
{
    const double length = std::max (viewLen, 1.0);
    marqueeActive = true;
    lastPointerX = e.x;
    selectionAnchor = gestureSnap (xToTime (e.x, length), snapAllowed (e.mods), length);

    if (! takeHold.holds (edit, false))
        edit.getTransport().setPosition (te::TimePosition::fromSeconds (selectionAnchor));

    // marqueeLaneAt gives -1 when there are no lanes; the selection then uses lane 0, and the size
    // check on laneNames below keeps that from being read.
    const int lane = std::max (marqueeLaneAt (e.y), 0);
    selectionAnchorLane = timeSelection.firstLane = timeSelection.lastLane = lane;
    timeSelection.start = timeSelection.end = selectionAnchor;
    timeSelection.active = false;

    if (lane < laneNames.size() && laneNames[lane].isNotEmpty() && onTrackSelected != nullptr)
    {
        anchorLane = lane;
        onTrackSelected (laneNames[lane]);
    }

    repaint();
}

void ArrangeView::updateMarquee (const juce::MouseEvent& e)
{
    const double length = std::max (viewLen, 1.0);
    lastPointerX = e.x;
    const double t = gestureSnap (xToTime (e.x, length), snapAllowed (e.mods), length);
    // Time and lanes are both rebuilt from the anchor on each drag, so the marquee can be pulled
    // in any direction and back across its starting point.
    timeSelection.start = std::min (t, selectionAnchor);
    timeSelection.end = std::max (t, selectionAnchor);
    const int lane = std::max (marqueeLaneAt (e.y), 0);
    timeSelection.firstLane = std::min (lane, selectionAnchorLane);
    timeSelection.lastLane = std::max (lane, selectionAnchorLane);
    timeSelection.active = timeSelection.end - timeSelection.start > 0.0001;
    repaint();
}

//==============================================================================
void ArrangeView::startScrub (int x)
{
    if (takeHold.holds (edit, false))
        return;

    if (frozenPlayhead.has_value() && onLeaveSessionPlayback != nullptr)
        onLeaveSessionPlayback();

    scrubbing = true;
    lastPointerX = x;
    auto& transport = edit.getTransport();
    transport.setUserDragging (true);

    // The hold is asked a second time because onLeaveSessionPlayback may have run since the first
    // check.
    if (! takeHold.holds (edit, false))
        transport.setPosition (te::TimePosition::fromSeconds (std::max (xToTime (x, std::max (viewLen, 1.0)), 0.0)));

    repaint();
}

void ArrangeView::scrubTo (int x)
{
    if (! takeHold.holds (edit, false))
        edit.getTransport().setPosition (te::TimePosition::fromSeconds (std::max (xToTime (x, std::max (viewLen, 1.0)), 0.0)));

    repaint();
}

//==============================================================================
double ArrangeView::minimumPieceAt (double u) const
{
    const auto& tempo = edit.tempoSequence;
    const double beat = tempo.toBeats (te::TimePosition::fromSeconds (u)).inBeats();
    // The length of one beat starting at u, read through the tempo sequence so that tempo changes
    // count.
    const double b = tempo.toTime (te::BeatPosition::fromBeats (beat + 1.0)).inSeconds() - u;

    if (! std::isfinite (b) || b <= 0.0)
        return 0.05;

    // A sixteenth of a beat, but at least 50 ms: a beat of 1 s gives 0.0625, while one of 0.5 s
    // gives 0.03125 and is raised to 0.05.
    return std::max (b / 16.0, 0.05);
}

// Cuts the lane's clips at s and e and returns the pieces between. A clip from 0 to 8 with the
// range 2 to 5 is split at 2, then its right part at 5, and the piece from 2 to 5 is returned. The
// caller must have opened the edit step.
juce::Array<te::Clip*> ArrangeView::isolateRegion (int lane, double s, double e)
{
    juce::Array<te::Clip*> pieces;

    if (lane < 0 || lane >= laneTracks.size() || laneTracks[lane] == nullptr)
        return pieces;

    auto& track = *laneTracks[lane];
    // The clips are gathered first because splitClip changes the track's clip list, which must not
    // happen while it is being walked.
    std::vector<te::Clip::Ptr> overlapping;

    for (auto* clip : track.getClips())
    {
        const auto pos = clip->getPosition();

        if (pos.getStart().inSeconds() < e - 0.0001 && pos.getEnd().inSeconds() > s + 0.0001)
            overlapping.emplace_back (clip);
    }

    for (auto& held : overlapping)
    {
        te::Clip* clip = held.get();
        const double start = clip->getPosition().getStart().inSeconds();
        const double end = clip->getPosition().getEnd().inSeconds();
        const double hi = std::min (end, e), lo = std::max (start, s);

        if (hi - lo <= 0.001)
            continue;

        if (start < lo - 0.0001)
        {
            // A cut that would leave either side shorter than the minimum is not made. The clip
            // then stays whole at that edge, so a returned piece can reach outside the range.
            const double least = minimumPieceAt (lo);

            if (lo - start >= least && end - lo >= least)
                if (auto* right = track.splitClip (*clip, te::TimePosition::fromSeconds (lo)))
                    clip = right;
        }

        // Read again, since clip may now be the right half of the first split. After the second
        // split clip is still the left part, the one inside the range.
        const double clipEnd = clip->getPosition().getEnd().inSeconds();

        if (clipEnd > hi + 0.0001)
        {
            const double least = minimumPieceAt (hi);
            const double clipStart = clip->getPosition().getStart().inSeconds();

            if (hi - clipStart >= least && clipEnd - hi >= least)
                track.splitClip (*clip, te::TimePosition::fromSeconds (hi));
        }

        pieces.add (clip);
    }

    return pieces;
}

void ArrangeView::beginSelectionMove (const juce::MouseEvent& e)
{
    if (laneTracks.isEmpty())
    {
        pendingSelectionMove = false;
        groupSibs.clear();
        return;
    }

    const double length = std::max (viewLen, 1.0);
    const double s = timeSelection.start, end = timeSelection.end;
    // Held inside the selection, so the search for the pressed piece below works on a time the
    // pieces can cover.
    const double tp = juce::jlimit (s, end, xToTime (selectionPressX, length));
    int pressLane = selectionPressLane;

    if (pressLane < 0 || pressLane >= laneTracks.size())
        pressLane = marqueeLaneAt (e.y);

    const auto overlaps = [s, end] (const te::Clip& clip)
    {
        const auto pos = clip.getPosition();
        return pos.getStart().inSeconds() < end - 0.0001 && pos.getEnd().inSeconds() > s + 0.0001;
    };

    // Looked up before anything is cut: a press over empty space in the pressed lane becomes a new
    // marquee and opens no step.
    bool any = false;

    if (auto* track = laneTracks[pressLane])
        for (auto* clip : track->getClips())
            any = any || overlaps (*clip);

    if (! any)
    {
        beginMarquee (e);
        return;
    }

    // Opened before the first split, so the cuts belong to the same step as the move that follows.
    openStep ("cut + move selection");
    te::Clip::Ptr dragged;
    std::vector<GroupSib> siblings;
    const int count = laneTracks.size();
    const int first = juce::jlimit (0, count - 1, std::min (timeSelection.firstLane, timeSelection.lastLane));
    const int last = juce::jlimit (0, count - 1, std::max (timeSelection.firstLane, timeSelection.lastLane));

    for (int j = first; j <= last; ++j)
    {
        // Locked lanes are neither cut nor moved. If the pressed lane is one of them, dragged
        // stays null and the gesture ends as a marquee.
        if (frozenLaneLock (j).isNotEmpty())
            continue;

        const auto pieces = isolateRegion (j, s, end);
        te::Clip* chosen = nullptr;

        if (j == pressLane)
        {
            for (auto* piece : pieces)
            {
                const auto pos = piece->getPosition();

                if (pos.getStart().inSeconds() <= tp + 0.0001 && pos.getEnd().inSeconds() >= tp - 0.0001)
                {
                    chosen = piece;
                    break;
                }
            }

            // The press may fall in a gap: with pieces 2 to 3 and 4 to 5 and a press at 3.5,
            // neither contains it and the first is dragged.
            if (chosen == nullptr && ! pieces.isEmpty())
                chosen = pieces.getFirst();

            dragged = chosen;
        }

        // In the other lanes chosen is null, so all their pieces become siblings. The last field,
        // the end that trims read, is left at zero for a move.
        for (auto* piece : pieces)
            if (piece != chosen)
                siblings.push_back ({ piece, piece->getPosition().getStart().inSeconds(), j, 0.0 });
    }

    // The boxes must be rebuilt after the splits, or the search below would not find the box of a
    // newly made piece.
    rebuildClips();

    if (dragged == nullptr)
    {
        beginMarquee (e);
        return;
    }

    // Distance from the pointer to the middle of the lane: top 100, height 60 and pointer at 120
    // give 10.
    const int grab = laneTop (pressLane) + laneH (pressLane) / 2 - e.y;
    ClipBox* box = nullptr;

    for (auto* candidate : clipBoxes)
        if (candidate->clip == dragged.get())
            box = candidate;

    groupSibs = siblings;
    groupMove = ! siblings.empty();

    // A piece with a clip box goes on as an ordinary clip move; one without is carried by the
    // separate note clip fields. Both start from the original press position, not the current
    // pointer.
    if (box != nullptr)
    {
        pressedBox = box;
        selectClipBox (box);
        pressMode = Mode::move;
        gestureZoom = length;
        clipStartAtPress = dragged->getPosition().getStart().inSeconds();
        clipEndAtPress = dragged->getPosition().getEnd().inSeconds();
        pressX = selectionPressX;
        moveTargetRow = pressLane;
        moveGrabOffsetY = (float) grab;
    }
    else
    {
        noteMoveClip = dragged;
        noteMoveFromLane = noteMoveTargetRow = pressLane;
        noteMoveZoom = length;
        noteMoveStartAtPress = dragged->getPosition().getStart().inSeconds();
        noteMovePressX = selectionPressX;
        noteMoveGrabOffsetY = (float) grab;
        selectNoteClip (dragged);
    }

    timeSelection.active = false;
    repaint();
}
