#pragma once

#include <juce_core/juce_core.h>

#include "engine/core/TimeTypes.h"

#include <functional>

namespace tracktion::engine
{
class AudioTrack;
class Clip;
class ClipOwner;
class ClipTrack;
class Edit;
class DeviceChainPlugin;
}

/** A track's clips kept in time order and free of overlaps, and the ways clips are placed:
    copied into a track or a launcher slot, given an earlier start with their content left
    where it is, and dropped onto tracks (new ones made as needed). Message thread; every
    change goes through the edit's undo manager. */
namespace dawsession
{
    /** The shortest piece a cut may leave at time `seconds`: a sixteenth of the beat there,
        at least 50 ms (50 ms when the beat has no usable length). */
    double minimumPieceSeconds (const tracktion::engine::Edit&, double seconds);

    /** Puts the track's state children in order (other kinds, automation tracks, clips by
        start, plug-ins, outputs, modifiers), keeping equal ones in place. Records nothing
        when they already are in that order. */
    void sortClipsNow (tracktion::engine::ClipTrack&);

    /** sortClipsNow on every audio track and the arranger's sections: what the brain reads by
        index after a command stands in time order. */
    void sortEveryTracksClips (tracktion::engine::Edit&);

    /** Cuts away every other clip of the track under `placed`: a clip that would keep a
        piece of at least the minimum piece on one side is trimmed (split in two when both
        sides stay), one that would keep none is removed. Clips that only touch it (within
        1e-6 s) are left alone; `placed` itself never changes. */
    void clearClipOverlaps (tracktion::engine::ClipTrack&, tracktion::engine::Clip* placed);

    /** A copy of the clip with new ids, placed into the owner (a track or a launcher slot);
        a clip that did not loop does not loop in a slot either. Null when refused. */
    tracktion::engine::Clip* cloneClipInto (tracktion::engine::ClipOwner&, tracktion::engine::Clip& source);

    /** The earliest start the clip can have while its content stays where it is: 0 for a
        MIDI clip and for a looping audio clip, else where its file's first sample plays. */
    double clipEarliestStartSeconds (const tracktion::engine::Clip&);

    /** Moves the clip's start with its content fixed in time; a start before the content's
        first moment stops there, except for a looping clip (its loop repeats further left,
        aligned) and a MIDI clip (extended). Answers the clip's position afterwards. */
    tracktion::engine::ClipPosition setClipStartKeepingContent (tracktion::engine::Clip&, double newStart);

    /** Moves clips[i] to targets[i], or to new track number newTrackSlots[i] when that is
        not negative; new tracks are named "Audio N" with the smallest free numbers and
        reported through onNewTrack. Only wave clips of the edit's audio tracks move; each
        moved clip clears the overlaps under it. Answers the number of new tracks; 0, with
        nothing changed, for arrays of different or zero length or a drop that needs no
        new track. With openTransaction, one user-edit step "drop into new track". */
    int dropClipsToTracks (tracktion::engine::Edit&, const juce::Array<tracktion::engine::Clip*>& clips,
                           const juce::Array<tracktion::engine::AudioTrack*>& targets, const juce::Array<int>& newTrackSlots,
                           std::function<void (const juce::String& name, tracktion::engine::DeviceChainPlugin* chain)> onNewTrack,
                           bool openTransaction);
}
