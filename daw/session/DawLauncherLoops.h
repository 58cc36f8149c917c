#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/Clip.h"

/** The loop every looping pad plays, its play mode and its follow action. A pad's loop
    region is a start into the clip's source and a length, the length taken in this order
    from the pad's own override, the deck-wide launcher loop length in bars, or the clip's
    whole length. Message thread; the musical values go through the edit's undo manager
    (callers open the transaction). */
namespace dawsession
{
    /** Sets the clip's loop range from its region and the loop length in bars (0: the whole
        clip). A clip that does not loop stays one-shot unless force is set. The bar counts
        the time signature at atBeat (the transport's position when negative). */
    void applyLoopBarsToClip (tracktion::engine::Edit&, tracktion::engine::Clip&, double bars, bool force, double atBeat);

    /** The deck's loop length in bars as the edit stores it (0: each clip's own length). */
    double deckLoopBars (tracktion::engine::Edit&);

    /** Stores the deck's loop length, re-applies it to every slot clip that loops and sets
        the launch quantisation to match; answers the slot clips visited. */
    int applyLauncherLoopLength (tracktion::engine::Edit&, double bars);

    /** Sets (a value of 0 or more) or leaves (a negative one) a pad's loop start and length
        override; a length of 0 makes the pad follow the loop grid again. False without a
        clip that can loop. */
    bool setSlotLoopRegion (tracktion::engine::AudioTrack&, int slot, double startBeats, double lengthBeats);

    /** Makes the window a clip showed in the arrangement the pad's loop region. */
    void seedSlotRegionFromClipWindow (tracktion::engine::Edit&, tracktion::engine::Clip&);

    /** loop 1: loops with the current loop length, 0: one-shot, other: unchanged; an audio
        pad's auto-tempo is switched on. False without a clip. */
    bool setSlotPlayMode (tracktion::engine::AudioTrack&, int slot, int loop, int autoTempo);

    /** Sets a pad's one follow action by the engine's name or a short name ("next", "stop",
        "again" …), after a number of loops (at least 1); "none" clears it. Answers the
        engine's name of the action set, or empty (nothing changed) without a clip, for an
        unknown name and for globalReturnToArrangement. */
    juce::String setSlotFollowAction (tracktion::engine::AudioTrack&, int slot, const juce::String& action, double afterLoops);
}
