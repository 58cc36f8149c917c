#pragma once

#include "daw/commands/interpreter/Call.h"
#include "daw/core/LaneStems.h"
#include "daw/core/Session.h"

#include <functional>

namespace tracktion::engine { class AudioTrack; }

/** What the track commands check alike, on the session and in the window: the refusal of a
    reserved name and of what track.delete cannot delete, and the tracks a command that names
    none acts on. */
namespace trackargs
{
    /** The track a command that names none acts on: the one the host shows focused, else the
        session's own focus (a host that shows none, or no host at all). */
    inline juce::String focusOf (const dawcmd::Call& call)
    {
        const auto shown = call.host.focusedTrack();
        return shown.isNotEmpty() ? shown : call.session.selection().focused;
    }

    /** The tracks a command that names none acts on together: the ones the host shows
        selected when it shows a selection or a focus, else the session's own selection. */
    inline juce::StringArray selectionOf (const dawcmd::Call& call)
    {
        const auto shown = call.host.selectedTracks();
        return ! shown.isEmpty() || call.host.focusedTrack().isNotEmpty() ? shown : call.session.selection().selected;
    }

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

    /** The asked name made unique among the edit's tracks and the names held beyond the edit
        (the host's, and the stems the brain keeps out of its mix: lanestems::nameHeld). */
    inline juce::String uniqueNameHere (const dawcmd::Call& call, const juce::String& asked)
    {
        auto& session = call.session;
        return session.uniqueTrackName (asked, [&session] (const juce::String& name) { return dawcore::lanestems::nameHeld (session, name); });
    }

    /** track.add_midi: a MIDI track with the four-oscillator synth ("synth", the default) or
        none, named as asked ("Instrument" when not) and made unique (uniqueNameHere), as one
        step. The host takes the track in (`trackMade`), hears that the tracks changed, shows
        it (`trackShown`, chosen outside the assistant's turn), hears that a snapshot is owed
        and, outside the assistant's turn, the status line. Answers {"ok", "track",
        "instrument"} or the refusal (daw/commands/core/TrackSessionCommands.cpp). */
    juce::var addMidiTrack (dawcmd::Call& call);
}
