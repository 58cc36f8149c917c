#pragma once

#include <juce_core/juce_core.h>

/** The device chain that a device-chain plug-in carries. For now only the naming rules
    of its live parameter targets, which the MIDI mappings and automation rely on. */
class MonitorChain
{
public:
    /** True when the text names a live parameter target of a device chain: a device type,
        a dot and a parameter key ("eq.low_gain"); the type, "#", an occurrence number, a
        dot and the key ("eq#2.low_gain"); or "gain.gain_db". */
    static bool isLiveParamTarget (const juce::String& target);

private:
    static bool isWord (const juce::String& text);
};
