// The track commands as a session with no window runs them: adding an empty or a MIDI track,
// renaming a track and deleting one, on the edit alone. The session window runs its own cases
// of these (daw/commands/interpreter/TrackCommands.cpp, MidiCommands.cpp), which also keep the
// window's selection, lanes and the brain's stems in step; the replies and refusals are alike.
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

        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("could not add the track");

        const bool deckChannel = call.hasArg ("deck_channel") && (bool) call.args["deck_channel"];
        dawsession::openUserEditStep (edit->getUndoManager(), deckChannel ? "add Rizu Vuva channel" : "add track");
        const auto name = asked.isNotEmpty() ? call.session.uniqueTrackName (asked) : call.session.nextDefaultTrackName();

        if (dawsession::addBlankAudioTrack (*edit, name, nullptr) == nullptr)
            return Call::fail ("could not add the track");

        call.host.tracksChanged();
        call.host.snapshotOwed (true);
        call.host.statusNow (deckChannel ? "added \"" + name + "\" to the Rizu Vuva"
                                         : "added empty track \"" + name + "\" " + dash() + " drop audio onto it to fill it");
        call.host.feed (juce::String::fromUTF8 ("\xc2\xb7 ") + (deckChannel ? "added Rizu Vuva channel " : "added empty track ") + name);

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
        const auto target = call.strArg ("track");

        if (target.isEmpty() || target == "master")
            return Call::fail ("no track selected");

        const auto asked = call.strArg ("name");

        if (asked.isEmpty())
            return call.needs ("name: the track's new name");

        const bool routing = target.startsWith ("bus:") || target.startsWith ("return:");

        if (! routing && dawsession::isReservedTrackName (asked.trim()))
            return Call::fail (reservedNameRefusal (asked));

        if (routing)
            return Call::fail ("track.rename of a group or a return needs the session window (bus.rename, return.rename)");

        auto* edit = call.edit();
        auto* lane = call.session.tracks().trackById (target);
        auto name = dawsession::fitTrackName (asked.trim(), {});

        if (edit == nullptr || lane == nullptr || name.isEmpty() || name == target || dawsession::isReservedTrackName (name))
            return Call::fail ("could not rename '" + target + "' to '" + asked + "'");

        if (call.session.trackNameTaken (name))
            name = call.session.uniqueTrackName (name);

        auto& undo = edit->getUndoManager();
        dawsession::openUserEditStep (undo, "rename track");
        lane->setName (name);
        dawsession::midiMappingRowsFollowNames (*edit, &undo);
        call.session.retargetOutputs (*lane, target, name, undo);
        dawsession::renameTrackInLauncherSnapshots (*edit, target, name);
        call.host.tracksChanged();
        call.host.statusNow ("renamed to " + name);

        auto reply = Call::ok();
        put (reply, "name", name);
        return reply;
    }

    juce::var trackDelete (Call& call)
    {
        const auto id = call.strArg ("track");

        if (id.isEmpty())
            return Call::fail ("delete needs a track");

        if (const auto refusal = trackargs::deleteTargetRefusal (call, id); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto* lane = call.session.tracks().trackById (id);
        auto* edit = call.edit();

        if (lane == nullptr || edit == nullptr)
            return Call::fail (call.session.noChannel (id));

        auto& undo = edit->getUndoManager();
        dawsession::openUserEditStep (undo, "delete track");
        call.session.releaseOutputsInto (*lane, undo);
        const auto racks = dawsession::racksOnTrack (*lane);
        edit->deleteTrack (lane);
        dawsession::dropUnplacedRacks (*edit, racks);
        dawsession::pruneNullSink (*edit);
        call.host.tracksChanged();
        call.host.statusNow ("deleted " + id);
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
