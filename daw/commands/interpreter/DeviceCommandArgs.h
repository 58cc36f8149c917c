#pragma once

#include "daw/commands/core/DeviceArgs.h"
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/devices/DeviceChainPlugin.h"

#include <juce_core/juce_core.h>

/** What the window's device-chain commands share: the channel a "track" argument names as
    its chain node in the window's node map and the list of channels a refusal names; the
    device address and the escaping are the session's (DeviceArgs.h). */
namespace device_command_args
{
    using namespace deviceargs;

    /** The chain node of the channel the argument names (its trimmed text in `track`); null
        when the argument is empty or names no channel with a chain. */
    inline tracktion::engine::DeviceChainPlugin* chainNodeArg (DawComponent::CommandCall& call, const char* name,
                                                                juce::String& track)
    {
        track = call.strArg (name).trim();
        return track.isNotEmpty() ? call.window.nodeForTrack (track) : nullptr;
    }

    /** The channels that carry a chain node, in name order, at most 16, joined by ", ". */
    inline juce::String chainChannelNames (const DawComponent& window)
    {
        juce::StringArray ids;

        for (const auto& [id, node] : window.trackedNodes)
            if (node != nullptr && ids.size() < 16)
                ids.add (id);

        return ids.joinIntoString (", ");
    }

    /** "there is no channel named '<track>' (channels: <the channels with a chain>)". */
    inline juce::String noChainChannelText (const DawComponent& window, const juce::String& track)
    {
        return "there is no channel named '" + track + "' (channels: " + chainChannelNames (window) + ")";
    }
}
