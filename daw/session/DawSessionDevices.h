#pragma once

#include "engine/devices/InputDevice.h"

#include <optional>
#include <utility>

namespace tracktion::engine
{
class Engine;
class Track;
class Edit;
class AuxSendPlugin;
class SelectionManager;
class WaveInputDevice;
}

/** Puts the engine's audio and MIDI devices into the state the workstation wants. They
    keep nothing: each call reads the live preferences and the engine and writes the
    engine. Message thread only. */
namespace dawsession
{
    using MonitorMode = tracktion::engine::InputDevice::MonitorMode;

    /** Drops the input device from the current audio set-up (not as a device the user
        chose); a set-up without an input device is left alone. */
    void keepOutputOnly (tracktion::engine::Engine&);

    /** Switches on every MIDI input not named in the preference `midiInputsOff`; answers
        how many inputs are on through it, those already on included. */
    int enableMidiInputs (tracktion::engine::Engine&);

    /** Turns MIDI machine control on for every MIDI output whose stored "mmc_" item says
        so; never turns it off. */
    void restoreMidiSyncMmc (tracktion::engine::Engine&);

    /** The stored OSC settings: enabled (false when absent) and port (9000 when absent). */
    std::pair<bool, int> getOscConfig (tracktion::engine::Engine&);

    /** The preference `inputMonitorMode` as a monitor mode: 0 off, 1 automatic, else on. */
    MonitorMode preferredMonitorMode();

    /** Applies the recording preferences to every input of the engine. Settings that
        already hold are not set again. */
    void applyRecordPrefs (tracktion::engine::Engine&);

    /** Gives the input the merge mode "Replace old clips in edit with new ones" unless it
        has it. */
    void takesReplaceWhatTheyCover (tracktion::engine::WaveInputDevice&);

    /** True for an audio track that control surfaces show as a channel: not a bus
        ("bus:"), not a return ("return:") and not "sink:null". */
    bool isSurfaceChannel (const tracktion::engine::Track&);

    /** Makes the selection follow a surface's track choice: no track deselects all; the
        track alone is selected unless it already is the one selected object. */
    void selectTrackOnSurfaces (tracktion::engine::SelectionManager&, tracktion::engine::Track*);

    /** The id of the return a send feeds: the part after "return:" of the first return
        track, in edit order, with an aux return on the send's bus; empty when none. */
    juce::String returnIdOfSend (tracktion::engine::Edit&, const tracktion::engine::AuxSendPlugin&);
}

//==============================================================================
// The engine-wide MIDI input, MIDI output, sync, control-surface and OSC settings
// (daw/session/DawMidiDevices.cpp).
namespace tracktion::engine
{
class AudioTrack;
class Edit;
}

namespace dawsession
{
    /** The OSC remote's settings as stored. */
    struct OscConfig
    {
        bool enabled = false;
        int port = 9000;
    };

    /** Applies a MIDI input's settings object ("enabled", "channels", "force_channel",
        "note_low", "note_high", "velocity_override", "adjust_ms", "min_length_ms",
        "record_mode", "input_quantize"), each only when present, in that order. A failure
        stops there: earlier keys stay applied and the device's properties are not saved. */
    juce::Result setMidiInputSettings (tracktion::engine::Engine&, const juce::String& deviceName, const juce::var& settings);

    /** Empty when a track may output MIDI to the name ("", "none", "internal", "default",
        "midi" or a MIDI output that midiOutputNamed finds), else the message naming the
        ports there are. */
    juce::String midiOutputProblem (tracktion::engine::Engine&, const juce::String& name);

    /** Routes the track to its instrument ("", "none", "internal"), the default MIDI output
        ("default", "midi") or a named MIDI output; an unknown name changes nothing. */
    void setTrackMidiOutput (tracktion::engine::AudioTrack&, const juce::String& name);

    /** Sets clock, timecode and MMC sending of the MIDI output of that name (every one for
        an empty name); MMC is kept for the next start. Playback restarts only when clock or
        timecode changed. Answers how many devices were addressed. */
    int setMidiSync (tracktion::engine::Engine&, const juce::String& deviceName, std::optional<bool> clock,
                     std::optional<bool> timecode, std::optional<bool> mmc);

    /** Sets a control surface's MIDI input, back channel and enabled switch; false when no
        surface has that name. Disabling without a new input also releases its input. */
    bool setControlSurface (tracktion::engine::Engine&, const juce::String& controllerName, std::optional<bool> enabled,
                            std::optional<juce::String> midiIn, std::optional<juce::String> midiOut);

    /** Detaches the engine's control surfaces from the edit (nothing for null). */
    void detachControlSurfaces (tracktion::engine::Engine&, tracktion::engine::Edit*);

    /** Stores the OSC settings that getOscConfig reads back. */
    void setOscConfig (tracktion::engine::Engine&, const OscConfig&);
}
