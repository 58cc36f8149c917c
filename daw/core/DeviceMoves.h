#pragma once

#include "daw/core/SessionHost.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace tracktion::engine { class DeviceChainPlugin; }
namespace chaininsert { struct Target; }

namespace dawcore
{
    class Session;

    namespace devices
    {
        /** The channel's chain node as an insertion works on it: committed as one step with the
            node's own reports held (the insertion reports the change itself, to the host as the
            brain's co-edits under the channel's stem), and played at once by a node the engine
            has not prepared. */
        chaininsert::Target insertTarget (tracktion::engine::DeviceChainPlugin& node, const juce::String& channel,
                                          SessionHost& host);

        /** A move or copy of built-in devices from one channel's chain to another's. */
        struct DeviceMove
        {
            juce::String type;
            /** The occurrence of the type; below 0 every device of it (a bank always moves whole). */
            int occurrence = -1;
            /** The source channel; empty: the host's focused channel, else the master. */
            juce::String from;
            juce::String to;
            bool copy = false;
            /** The assistant's turn: on the master the devices land ahead of its last limiter. */
            bool agentTurn = false;
        };

        /** What a move did: its refusal (empty when it went, or when source and destination are
            one channel), how many rides went along and how many entries moved. */
        struct DeviceMoveResult
        {
            juce::String refusal;
            int rides = 0;
            int moved = 0;
            /** The moved Duck's or Auto Filter's key command refused (the devices went, the
                key stayed behind): its error; empty when the key went or there was none. */
            juce::String keyRefusal;
        };

        /** Moves (or copies) the devices with no view in sight, as one undo step that
            `beginStep` opens: the refusals first (frozen channels, no such channel, the fader,
            a type the destination cannot hold, its capacity, no such device), then the
            devices come off the source with what drives them (lanes, modulators, controller
            mappings; a copy takes none), go on the destination without their placement after a
            hosted plug-in, and take their rides back; a moved Duck or Auto Filter keeps its
            trigger through its key command (a refused one is told in the status line and
            `keyRefusal`). The host shows the source, then the destination,
            and gets the status line. */
        DeviceMoveResult moveDevice (Session&, SessionHost&, const DeviceMove&,
                                     const std::function<void (const juce::String& stepName)>& beginStep);
    }
}
