#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class DeviceChainPlugin; class Edit; class MacroParameter; class Plugin; class RackType; }

namespace dawcore
{
    class Session;

    /** The session's lookups of racks and of what their chains hold, as the rack commands
        address them (daw/core/RackOps.cpp). The session window's functions of these names
        forward here. */
    namespace rackops
    {
        /** The refusal of a command that names no rack. */
        inline constexpr const char* noRackText = "no rack (pass rack: <name> or track: <name>)";

        /** The rack the arguments name: the first rack of the edit named exactly "rack", else
            the rack of the first rack instance on the channel "track"; none without an open
            edit. */
        tracktion::engine::RackType* rackFromArgs (Session&, const juce::var& args);

        /** The plug-in at argument "chain" (default -1), "slot" (default -1) of the rack's
            chains; none when either is outside its list. No side effects. */
        tracktion::engine::Plugin* rackDeviceAt (tracktion::engine::RackType&, const juce::var& args);

        /** The node id of the rack chain whose native node is `node`; with none, of the first
            chain that has no native node; empty when nothing matches. */
        juce::String nodeIdForRackNode (tracktion::engine::RackType&, tracktion::engine::DeviceChainPlugin* node);

        /** Resolves a built-in device's knob `target` inside chain argument "chain" (default
            -1) of the rack: empty and the chain's device-chain plug-in in `node`, else the
            refusal text and `node` none. */
        juce::String rackNativeTarget (tracktion::engine::RackType&, const juce::var& args, const juce::String& target,
                                       tracktion::engine::DeviceChainPlugin*& node);

        /** The rack at plug-in position `pluginIndex` of the channel (a track, "bus:…",
            "return:…", "master"); none when the channel has no rack there or no edit is open. */
        tracktion::engine::RackType* rackAt (Session&, const juce::String& channel, int pluginIndex);

        /** The macro a target text names: "macro:<rack>#<n>" (n 0..7) or "macro:<rack>"
            (its first), of the first rack of that name; none for any other text. */
        tracktion::engine::MacroParameter* macroFromTarget (tracktion::engine::Edit&, const juce::String& text);
    }
}
