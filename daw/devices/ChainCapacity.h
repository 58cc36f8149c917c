#pragma once

#include <juce_core/juce_core.h>

/** What a device chain may hold: the built-in device types by kind of chain, and the limits on
    how many devices of a type (and in all) one chain runs (daw/devices/ChainCapacity.cpp). The
    chain view and the commands ask the same. */
namespace chaincapacity
{
    /** The built-in device types a chain of this key may hold, in the add menu's order. */
    juce::StringArray addableTypesFor (const juce::String& chainKey);

    /** Empty when the chain can take `adding` more devices of `type`; else the sentence,
        beginning with `chainName`, that names the limit reached. */
    juce::String refusal (const juce::var& chain, const juce::String& type, int adding, const juce::String& chainName);
}
