#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine
{
class Edit;
class Engine;
class MidiInputDevice;
}

/** Plain listings of the engine's MIDI and audio devices, control surfaces and the edit's
    MIDI controller mappings, for the snapshot, the preferences and the track menus.
    They read only. Message thread. */
namespace dawsession
{
    struct MidiInputInfo
    {
        juce::String name;
        bool enabled = false;
        int channels = 0xffff;          // bit n - 1 set when MIDI channel n passes
        int forceChannel = 0;           // 0: none
        int noteLow = 0;
        int noteHigh = 127;
        bool velocityOverride = false;
        double adjustMs = 0.0;
        double minLengthMs = 0.0;
        juce::String recordMode { "merge" };
        juce::String inputQuantise { "off" };
        bool mpe = false;
    };

    struct ControlSurfaceInfo
    {
        juce::String name;
        bool enabled = false;
        juce::String midiIn, midiOut;
        bool connected = false;
    };

    struct MidiMapping
    {
        juce::String track, parameter;
        int controller = 0;
        int channel = 0;
    };

    struct AudioOutInfo
    {
        juce::String id, name;
    };

    struct MidiSyncInfo
    {
        juce::String device;
        bool clock = false, timecode = false, mmc = false;
    };

    struct WaveInputInfo
    {
        juce::String name;
        bool enabled = false;
    };

    struct AudioInChannelInfo
    {
        juce::String name;
        int channel = 0;
        bool enabled = false, stereoPair = false, canPair = false;
    };

    /** "off", then the engine's quantise type names without "none" or "(none)". */
    juce::StringArray midiInputQuantizeChoices();

    MidiInputInfo midiInputInfo (tracktion::engine::MidiInputDevice&);
    std::vector<MidiInputInfo> midiInputs (tracktion::engine::Engine&);
    /** The MIDI outputs by name and enabled state, every other field at its default. */
    std::vector<MidiInputInfo> midiOutputs (tracktion::engine::Engine&);
    std::vector<MidiSyncInfo> listMidiSync (tracktion::engine::Engine&);
    std::vector<ControlSurfaceInfo> listControlSurfaces (tracktion::engine::Engine&);
    std::vector<WaveInputInfo> listWaveInputs (tracktion::engine::Engine&);
    /** The current audio device's input channels; empty without a device. */
    std::vector<AudioInChannelInfo> listAudioInChannels (tracktion::engine::Engine&);
    /** The enabled output devices that are not MIDI devices. */
    std::vector<AudioOutInfo> listAudioOutputs (tracktion::engine::Engine&);
    /** The edit's MIDI controller mappings (controller ids 0x10000 to 0x1ffff), with the
        track and parameter named as the assistant names them. */
    std::vector<MidiMapping> listMidiMappings (tracktion::engine::Edit&);
}
