#pragma once

#include "engine/model/AutomatableParameter.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine { class DeviceChainPlugin; enum class AutomationMode; }

/** Automation on a session alone: the chains and parameters its lanes belong to, and the
    mode automation recording arms in. Message thread. */
namespace dawcore
{
    class Session;

    /** The device chain of the channel id ("master", a track, "bus:…", "return:…") through
        the session's ChainLookup; null for none. */
    tracktion::engine::DeviceChainPlugin* chainFor (Session&, const juce::String& id);

    /** Every device chain of the session, each once, through its ChainLookup. */
    std::vector<tracktion::engine::DeviceChainPlugin*> everyChain (Session&);

    /** The parameter a channel's automation and MIDI mappings reach by name: "pan" the
        volume-and-pan plug-in's pan (the master's on "master"), any other name its volume
        (none on "master"); "macro:", "plugin#", "instrument." and "send:" names through
        their resolvers (DawHostedParams.h); null for an unknown channel or name. */
    tracktion::engine::AutomatableParameter::Ptr automatableParam (Session&, const juce::String& channel,
                                                                   const juce::String& name);

    /** The mode automation recording arms in, as the preferences choose it: touch, write, or
        latch (the default). */
    tracktion::engine::AutomationMode preferredAutomationMode();
}
