// The arrangement's clip cache: the lane list and one box per clip, rebuilt from the edit,
// and the cheap check that tells when the edit changed underneath it.
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/ArrangePaintKeep.h"

#include "daw/snapshot/ArrangeRows.h"

#include "engine/io/SmartThumbnail.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"

#include <map>
#include <unordered_set>

namespace te = tracktion::engine;

namespace arrange_cache_detail
{
    // The constant is odd, so multiplying by it modulo 2^64 gives different results for different
    // addresses.
    constexpr juce::uint64 golden = 0x9E3779B97F4A7C15ull;

    juce::uint64 identity (const void* object)
    {
        return (juce::uint64) reinterpret_cast<std::uintptr_t> (object);
    }

    juce::uint64 splitMix (juce::uint64 x)
    {
        // The SplitMix64 finishing steps spread each input bit over the whole word. Without them,
        // combining similar ids by XOR would let their bits cancel out easily.
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBull;
        x ^= x >> 31;
        return x;
    }
}

namespace arrange_cache_detail
{
    /** The quick fingerprint and the identity signature. */
    struct Marks
    {
        juce::uint64 fingerprint = 0, signature = 0;
    };

    /** One track's share: its own identity and its clips' in the fingerprint, its (track,
        clip id) pairs in the signature. Reads the track's lists, never a clip object. */
    ArrangeView::TrackMark markOf (const te::AudioTrack& track)
    {
        // XOR makes both values independent of clip order. A clip that moves to another track
        // leaves the combined fingerprint unchanged, since the same addresses are folded in. The
        // signature does change, because each id is mixed with its track's address first.
        ArrangeView::TrackMark mark;
        mark.track = &track;
        mark.trackId = track.itemID.getRawID();
        mark.version = track.getClipListVersion();

        const auto trackPart = identity (&track) * golden;
        mark.fingerprint = trackPart;

        for (auto* clip : track.getClips())
            mark.fingerprint ^= identity (clip) * golden;

        for (auto id : track.getClipItemIDs())
            mark.signature ^= splitMix (trackPart ^ id);

        mark.clips = track.getClips().size();
        return mark;
    }

    /** Folds the tracks' shares together; `cache` (may be null) keeps the shares of tracks
        whose clip lists did not change since the last call. */
    Marks marksOf (te::Edit& e, std::vector<ArrangeView::TrackMark>* cache)
    {
        juce::uint64 f = 0, n = 0, signature = 0;
        size_t i = 0;

        for (auto* track : te::getAudioTracks (e))
        {
            ArrangeView::TrackMark fresh;
            const ArrangeView::TrackMark* mark = &fresh;

            if (cache != nullptr)
            {
                if (i >= cache->size())
                    cache->emplace_back();

                auto& kept = (*cache)[i];

                // The id is checked along with the address because a new track can be allocated
                // where a deleted one was. The version then tells whether the clip list itself
                // changed.
                if (kept.track != track || kept.trackId != track->itemID.getRawID() || kept.version != track->getClipListVersion())
                    kept = markOf (*track);

                mark = &kept;
            }
            else
            {
                fresh = markOf (*track);
            }

            f ^= mark->fingerprint;
            signature ^= mark->signature;
            // The extra one per track makes empty tracks count too: tracks with 2, 0 and 5 clips
            // give 10. Below, the sum goes into the top 16 bits of the fingerprint.
            n += (juce::uint64) mark->clips + 1;
            ++i;
        }

        // Drops the shares of tracks that are gone from the end of the list.
        if (cache != nullptr)
            cache->resize (i);

        return { f ^ (n << 48), signature };
    }
}

juce::uint64 ArrangeView::quickFingerprint (te::Edit& e)
{
    return arrange_cache_detail::marksOf (e, nullptr).fingerprint;
}

juce::uint64 ArrangeView::clipIdSignature() const
{
    return arrange_cache_detail::marksOf (edit, nullptr).signature;
}

void ArrangeView::rebuildClips()
{
    // 1. What must survive, by clip identity (the lane heights survive by track identity).
    te::Clip* const draggedWas = pressedBox != nullptr ? pressedBox->clip : nullptr;
    // The gesture is saved as clip pointers and plain values, because the boxes are deleted below
    // and pressedBox would be left pointing at one of them. The old clip pointers may be stale by
    // now, so later steps only compare them with the clips in the new boxes.
    const Mode pressModeWas = pressMode;
    const bool groupMoveWas = groupMove;
    const auto siblingsWas = groupSibs;
    te::Clip* const movingWas = noteMoveClip;
    const float grabWas = noteMoveGrabOffsetY;
    te::Clip* const editingWas = noteTrimClip;
    const bool editFlagWas = noteTrimStartEdge;
    const bool marqueeWas = marqueeActive, pendingMoveWas = pendingSelectionMove, timeSelectionWas = timeSelection.active;
    const bool altWas = dragAlt, shiftWas = dragShift, commandWas = dragCommand;

    // 2. Clear.
    laneTracks.clearQuick();
    laneIsGroupHead.clear();
    laneInGroup.clear();
    laneGroups.clearQuick();
    laneNames.clearQuick();
    returnLaneCount = 0;
    shownBox = pressedBox = hoverBox = nullptr;
    clipBoxes.clear();
    midiBoxes.clear();
    stepBoxes.clear();
    laneBoxStart.clear();
    boxPlaces.clear();
    placesRead.clear();
    // The boxes are cleared before this is replaced, as their thumbnails were given a pointer to
    // its change counter. It must exist again before addLane hands that counter to the new
    // thumbnails.
    paintKeep = std::make_unique<PaintKeep>();
    pressMode = Mode::none;
    moveTargetRow = noteMoveTargetRow = -1;
    groupMove = false;
    groupSibs.clear();
    noteMoveClip = noteTrimClip = takePickClip = compBoundaryClip = nullptr;
    noteMoveFromLane = noteTrimLane = -1;
    noteTrimStartEdge = false;
    dragAlt = dragShift = dragCommand = false;
    markerDragId = {};
    sectionMoveClip = sectionResizeClip = nullptr;
    // Take picking, comp boundaries, marker drags and section drags are not saved above, so a
    // rebuild ends them.
    takePickIndex = compBoundaryIndex = -1;
    marqueeActive = pendingSelectionMove = timeSelection.active = false;

    // 3, 4.
    clipIdSignatureAtRebuild = clipIdSignature();
    ensureViewLen (editLengthSeconds(), false);

    // 5, 6. Lanes of tracks and groups, then the returns.
    const auto addLane = [this] (te::AudioTrack* track, bool group, int depth, const juce::String& groupName)
    {
        // The lane number is taken before the track is added. All lane lists grow together here,
        // so one index fits them all.
        const int lane = laneTracks.size();
        laneBoxStart.push_back (clipBoxes.size());
        laneTracks.add (track);
        laneIsGroupHead.push_back (group);
        laneInGroup.push_back (depth);
        laneGroups.add (groupName);
        laneNames.add (track->getName());

        for (auto* clip : track->getClips())
        {
            // Only audio clips get a full box with a thumbnail; MIDI and step clips keep just
            // their lane and clip. A clip of another kind gets no box.
            if (auto* audio = dynamic_cast<te::AudioClipBase*> (clip))
            {
                auto* box = clipBoxes.add (new ClipBox());
                box->lane = lane;
                box->clip = audio;
                const auto file = audio->getAudioFile();
                box->file = file.getFile();
                box->thumbnail = std::make_unique<te::SmartThumbnail> (edit.engine, file, *this, &edit);
                box->thumbnail->countChangesIn (&paintKeep->thumbnailChanges);
            }
            else if (dynamic_cast<te::MidiClip*> (clip) != nullptr)
            {
                midiBoxes.push_back ({ lane, clip });
            }
            else if (dynamic_cast<te::StepClip*> (clip) != nullptr)
            {
                stepBoxes.push_back ({ lane, clip });
            }
        }
    };

    for (const auto& row : dawsession::arrangeRows (edit, layout.foldedGroups))
        if (row.track != nullptr)
            addLane (row.track, row.isBusHeader, row.indent > 0 ? 1 : 0, row.bus);

    for (auto* track : te::getAudioTracks (edit))
    {
        if (track->getName().startsWith ("return:"))
        {
            addLane (track, false, 0, {});
            ++returnLaneCount;
        }
    }

    // The closing entry lets lane i own the boxes from laneBoxStart[i] up to laneBoxStart[i + 1].
    // Lanes with 3, 0 and 2 audio clips give 0, 3, 3, 5.
    laneBoxStart.push_back (clipBoxes.size());

    // 7. Lane heights: a lane keeps its track's height; a new one gets the new-lane height.
    layout.carryHeights (laneTracks, returnLaneCount);
    layout.ensure (laneTracks.size());
    juce::Array<bool> groupFlags;

    for (const bool isGroup : laneIsGroupHead)
        groupFlags.add (isGroup);

    layout.setGroupLanes (groupFlags);
    const auto area = laneArea();
    layout.lanesTop = area.getY();
    layout.fit (masterTop());

    // 8. Restore by clip identity.
    const auto boxOf = [this] (const te::Clip* clip) -> ClipBox*
    {
        for (auto* box : clipBoxes)
            if (box->clip == clip)
                return box;

        return nullptr;
    };

    const auto laneOfAny = [this, &boxOf] (const te::Clip* clip)
    {
        if (auto* box = boxOf (clip))
            return box->lane;

        return laneOfMidiOrStep (clip);
    };

    const auto restoreSiblings = [&]
    {
        groupMove = groupMoveWas;

        for (auto sibling : siblingsWas)
        {
            // Siblings get their new lane numbers here, and those whose clip has no box any more
            // are left out.
            sibling.lane = laneOfAny (sibling.clip);

            if (sibling.lane >= 0)
                groupSibs.push_back (sibling);
        }
    };

    // Set once a gesture has been taken up again. restoreSiblings appends to groupSibs, so the
    // later branches test this flag to avoid adding the siblings twice.
    bool dragBack = false;
    // The selected box comes back from the clip selection the view shows; an audio clip that
    // went (or has no box now) leaves it.
    auto* const selectedWas = arrangeSelection.clips.first (edit);

    if (auto* box = selectedWas != nullptr ? boxOf (selectedWas) : nullptr)
        selectClipBox (box);
    else if (selectedNoteClip == nullptr && (selectedWas == nullptr || dynamic_cast<te::AudioClipBase*> (selectedWas) != nullptr))
        selectClipBox (nullptr);

    if (draggedWas != nullptr)
    {
        if (auto* box = boxOf (draggedWas))
        {
            pressedBox = box;
            pressMode = pressModeWas;
            restoreSiblings();
            dragBack = true;
        }
    }

    if (movingWas != nullptr)
    {
        if (const int lane = laneOfMidiOrStep (movingWas); lane >= 0)
        {
            noteMoveClip = movingWas;
            noteMoveFromLane = lane;
            noteMoveGrabOffsetY = grabWas;

            if (! dragBack)
                restoreSiblings();

            dragBack = true;
        }
    }

    if (editingWas != nullptr)
    {
        if (const int lane = laneOfMidiOrStep (editingWas); lane >= 0)
        {
            noteTrimClip = editingWas;
            noteTrimLane = lane;
            noteTrimStartEdge = editFlagWas;

            if (! dragBack)
                restoreSiblings();

            dragBack = true;
        }
    }

    // 9. A marquee or a range press keeps the time selection; otherwise it is gone.
    if (marqueeWas)
        marqueeActive = timeSelection.active = timeSelectionWas;

    if (pendingMoveWas)
        pendingSelectionMove = timeSelection.active = timeSelectionWas;

    // 10.
    if (dragBack)
    {
        // The modifier keys matter only to a gesture that goes on. If its clip is gone, they stay
        // cleared and the drag is over.
        dragAlt = altWas;
        dragShift = shiftWas;
        dragCommand = commandWas;
        gestureZoom = std::max (viewLen, 1.0);
    }

    repaint();
}

int ArrangeView::laneOfMidiOrStep (const te::Clip* clip) const
{
    for (const auto* boxes : { &midiBoxes, &stepBoxes })
        for (const auto& box : *boxes)
            if (box.clip == clip)
                return box.lane;

    return -1;
}

void ArrangeView::resyncIfEditChanged()
{
    // The normal path: one walk over the tracks, reading only the shares of tracks whose
    // clip lists changed, then two comparisons.
    const auto [fingerprint, signature] = arrange_cache_detail::marksOf (edit, &trackMarks);

    // Nothing changed and no check is waiting, or one is waiting but the gesture still runs. Once
    // the gesture ends, a waiting check gets past this line even with equal marks.
    if (fingerprint == trackClipHash && signature == clipIdSignatureAtRebuild && (! resyncPending || gestureUnderway()))
        return;

    trackClipHash = fingerprint;

    // The deep check: only when something moved, or a check waits.
    std::unordered_set<const void*> tracks, clips;
    int clipCount = 0;

    for (auto* track : te::getAudioTracks (edit))
    {
        tracks.insert (track);

        for (auto* clip : track->getClips())
            clips.insert (clip);
    }

    // A track in laneTracks may already be deleted, so its pointer is only looked up in the set of
    // live tracks and not followed.
    for (auto* track : laneTracks)
    {
        if (tracks.count (track) == 0)
        {
            rebuildClips();
            return;
        }
    }

    // A box whose clip has gone forces a rebuild even in the middle of a gesture, because drawing
    // or dragging it would use a dead pointer. rebuildClips then takes up the gesture again if its
    // own clip survived.
    for (auto* box : clipBoxes)
        if (clips.count (box->clip) == 0)
        {
            rebuildClips();
            return;
        }

    for (const auto* boxes : { &midiBoxes, &stepBoxes })
        for (const auto& box : *boxes)
            if (clips.count (box.clip) == 0)
            {
                rebuildClips();
                return;
            }

    // What a rebuild now would add can wait until the gesture ends.
    if (gestureUnderway())
    {
        // The new fingerprint is already stored, so this flag is what keeps the postponed check
        // from being forgotten.
        resyncPending = true;
        return;
    }

    resyncPending = false;

    // Following the track pointers is allowed now, since each was found among the live tracks
    // above. Only lanes on show are counted, so tracks without a lane do not upset the comparison.
    for (auto* track : laneTracks)
        clipCount += track->getClips().size();

    // A higher count reveals an added clip. The signature covers what a count misses, such as a
    // clip moved from one lane to another, which leaves the total the same.
    if (clipCount != clipBoxes.size() + (int) midiBoxes.size() + (int) stepBoxes.size() || clipIdSignatureAtRebuild != signature)
        rebuildClips();
}
