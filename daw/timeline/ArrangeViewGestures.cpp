// The press, drag and release routing of the arrangement: each press arms at most one
// gesture, drags continue it in a fixed order and the release finishes it and resets every
// gesture flag; before every drag and release the targets are checked against the edit.
#include "daw/timeline/ArrangeView.h"

#include "daw/mixer/StripWidgets.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/playback/TransportControl.h"

#include <utility>

namespace te = tracktion::engine;

// A press is sorted by region and then by a fixed priority, and its outcome is kept in member
// fields: a clip reference, an index or a flag for each gesture. mouseDrag and mouseUp test those
// fields in turn, so adding a gesture means placing it in all three orders and clearing it in
// resetGestureState. gestureTargetsLive drops references to clips that left the edit while the
// button was down. The helpers at the top turn lanes into track names and decide about snapping.
juce::String ArrangeView::frozenLine (const juce::String& lockName, const juce::String& what)
{
    return dawsession::frozenTip (lockName, what).replace ("\n", juce::String::fromUTF8 (" \xe2\x80\x94 "));
}

void ArrangeView::clickLane (int lane, juce::ModifierKeys mods)
{
    // An index outside the lanes is ignored, so callers may pass the -1 of a missed hit.
    if (lane < 0 || lane >= laneNames.size())
        return;

    // The callback that takes modifiers is preferred; the plain one is only a fallback and can't
    // extend a selection.
    if (onTrackClicked != nullptr)
        onTrackClicked (laneNames[lane], mods);
    else if (onTrackSelected != nullptr)
        onTrackSelected (laneNames[lane]);
}

void ArrangeView::clickClipLane (int lane, juce::ModifierKeys mods)
{
    // A bad lane or a missing callback goes on to clickLane, which checks the range again.
    if (lane >= 0 && lane < laneNames.size() && onClipTrackClicked != nullptr)
        onClipTrackClicked (laneNames[lane], mods);
    else
        clickLane (lane, mods);
}

// The clip is dereferenced here, so the caller must hold a reference that keeps the object alive
// even after it has left its track.
bool ArrangeView::clipIsLive (const te::Clip* clip) const
{
    if (clip == nullptr)
        return false;

    // The track whose tree holds the clip's tree is the only one whose list can hold it.
    auto* track = dynamic_cast<te::AudioTrack*> (clip->getClipTrack());
    return track != nullptr && &track->edit == &edit && track->getClips().contains (const_cast<te::Clip*> (clip));
}

bool ArrangeView::snapAllowed (const juce::ModifierKeys& mods) const
{
    // Holding Alt or Command (Ctrl outside macOS) suspends snapping for as long as the key is
    // down.
    return snapOn && ! mods.isAltDown() && ! mods.isCommandDown();
}

double ArrangeView::gestureSnap (double t, bool snap, double length) const
{
    // An unsnapped time is still kept at 0 or later.
    return snap ? snapTime (t, length) : std::max (t, 0.0);
}

bool ArrangeView::multiSelectionHasLane (int lane) const
{
    return selectedTracks.size() >= 2 && lane >= 0 && lane < laneNames.size() && selectedTracks.contains (laneNames[lane]);
}

// Adds to groupSibs without clearing it, so the list must be empty beforehand. The pressed clip is
// left out, as are the clips of frozen lanes. Start times are those at the press; the end is left
// at 0.
void ArrangeView::gatherSelectedLaneSibs (const te::Clip* pressed)
{
    for (int lane = 0; lane < laneTracks.size(); ++lane)
    {
        if (! selectedTracks.contains (laneNames[lane]) || frozenLaneLock (lane).isNotEmpty() || laneTracks[lane] == nullptr)
            continue;

        for (auto* clip : laneTracks[lane]->getClips())
            if (clip != pressed)
                groupSibs.push_back ({ clip, clip->getPosition().getStart().inSeconds(), lane, 0.0 });
    }
}

//==============================================================================
void ArrangeView::mouseDown (const juce::MouseEvent& e)
{
    // The view leaves the keyboard focus with the window (a click would take its keys away).
    resyncIfEditChanged();
    pressStartedAutoEdit = false;

    // Any press ends the all-clips selection, and only a press that really cleared it repaints.
    if (std::exchange (allClipsSelected, false))
        repaint();

    const auto p = e.getPosition();
    const bool popup = e.mods.isPopupMenu();
    const auto region = regionAt (p);
    const bool inLanes = region == Region::lanes;
    const double length = std::max (viewLen, 1.0);

    // 2. The master row.
    if (region == Region::master)
    {
        // The automation editor has first refusal on the master row. A popup press, or one the
        // editor declines, selects the row instead.
        if (automationEdit && ! popup && beginAutoEdit (e))
        {
            pressStartedAutoEdit = true;
            repaint();
        }
        else if (onTrackClicked != nullptr)
        {
            onTrackClicked ("master", e.mods);
        }
        else if (onTrackSelected != nullptr)
        {
            onTrackSelected ("master");
        }

        return;
    }

    // 3-10. The strips above and below the lanes.
    switch (region)
    {
        case Region::overview:
            overviewMouseDown (e);
            return;

        case Region::chords:
        {
            const auto chord = chordAtX (p.x);

            // The menu opens even where there is no chord. A plain click moves the playhead to the
            // chord's start unless takeHold objects.
            if (popup)
                showChordMenu (chord, p.x);
            else if (chord.has_value() && ! takeHold.holds (edit, false))
                edit.getTransport().setPosition (te::TimePosition::fromSeconds (chord->start));

            repaint();
            return;
        }

        case Region::sections:
            handleSectionMouseDown (e);
            return;

        case Region::markers:
            if (auto* marker = markerAtX (p.x))
            {
                if (popup)
                {
                    showMarkerMenu (marker);
                }
                else
                {
                    if (! takeHold.holds (edit, false))
                        edit.getTransport().setPosition (marker->getPosition().getStart());

                    // The marker is remembered by its id and not by pointer, so the gesture holds
                    // nothing that dangles if the marker is deleted. Arming comes after the jump
                    // and happens even when takeHold kept the playhead still.
                    markerDragId = marker->itemID;
                    markerDragPressX = p.x;
                    markerDragStartTime = marker->getPosition().getStart().inSeconds();
                    markerDragMoved = false;
                }

                repaint();
            }
            else if (popup)
            {
                showRulerMenu (p.x);
            }
            else
            {
                startScrub (p.x);
            }

            return;

        case Region::loop:
            beginLoopGesture (e);
            lastPointerX = p.x;
            return;

        case Region::tempo:
            handleTempoLaneMouseDown (e);
            return;

        case Region::bottomRuler:
            if (popup)
                showRulerMenu (p.x);
            else
                startScrub (p.x);

            return;

        // These regions go on to the tests below. A press outside the lanes must too, since the
        // time selection, playhead and popup tests don't ask for a lane.
        case Region::none:
        case Region::master:
        case Region::lanes:
            break;
    }

    // 11. A frozen lane only selects and explains.
    if (inLanes)
    {
        const int lane = laneAt (p.y);

        // Stands before the tests for automation, takes and clips, so no editing gesture can be
        // armed on a frozen lane. Popup presses end here as well.
        if (const auto lock = frozenLaneLock (lane); lock.isNotEmpty())
        {
            clickLane (lane, e.mods);
            say (frozenLine (lock, "this lane"));
            return;
        }
    }

    // 12. The automation editor.
    if (automationEdit && ! popup && inLanes && beginAutoEdit (e))
    {
        pressStartedAutoEdit = true;
        repaint();
        return;
    }

    // An edge handle wins over the selection, take rows and the playhead line; otherwise a clip
    // couldn't be trimmed where one of those covers its edge.
    const bool onEdge = pressIsOnEdgeHandle (p);

    // 13. Inside the time selection: the cut and move waits for 4 px.
    if (! laneTracks.isEmpty() && ! popup && pointInSelection (p) && ! onEdge)
    {
        // Only arms the move. If the button comes up before 4 px, mouseUp treats the press as a
        // click and clears the selection.
        pendingSelectionMove = true;
        selectionPressX = p.x;
        // Clamped because laneAt may find no lane at this height, while the move needs a real one
        // to start from.
        selectionPressLane = juce::jlimit (0, laneTracks.size() - 1, laneAt (p.y));
        lastPointerX = p.x;
        return;
    }

    // 14, 15. Comp boundaries and take rows.
    if (! popup && inLanes && pressCompBoundary (p))
        return;

    if (! popup && inLanes && ! onEdge && pressTakeRow (p))
        return;

    // 16. The playhead line.
    if (! popup && ! onEdge && inPlayheadGrab (p))
    {
        // Comes before the clip tests, so a clip under the line can't be picked up there except by
        // its edges.
        startScrub (p.x);
        return;
    }

    // 17-19. Popup clicks open menus and never edit.
    if (popup)
    {
        ClipBox* box = nullptr;
        Mode mode = Mode::none;
        findTarget (p, box, mode);
        int lane = -1;

        if (box != nullptr)
        {
            selectClipBox (box);
            // Empty modifiers make this a plain click on the lane; those of the popup press itself
            // are not passed on.
            clickLane (box->lane, {});
            repaint();
            showClipMenu (box->clip.get(), box->lane);
        }
        else if (auto* note = noteClipAt (p, lane))
        {
            clickLane (lane, {});
            selectNoteClip (note);
            repaint();
            showClipMenu (note, lane);
        }
        else if (p.y >= laneArea().getY())
        {
            showLaneMenu (e);
        }

        // A popup press leaves no clip gesture armed, so moving the mouse afterwards drags
        // nothing.
        pressedBox = nullptr;
        pressMode = Mode::none;
        return;
    }

    // 20, 21. Note clips: an edge trims, the clip moves.
    if (inLanes)
    {
        int lane = -1;
        bool startEdge = false;

        // The edge is tried before the body, which would otherwise take a press near the clip's
        // end as a move.
        if (auto* clip = noteClipEdgeAt (p, lane, startEdge))
        {
            pressNoteEdge (e, clip, lane, startEdge);
            return;
        }

        if (auto* clip = noteClipAt (p, lane))
        {
            pressNoteClip (e, clip, lane);
            return;
        }
    }

    // 22. Audio clips, else a marquee.
    ClipBox* box = nullptr;
    Mode mode = Mode::none;
    findTarget (p, box, mode);
    juce::ignoreUnused (length);
    pressAudioClip (e, box, mode);
}

void ArrangeView::mouseDrag (const juce::MouseEvent& e)
{
    // The lost gesture's fields have just been cleared, so one repaint removes its traces and
    // later drags find nothing to continue.
    if (! gestureTargetsLive())
    {
        repaint();
        return;
    }

    const auto p = e.getPosition();
    const bool snap = snapAllowed (e.mods);

    if (tempoDragIndex >= 0)
    {
        dragTempoPoint (e);
    }
    else if (compBoundaryClip != nullptr)
    {
        const double length = std::max (viewLen, 1.0);
        const double t = gestureSnap (xToTime (p.x, length), snap, length);
        // The boundary is placed relative to the clip's start: a pointer at 12 s over a clip
        // starting at 10 s gives 2 s.
        moveCompBoundary (dynamic_cast<te::WaveAudioClip*> (compBoundaryClip.get()), compBoundaryIndex,
                          t - compBoundaryClip->getPosition().getStart().inSeconds());
    }
    else if (takePickClip != nullptr)
    {
        // Only the position is noted while dragging; releaseTakePick acts on the gesture at the
        // release.
        takePickX = p.x;
    }
    else if ((sectionResizeClip != nullptr && ! sectionAlive (sectionResizeClip.get()))
             || (sectionMoveClip != nullptr && ! sectionAlive (sectionMoveClip.get())))
    {
        sectionResizeClip = sectionMoveClip = nullptr;
        return;
    }
    else if (sectionResizeClip != nullptr)
    {
        dragSectionResize (e);
    }
    else if (markerDragId.isValid())
    {
        dragMarker (e);
    }
    else if (sectionMoveClip != nullptr)
    {
        dragSectionMove (e);
    }
    else if (overviewDragMode != 0)
    {
        overviewDrag (e);
    }
    else if (noteMoveClip != nullptr)
    {
        dragClipMove (e);
    }
    else if (noteTrimClip != nullptr)
    {
        dragTrimEdge (noteTrimClip.get(), noteTrimStartEdge, xToTime (p.x, gestureZoom), snap);
    }
    else if (autoEditActive || autoDrawing)
    {
        dragAutoEdit (e);
    }
    else if (loopGesture != 0)
    {
        // Tells mouseUp that this was a drag; without it the release would also toggle looping.
        loopDragged = true;
        lastPointerX = p.x;
        applyLoopDrag (loopTimeAtX (p.x, snap), snap);
    }
    else if (scrubbing)
    {
        lastPointerX = p.x;
        scrubTo (p.x);
    }
    else if (marqueeActive)
    {
        updateMarquee (e);
    }
    else if (pendingSelectionMove)
    {
        if (e.getDistanceFromDragStart() < 4)
            return;

        // Cleared before the move begins, because a flag still set at the release means the press
        // was only a click.
        pendingSelectionMove = false;
        beginSelectionMove (e);
    }
    else if (pressedBox != nullptr && pressMode != Mode::none)
    {
        switch (pressMode)
        {
            case Mode::trimStart:
            case Mode::trimEnd:
                dragTrimEdge (pressedBox->clip.get(), pressMode == Mode::trimStart, xToTime (p.x, gestureZoom), snap);
                break;
            case Mode::fadeIn:
            case Mode::fadeOut:
                dragFade (e);
                break;
            case Mode::fadeInShape:
            case Mode::fadeOutShape:
                dragFadeCurve (e);
                break;
            case Mode::move:
                dragClipMove (e);
                break;
            case Mode::none:
                break;
        }
    }
    else
    {
        // No gesture is armed, so the repaint below is skipped.
        return;
    }

    repaint();
}

void ArrangeView::mouseUp (const juce::MouseEvent& e)
{
    // The result is not needed: lost targets are now null, their branches below are passed over,
    // and the release can go on to the reset.
    gestureTargetsLive();

    if (launcherHit >= 0 && releaseOnLauncher (e))
    {
        repaint();
        return;
    }

    if (compBoundaryClip != nullptr)
    {
        releaseCompBoundary();
        repaint();
        return;
    }

    // Still pending means the pointer never reached 4 px. The playhead goes to where the press
    // was, not the release, and the selection is cleared even when takeHold keeps the playhead in
    // place.
    if (pendingSelectionMove)
    {
        pendingSelectionMove = false;

        if (! takeHold.holds (edit, false))
        {
            const double length = std::max (viewLen, 1.0);
            const double t = xToTime (selectionPressX, length);
            edit.getTransport().setPosition (te::TimePosition::fromSeconds (snapOn ? snapTime (t, length) : std::max (t, 0.0)));
        }

        timeSelection.active = false;
        repaint();
        return;
    }

    if (takePickClip != nullptr)
    {
        releaseTakePick();
        repaint();
        return;
    }

    // The transport has to hear that the scrub is over, or it would go on treating the playhead as
    // held by the user.
    if (scrubbing)
        edit.getTransport().setUserDragging (false);

    if (loopGesture != 0 && ! loopDragged)
    {
        const auto range = edit.getTransport().getLoopRange();

        // A click on the loop strip toggles looping only for a range longer than 0.02 s, so a
        // range of 0.01 s is left alone.
        if (range.getLength().inSeconds() > 0.02 && ! takeHold.holds (edit, true))
            edit.getTransport().looping = ! edit.getTransport().looping.get();
    }

    if (pressedBox != nullptr && pressMode != Mode::none)
    {
        if (pressMode == Mode::trimStart || pressMode == Mode::trimEnd)
        {
            // trimMoved keeps a mere click on an edge from counting as a trim.
            if (trimMoved)
                finishTrim (pressedBox->clip.get(), pressedBox->lane);
        }
        else if (pressMode == Mode::move)
        {
            if (e.mouseWasDraggedSinceMouseDown())
                releaseAudioMove (e);
            else if (groupMove)
                clickLane (pressedBox->lane, {});
        }
    }

    if (noteTrimClip != nullptr)
    {
        if (trimMoved)
            finishTrim (noteTrimClip.get(), noteTrimLane);

        noteTrimClip = nullptr;
        noteTrimLane = -1;
    }

    if (noteMoveClip != nullptr)
        releaseNoteMove (e);

    resetGestureState();
    repaint();
}

// Clears only what belongs to moving clips. Rows go back to -1, which means no lane.
void ArrangeView::resetClipMoveState()
{
    altCopyArmed = altCopyLeft = false;
    noteMoveClip = nullptr;
    noteMoveFromLane = noteMoveTargetRow = -1;
    noteMoveGrabOffsetY = 0.0f;
    pressMode = Mode::none;
    pressedBox = nullptr;
    groupSibs.clear();
    groupMove = pendingSelectionMove = false;
    moveTargetRow = -1;
    moveGrabOffsetY = 0.0f;
}

void ArrangeView::resetGestureState()
{
    // Must run first, while the held parameter, its plugin and the dragged points are still there;
    // the lines after it clear them.
    storeHeldChainLane();
    heldAutoParam = nullptr;
    heldAutoPlugin = nullptr;
    autoDragLaneIndex = autoDrawLaneIndex = -1;
    autoDragPoints.clear();
    autoDrawPoints.clear();
    autoDrawBefore.clear();
    resetClipMoveState();
    overviewDragMode = 0;
    scrubbing = marqueeActive = false;
    loopGesture = 0;
    autoEditActive = autoBendActive = autoDrawing = false;
    autoDragPoint = -1;
    autoReadout.clear();
    sectionMoveClip = sectionResizeClip = nullptr;
    // A default id is not valid, which is what ends the marker branch in mouseDrag.
    markerDragId = {};
    markerDragMoved = false;
    tempoDragIndex = -1;
    tempoDragTempo.reset();
    trimMoved = false;
    noteTrimClip = nullptr;
    noteTrimLane = -1;
    takePickClip = compBoundaryClip = nullptr;
    takePickIndex = compBoundaryIndex = launcherHit = -1;
}

// Returns false when an armed gesture has lost its own clip. Losing a sibling doesn't count: its
// entry becomes null and the gesture goes on with the rest.
bool ArrangeView::gestureTargetsLive()
{
    bool live = true;

    if (pressedBox != nullptr)
    {
        if (pressedBox->clip == nullptr || ! clipIsLive (pressedBox->clip.get()))
        {
            // A pressed box without a mode is no gesture, so losing it is harmless. The mode has
            // to be read here, before it is reset two lines down.
            live = pressMode == Mode::none;
            pressedBox = nullptr;
            pressMode = Mode::none;
            // The siblings follow the pressed clip, so they can't go on without it.
            groupSibs.clear();
            groupMove = altCopyArmed = false;
        }
        else
        {
            // Entries are set to null and not erased, so the others keep their places; code
            // walking the list has to skip the nulls.
            for (auto& sibling : groupSibs)
                if (! clipIsLive (sibling.clip.get()))
                    sibling.clip = nullptr;
        }
    }
    else
    {
        for (auto& sibling : groupSibs)
            if (! clipIsLive (sibling.clip.get()))
                sibling.clip = nullptr;
    }

    // The copy and group flags go along with the clip, so no half of a group move is left armed.
    if (noteMoveClip != nullptr && ! clipIsLive (noteMoveClip.get()))
    {
        noteMoveClip = nullptr;
        noteMoveFromLane = noteMoveTargetRow = -1;
        altCopyArmed = groupMove = false;
        groupSibs.clear();
        live = false;
    }

    if (noteTrimClip != nullptr && ! clipIsLive (noteTrimClip.get()))
    {
        noteTrimClip = nullptr;
        noteTrimLane = -1;
        groupSibs.clear();
        live = false;
    }

    if (takePickClip != nullptr && ! clipIsLive (takePickClip.get()))
    {
        takePickClip = nullptr;
        takePickIndex = -1;
        live = false;
    }

    if (compBoundaryClip != nullptr && ! clipIsLive (compBoundaryClip.get()))
    {
        compBoundaryClip = nullptr;
        compBoundaryIndex = -1;
        live = false;
    }

    return live;
}
