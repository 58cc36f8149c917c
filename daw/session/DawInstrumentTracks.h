#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
}

namespace dawsession
{
    /** Adds a MIDI track after the last track, named exactly `name` (the caller made it
        unique), with its device chain and, when asked, a new four-oscillator synth in INIT
        first in its plug-in list. Opens no undo transaction. Null when no track was added. */
    tracktion::engine::AudioTrack* addInstrumentTrack (tracktion::engine::Edit&, const juce::String& name, bool withSynth);
}
