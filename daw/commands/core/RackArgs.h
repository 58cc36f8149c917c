#pragma once

#include "daw/commands/interpreter/Call.h"
#include "daw/core/RackOps.h"
#include "daw/core/Session.h"

#include "engine/model/AudioTrack.h"

/** What the rack commands share, on the session and in the window: the refusal for a
    missing rack, the channel a rack goes on and the whole-number arguments with their
    defaults. */
namespace rack_command_args
{
    using dawcore::rackops::noRackText;

    /** The channel the `track` argument names, with the edit open; the refusal otherwise. */
    inline tracktion::engine::AudioTrack* channelOf (dawcmd::Call& call, juce::var& refusal)
    {
        if (call.edit() == nullptr)
        {
            refusal = dawcmd::Call::fail ("no edit");
            return nullptr;
        }

        const auto name = call.strArg ("track");

        if (auto* track = call.session.tracks().channelById (name))
            return track;

        refusal = dawcmd::Call::fail (call.session.noChannel (name));
        return nullptr;
    }

    /** A whole-number argument, or the fallback when it is absent. */
    inline int intOr (const dawcmd::Call& call, const char* name, int fallback)
    {
        return call.hasArg (name) ? (int) call.args[name] : fallback;
    }

    /** The rack the arguments name (dawcore::rackops::rackFromArgs). */
    inline tracktion::engine::RackType* rackOf (dawcmd::Call& call)
    {
        return dawcore::rackops::rackFromArgs (call.session, call.args);
    }

    /** rack.preset_save: the rack the arguments name saved to the user's preset folder under
        `name`, with the status line that says where it shows
        (daw/commands/core/RackMacroSessionCommands.cpp). */
    juce::var savePreset (dawcmd::Call& call);
}
