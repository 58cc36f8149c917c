#pragma once

#include "daw/commands/interpreter/Call.h"

namespace tracktion::engine { class AudioTrack; }

/** What the drum commands do (daw/commands/core/DrumSessionCommands.cpp). */
namespace drumargs
{
    /** track.add_drum_kit: a MIDI track with the stock kit (or an empty kit with kit:
        "empty"), named as asked ("Drums" when not) and made unique beside the names the host
        holds, as one step. The host takes the track in (`trackMade`), hears that the tracks
        changed, shows the track (`trackShown`) and hears that a snapshot is owed. Answers
        {"ok", "track"} or the refusal. */
    juce::var addDrumKit (dawcmd::Call& call);

    /** The track `track` names, or the `selected` one when the arguments name none; null with
        the refusal "no edit" or "no track " and the text. */
    tracktion::engine::AudioTrack* namedOrSelected (dawcmd::Call& call, const juce::String& selected, juce::var& refusal);

    /** drum_rack.promote: the plain kit of the named (else the focused) track becomes a drum
        rack, one pad chain per sound, as one step; a drum rack already is answered ok. */
    juce::var promote (dawcmd::Call& call);

    /** pad.device_add: a built-in device (`device`) or a scanned plug-in (`name`) at the end
        of the chain of the pad at `note` on the named (else the focused) track, promoting a
        plain kit first, as one step. */
    juce::var padDeviceAdd (dawcmd::Call& call);
}
