#pragma once

#include "daw/commands/interpreter/Call.h"

#include <functional>

namespace tracktion::engine { class AudioTrack; }

/** What the drum commands do alike on the session and in the window, with what the session
    window adds around them (daw/commands/core/DrumSessionCommands.cpp). */
namespace drumargs
{
    /** What the session window adds around track.add_drum_kit: the name rule that also
        counts the brain's stems, what it keeps of the new track before the views rebuild, and
        the new track brought into sight after. Any may be empty. */
    struct DrumTrackHooks
    {
        std::function<juce::String (const juce::String&)> uniqueName;
        std::function<void (tracktion::engine::AudioTrack&)> added;
        std::function<void (tracktion::engine::AudioTrack&)> shown;
    };

    /** track.add_drum_kit: a MIDI track with the stock kit (or an empty kit with kit:
        "empty"), named as asked ("Drums" when not) and made unique, as one step. The host
        hears that the tracks changed and that a snapshot is owed. Answers {"ok", "track"} or
        the refusal. */
    juce::var addDrumKit (dawcmd::Call& call, const DrumTrackHooks& hooks);

    /** The track `track` names, or the `selected` one when the arguments name none; null with
        the refusal "no edit" or "no track " and the text. */
    tracktion::engine::AudioTrack* namedOrSelected (dawcmd::Call& call, const juce::String& selected, juce::var& refusal);

    /** drum_rack.promote: the plain kit of the named (else the selected) track becomes a drum
        rack, one pad chain per sound, as one step; a drum rack already is answered ok. */
    juce::var promote (dawcmd::Call& call, const juce::String& selected);

    /** pad.device_add: a built-in device (`device`) or a scanned plug-in (`name`) at the end
        of the chain of the pad at `note` on the named (else the selected) track, promoting a
        plain kit first, as one step. */
    juce::var padDeviceAdd (dawcmd::Call& call, const juce::String& selected);
}
