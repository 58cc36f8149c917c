#pragma once

#include "daw/commands/interpreter/CommandCall.h"

#include "engine/model/AudioTrack.h"

/** What the rack commands share: the refusal for a missing rack, the channel a rack goes
    on and the whole-number arguments with their defaults. */
namespace rack_command_args
{
    inline constexpr const char* noRackText = "no rack (pass rack: <name> or track: <name>)";

    /** The channel the `track` argument names, with the edit open; the refusal otherwise. */
    inline tracktion::engine::AudioTrack* channelOf (DawComponent::CommandCall& call, juce::var& refusal)
    {
        if (call.edit() == nullptr)
        {
            refusal = DawComponent::CommandCall::fail ("no edit");
            return nullptr;
        }

        const auto name = call.strArg ("track");

        if (auto* track = call.window.channelById (name))
            return track;

        refusal = DawComponent::CommandCall::fail (call.window.noChannel (name));
        return nullptr;
    }

    /** A whole-number argument, or the fallback when it is absent. */
    inline int intOr (const DawComponent::CommandCall& call, const char* name, int fallback)
    {
        return call.hasArg (name) ? (int) call.args[name] : fallback;
    }
}
