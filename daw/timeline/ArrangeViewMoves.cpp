// Moving and copying clips with the pointer: the press rules of audio and note clips, the
// drag that moves them in time (with a copy left behind on alt), the group move of selected
// tracks, the launcher hand-over and the release that checks the target lanes.
#include "daw/timeline/ArrangeView.h"

#include "daw/session/DawArrangementParts.h"
#include "daw/session/DawClipOrder.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditItemID.h"
#include "engine/model/clips/AudioClipBase.h"

namespace te = tracktion::engine;

namespace arrange_moves_detail
{
    // Moves clips by pointer in three phases: the press records the start state, the drag shifts
    // the clips in time, and the release settles their lanes. Audio clips are tracked through the
    // pressed box and note clips through their own set of move fields, while the group siblings
    // and the alt-copy flags serve both. During the drag only the start times change and the row
    // under the pointer is remembered. The release then checks the target tracks, moves the clips
    // between them, clears overlaps and rebuilds the boxes where needed. A refused lane keeps the
    // clip on its own track but does not undo its move in time.
    const juce::String& noMidiTrackThere()
    {
        static const auto text = juce::String::fromUTF8 ("no MIDI track there \xe2\x80\x94 drop a MIDI or step clip on a MIDI track");
        return text;
    }

    const juce::String& audioTrackRefusal()
    {
        static const auto text = juce::String::fromUTF8 ("that is an audio track \xe2\x80\x94 a MIDI clip goes on a MIDI track");
        return text;
    }

    void moveKeepingLength (te::Clip& clip, double start)
    {
        // The flags drop sync preservation and keep the length, so the content travels with the
        // clip and the end shifts as far as the start.
        clip.setStart (te::TimePosition::fromSeconds (start), false, true);
    }
}

// Works through the cases in order, and each early return ends the press without opening an undo
// step. Only a move or a handle press gets as far as recording the state that the drag and release
// read.
void ArrangeView::pressAudioClip (const juce::MouseEvent& e, ClipBox* box, Mode mode)
{
    const auto p = e.getPosition();
    const bool shiftOrCmd = e.mods.isShiftDown() || e.mods.isCommandDown();
    pressedBox = box;
    pressMode = mode;

    // 1. Shift or cmd on a body or title band only selects.
    if (box != nullptr && shiftOrCmd && (mode == Mode::none || mode == Mode::move))
    {
        selectClipBox (box);
        clickClipLane (box->lane, e.mods);
        // Without a pressed box and mode, the release has no clip to move.
        pressedBox = nullptr;
        pressMode = Mode::none;
        repaint();
        return;
    }

    // 2. Empty lane space.
    if (box == nullptr)
    {
        selectClipBox (nullptr);
        pressMode = Mode::none;
        beginMarquee (e);
        return;
    }

    // 3. The body of a clip of a multi-track selection moves the group.
    if (! shiftOrCmd && mode == Mode::none && multiSelectionHasLane (box->lane))
        pressMode = mode = Mode::move;

    // 4. A clip body selects the clip and draws a marquee.
    if (mode == Mode::none)
    {
        selectClipBox (box);
        beginMarquee (e);
        return;
    }

    // 5.
    selectClipBox (box);

    if (onClipSelected != nullptr)
        onClipSelected();

    if (mode == Mode::move)
        timeSelection.active = false;

    // Siblings left from an earlier gesture would be dragged along, because the drag reads this
    // list for single moves too.
    groupSibs.clear();
    auto* clip = box->clip.get();

    if (mode == Mode::move && multiSelectionHasLane (box->lane))
    {
        groupMove = true;
        gatherSelectedLaneSibs (clip);
    }
    else
    {
        groupMove = false;

        if (mode == Mode::move)
            clickClipLane (box->lane, e.mods);
        else
            pressAudioHandle (e, *box);
    }

    // 6. One user edit for the whole gesture.
    openStep ("edit clip");
    // Alt only arms the copy here. The first real drag makes it, so an alt-click without movement
    // leaves no duplicate.
    altCopyArmed = mode == Mode::move && e.mods.isAltDown();
    altCopyLeft = trimMoved = false;
    // The view length is frozen at the press, so zooming during the gesture does not change how
    // far a pixel moves the clip.
    gestureZoom = std::max (viewLen, 1.0);
    clipStartAtPress = clip->getPosition().getStart().inSeconds();
    clipEndAtPress = clip->getPosition().getEnd().inSeconds();
    pressX = p.x;
    otherFadeAtPress.clear();

    if (mode == Mode::move)
    {
        moveTargetRow = box->lane;
        // The distance from the pointer to the lane's centre. For a lane at 100 with height 60, a
        // press at 110 gives 20, so a drag to 170 looks up the row at 190. The row thus follows
        // the clip's middle, not the point where it was grabbed.
        moveGrabOffsetY = (float) (laneTop (box->lane) + laneH (box->lane) / 2 - p.y);
    }

    repaint();
}

// A note clip is moved by its title, or by any part of it when its lane is in the multi-track
// selection. A plain press elsewhere on it selects the clip and starts a marquee.
void ArrangeView::pressNoteClip (const juce::MouseEvent& e, te::Clip* clip, int lane)
{
    const auto p = e.getPosition();
    const bool plain = ! e.mods.isShiftDown() && ! e.mods.isCommandDown();
    const bool inSelection = multiSelectionHasLane (lane);

    if (plain && ! inSelection && ! noteClipTitleAt (clip, p))
    {
        selectNoteClip (clip);
        beginMarquee (e);
        return;
    }

    groupSibs.clear();
    groupMove = false;

    if (plain && inSelection)
    {
        groupMove = true;
        gatherSelectedLaneSibs (clip);
    }
    else
    {
        // A plain press passes empty modifiers, so an alt held for copying does not reach the lane
        // selection.
        clickClipLane (lane, plain ? juce::ModifierKeys() : e.mods);
    }

    selectNoteClip (clip);

    if (onClipSelected != nullptr)
        onClipSelected();

    // With shift or cmd the press only selects: no step is opened and no move state is recorded.
    if (plain)
    {
        openStep ("move clip");
        altCopyArmed = e.mods.isAltDown();
        altCopyLeft = false;
        noteMoveClip = clip;
        noteMoveFromLane = lane;
        noteMoveZoom = std::max (viewLen, 1.0);
        noteMoveStartAtPress = clip->getPosition().getStart().inSeconds();
        noteMovePressX = p.x;
        noteMoveGrabOffsetY = lane >= 0 && lane < laneTracks.size()
                                  ? (float) (laneTop (lane) + laneH (lane) / 2 - p.y)
                                  : 0.0f;
    }

    repaint();
}

// Works out one new start for the pressed clip and gives the siblings the same shift. It runs for
// each pointer move but counts from the times at the press, so rounding and snapping do not add
// up.
void ArrangeView::dragClipMove (const juce::MouseEvent& e)
{
    if (! e.mouseWasDraggedSinceMouseDown())
        return;

    const bool note = noteMoveClip != nullptr;
    te::Clip::Ptr clip = note ? noteMoveClip : te::Clip::Ptr (pressedBox->clip.get());
    const int lane = note ? noteMoveFromLane : pressedBox->lane;

    if (clip == nullptr)
        return;

    // Over the launcher the clip waits where it is.
    if (groupSibs.empty() && updateLauncherHover (e, lane))
        return;

    // Must run before the first move, because the copies are made from the clips' current state
    // and so stay at the old place. Clearing the armed flag makes this happen once per gesture.
    if (altCopyArmed)
    {
        altCopyArmed = false;
        altCopyLeft = true;
        leaveAltCopy (clip.get());

        for (auto& sibling : groupSibs)
            if (sibling.clip != nullptr)
                leaveAltCopy (sibling.clip.get());
    }

    const double zoomAtPress = note ? noteMoveZoom : gestureZoom;
    const int xAtPress = note ? noteMovePressX : pressX;
    const double startAtPress = note ? noteMoveStartAtPress : clipStartAtPress;
    // Both positions are converted with the zoom from the press, so their difference is the
    // distance dragged in seconds.
    const double t = xToTime (e.x, zoomAtPress) - xToTime (xAtPress, zoomAtPress);
    double newStart = gestureSnap (startAtPress + t, snapAllowed (e.mods), std::max (viewLen, 1.0));

    // The earliest clip limits how far left the group may go. With the pressed clip at 4 s and a
    // sibling at 1 s, the new start is held at 3 s or later. The sibling then stops at 0 and the
    // spacing is kept.
    double earliest = startAtPress;

    for (const auto& sibling : groupSibs)
        if (sibling.clip != nullptr)
            earliest = std::min (earliest, sibling.start);

    newStart = std::max (newStart, startAtPress - earliest);

    if (note)
        newStart = std::max (newStart, 0.0);

    arrange_moves_detail::moveKeepingLength (*clip, newStart);

    for (const auto& sibling : groupSibs)
        if (sibling.clip != nullptr)
            arrange_moves_detail::moveKeepingLength (*sibling.clip, std::max (newStart - startAtPress + sibling.start, 0.0));

    const float grab = note ? noteMoveGrabOffsetY : moveGrabOffsetY;
    const int row = rowForMove (e.y, e.y + (int) grab);

    if (note)
        noteMoveTargetRow = row;
    else
        moveTargetRow = row;
}

// Over a return lane this gives -1, which the release code treats as staying on the same lane.
// That test uses the pointer itself; the ordinary row comes from the clip's centre.
int ArrangeView::rowForMove (int y, int centreY) const
{
    if (returnLaneCount > 0)
        if (const int under = layout.laneAt (y); under >= ordinaryLaneCount() && under < laneTracks.size())
            return -1;

    return rowAt (centreY);
}

bool ArrangeView::updateLauncherHover (const juce::MouseEvent& e, int lane)
{
    if (launcherHitAt == nullptr)
        return false;

    const int hit = launcherHitAt (e.getScreenPosition());

    // The hover callback runs only when the hit changes, not on every pointer move.
    if (hit == launcherHit)
        return hit >= 0;

    launcherHit = hit;

    if (onLauncherDragHover != nullptr)
        onLauncherDragHover (hit >= 0 && lane >= 0 && lane < laneNames.size() ? laneNames[lane] : juce::String(), hit);

    return hit >= 0;
}

// Puts a duplicate on the clip's own track, at the place the clip has now.
void ArrangeView::leaveAltCopy (te::Clip* clip)
{
    if (clip == nullptr)
        return;

    if (auto* track = clip->getClipTrack())
    {
        auto copy = clip->state.createCopy();
        // The copied state still carries the original's ids, and two items in one edit must not
        // share them.
        te::EditItemID::remapIDs (copy, nullptr, edit);
        track->insertClipWithState (copy);
    }
}

// Hands a single dragged clip to the launcher. The hover is cleared before the checks, so it is
// gone even when this returns false.
bool ArrangeView::releaseOnLauncher (const juce::MouseEvent& e)
{
    te::Clip::Ptr clip;
    int lane = -1;
    double startAtPress = 0.0;

    if (noteMoveClip != nullptr)
    {
        clip = noteMoveClip;
        lane = noteMoveFromLane;
        startAtPress = noteMoveStartAtPress;
    }
    else if (pressedBox != nullptr && pressMode == Mode::move && groupSibs.empty())
    {
        clip = pressedBox->clip.get();
        lane = pressedBox->lane;
        startAtPress = clipStartAtPress;
    }

    const int hit = launcherHit;
    launcherHit = -1;

    if (onLauncherDragHover != nullptr)
        onLauncherDragHover ({}, -1);

    if (clip == nullptr || lane < 0 || lane >= laneNames.size() || onClipDroppedOnLauncher == nullptr)
        return false;

    // The arrangement clip goes back to its time at the press, so the drag towards the launcher
    // leaves no shift behind.
    arrange_moves_detail::moveKeepingLength (*clip, startAtPress);
    onClipDroppedOnLauncher (laneNames[lane], clip.get(), hit, e.mods.isAltDown());

    // The alt copy lies exactly where the original has just been put back, so one has to give way.
    // This applies only if the callback left the clip on its track.
    if (altCopyLeft && lane < laneTracks.size() && laneTracks[lane] != nullptr
        && laneTracks[lane]->getClips().contains (clip.get()))
    {
        dawsession::clearClipOverlaps (*laneTracks[lane], clip.get());

        if (clipSetChanged())
            rebuildClips();
    }

    resetClipMoveState();
    return true;
}

void ArrangeView::releaseAudioMove (const juce::MouseEvent&)
{
    te::Clip::Ptr clip (pressedBox->clip.get());
    const int lane = pressedBox->lane;
    const int n = ordinaryLaneCount();
    // Every row below the ordinary lanes counts as the first one after them. With 4 lanes, a drag
    // from lane 2 to row 7 becomes row 4, a shift of 2, and a sibling on lane 1 goes to row 3.
    const int r = std::min (n, moveTargetRow);
    const int d = r >= 0 ? r - lane : 0;

    juce::Array<te::Clip*> clips { clip.get() };
    juce::Array<int> rows { lane + d };
    // The arrays hold raw pointers; these references keep the clips alive while the calls below
    // change tracks and clip lists.
    std::vector<te::Clip::Ptr> held { clip };

    for (const auto& sibling : groupSibs)
    {
        clips.add (sibling.clip.get());
        rows.add (sibling.lane + d);
        held.push_back (sibling.clip);
    }

    int highest = rows.getFirst();

    for (const int row : rows)
        highest = std::max (highest, row);

    // The lowest clip on screen decides, not the pressed one. With 4 lanes, moving lane 0 to 2
    // takes a sibling from lane 3 to row 5, so the whole group goes to the callback.
    if (highest >= n && onClipsDroppedToNewTracks != nullptr)
        onClipsDroppedToNewTracks (clips, rows);
    else
        finishGroupMoveOf (clip.get(), lane, r);
}

void ArrangeView::releaseNoteMove (const juce::MouseEvent& e)
{
    te::Clip::Ptr clip = noteMoveClip;
    const int from = noteMoveFromLane, row = noteMoveTargetRow;
    const int n = ordinaryLaneCount();
    const bool dragged = e.mouseWasDraggedSinceMouseDown();

    if (groupMove)
    {
        if (! dragged)
        {
            // A press on a group without a drag ends as a plain click on the lane.
            clickLane (from, {});
        }
        else if (row < n)
        {
            finishGroupMoveOf (clip.get(), from, row);
        }
        else
        {
            say (arrange_moves_detail::noMidiTrackThere());
            // Passing the source lane as the target gives no lane shift, but the new times stay
            // and their overlaps are still cleared.
            finishGroupMoveOf (clip.get(), from, from);
        }

        return;
    }

    bool refused = false;

    if (row >= 0 && row != from && row < n)
    {
        if (const auto lock = frozenLaneLock (row); lock.isNotEmpty())
        {
            say (frozenLine (lock, "that track"));
            // A refusal does not return; it goes on to the clean-up below, because the clip may
            // have moved in time on its own lane.
            refused = true;
        }
        else if (laneTracks[row] != nullptr && dawsession::trackTakesMidiClips (*laneTracks[row]))
        {
            moveClipToLane (clip.get(), row, from);
            return;
        }
        else
        {
            say (arrange_moves_detail::audioTrackRefusal());
            refused = true;
        }
    }
    else if (row >= n)
    {
        say (arrange_moves_detail::noMidiTrackThere());
        refused = true;
    }

    if ((refused || dragged) && from >= 0 && from < laneTracks.size() && laneTracks[from] != nullptr)
    {
        if (laneTracks[from]->getClips().contains (clip.get()))
            dawsession::clearClipOverlaps (*laneTracks[from], clip.get());

        rebuildClips();
    }
}

// Settles the pressed clip and its siblings as one unit. It limits the lane shift, checks every
// target, moves the clips and then clears overlaps.
void ArrangeView::finishGroupMoveOf (te::Clip* pressed, int fromLane, int toRow)
{
    if (pressed == nullptr)
        return;

    struct Entry
    {
        te::Clip::Ptr clip;
        int lane = -1;
    };

    // Drops siblings whose clip is no longer in the list of a track shown as a lane.
    const auto onLaneTracks = [this] (const te::Clip* clip)
    {
        auto* track = dynamic_cast<te::AudioTrack*> (clip->getClipTrack());
        return track != nullptr && laneTracks.contains (track) && track->getClips().contains (const_cast<te::Clip*> (clip));
    };

    std::vector<Entry> entries { { pressed, fromLane } };

    for (const auto& sibling : groupSibs)
        if (sibling.clip != nullptr && onLaneTracks (sibling.clip.get()))
            entries.push_back ({ sibling.clip, sibling.lane });

    int d = toRow >= 0 ? toRow - fromLane : 0;
    int lowest = fromLane, highest = fromLane;

    for (const auto& entry : entries)
    {
        lowest = std::min (lowest, entry.lane);
        highest = std::max (highest, entry.lane);
    }

    const int n = ordinaryLaneCount();
    const int last = std::max (n - 1, 0);
    // Keeps the whole group inside the ordinary lanes. With 6 lanes and clips on lanes 1 to 3, the
    // shift may run from -1 to 2, so a request for 4 becomes 2. If a clip already lies below the
    // last ordinary lane, the range can be empty and the shift is 0.
    d = -lowest <= last - highest ? juce::jlimit (-lowest, last - highest, d) : 0;

    if (d != 0)
    {
        // All targets are checked before any clip moves, so one refusal cancels the lane shift for
        // the whole group and the clips are not spread over wrong lanes.
        for (const auto& entry : entries)
        {
            const int p = entry.lane + d;

            if (p < 0 || p >= laneTracks.size() || laneTracks[p] == nullptr)
                continue;

            const bool audio = dynamic_cast<te::AudioClipBase*> (entry.clip.get()) != nullptr;
            const bool takesMidi = dawsession::trackTakesMidiClips (*laneTracks[p]);
            juce::String refusal;

            if (p < (int) laneIsGroupHead.size() && laneIsGroupHead[(size_t) p])
                refusal = juce::String::fromUTF8 ("that row is a group \xe2\x80\x94 a clip goes on one of its tracks");
            else if (audio && takesMidi)
                refusal = juce::String::fromUTF8 ("that is a MIDI track \xe2\x80\x94 audio clips go on audio tracks");
            else if (! audio && ! takesMidi)
                refusal = arrange_moves_detail::audioTrackRefusal();
            else if (p != entry.lane)
                if (const auto lock = frozenLaneLock (p); lock.isNotEmpty())
                    refusal = frozenLine (lock, "that track");

            if (refusal.isNotEmpty())
            {
                say (refusal);
                d = 0;
                break;
            }
        }
    }

    if (d != 0)
    {
        for (auto& entry : entries)
        {
            const int p = entry.lane + d;

            // The lane is updated only when the move succeeded, so the overlap pass below looks at
            // the track that really holds the clip.
            if (p >= 0 && p < n && laneTracks[p] != nullptr && entry.clip->moveTo (*laneTracks[p]))
                entry.lane = p;
        }
    }

    // The boxes are made again when clips changed lanes, or when clearing the overlaps
    // changed a clip list (a clip cut away or split); a move in time alone keeps them (a
    // rebuild of a large edit costs far more than the move).
    bool listsChanged = false;

    for (const auto& entry : entries)
    {
        if (entry.lane < 0 || entry.lane >= laneTracks.size() || laneTracks[entry.lane] == nullptr)
            continue;

        auto& track = *laneTracks[entry.lane];

        // Clearing the overlaps of an earlier entry may have removed this clip from the track.
        if (! track.getClips().contains (entry.clip.get()))
            continue;

        // Comparing the version before and after shows whether clearing changed the list, without
        // comparing the clips.
        const auto version = track.getClipListVersion();
        dawsession::clearClipOverlaps (track, entry.clip.get());
        listsChanged = listsChanged || track.getClipListVersion() != version;
    }

    if (d != 0 || (listsChanged && clipSetChanged()))
        rebuildClips();
    else
        repaint();
}

void ArrangeView::moveClipToLane (te::Clip* clip, int toLane, int fromLane)
{
    if (clip == nullptr || toLane < 0 || toLane >= laneTracks.size() || toLane == fromLane || laneTracks[toLane] == nullptr)
        return;

    // The reference keeps the clip alive while it passes from one track's list to the other's.
    te::Clip::Ptr held (clip);

    // Overlaps are cleared only if the clip really arrived; the boxes are rebuilt either way.
    if (held->moveTo (*laneTracks[toLane]))
        dawsession::clearClipOverlaps (*laneTracks[toLane], held.get());

    rebuildClips();
}
