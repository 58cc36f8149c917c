#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tracktion::engine
{
class Edit;
class Engine;
}

namespace dawguard
{
struct StartupReport;
}

/** The snapshot keys of what the machine offers: hostable plug-ins, the plug-in guard's
    findings, MIDI and audio devices, control surfaces, OSC, MIDI mappings and the audio
    device. Message thread. */
namespace editsnapshot
{
    /** The descriptions that may be hosted, in order: not the workstation's own plug-ins
        (name and maker both "QUORVEL", or its own Audio Unit codes). */
    juce::Array<juce::PluginDescription> hostablePluginTypes (const juce::Array<juce::PluginDescription>&);

    /** Writes "available_plugins_total" (over 200 only) and the first 200 hostable
        plug-ins as "available_plugins". */
    void availablePluginsInto (juce::DynamicObject& snapshot, const juce::Array<juce::PluginDescription>&);

    /** "plugin_guard": the quarantine list and what the start-up check found. */
    juce::var pluginGuardVar (const juce::StringArray& quarantine, const dawguard::StartupReport&);

    /** Writes "midi_inputs" through "audio_device" in their order. */
    void deviceKeysInto (juce::DynamicObject& snapshot, tracktion::engine::Edit&);

    /** "audio_device": the current device, its rate, block and latencies. */
    juce::var audioDeviceVar (tracktion::engine::Engine&);
}
