#pragma once

#include <juce_core/juce_core.h>

/** Which parts of the window light up after the assistant's command: track rows ("track:"
    + name, "track:bus:" + id), faders ("fader:" + name), clips ("clip:" + id) and the
    transport readouts. Pure; any thread. */
namespace agentglow
{
    /** The glow keys of a command, from its key and arguments alone. */
    juce::StringArray keysForCommand (const juce::String& key, const juce::var& args);

    /** The ids in `after` that `before` does not hold, in the order of `after`. */
    juce::StringArray clipsMade (const juce::StringArray& before, const juce::StringArray& after);

    /** A new clip glows only while a command made at most this many. */
    constexpr int maxNewClipsToGlow = 32;

    /** The keys of the devices of the chain `after` (an array of device entries) that are
        new or differ from the device of the same key in `before`; a device's key is its
        "uid", else its type and place ("eq#2"). */
    juce::StringArray changedDeviceKeys (const juce::var& before, const juce::var& after);
}
