#pragma once

#include "engine/devices/InputDevice.h"

#include <utility>

namespace tracktion::engine
{
class Engine;
class Track;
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
}
