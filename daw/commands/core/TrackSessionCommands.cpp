// The track commands that run on a session, with or without a window: adding an empty or a
// MIDI track, renaming a track and deleting one. The session does the work on the edit
// (daw/core/SessionTrackVerbs.cpp); what a window keeps of the tracks follows through the
// host's track hooks. The window runs its own case of track.add_midi (MidiCommands.cpp).
#include "daw/commands/core/MidiArgs.h"
#include "daw/commands/core/TrackArgs.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTrackSnapshot.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/racks/RackType.h"

namespace track_session_commands_detail
{
    using Call = dawcmd::Call;
    using namespace midiargs;
    using trackargs::reservedNameRefusal;

    juce::var trackAddBlank (Call& call)
    {
        const auto asked = call.strArg ("name");

        if (asked.isNotEmpty() && dawsession::isReservedTrackName (asked.trim()))
            return Call::fail (reservedNameRefusal (asked));

        const bool deckChannel = call.hasArg ("deck_channel") && (bool) call.args["deck_channel"];
        const auto name = call.session.addBlankTrack (asked, deckChannel);

        if (name.isEmpty())
            return Call::fail ("could not add the track");

        auto reply = Call::ok();
        put (reply, "track", name);
        return reply;
    }

    juce::var trackAddMidi (Call& call)
    {
        return trackargs::addMidiTrack (call, {});
    }

    juce::var trackRename (Call& call)
    {
        auto target = call.strArg ("track");

        if (target.isEmpty())
            target = call.host.focusedTrack();

        if (target.isEmpty() || target == "master")
            return Call::fail ("no track selected");

        const auto asked = call.strArg ("name");

        // Without a name, the user's own door: the host's rename field.
        if (asked.isEmpty())
            return ! call.agentTurn && call.host.startRename (target) ? Call::ok() : call.needs ("name: the track's new name");

        const bool routing = target.startsWith ("bus:") || target.startsWith ("return:");

        if (! routing && dawsession::isReservedTrackName (asked.trim()))
            return Call::fail (reservedNameRefusal (asked));

        juce::var routingReply;
        const auto settled = call.session.renameTrack (target, asked, &routingReply);

        // A refusal, or a rename waiting for the running brain action, is the answer.
        if (routingReply.isObject() && (! (bool) routingReply.getProperty ("ok", true) || (bool) routingReply.getProperty ("queued", false)))
            return routingReply;

        if (settled == target)
            return Call::fail ("could not rename '" + target + "' to '" + asked + "'");

        auto reply = Call::ok();
        put (reply, "name", routingReply.isObject() ? routingReply.getProperty ("name", settled) : juce::var (settled));
        return reply;
    }

    juce::var trackDelete (Call& call)
    {
        const auto id = call.strArg ("track");

        if (id.isEmpty())
            return Call::fail ("delete needs a track");

        if (call.host.takeInProgress())
            return Call::fail ("stop recording first - this would throw away the take in progress");

        if (const auto refusal = trackargs::deleteTargetRefusal (call, id); refusal.isNotEmpty())
            return Call::fail (refusal);

        call.session.deleteTrack (id, true);
        return Call::ok();
    }
}

juce::var trackargs::addMidiTrack (dawcmd::Call& call, const MidiTrackHooks& hooks)
{
    using namespace midiargs;
    using Call = dawcmd::Call;

    bool withSynth = true;
    juce::String name;

    if (auto refusal = midiTrackAsked (call, withSynth, name); ! refusal.isVoid())
        return refusal;

    auto* edit = call.edit();
    call.beginStep ("add MIDI track");
    const auto asked = name.isEmpty() ? juce::String ("Instrument") : name;
    name = hooks.uniqueName != nullptr ? hooks.uniqueName (asked) : call.session.uniqueTrackName (asked);
    auto* track = dawsession::addInstrumentTrack (*edit, name, withSynth);

    if (track == nullptr)
        return Call::fail ("could not add MIDI track");

    if (hooks.added != nullptr)
        hooks.added (*track);

    call.host.tracksChanged();

    if (hooks.shown != nullptr)
        hooks.shown();

    call.host.snapshotOwed (false);

    if (! call.agentTurn)
    {
        if (hooks.select != nullptr)
            hooks.select (name);

        call.host.statusNow ("added MIDI track \"" + name + "\" " + dash() + " double-click the lane to add notes"
                             + (withSynth ? "" : "; drop an instrument on it to hear them"));
    }

    auto reply = Call::ok();
    put (reply, "track", name);
    put (reply, "instrument", withSynth ? "4osc" : "none");
    return reply;
}

namespace dawcmd
{
void registerTrackSessionCases (SessionCaseTable& table)
{
    using namespace track_session_commands_detail;

    table[10766] = trackAddBlank;
    table[10768] = trackDelete;
    table[10884] = trackAddMidi;
    table[10927] = trackRename;
}
}
