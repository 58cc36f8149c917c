#pragma once

#include <juce_core/juce_core.h>

/** Splits the drag description of a device box, "peldevice:" + type + ":" + occurrence and
    optionally "|" + the source track. True when it yields a device type; the outputs are
    left alone for any other description. */
bool parseDeviceDrag (const juce::String& description, juce::String& type, int& occurrence, juce::String& fromTrack);
