#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace tracktion::engine { class DeviceChainPlugin; }

namespace dawcore
{
    /** Where a session finds the device chains of its channels. Empty, the edit answers: a
        track's, bus's or return's first chain by its name, "master" the master's. The session
        window has it answer from the session's chain map (chainnodes::shareMap), so that a
        command reaches the same chain the window's views and hooks use. Message thread. */
    struct ChainLookup
    {
        /** The chain of the channel id ("master", a track, "bus:…", "return:…"); null for none. */
        std::function<tracktion::engine::DeviceChainPlugin* (const juce::String& id)> find;
        /** Every chain, each once. */
        std::function<std::vector<tracktion::engine::DeviceChainPlugin*>()> all;
    };
}
