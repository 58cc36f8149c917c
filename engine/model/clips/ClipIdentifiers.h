#pragma once

#include "../Identifiers.h"

/** The names of clip trees and their properties: clip types, position and looping,
    audio-clip warp and sound settings, takes and comps, clip effects, step patterns and
    chord progressions. Names the edit core already defines (name, colour, id, mute ...)
    come from Identifiers.h. Where a name is shared with another part of the engine under
    the same stored text ("type", "mode", "frequency"), it has a clip-specific C++ name here. */
namespace tracktion::engine::IDs
{
#define QUORVEL_CLIP_ID(name) inline const juce::Identifier name (#name);
#define QUORVEL_CLIP_ID_AS(cppName, stored) inline const juce::Identifier cppName (stored);

    // Clip tree types
    QUORVEL_CLIP_ID (AUDIOCLIP)
    QUORVEL_CLIP_ID (MIDICLIP)
    QUORVEL_CLIP_ID (STEPCLIP)
    QUORVEL_CLIP_ID (CHORDCLIP)
    QUORVEL_CLIP_ID (MARKERCLIP)
    QUORVEL_CLIP_ID (ARRANGERCLIP)

    // Position, identity and looping (every clip)
    QUORVEL_CLIP_ID (start)
    QUORVEL_CLIP_ID (length)
    QUORVEL_CLIP_ID (offset)
    QUORVEL_CLIP_ID (source)
    QUORVEL_CLIP_ID (linkID)
    QUORVEL_CLIP_ID (sync)
    QUORVEL_CLIP_ID (loopStart)
    QUORVEL_CLIP_ID (loopLength)
    QUORVEL_CLIP_ID (loopStartBeats)
    QUORVEL_CLIP_ID (loopLengthBeats)
    QUORVEL_CLIP_ID (proxyAllowed)
    QUORVEL_CLIP_ID (markerID)

    // Audio clips: warp and sound
    QUORVEL_CLIP_ID (gain)
    QUORVEL_CLIP_ID (autoTempo)
    QUORVEL_CLIP_ID (autoPitch)
    QUORVEL_CLIP_ID (autoPitchMode)
    QUORVEL_CLIP_ID (warpTime)
    QUORVEL_CLIP_ID (speed)
    QUORVEL_CLIP_ID (pitchChange)
    QUORVEL_CLIP_ID (transpose)
    QUORVEL_CLIP_ID (elastiqueMode)
    QUORVEL_CLIP_ID (isReversed)
    QUORVEL_CLIP_ID (fadeIn)
    QUORVEL_CLIP_ID (fadeOut)
    QUORVEL_CLIP_ID (fadeInType)
    QUORVEL_CLIP_ID (fadeOutType)
    QUORVEL_CLIP_ID (LOOPINFO)
    QUORVEL_CLIP_ID (numBeats)
    QUORVEL_CLIP_ID (oneShot)
    QUORVEL_CLIP_ID (numerator)
    QUORVEL_CLIP_ID (denominator)
    QUORVEL_CLIP_ID (rootNote)
    QUORVEL_CLIP_ID (WARPTIME)
    QUORVEL_CLIP_ID (WARPMARKER)
    QUORVEL_CLIP_ID (sourceTime)
    QUORVEL_CLIP_ID_AS (warpMarkerTime, "warpTime")

    // Takes and comps
    QUORVEL_CLIP_ID (TAKES)
    QUORVEL_CLIP_ID (TAKE)
    QUORVEL_CLIP_ID (COMPS)
    QUORVEL_CLIP_ID (COMPSECTION)
    QUORVEL_CLIP_ID (isComp)
    QUORVEL_CLIP_ID (takeIndex)
    QUORVEL_CLIP_ID (endTime)
    QUORVEL_CLIP_ID (currentTake)
    QUORVEL_CLIP_ID (showingTakes)

    // Clip effects
    QUORVEL_CLIP_ID (EFFECTS)
    QUORVEL_CLIP_ID (EFFECT)
    QUORVEL_CLIP_ID_AS (effectType, "type")
    QUORVEL_CLIP_ID_AS (effectPlugin, "PLUGIN")
    QUORVEL_CLIP_ID_AS (effectPluginType, "type")
    QUORVEL_CLIP_ID_AS (effectFrequency, "frequency")
    QUORVEL_CLIP_ID_AS (effectMode, "mode")

    // MIDI clips
    QUORVEL_CLIP_ID (SEQUENCE)
    QUORVEL_CLIP_ID (GROOVE)
    QUORVEL_CLIP_ID (current)
    QUORVEL_CLIP_ID (userStrength)
    QUORVEL_CLIP_ID (grooveStrength)
    QUORVEL_CLIP_ID (mpeMode)
    QUORVEL_CLIP_ID (volDb)
    QUORVEL_CLIP_ID (midiChannel)

    // Step clips
    QUORVEL_CLIP_ID (CHANNELS)
    QUORVEL_CLIP_ID (CHANNEL)
    QUORVEL_CLIP_ID (PATTERNS)
    QUORVEL_CLIP_ID (PATTERN)
    QUORVEL_CLIP_ID (note)
    QUORVEL_CLIP_ID (numNotes)
    QUORVEL_CLIP_ID (noteLength)
    QUORVEL_CLIP_ID (pattern)
    QUORVEL_CLIP_ID (velocities)
    QUORVEL_CLIP_ID (gates)
    QUORVEL_CLIP_ID (probabilities)
    QUORVEL_CLIP_ID (sequence)

    // Chord clips
    QUORVEL_CLIP_ID (PATTERNGENERATOR)
    QUORVEL_CLIP_ID (PROGRESSION)
    QUORVEL_CLIP_ID (PROGRESSIONITEM)
    QUORVEL_CLIP_ID (chordName)
    QUORVEL_CLIP_ID (lengthInBeats)

#undef QUORVEL_CLIP_ID_AS
#undef QUORVEL_CLIP_ID
}
