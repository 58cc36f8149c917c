// Returns, sends, buses, groups and a track's output, on the session. The routing changes are
// planned by the brain: the command checks its arguments against the edit and hands them to
// the host's routing errand (which may queue it behind a running agent action or refuse it
// while the brain is busy; a session no window holds starts the errand itself, as the window
// does). Send and return
// levels are written at once; a track's own output is set here, or handed to route.stem when
// it names the master or a bus.
#include "daw/commands/interpreter/Call.h"
#include "daw/core/brain/RoutingErrands.h"
#include "daw/commands/interpreter/RoutingCommandsLimits.h"
#include "daw/app/StoredIds.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/HostedPlugins.h"
#include "daw/core/RoutingJobs.h"
#include "daw/core/Session.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/snapshot/SessionDeviceLists.h"

#include "engine/devices/DeviceManager.h"
#include "engine/devices/WaveOutputDevice.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/TrackOutput.h"

#include <cmath>

namespace routing_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;

    // This is also the slot where registerRoutingSessionCases files routeStem. trackSetOutput
    // turns it back into a command key through keyForId, so the constant and the table entry must
    // carry the same number, or setting an output to a bus would run another command.
    constexpr int routeStemId = 10827;

    // Both spellings of a bus reach the commands, so "bus:Drums" and "Drums" come out as "Drums".
    // The test is case-sensitive and takes off one leading prefix, leaving "bus" anywhere else in
    // the text alone.
    juce::String withoutBusPrefix (const juce::String& text)
    {
        return text.startsWith ("bus:") ? text.fromFirstOccurrenceOf ("bus:", false, false) : text;
    }

    using dawcore::routingops::fitLaneName;

    /** The id from `id`, else from `return`, without its "return:" prefix. */
    juce::String returnArg (const Call& call)
    {
        // When a call carries both arguments, `id` wins and `return` is not looked at.
        return Call::returnIdOf (call.hasArg ("id") ? call.strArg ("id") : call.strArg ("return"));
    }

    /** The busy or queued reply while the errand thread runs; void when the errand may start. */
    juce::var routingBusy (Call& call, const char* errand)
    {
        // Used directly by the commands that must do something between the busy test and the
        // start, or that add to the reply. The others get the same test inside startRouting.
        return dawcore::routingerrands::busy (call.session, errand, call.args, call.agentTurn);
    }

    /** Hands the request to the host's routing errand, else starts it on the session (whose
        errand links the brain first and says so when none can be started). */
    juce::var begin (Call& call, const char* errand, const dawcore::RoutingRequest& request)
    {
        // A false answer from the host means it did not take the request, so the session starts
        // it. Exactly one of the two receives it.
        if (! call.host.startRouting (errand, request))
            dawcore::routingerrands::start (call.session, errand, request);

        // The ok tells the caller that the request was handed on. It is built without the outcome
        // of the errand, so it does not prove that the routing has already changed.
        return Call::ok();
    }

    /** Starts the errand, or answers the busy or queued reply (a queued job keeps `queuedArgs`
        when given, else the command's arguments); `fill` writes the request just before the
        start. */
    template <typename Fill>
    juce::var startRouting (Call& call, const char* errand, Fill&& fill, const juce::var& queuedArgs = {})
    {
        // A void answer means the errand is free, so the test is inverted: anything else is the
        // finished reply and goes straight back. The arguments passed here are what a queued job
        // keeps, which is why a command that resolved its input from the selection must pass its
        // own `queuedArgs`.
        if (auto busy = dawcore::routingerrands::busy (call.session, errand, queuedArgs.isVoid() ? call.args : queuedArgs, call.agentTurn);
            ! busy.isVoid())
            return busy;

        dawcore::RoutingRequest request;
        // `fill` runs here, before this function returns, and is not kept. That is why callers can
        // pass lambdas that capture their local variables by reference.
        fill (request);
        return begin (call, errand, request);
    }

    // Buses and returns are tracks too, found under their prefixed names, so callers add "bus:" or
    // "return:" before asking. A null result means that no track has that name.
    te::AudioTrack* trackNamed (const Call& call, const juce::String& name)
    {
        return call.session.tracks().trackByExactName (name);
    }

    /** The rename's queued reply carries a note naming the id still in force. */
    juce::var withRenameNote (juce::var reply, const juce::String& what, const juce::String& oldId, const juce::String& newName)
    {
        // A plain busy refusal passes through without a note. A true "queued" can only have come
        // from an object, as getProperty gives the default for any other kind of var, so the
        // object pointer on the next line is not null.
        if ((bool) reply.getProperty ("queued", false))
            reply.getDynamicObject()->setProperty (
                "note", "queued: the rename runs when this turn ends. Until then the " + what + " is still " + what + ":" + oldId
                            + " - use that id for the rest of the turn (\"" + newName + "\" does not exist yet)");

        return reply;
    }

    /** The refusal of a new bus or return name; empty when it is free. */
    juce::String nameRefusal (const Call& call, const juce::String& kind, const juce::String& newName, bool checkReturn)
    {
        // The colon is what separates a lane's prefix from its name. A new name containing one
        // could be read back as a prefixed id and point at a different lane.
        if (newName.containsChar (':'))
            return "a " + kind + " name can't contain ':'";

        if (newName.equalsIgnoreCase ("master"))
            return "\"master\" is taken";

        // A return's rename passes true here and is checked against returns, buses and tracks. A
        // bus rename passes false, so a return with the same name does not stand in its way.
        if (checkReturn && trackNamed (call, "return:" + newName) != nullptr)
            return "a return called \"" + newName + "\" already exists";

        if (trackNamed (call, "bus:" + newName) != nullptr)
            return "a bus called \"" + newName + "\" already exists";

        if (trackNamed (call, newName) != nullptr)
            return "\"" + newName + "\" is a track name";

        return {};
    }

    //==============================================================================
    juce::var returnAdd (Call& call)
    {
        // The busy test comes before the count, so while the errand thread runs the caller gets
        // the busy or queued reply and the limit below is not consulted.
        if (auto busy = routingBusy (call, "add_return"); ! busy.isVoid())
            return busy;

        if (auto* edit = call.edit())
        {
            // The comparison is made before the new return exists, so reaching the limit is
            // already a refusal: the last return allowed is the one added when the count stands at
            // maxReturns - 1. Without an edit there is nothing to count and the request goes on to
            // the errand.
            int returns = 0;

            for (auto* track : te::getAudioTracks (*edit))
                returns += dawsession::isReturnTrack (track) ? 1 : 0;

            if (returns >= dawcmd::maxReturns)
            {
                call.host.status (juce::String (dawcmd::maxReturns) + " returns max");
                return Call::fail (dawcmd::returnLimitRefusal());
            }
        }

        const auto kind = call.strArg ("kind");
        dawcore::RoutingRequest request;
        // A call that names no kind asks for a "blank" return.
        request.returnKind = kind.isNotEmpty() ? kind : juce::String ("blank");
        return begin (call, "add_return", request);
    }

    juce::var returnRemove (Call& call)
    {
        const auto id = Call::returnIdOf (call.strArg ("id"));

        if (id.isEmpty())
            return Call::fail ("return.remove needs an id");

        // Looked up before startRouting, so a wrong id is refused at once and does not end up as a
        // queued job.
        if (trackNamed (call, "return:" + id) == nullptr)
            return call.noReturnRefusal (id);

        return startRouting (call, "remove_return", [&] (auto& p) { p.returnId = id; });
    }

    juce::var returnSetPrefader (Call& call)
    {
        const auto id = returnArg (call);

        if (id.isEmpty())
            return Call::fail ("return.set_prefader needs an id");

        if (trackNamed (call, "return:" + id) == nullptr)
            return call.noReturnRefusal (id);

        // A call without `pre_fader` counts as false, so leaving it out switches the return to
        // post-fader and does not keep the current setting.
        const bool pre = (bool) call.args.getProperty ("pre_fader", false);
        return startRouting (call, "set_return_prefader", [&] (auto& p) { p.returnId = id; p.preFader = pre; });
    }

    juce::var returnSetLevel (Call& call)
    {
        const auto id = returnArg (call);

        if (id.isEmpty())
            return Call::fail ("return.set_level needs an id");

        // The argument is demanded because the 0.0 fallback below is a real level: without this
        // test a call that forgot it would set the return to 0 dB.
        if (! call.hasArg ("gain_db"))
            return call.needs ("gain_db (-60..+6)");

        const auto gain = (double) call.args.getProperty ("gain_db", 0.0);

        // The finite test is needed as well as the bounds, because NaN compares false with both
        // -60 and 6 and would otherwise get through.
        if (! std::isfinite (gain) || gain < -60.0 || gain > 6.0)
            return Call::fail ("return.set_level gain_db must be -60..+6 dB (what the project file keeps)");

        if (dawcore::chainFor (call.session, "return:" + id) == nullptr)
            return call.noReturnRefusal (id);

        // Written straight to the session with no errand and no busy test, so a level can be
        // changed while the brain is working.
        dawcore::routingops::setReturnLevelLive (call.session, id, (float) gain);
        return Call::ok();
    }

    juce::var returnRename (Call& call)
    {
        const auto id = call.hasArg ("id") ? call.strArg ("id") : call.strArg ("return");
        const auto newName = fitLaneName (call.strArg ("new_name"), "return:");

        if (id.isEmpty() || newName.isEmpty())
            return Call::fail ("return.rename needs id + new_name");

        const auto oldId = id.startsWith ("return:") ? id.fromFirstOccurrenceOf (":", false, false) : id;

        // This has to come before nameRefusal. Renaming "Verb" to "Verb" would find the existing
        // "return:Verb" there and be refused as a duplicate, although nothing needs to change.
        if (newName == oldId)
            return Call::ok();

        if (trackNamed (call, "return:" + oldId) == nullptr)
            return call.noReturnRefusal (oldId);

        if (const auto refusal = nameRefusal (call, "return", newName, true); refusal.isNotEmpty())
            return Call::fail (refusal);

        // The busy test waits until the name has been checked, so a rename that gets queued has
        // already passed the checks against the tracks as they are now.
        if (auto busy = routingBusy (call, "rename_return"); ! busy.isVoid())
            return withRenameNote (busy, "return", oldId, newName);

        dawcore::RoutingRequest request;
        request.renameReturnOld = oldId;
        request.renameReturnNew = newName;
        return begin (call, "rename_return", request);
    }

    juce::var sendSet (Call& call)
    {
        const auto source = call.strArg ("source");
        const auto returnId = Call::returnIdOf (call.strArg ("return"));

        if (source.isEmpty() || returnId.isEmpty())
            return Call::fail ("send.set needs source + return");

        if (! call.hasArg ("gain_db"))
            return call.needs ("gain_db (-60..0; -60 disconnects the send)");

        // A send stops at 0 dB, where a return's own level may go up to +6. The bottom value, -60,
        // is not just quiet: it disconnects the send.
        const auto gain = (double) call.args.getProperty ("gain_db", -60.0);

        if (! std::isfinite (gain) || gain < -60.0 || gain > 0.0)
            return Call::fail ("send.set gain_db must be -60..0 dB (what the project file keeps)");

        auto* track = trackNamed (call, source);

        if (track == nullptr)
            return Call::fail ("send.set: no track named '" + source + "'");

        // Return bus numbers count from 1 here, so anything lower means that there is no such
        // return. Testing it first lets the failure below be blamed on the send itself.
        if (dawcore::routingops::returnBusNumber (call.session, returnId) < 1)
            return call.noReturnRefusal (returnId);

        if (! dawcore::routingops::setSendLive (call.session, source, returnId, gain))
        {
            // setSendLive gives a bare false, so the cause is worked out afterwards. An ordinary
            // track without room for another plugin gets the room refusal. A return as source
            // skips that test and gets the ordering message, since a return may send only to a
            // later one.
            if (! dawsession::isReturnTrack (track) && ! dawsession::trackHasPluginRoom (*track))
                return Call::fail ("send.set: " + dawcore::hostedplugins::deviceRoomRefusal (*track));

            return Call::fail ("send.set: " + source + " cannot send to " + returnId + " (a return may only send to a LATER return)");
        }

        return Call::ok();
    }

    juce::var routeStem (Call& call)
    {
        const auto stem = call.strArg ("stem");

        if (stem.isEmpty())
            return Call::fail ("route.stem needs a stem");

        // Passed on as given, prefix and empty text included. The errand receives exactly what the
        // caller wrote.
        const auto bus = call.strArg ("bus");
        return startRouting (call, "route_stem", [&] (auto& p) { p.stem = stem; p.bus = bus; });
    }

    juce::var groupCreate (Call& call)
    {
        // Grouping the selected devices of the chain view is that view's; without one (or
        // without a device selection) the command groups tracks.
        const auto given = call.args.getProperty ("stems", {});
        juce::StringArray stems;

        // Only a `stems` argument that is not a list falls back to the host's selection. An empty
        // list still counts as a list, so it ends in the refusal below and does not group whatever
        // happens to be selected.
        if (auto* list = given.getArray())
        {
            for (auto& stem : *list)
                stems.addIfNotAlreadyThere (stem.toString());
        }
        else
        {
            stems = call.host.selectedTracks();
            stems.removeDuplicates (false);
        }

        // Lanes that cannot be grouped are dropped without a message: "Kick", "bus:Drums", "Snare"
        // becomes "Kick", "Snare". The loop runs from the end because each removal moves the later
        // entries down, and a forward loop would skip the one after a removed entry.
        for (int i = stems.size(); --i >= 0;)
            if (stems[i].isEmpty() || stems[i].equalsIgnoreCase ("master") || stems[i].startsWith ("bus:")
                || stems[i].startsWith ("return:"))
                stems.remove (i);

        if (stems.isEmpty())
            return Call::fail ("group.create needs at least one track");

        // A job queued behind the brain groups the tracks resolved now (the selection may change).
        juce::Array<juce::var> resolved;

        for (auto& stem : stems)
            resolved.add (stem);

        // The juce::var built from this pointer takes shared ownership of the object, so it is not
        // deleted by hand. The queued job then reads a `stems` list, as if the caller had named
        // the tracks.
        auto* queued = new juce::DynamicObject();
        queued->setProperty ("stems", resolved);
        return startRouting (call, "group_stems", [&] (auto& p) { p.stems = stems; }, juce::var (queued));
    }

    juce::var busRemove (Call& call)
    {
        const auto id = call.strArg ("id");

        if (id.isEmpty())
            return Call::fail ("bus.remove needs an id");

        return startRouting (call, "remove_bus", [&] (auto& p) { p.removeBusId = withoutBusPrefix (id); });
    }

    juce::var busRoute (Call& call)
    {
        const auto bus = call.strArg ("bus");

        if (bus.isEmpty())
            return Call::fail ("bus.route needs a bus");

        // The prefix is optional on both ends, so "bus:Drums" and "Drums" make the same request. A
        // target without the prefix, "master" for instance, goes through unchanged.
        const auto target = withoutBusPrefix (call.strArg ("target"));
        return startRouting (call, "route_bus", [&] (auto& p) { p.routeBus = withoutBusPrefix (bus); p.routeTarget = target; });
    }

    juce::var busRename (Call& call)
    {
        const auto bus = call.hasArg ("bus") ? call.strArg ("bus") : call.strArg ("id");
        const auto newName = fitLaneName (call.strArg ("new_name"), "bus:");

        if (bus.isEmpty() || newName.isEmpty())
            return Call::fail ("bus.rename needs bus + new_name");

        const auto oldId = withoutBusPrefix (bus);

        // As with returns, an unchanged name has to leave here, since nameRefusal would find the
        // bus itself under "bus:" and call the name taken.
        if (newName == oldId)
            return Call::ok();

        if (const auto refusal = nameRefusal (call, "bus", newName, false); refusal.isNotEmpty())
            return Call::fail (refusal);

        if (auto busy = routingBusy (call, "rename_bus"); ! busy.isVoid())
            return withRenameNote (busy, "bus", oldId, newName);

        dawcore::RoutingRequest request;
        request.renameBusNew = newName;

        // The colour is read from the old bus while it can still be found under its old name, and
        // travels with the request. If there is no such track the request keeps its default
        // colour.
        if (auto* old = trackNamed (call, "bus:" + oldId))
            request.renameBusColour = old->getColour();

        request.renameBusOld = oldId;
        return begin (call, "rename_bus", request);
    }

    //==============================================================================
    /** "master", "sends_only", a bare bus id or the text as given. */
    juce::String normalisedOutput (const juce::String& given)
    {
        // The trimmed copy serves the keyword tests, so " Master " becomes "master". The two
        // branches after them work on the text as given.
        const auto word = given.trim();

        if (word.equalsIgnoreCase ("master"))
            return "master";

        if (word.equalsIgnoreCase ("sends_only") || word.equalsIgnoreCase ("sends only"))
            return "sends_only";

        // "track:bus:Drums" becomes "Drums" here. Left alone, it would match the "track:" branch
        // of trackSetOutput and be stored as a plain track target, when a bus has to go through
        // route.stem.
        if (given.startsWith ("track:bus:"))
            return given.fromFirstOccurrenceOf ("track:bus:", false, false);

        return withoutBusPrefix (given);
    }

    /** The index of the wave output with that id among the engine's wave outputs; -1 when none. */
    int waveOutIndex (te::Engine& engine, const juce::String& id)
    {
        // The device manager selects its default output by index while the commands carry ids,
        // hence this translation. An index is good only for the current device list, so look it up
        // just before use.
        auto& dm = engine.getDeviceManager();

        for (int i = 0; i < dm.getNumWaveOutDevices(); ++i)
            if (auto* out = dm.getWaveOutDevice (i); out != nullptr && out->getDeviceID() == id)
                return i;

        return -1;
    }

    bool isAudioOutput (te::Engine& engine, const juce::String& id)
    {
        for (auto& output : dawsession::listAudioOutputs (engine))
            if (output.id == id)
                return true;

        return false;
    }

    // Falls back to the id, so the status line has something to show even if the device is not in
    // the list.
    juce::String audioOutputName (te::Engine& engine, const juce::String& id)
    {
        for (auto& output : dawsession::listAudioOutputs (engine))
            if (output.id == id)
                return output.name;

        return id;
    }

    juce::var storeOutput (Call& call, te::AudioTrack& track, const juce::String& step, const juce::String& stored,
                           const juce::String& shown)
    {
        // The undo step is opened before the target is written through the same edit's undo
        // manager, and the reconcile follows because it works from the stored targets. The edit
        // must not be null here, which trackSetOutput checks before it calls. `stored` goes into
        // the track while `shown` is just for the status line.
        call.beginStep (step);
        dawsession::setTrackOutputTarget (track, stored, &call.edit()->getUndoManager());
        dawsession::reconcileTrackOutputs (*call.edit());
        call.host.status (track.getName() + " -> " + shown);
        call.host.outputsChanged();
        return Call::ok();
    }

    juce::var trackSetOutput (Call& call)
    {
        const auto trackName = call.strArg ("track");
        const auto given = call.strArg ("output");

        if (trackName.isEmpty())
            return Call::fail ("needs a track");

        if (given.isEmpty())
            return Call::fail ("needs an output");

        const auto output = normalisedOutput (given);

        if (output.startsWith ("track:return:") || output.startsWith ("return:"))
            return Call::fail ("a return takes its audio through sends (send.set {source, return, gain_db}) - a track cannot output into one");

        auto& engine = call.session.engine();

        // The master is handled before the track lookup because it is not looked up as a track.
        // Its output is an engine device setting, so this branch opens no undo step and works
        // without an edit.
        if (trackName == "master")
        {
            if (! output.startsWith ("ext:"))
                return Call::fail ("the master's output is a hardware device (ext:<id> from audio_outputs)");

            const auto id = output.fromFirstOccurrenceOf ("ext:", false, false);
            // The id must be in the list offered to the user and also among the engine's wave
            // outputs. Failing either gives -1 and the same refusal.
            const int index = isAudioOutput (engine, id) ? waveOutIndex (engine, id) : -1;

            if (index < 0)
                return Call::fail ("no audio output '" + id + "' (read daw_edit_state.audio_outputs)");

            engine.getDeviceManager().setDefaultWaveOutDevice (index);
            call.host.status ("Main out: " + audioOutputName (engine, id));
            call.host.outputsChanged();
            return Call::ok();
        }

        auto* track = trackNamed (call, trackName);

        if (track == nullptr)
            return Call::fail ("no track '" + trackName + "'");

        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        if (dawsession::isBusTrack (track))
            return Call::fail ("track.set_output is for an ordinary track - a group's own output is bus.route {bus, target}");

        if (dawsession::isReturnTrack (track))
            return Call::fail ("track.set_output is for an ordinary track - a return plays into the master");

        if (output == "sends_only")
            return storeOutput (call, *track, "sends only", "sends_only", "sends only");

        if (output.startsWith ("ext:"))
        {
            const auto id = output.fromFirstOccurrenceOf ("ext:", false, false);

            if (! isAudioOutput (engine, id))
                return Call::fail ("no audio output '" + id + "' (read daw_edit_state.audio_outputs)");

            return storeOutput (call, *track, "route to output", dawsession::storedTargetFromWire (output), id);
        }

        // Buses lost their "track:" prefix in normalisedOutput and returns were refused above, so
        // what is left here is meant as an ordinary track.
        if (output.startsWith ("track:"))
        {
            const auto name = output.fromFirstOccurrenceOf ("track:", false, false);
            auto* target = trackNamed (call, name);

            if (target == nullptr)
                return Call::fail ("no track '" + name + "'");

            if (target == track)
                return Call::fail ("a track cannot output into itself");

            // Stops a loop before it is stored. With Bass already playing into Keys, a request to
            // send Keys into Bass is refused, because Bass feeds into Keys.
            if (target->getOutput().feedsInto (track))
                return Call::fail ("routing '" + trackName + "' into '" + name + "' would feed back");

            return storeOutput (call, *track, "route to track", output, name);
        }

        // The master or a bus: the brain routes stems, through route.stem.
        if (track->state.hasProperty (storedids::outputTarget))
        {
            // An empty target clears the stored output, so that it no longer competes with the
            // routing requested below. The track then goes back to the default device, with false
            // choosing audio over MIDI.
            dawsession::setTrackOutputTarget (*track, {}, &edit->getUndoManager());
            track->getOutput().setOutputToDefaultDevice (false);
        }

        dawsession::pruneNullSink (*edit);

        auto* stemArgs = new juce::DynamicObject();
        stemArgs->setProperty ("stem", trackName);
        stemArgs->setProperty ("bus", output);
        // Going through the session's command runner gives this path the same checks and busy
        // handling as a direct route.stem, and the caller receives that command's reply, which may
        // say that the job was queued. For "bus:Drums" the arguments are the track's name and bus
        // "Drums".
        return call.session.run (dawcmd::keyForId (routeStemId), juce::var (stemArgs));
    }
}

namespace dawcmd
{
// Each number is a command id tied to its handler. The route_stem entry has to stay in step with
// routeStemId.
void registerRoutingSessionCases (SessionCaseTable& table)
{
    using namespace routing_commands_detail;
    table[10822] = returnAdd;
    table[10823] = returnRemove;
    table[10825] = returnSetPrefader;
    table[10826] = returnSetLevel;
    table[11070] = returnRename;
    table[10824] = sendSet;
    table[10827] = routeStem;
    table[10828] = groupCreate;
    table[10829] = busRemove;
    table[10830] = busRoute;
    table[10831] = busRename;
    table[11074] = trackSetOutput;
}
}
