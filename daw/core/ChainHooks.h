#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class DeviceChainPlugin; }

namespace dawcore
{
    class Session;

    /** The session's map of its channels' chain nodes (MixResultState::chainNodes) and the hooks
        each wired node reports through when its chain changes without the chain view: an undo
        or redo that rebuilt it, a command that set it, or its fader moved through the engine's
        parameter (a MIDI controller, a surface). Each hook finds the node's channel in the map
        when it fires, so a renamed channel reports under its new id and a node whose channel
        left the map reports nothing; what it reports goes to the host as the user's co-edit
        (SessionHost::coedit). The session window's functions of these names forward here. */
    namespace chainhooks
    {
        /** The chain registered under exactly this id, or null; the first time a chain that is
            not a rack's ("rack:…") is asked for, its co-edit hooks are installed. */
        tracktion::engine::DeviceChainPlugin* wiredNode (Session&, const juce::String& id);

        /** Installs the co-edit hooks on the chain, replacing any it had. */
        void install (Session&, tracktion::engine::DeviceChainPlugin& chain);

        /** The first channel id (in key order) the session's map gives the node; empty when none. */
        juce::String channelOf (Session&, const tracktion::engine::DeviceChainPlugin* node);
    }
}
