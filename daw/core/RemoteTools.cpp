// The session's own remote tools: the project read, the command list and a command run as
// one undo step, each answered as an MCP tool result.
#include "daw/core/RemoteTools.h"

#include "daw/commands/catalogue/ArgJsonSchema.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/CommandDoors.h"
#include "daw/core/RemoteGuards.h"
#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/ExportBorrow.h"
#include "daw/remote/McpJsonRpc.h"
#include "daw/remote/McpToolResult.h"
#include "daw/remote/RemoteAnswers.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/RoundedNumbers.h"

#include "engine/io/SafeParse.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

namespace te = tracktion::engine;

namespace remote_tools_core_detail
{
    // Decodes the bytes as UTF-8 explicitly, because juce::String's plain char constructor expects
    // ASCII and the label in runCommand holds a three-byte arrow.
    juce::String u8 (const char* text)  { return juce::String::fromUTF8 (text); }

    juce::var object()  { return juce::var (new juce::DynamicObject()); }

    /** The row made compact in place: clip count and end instead of clips, no automation
        targets and no device settings. */
    void compactRow (juce::var& row)
    {
        // The var only refers to its object, so the changes below land in the snapshot tree the
        // row came from. A row that is no object is left as it is.
        auto* o = row.getDynamicObject();

        if (o == nullptr)
            return;

        if (auto* clips = o->getProperty ("clips").getArray())
        {
            // Count and end have to be read before "clips" is removed below, since the array lives
            // in that property. An empty list still gives a clip_count of 0.
            o->setProperty ("clip_count", clips->size());
            double end = 0.0;

            // The latest end wins, whatever the order of the clips. Clips at 0 s for 4 s and at
            // 10.5 s for 2.256 s give 12.756, written below as 12.76.
            for (auto& clip : *clips)
                end = juce::jmax (end, (double) clip.getProperty ("start_s", 0.0) + (double) clip.getProperty ("length_s", 0.0));

            if (end > 0.0)
                o->setProperty ("clips_end_s", std::round (end * 100.0) / 100.0);

            o->removeProperty ("clips");
        }

        o->removeProperty ("automatable_targets");

        // Only the settings go; a device keeps its other members, so the compact read still shows
        // what is on the channel.
        if (auto* devices = o->getProperty ("devices").getArray())
            for (auto& device : *devices)
                if (auto* d = device.getDynamicObject())
                    d->removeProperty ("params");
    }

    // Root members that projectRead removes when no track is given. A name the snapshot lacks does
    // no harm, as removing an absent property does nothing.
    const char* const droppedMembers[] {
        "commands", "available_plugins", "available_plugins_total", "library", "synth_presets", "rack_presets",
        "sample_packs", "control_surfaces", "midi_inputs", "midi_outputs", "midi_sync", "midi_mappings",
        "audio_device", "audio_outputs", "audio_inputs", "audio_in_channels", "chat_sessions", "edits", "projects",
        "plugin_guard", "osc", "tooltips", "meter_style", "mixer_width", "spectrogram_under", "spectrogram_picture",
        "folded_devices", "arrange_view", "seq", "undo_steps"
    };

    /** The commands a remote caller may run, by family or query word, as list_commands gives them. */
    juce::var commandList (dawcore::Session& session, const juce::var& args)
    {
        // Only the part before the first dot counts, so "Device.add" and "device" both filter by
        // "device". Text without a dot is kept whole, and text that starts with a dot gives no
        // family filter.
        const auto family = args.getProperty ("family", {}).toString().trim().toLowerCase().upToFirstOccurrenceOf (".", false, false);
        const auto query = args.getProperty ("query", {}).toString().trim().toLowerCase();
        // Decides the size of the answer: the unfiltered list carries keys and names, while a
        // filtered one adds argument text and schemas.
        const bool filtered = family.isNotEmpty() || query.isNotEmpty();

        // Listed as the engineer sees them (the session decides each command's state, as for
        // the brain's snapshot): what only the errand's work blocks shows enabled.
        const auto catalogue = dawcore::commanddoors::catalogue (session, true);

        juce::Array<juce::var> items;

        for (auto& entry : *catalogue.getArray())
        {
            const auto key = entry.getProperty ("key", {}).toString();

            // This comes before the caller's filters, so a command that is refused remotely or
            // kept for the user stays out of the list and its count whatever is asked for.
            if (! dawcore::remoteguards::commandAllowed (key) || (bool) entry.getProperty ("user_only", false))
                continue;

            // The dot is added back so that "mix" matches "mix.measure" but not a key whose family
            // merely begins with those letters.
            if (family.isNotEmpty() && ! key.startsWith (family + "."))
                continue;

            const auto name = entry.getProperty ("name", {}).toString();
            const auto argText = entry.getProperty ("args", {}).toString();

            // Matches anywhere in the key, name or argument text, ignoring case. With a family
            // given as well, an entry must pass both tests.
            if (query.isNotEmpty() && ! (key + " " + name + " " + argText).toLowerCase().contains (query))
                continue;

            auto* item = new juce::DynamicObject();
            item->setProperty ("key", key);
            item->setProperty ("name", name);

            if (filtered && argText.isNotEmpty())
                item->setProperty ("args", argText);

            if (filtered)
                item->setProperty ("schema", entry.getProperty ("schema", {}));

            // Written only when true, as "enabled" below is written only when false: a missing
            // member means no confirmation is asked and nothing marks the command as disabled.
            if ((bool) entry.getProperty ("needs_confirm", false))
                item->setProperty ("asks_user", true);

            if (entry.hasProperty ("enabled") && ! (bool) entry.getProperty ("enabled", true))
                item->setProperty ("enabled", false);

            items.add (juce::var (item));
        }

        auto* answer = new juce::DynamicObject();
        answer->setProperty ("commands", items);
        answer->setProperty ("count", items.size());

        if (! filtered)
            answer->setProperty ("note", "Give a family or a query to see each command's arguments.");

        // A filter that matches nothing is still a success, with an empty list and a count of 0.
        return mcpbridge::toolResult (mcpbridge::detail::compact (juce::var (answer)), false);
    }

    /** Runs a command for a remote caller as one undo step named after it, the refusals and
        the outcome shown as status lines. */
    juce::var runCommand (dawcore::Session& session, const juce::var& args)
    {
        const auto key = args.getProperty ("command", {}).toString().trim();
        auto given = dawcore::remotetools::givenArgs (args);

        // Missing arguments, or a value that is no object after parsing, become an empty object,
        // so the guard, the schema check and the run all receive the same kind of value.
        if (! given.isObject())
            given = object();

        auto& host = session.host();
        const auto label = u8 ("Remote \xe2\x96\xb8 ") + key;

        // The guard speaks first and the schema is checked only if it has no objection, so a
        // forbidden command is answered with the guard's reason and not with advice about its
        // arguments.
        if (const auto refusal = [&]
            {
                auto guard = dawcore::remoteguards::refusal (session, key, given);
                return guard.isNotEmpty() ? guard : dawcore::remotetools::argumentsMismatch (key, given);
            }();
            refusal.isNotEmpty())
        {
            // Nothing has run yet: no undo step was begun and no edit counted. The host's line
            // carries the label, the caller gets the bare reason as an error result.
            host.warn (label + " - refused: " + refusal);
            return mcpbridge::toolResult (refusal, true);
        }

        // The whole command is one undo step named after it.
        const auto reply = dawcore::remotetools::runAsOneStep (session, key, given);
        // Only an object whose "ok" is false counts as a failure. A void reply, a plain value or
        // an object without "ok" is a success.
        const bool ok = reply.isObject() ? (bool) reply.getProperty ("ok", true) : true;
        const auto line = ok ? label : label + " - " + reply.getProperty ("error", "refused").toString();

        if (ok)
        {
            // Told only after a success; a failed run reaches the host as a warning alone.
            host.remoteCommandRan (line);
            host.status (line);
        }
        else
        {
            host.warn (line);
        }

        // A void reply has no text to send, so a small success object stands in. Otherwise
        // internal fields are stripped first, then numbers rounded, then the text is made. A
        // failed reply keeps its remaining members and is flagged as an error.
        return mcpbridge::toolResult (reply.isVoid() ? juce::String ("{\"ok\": true}")
                                                     : mcpbridge::detail::compact (dawsnapshot::roundedToTheirMeaning (dawremote::withoutInternalFields (reply, key == "mix.measure"))),
                                      ! ok);
    }
}

namespace dawcore::remotetools
{
juce::var runAsOneStep (Session& session, const juce::String& key, const juce::var& args)
{
    // Held by reference to the atomic, so the test below and the later stores act on the session's
    // own flag.
    auto& turnActive = session.turns().active();
    ++dawsession::userEditCount();

    // The flag has to be read before it is raised below, or no step would ever be opened here.
    // While an agent turn is active no new step is named, and the command's changes join the one
    // already open.
    if (auto* edit = session.edit(); edit != nullptr && ! turnActive.load())
        edit->getUndoManager().beginNewTransaction ("Remote: " + key);

    turnActive = true;
    const auto reply = session.run (key, args);
    turnActive = false;

    // The edit is asked for again instead of reusing the earlier pointer, so this works on
    // whichever edit is open after the run, or is skipped if there is none.
    if (auto* edit = session.edit())
    {
        ++dawsession::userEditCount();
        // Closes the step: the next undoable change starts a new transaction and does not slip
        // into "Remote: <key>".
        edit->getUndoManager().beginNewTransaction();
    }

    return reply;
}

juce::var toolDefs()
{
    // Parsed once, on the first call. Copies of a var share the same array and objects, so a
    // caller that wants to alter a definition must clone it first.
    static const juce::var defs = te::safeParseJson (R"JSON([
      {"name": "get_project", "title": "Read the project",
       "description": "Read the Quorvel project open on the user's computer as it is right now. With no track: every track, group, return and the master (level, pan, mute, solo, output, devices, how many clips), tempo, markers, the transport, the selection and live levels. With a track (or \"master\"): that channel whole - its clips, automation targets and every device's settings. Use it first, and again after a change to see what the change did.",
       "inputSchema": {"type": "object",
                       "properties": {"track": {"type": "string", "description": "A track, group or return name, or \"master\": read that channel in full."}},
                       "additionalProperties": false},
       "annotations": {"readOnlyHint": true, "destructiveHint": false, "openWorldHint": false}},
      {"name": "list_commands", "title": "List commands",
       "description": "List the Quorvel commands that can be run remotely. With no arguments: every command's key and name. With a family (the part of a key before the dot: track, clip, device, automation, transport, marker, tempo, mix, midi, rack, return, send, bus...) or a query word: the matching commands with their arguments, each with a JSON Schema of them (\"schema\"); daw_command checks its arguments against that schema before the command runs. Use it before daw_command to learn a command's arguments.",
       "inputSchema": {"type": "object",
                       "properties": {"family": {"type": "string", "description": "Only commands whose key starts with this family, for example \"device\"."},
                                      "query": {"type": "string", "description": "Only commands whose key, name or arguments contain this word, for example \"gain\"."}},
                       "additionalProperties": false},
       "annotations": {"readOnlyHint": true, "destructiveHint": false, "openWorldHint": false}}
    ])JSON");

    return defs;
}

juce::String instructions()
{
    // The "user_answers" promised at the end is the member projectRead sets in its compact read;
    // the two names must stay the same.
    return "Quorvel is a music production app (a DAW) open on the user's computer, with an AI audio engineer built in. "
           "Through these tools YOU are that engineer: the same measurements, the same mix moves under the same "
           "guardrails, the same commands. Before your first change, read engineer_guide (its list, then Ground "
           "rules and the part for the task): it is how Quorvel's engineer works. Measure before and after a move "
           "(analyze_session for the whole mix, analyze_stem for one track) and never claim a number you did not "
           "read. Mix moves go through daw_command (any command from list_commands, each undoable); get_project "
           "shows the project, with a track for one channel in full. A "
           "level move comes back measured. Some commands are refused remotely (recording, the screen, this computer's "
           "settings, other projects): say so instead of retrying. A command that needs the user's yes answers at once "
           "{\"waiting_for_user\": true, \"ticket\": ...}: the user is asked in Quorvel, and get_project's "
           "\"user_answers\" gives the outcome under that ticket later; say so instead of retrying.";
}

juce::var call (Session& session, const juce::String& tool, const juce::var& args)
{
    namespace rt = remote_tools_core_detail;

    // Tested before the tool's name, so without an open project even an unknown tool gets this
    // answer. The branches below can count on an edit being open when they start.
    if (session.edit() == nullptr)
        return mcpbridge::toolResult ("no project is open", true);

    if (tool == "get_project")
    {
        // A blank track name becomes empty after trimming and so means the compact read. The
        // calling app's id selects whose tickets are reported.
        const auto read = projectRead (session, args.getProperty ("track", {}).toString().trim(), dawremote::appOf (args).id);
        // projectRead reports an unknown channel as an "error" member, which is turned into the
        // error flag of the tool result here.
        return mcpbridge::toolResult (mcpbridge::detail::compact (dawsnapshot::roundedToTheirMeaning (read)), read.hasProperty ("error"));
    }

    if (tool == "list_commands")
        return rt::commandList (session, args);

    if (tool == "run_command")
        return rt::runCommand (session, args);

    return mcpbridge::toolResult ("unknown tool: " + tool, true);
}

juce::var projectRead (Session& session, const juce::String& track, const juce::String& appId)
{
    namespace rt = remote_tools_core_detail;

    // The host's snapshot is preferred; if it gives none, or a void one, the session builds its
    // own.
    auto snapshot = session.host().remoteSnapshot().value_or (juce::var());

    if (snapshot.isVoid())
        snapshot = session.snapshot();

    auto* root = snapshot.getDynamicObject();

    // Without an object there are no members to trim or search, so the value goes back unchanged.
    if (root == nullptr)
        return snapshot;

    if (track.isEmpty())
    {
        for (auto* name : rt::droppedMembers)
            root->removeProperty (name);

        // The names are gathered first and removed afterwards, because removing a property while
        // looping over the same set would upset the iteration.
        juce::StringArray open;

        for (auto& member : root->getProperties())
            if (member.name.toString().endsWith ("_open"))
                open.add (member.name.toString());

        for (auto& name : open)
            root->removeProperty (name);

        for (auto* rows : { "tracks", "returns", "groups", "vcas" })
            if (auto* list = root->getProperty (rows).getArray())
                for (auto& row : *list)
                    rt::compactRow (row);

        // This local var still refers to the master object inside the root, so compacting it
        // changes the snapshot without setting it back.
        auto master = root->getProperty ("master");
        rt::compactRow (master);

        // The member appears only when this app has tickets to report, so its absence means there
        // are none.
        if (const auto answers = dawremote::ticketsVar (appId); answers.size() > 0)
            root->setProperty ("user_answers", answers);

        root->setProperty ("read", "compact: get_project with {\"track\": \"<name>\"} (or \"master\") gives that channel whole - "
                                   "its clips, automation targets and every device's settings");
        return snapshot;
    }

    // Compared before the lists are searched, so "master" in any letter case picks the master row
    // even if a track bears that name.
    const bool isMaster = track.equalsIgnoreCase ("master");
    juce::var row;

    if (isMaster)
        row = root->getProperty ("master");
    else
        for (auto* rows : { "tracks", "returns", "groups", "vcas" })
        {
            // A channel matches by name or id, ignoring case. The first match in list order wins,
            // so of two tracks with one name the earlier is read.
            if (auto* list = root->getProperty (rows).getArray())
                for (auto& candidate : *list)
                    if (candidate.getProperty ("name", {}).toString().equalsIgnoreCase (track)
                        || candidate.getProperty ("id", {}).toString().equalsIgnoreCase (track))
                    {
                        row = candidate;
                        break;
                    }

            // The inner break leaves just one list; without this check a return or group with the
            // same name would replace the track already found.
            if (row.isObject())
                break;
        }

    // Also reached for "master" when the snapshot has no master row.
    if (! row.isObject())
    {
        auto* error = new juce::DynamicObject();
        error->setProperty ("error", "no track, group, return or VCA named '" + track + "' (get_project with no track lists them)");
        return juce::var (error);
    }

    // Stays null when the channel has no device chain; the row is then returned without a "chain"
    // member.
    te::DeviceChainPlugin* chain = nullptr;
    auto& tracks = session.tracks();

    if (isMaster)
    {
        if (auto* edit = session.edit())
            chain = edit->getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>();
    }
    else if (auto* channel = tracks.channelById (row.getProperty ("id", row.getProperty ("name", {})).toString()))
    {
        // Looked up by the row's id, or by its name if it has none. A channel found here without a
        // chain plug-in ends the search; the caller's own text is tried only when this lookup
        // finds no channel.
        chain = channel->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    }
    else if (auto* named = tracks.channelById (track))
    {
        chain = dawsession::monitorNodeOn (*named);
    }

    // A deep copy, so adding "chain" does not write into the snapshot's row.
    auto result = row.clone();

    if (chain != nullptr)
    {
        // A chain without entries gives an empty array. The entries are cloned too, so the answer
        // shares nothing with the chain's own data.
        const auto entries = chain->getChainVar().getProperty ("entries", juce::Array<juce::var>());
        result.getDynamicObject()->setProperty ("chain", entries.clone());
    }

    return result;
}

juce::var givenArgs (const juce::var& args)
{
    auto given = args.getProperty ("args", {});

    // Some callers send the arguments as JSON text, such as "{\"gain\": 1}", which is parsed into
    // the same form as a direct object. Other values pass through, and runCommand deals with those
    // that are no object.
    if (given.isString())
        given = te::safeParseJson (given.toString());

    return given;
}

juce::String argumentsMismatch (const juce::String& key, const juce::var& given)
{
    // An unknown key has no schema to check against, so an empty answer here does not mean that
    // the command exists.
    if (dawcmd::idForKey (key) < 0)
        return {};

    // A void value is checked as an empty object, so a call without arguments is measured against
    // the schema like any other.
    const auto why = dawcmd::schemaMismatch (dawcmd::argJsonSchema (key.toRawUTF8()),
                                             given.isVoid() ? remote_tools_core_detail::object() : given);

    if (why.isEmpty())
        return {};

    // Giving the whole key as the query makes commandList filter, and a filtered entry is what
    // carries the schema the caller needs.
    return "'" + key + "' was not run: " + why + " (list_commands with {\"query\": \"" + key + "\"} gives its arguments' schema)";
}
}
