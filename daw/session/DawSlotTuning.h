#pragma once

namespace tracktion::engine
{
class AudioClipBase;
class AudioTrack;
}

/** Pitch of the clips in a track's launcher slots (the launcher's own slot operations
    grow these). Message thread; the caller opens the undo step. */
namespace dawsession
{
    /** The audio clip in the track's slot of a scene, or null. */
    tracktion::engine::AudioClipBase* slotAudioClipAt (tracktion::engine::AudioTrack&, int scene);

    /** Pitches the slot's audio clip (clamped to -48..48 semitones), arming the stretcher
        for it and releasing it when nothing needs it; false when the slot holds none. A
        value equal to the clip's pitch writes nothing. */
    bool tuneSlotClip (tracktion::engine::AudioTrack&, int scene, double semitones);

    /** Transposes the slot's MIDI clip so that its notes stand the given whole semitones
        (-48..48) from where they were loaded: the notes move by the difference to the
        transpose already applied, which the clip keeps. False when the slot holds none or a
        note would leave 0..127 (then no note moves). */
    bool tuneSlotMidiClip (tracktion::engine::AudioTrack&, int scene, double semitones);
}
