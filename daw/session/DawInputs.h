#pragma once

#include "daw/session/DawSessionDevices.h"

#include <juce_data_structures/juce_data_structures.h>
#include <optional>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class Engine;
class MidiInputDevice;
}

/** What a track records from and hears: its audio input or MIDI inputs (through the input
    instances of the edit's playback context), its monitor mode, and the audio device's
    hardware input channels. Message thread. */
namespace dawsession
{
    /** Routes the audio input of that device name to the track (empty: none), undoably;
        a track that was armed stays armed. False without a playback context or when no
        input of that name takes the track. */
    bool setTrackInput (tracktion::engine::Edit&, tracktion::engine::AudioTrack&, const juce::String& inputName);

    /** Routes the MIDI inputs of that name ("*": every one; empty: none) to the track, not
        undoably, with the preferred monitor mode on each routed input. True when one was
        routed or the name was empty. */
    bool setTrackMidiInput (tracktion::engine::Edit&, tracktion::engine::AudioTrack&, const juce::String& inputName);

    /** The MIDI input device with exactly that name, or null. */
    tracktion::engine::MidiInputDevice* findMidiInput (tracktion::engine::Engine&, const juce::String& name);

    /** True when the track has an audio input or was given the first enabled one. */
    bool ensureTrackHasWaveInput (tracktion::engine::Edit&, tracktion::engine::AudioTrack&);

    /** "off", "auto" or "in" in any case; nothing for any other text. */
    std::optional<MonitorMode> monitorModeFromName (const juce::String& name);
    /** The name of a monitor mode: "off", "auto" or "in". */
    juce::String monitorModeName (MonitorMode);

    /** Writes the mode on each of the track's input destinations that does not hold it yet;
        answers the number of destinations (0: the track has no input). */
    int setTrackMonitorMode (tracktion::engine::Edit&, tracktion::engine::AudioTrack&, MonitorMode, juce::UndoManager*);

    /** Pairs or splits ("stereo") and switches on or off ("enabled") one hardware input
        channel of the open audio device, its stereo partner with it. */
    juce::Result setAudioInChannel (tracktion::engine::Engine&, int channel, const juce::var& settings);

    /** Some armed input destination of the edit feeds an audio (not MIDI) track, so a take
        needs the audio inputs open. Reads the edit's stored input destinations only. */
    bool takeNeedsAudioInputs (tracktion::engine::Edit&);
}
