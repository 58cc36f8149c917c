#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/Clip.h"

#include "daw/app/StoredIds.h"

/** The launcher deck's read-only view of the edit: a channel is an audio track, a pad one
    of its clip slots (its index is its scene), and the properties the workstation stores
    for the deck on the edit, its tracks and slot clips. Message thread; nothing here keeps
    state of its own, and only setDeckAlt changes the edit (outside the undo history). */
namespace dawsession
{
    /** The pad's loop start in beats into the clip ("pelvaronLoopStartBeats"), never below 0. */
    double slotLoopStartBeats (const tracktion::engine::Clip&);
    /** The pad's loop length override in beats ("pelvaronLoopLenBeats"), never below 0; 0
        means the pad follows the loop-length grid. */
    double slotLoopLenOverrideBeats (const tracktion::engine::Clip&);
    /** The transpose applied to a slot MIDI clip's notes; 0 for any other clip. */
    int slotMidiTranspose (tracktion::engine::Clip&);
    /** An audio clip's loop-info beats when it has some; otherwise the clip's length in
        beats, at least 1. */
    double fullSlotLoopBeats (tracktion::engine::Clip&);
    /** The time signature's numerator at the transport's position; 1 below 2. */
    double deckBeatsPerBar (tracktion::engine::Edit&);

    /** The pad queued to play (the first one wins), else the first playing one not queued
        to stop; -1 for none. */
    int playingSlotIndex (tracktion::engine::AudioTrack&);
    /** The channel's active pad: the playing one, else the clip last launched (by item
        id, or by the older stored index), else the first filled pad; -1 for none. */
    int activeAltSlot (tracktion::engine::AudioTrack&);
    /** Remembers the pad launched on a channel, by its clip's item id, without undo. */
    void setDeckAlt (tracktion::engine::Track&, int slot);

    /** How many audio tracks (bus and return tracks included) are in slot mode. */
    int slotModeTrackCount (tracktion::engine::Edit&);
    /** Whether any slot clip plays; then earliestStartBeat (when given) receives the
        earliest edit beat from which a playing clip has played (0 for one without a played
        range). Left alone when nothing plays. */
    bool anySlotPlaying (tracktion::engine::Edit&, double* earliestStartBeat = nullptr);
    /** Whether any slot clip plays or has a play or a stop queued. */
    bool anyLaunchedClipActive (tracktion::engine::Edit&);
    /** A signature of the launcher's state: every track's slot mode and every slot clip's
        playing and queued state. Equal exactly when none of them changed (up to hash
        collisions). Message thread. */
    juce::uint64 launchStateSignature (tracktion::engine::Edit&);
}
