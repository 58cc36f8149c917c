#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class AudioTrack; }

namespace dawsession
{
    /** The drum kit editor's live write while a pad cell is dragged: the pad at the note of
        the track's drum rack gets the gain (dB), pan (-1..1), tune (semitones) and choke group,
        or, on a kit held in the engine's sampler, the first sound at that key note does.
        Written outside the undo history (the release sends the command that records the
        change); no command is sent, and nothing happens for a track without a kit or pad. */
    void drumPadLiveSet (tracktion::engine::AudioTrack& track, int note, double gainDb, double pan, double tune, int choke);
}
