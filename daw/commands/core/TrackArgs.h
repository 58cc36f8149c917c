#pragma once

#include "daw/commands/interpreter/Call.h"
#include "daw/core/Session.h"

/** What the track commands check alike, on the session and in the window: the refusal of a
    reserved name and of what track.delete cannot delete. */
namespace trackargs
{
    /** "\"<name>\" can't be a track's name: …". */
    inline juce::String reservedNameRefusal (const juce::String& name)
    {
        return "\"" + name + "\" can't be a track's name: \"master\" and any name with a ':' are reserved";
    }

    /** The refusal of a track.delete target that is no plain track: the master, a VCA, a
        group or a return (each removed by its own command, or not found), or a name that
        names no track; empty when it names a plain track of the session's edit. */
    inline juce::String deleteTargetRefusal (dawcmd::Call& call, const juce::String& id)
    {
        if (id == "master")
            return "the master cannot be deleted";

        const auto behind = id.fromFirstOccurrenceOf (":", false, false);

        if (id.startsWith ("vca:"))
            return "track.delete is for tracks - a VCA is removed with vca.remove {name: \"" + behind + "\"}";

        if (id.startsWith ("bus:") || id.startsWith ("return:"))
        {
            if (call.session.tracks().channelById (id) == nullptr)
                return call.session.noChannel (id);

            return "track.delete is for tracks - "
                 + juce::String (id.startsWith ("bus:") ? "a group is removed with bus.remove {id: \""
                                                        : "a return is removed with return.remove {id: \"")
                 + behind + "\"}";
        }

        if (call.session.tracks().trackById (id) == nullptr)
            return call.session.noChannel (id);

        return {};
    }
}
