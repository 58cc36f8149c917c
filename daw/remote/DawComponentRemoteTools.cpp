// The window's side of the MCP server: the tool record it hands the server, its own tools
// ("get_project", "list_commands", "run_command") and the way every other tool reaches the
// brain as the errand "mcp_tool". Request threads only wait here: the project is touched on
// the message thread (own tools, one posted call each) or by the errand.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/ArgJsonSchema.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/ExportBorrow.h"
#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpJsonRpc.h"
#include "daw/remote/RemoteAnswers.h"
#include "daw/remote/McpToolResult.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/RoundedNumbers.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/io/SafeParse.h"

#include <thread>

namespace te = tracktion::engine;

namespace remote_tools_detail
{
    using Cancel = std::shared_ptr<std::atomic<bool>>;

    juce::String u8 (const char* text)  { return juce::String::fromUTF8 (text); }

    const juce::String offText       = "remote control was switched off in Quorvel";
    const juce::String closedText    = "this Quorvel project has closed";
    const juce::String cancelledText = "the call was cancelled";

    juce::String busyText()  { return u8 ("Quorvel is busy with something else in this project \xe2\x80\x94 try again in a moment"); }

    juce::String instructionsText()
    {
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

    bool raised (const Cancel& flag)  { return flag != nullptr && flag->load(); }

    /** One own-tool call, shared by the request thread and the message thread. */
    struct Pending
    {
        juce::WaitableEvent done;
        juce::var result;
        std::atomic<bool> abandoned { false };
    };

    /** One delivery attempt of a brain call. */
    struct Attempt
    {
        std::atomic<int> outcome { 0 };   // 1 started, -1 busy, -2 gone or switched off
        juce::WaitableEvent event;
        std::atomic<bool> abandoned { false };
    };

    /** Waits on an event in 100 ms steps until it is signalled (0), the switch-off flag
        rises (1), the call is cancelled (2) or the limit passes (3; a negative limit never). */
    int waitFor (juce::WaitableEvent& event, const Cancel& off, const Cancel& cancel, int limitMs)
    {
        const auto start = juce::Time::getMillisecondCounter();

        for (;;)
        {
            if (event.wait (100))
                return 0;

            if (raised (off))
                return 1;

            if (raised (cancel))
                return 2;

            if (limitMs >= 0 && (int) (juce::Time::getMillisecondCounter() - start) > limitMs)
                return 3;
        }
    }

    /** A place among the calls of one server run that wait on the window; none when full. */
    class WaitingSeat
    {
    public:
        explicit WaitingSeat (std::shared_ptr<std::atomic<int>> counter) : count (std::move (counter))
        {
            if (count == nullptr)
                return;

            auto now = count->load();

            while (now < dawwindow::ErrandState::remoteMaxWaiting)
                if (count->compare_exchange_weak (now, now + 1))
                {
                    held = true;
                    return;
                }
        }

        ~WaitingSeat()
        {
            if (held)
                --(*count);
        }

        bool taken() const  { return count == nullptr || held; }

    private:
        std::shared_ptr<std::atomic<int>> count;
        bool held = false;
    };

    juce::var object()  { return juce::var (new juce::DynamicObject()); }

    /** A tool result whose text is a command's reply, with the internal fields left out (and
        a measure's renders). */
    juce::var resultWithoutInternalFields (const juce::var& result, bool measure)
    {
        const auto text = result["content"][0]["text"].toString();
        const auto parsed = text.startsWithChar ('{') ? tracktion::engine::safeParseJson (text) : juce::var();

        if (! parsed.isObject())
            return result;

        const auto kept = dawremote::withoutInternalFields (parsed, measure);

        if (kept.getDynamicObject()->getProperties().size() == parsed.getDynamicObject()->getProperties().size() && ! measure)
            return result;

        return mcpbridge::toolResult (mcpbridge::detail::compact (kept), (bool) result.getProperty ("isError", false));
    }

    /** A command's arguments as a remote call gives them: an object, or JSON text of one. */
    juce::var givenArgs (const juce::var& args)
    {
        auto given = args.getProperty ("args", {});

        if (given.isString())
            given = tracktion::engine::safeParseJson (given.toString());

        return given;
    }

    /** Why the arguments do not fit the command's schema, in the words a chat app reads;
        empty when they fit or the key names no command (the guards refuse that). */
    juce::String argumentsMismatch (const juce::String& key, const juce::var& given)
    {
        if (dawcmd::idForKey (key) < 0)
            return {};

        const auto why = dawcmd::schemaMismatch (dawcmd::argJsonSchema (key.toRawUTF8()), given.isVoid() ? object() : given);

        if (why.isEmpty())
            return {};

        return "'" + key + "' was not run: " + why + " (list_commands with {\"query\": \"" + key + "\"} gives its arguments' schema)";
    }

    /** The row made compact in place: clip count and end instead of clips, no automation
        targets and no device settings. */
    void compactRow (juce::var& row)
    {
        auto* o = row.getDynamicObject();

        if (o == nullptr)
            return;

        if (auto* clips = o->getProperty ("clips").getArray())
        {
            o->setProperty ("clip_count", clips->size());
            double end = 0.0;

            for (auto& clip : *clips)
                end = juce::jmax (end, (double) clip.getProperty ("start_s", 0.0) + (double) clip.getProperty ("length_s", 0.0));

            if (end > 0.0)
                o->setProperty ("clips_end_s", std::round (end * 100.0) / 100.0);

            o->removeProperty ("clips");
        }

        o->removeProperty ("automatable_targets");

        if (auto* devices = o->getProperty ("devices").getArray())
            for (auto& device : *devices)
                if (auto* d = device.getDynamicObject())
                    d->removeProperty ("params");
    }

    const char* const droppedMembers[] {
        "commands", "available_plugins", "available_plugins_total", "library", "synth_presets", "rack_presets",
        "sample_packs", "control_surfaces", "midi_inputs", "midi_outputs", "midi_sync", "midi_mappings",
        "audio_device", "audio_outputs", "audio_inputs", "audio_in_channels", "chat_sessions", "edits", "projects",
        "plugin_guard", "osc", "tooltips", "meter_style", "mixer_width", "spectrogram_under", "spectrogram_picture",
        "folded_devices", "arrange_view", "seq", "undo_steps"
    };

    /** A brain tool definition as the list keeps it: without an output schema, since every
        answer is a plain text result that a client would check against it. */
    juce::var withoutOutputSchema (const juce::var& tool)
    {
        auto copy = tool.clone();

        if (auto* o = copy.getDynamicObject())
            o->removeProperty ("outputSchema");

        return copy;
    }
}

//==============================================================================
juce::var DawComponent::mcpToolDefs()
{
    static const juce::var defs = tracktion::engine::safeParseJson (R"JSON([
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

mcpbridge::Handlers DawComponent::mcpHandlers (McpOffFlag off)
{
    using namespace remote_tools_detail;

    mcpbridge::Handlers handlers;
    handlers.serverName = "quorvel";
    handlers.serverVersion = "2";
    handlers.instructions = instructionsText();

    juce::WeakReference<DawComponent> weak (this);
    auto waiting = std::make_shared<std::atomic<int>> (0);
    auto cache = std::make_shared<juce::var>();
    auto cacheLock = std::make_shared<juce::CriticalSection>();

    handlers.listTools = [weak, off, waiting, cache, cacheLock] (const mcpbridge::CancelFlag& cancel) -> juce::var
    {
        juce::var brainTools;
        {
            const juce::ScopedLock sl (*cacheLock);
            brainTools = *cache;
        }

        if (! brainTools.isArray())
        {
            // A full house of waiting calls, or a brain that does not answer, lists the
            // window's own tools alone; the next listing asks again.
            const WaitingSeat seat (waiting);

            if (seat.taken())
            {
                const auto answer = remoteCallFromWorker (weak, off, cancel, "__list__", {});

                if (auto* list = answer.getArray())
                {
                    juce::Array<juce::var> kept;

                    for (auto& tool : *list)
                        kept.add (withoutOutputSchema (tool));

                    brainTools = kept;
                    const juce::ScopedLock sl (*cacheLock);
                    *cache = brainTools;
                }
            }
        }

        juce::Array<juce::var> tools;

        for (auto& tool : *mcpToolDefs().getArray())
            tools.add (tool);

        if (auto* list = brainTools.getArray())
            tools.addArray (*list);

        return tools;
    };

    handlers.callTool = [weak, off, waiting] (const juce::String& name, const juce::var& args,
                                              const mcpbridge::CancelFlag& cancel) -> juce::var
    {
        const WaitingSeat seat (waiting);

        if (! seat.taken())
            return mcpbridge::toolResult (busyText(), true);

        // A command whose arguments do not fit its schema is answered at once, before
        // anything runs or the brain is asked.
        if (name == "daw_command")
            if (const auto why = argumentsMismatch (args.getProperty ("command", {}).toString().trim(), givenArgs (args)); why.isNotEmpty())
                return mcpbridge::toolResult (why, true);

        // The call carries the app that made it: the brain's, for the questions it puts to the
        // user; get_project's, for the answers of that app's own tickets. The answer is the
        // command's own fields, a measure's figures only.
        const auto caller = mcpauth::store().appForToken (mcpbridge::currentCallerKey());
        const auto named = dawremote::namedCall (args, { caller.clientId, caller.name });

        if (name != "get_project" && name != "list_commands" && name != "run_command")
        {
            const auto command = args.getProperty ("command", {}).toString().trim();
            const bool measure = name == "analyze_session" || name == "analyze_stem" || command == "mix.measure";
            const auto result = remoteCallFromWorker (weak, off, cancel, name, named);
            return name == "daw_command" || measure ? resultWithoutInternalFields (result, measure) : result;
        }

        auto pending = std::make_shared<Pending>();
        juce::MessageManager::callAsync ([weak, name, args = name == "get_project" ? named : args, pending]
        {
            // A call its waiter gave up does not run late.
            if (pending->abandoned.load())
                return;

            auto* w = weak.get();
            pending->result = w != nullptr ? w->mcpCall (name, args) : mcpbridge::toolResult (closedText, true);
            pending->done.signal();
        });

        switch (waitFor (pending->done, off, cancel, dawwindow::ErrandState::remoteOwnToolMs))
        {
            case 0:  return pending->result;
            case 1:  pending->abandoned = true; return mcpbridge::toolResult (offText, true);
            case 2:  pending->abandoned = true; return mcpbridge::toolResult (cancelledText, true);
            default: pending->abandoned = true;
                     return mcpbridge::toolResult ("Quorvel did not answer in time; the command may have run - read the project to check", true);
        }
    };

    return handlers;
}

//==============================================================================
juce::var DawComponent::remoteCallFromWorker (juce::WeakReference<DawComponent> window, McpOffFlag off,
                                              std::shared_ptr<std::atomic<bool>> cancel,
                                              const juce::String& tool, const juce::var& args)
{
    using namespace remote_tools_detail;

    const bool listing = tool == "__list__";
    auto call = std::make_shared<RemoteCall>();
    call->name = tool;
    call->args = args;
    const auto t0 = juce::Time::getMillisecondCounter();

    for (;;)
    {
        if (raised (off))
            return mcpbridge::toolResult (offText, true);

        if (raised (cancel))
            return mcpbridge::toolResult (cancelledText, true);

        auto attempt = std::make_shared<Attempt>();
        juce::MessageManager::callAsync ([window, off, call, attempt]
        {
            auto* w = window.get();

            auto decide = [&attempt] (int outcome)
            {
                attempt->outcome = outcome;
                attempt->event.signal();
            };

            // A call whose waiter left is not delivered.
            if (w == nullptr || raised (off) || attempt->abandoned.load())
                return decide (-2);

            {
                const juce::ScopedLock sl (w->remoteCallLock);

                if (w->runThread.isThreadRunning())
                    return decide (-1);

                w->pendingRemoteCall = call;
            }

            if (w->startAction ("mcp_tool"))
                return decide (1);

            {
                const juce::ScopedLock sl (w->remoteCallLock);

                if (w->pendingRemoteCall == call)
                    w->pendingRemoteCall.reset();
            }

            decide (-1);
        });

        if (const auto ended = waitFor (attempt->event, off, cancel, -1); ended != 0)
        {
            attempt->abandoned = true;
            return mcpbridge::toolResult (ended == 1 ? offText : cancelledText, true);
        }

        const int outcome = attempt->outcome.load();

        if (outcome == -2)
            return raised (off) ? mcpbridge::toolResult (offText, true) : mcpbridge::toolResult (closedText, true);

        if (outcome == 1)
            break;

        // The worker is busy: a listing answers at once without the brain's tools; a tool
        // call tries again for a while, its pause cut short by a cancel or the switch.
        if (listing || (int) (juce::Time::getMillisecondCounter() - t0) > ErrandState::remoteBusyRetryMs)
            return listing ? juce::var() : mcpbridge::toolResult (busyText(), true);

        for (int slice = 0; slice < 5 && ! raised (off) && ! raised (cancel); ++slice)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    // Delivered: the errand goes on whatever happens here; only its answer may be dropped.
    switch (waitFor (call->done, off, cancel, listing ? ErrandState::remoteListWaitMs : ErrandState::remoteToolIdleMs))
    {
        case 0:  return call->result;
        case 1:  return mcpbridge::toolResult (offText, true);
        case 2:  return mcpbridge::toolResult (cancelledText, true);
        default: return listing ? juce::var()
                                : mcpbridge::toolResult ("Quorvel did not answer in fifteen minutes; the tool may still be running - read the project to check", true);
    }
}

//==============================================================================
juce::var DawComponent::mcpCall (const juce::String& tool, const juce::var& args)
{
    using namespace remote_tools_detail;

    if (edit == nullptr)
        return mcpbridge::toolResult ("no project is open", true);

    if (tool == "get_project")
    {
        const auto read = mcpProjectRead (args.getProperty ("track", {}).toString().trim(), dawremote::appOf (args).id);
        return mcpbridge::toolResult (mcpbridge::detail::compact (dawsnapshot::roundedToTheirMeaning (read)), read.hasProperty ("error"));
    }

    if (tool == "list_commands")
    {
        auto family = args.getProperty ("family", {}).toString().trim().toLowerCase().upToFirstOccurrenceOf (".", false, false);
        const auto query = args.getProperty ("query", {}).toString().trim().toLowerCase();
        const bool filtered = family.isNotEmpty() || query.isNotEmpty();

        // Listed as the engineer sees them: what only the errand's work blocks shows enabled.
        const bool wasBuilding = buildingSnapshot;
        buildingSnapshot = true;
        const auto catalogue = dawcmd::catalogToVar (&commandManager);
        buildingSnapshot = wasBuilding;

        juce::Array<juce::var> items;

        for (auto& entry : *catalogue.getArray())
        {
            const auto key = entry.getProperty ("key", {}).toString();

            if (! mcpCommandAllowed (key) || (bool) entry.getProperty ("user_only", false))
                continue;

            if (family.isNotEmpty() && ! key.startsWith (family + "."))
                continue;

            const auto name = entry.getProperty ("name", {}).toString();
            const auto argText = entry.getProperty ("args", {}).toString();

            if (query.isNotEmpty() && ! (key + " " + name + " " + argText).toLowerCase().contains (query))
                continue;

            auto* item = new juce::DynamicObject();
            item->setProperty ("key", key);
            item->setProperty ("name", name);

            if (filtered && argText.isNotEmpty())
                item->setProperty ("args", argText);

            if (filtered)
                item->setProperty ("schema", entry.getProperty ("schema", {}));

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

        return mcpbridge::toolResult (mcpbridge::detail::compact (juce::var (answer)), false);
    }

    if (tool == "run_command")
    {
        const auto key = args.getProperty ("command", {}).toString().trim();
        auto given = givenArgs (args);

        if (! given.isObject())
            given = object();

        const auto label = u8 ("Remote \xe2\x96\xb8 ") + key;


        if (const auto refusal = [&] { auto guard = mcpRefusal (key, given); return guard.isNotEmpty() ? guard : argumentsMismatch (key, given); }();
            refusal.isNotEmpty())
        {
            setStatus (label + " - refused: " + refusal, false, true);
            return mcpbridge::toolResult (refusal, true);
        }

        const int id = dawcmd::idForKey (key);
        auto& turnActive = session->turns().active();

        // The whole command is one undo step named after it.
        ++dawsession::userEditCount();

        if (! turnActive.load())
            edit->getUndoManager().beginNewTransaction ("Remote: " + key);

        turnActive = true;
        const auto reply = invokeCommand (id, given);
        turnActive = false;

        if (edit != nullptr)
        {
            ++dawsession::userEditCount();
            edit->getUndoManager().beginNewTransaction();
        }

        const bool ok = reply.isObject() ? (bool) reply.getProperty ("ok", true) : true;
        const auto line = ok ? label : label + " - " + reply.getProperty ("error", "refused").toString();

        if (ok && engineerPanel != nullptr)
            engineerPanel->statusLine (line);

        setStatus (line, false, ! ok);
        return mcpbridge::toolResult (reply.isVoid() ? juce::String ("{\"ok\": true}")
                                                     : mcpbridge::detail::compact (dawsnapshot::roundedToTheirMeaning (dawremote::withoutInternalFields (reply, key == "mix.measure"))),
                                      ! ok);
    }

    return mcpbridge::toolResult ("unknown tool: " + tool, true);
}

//==============================================================================
juce::var DawComponent::mcpProjectRead (const juce::String& track, const juce::String& appId)
{
    using namespace remote_tools_detail;

    auto snapshot = buildFreshEditSnapshot();
    auto* root = snapshot.getDynamicObject();

    if (root == nullptr)
        return snapshot;

    if (track.isEmpty())
    {
        for (auto* name : droppedMembers)
            root->removeProperty (name);

        juce::StringArray open;

        for (auto& member : root->getProperties())
            if (member.name.toString().endsWith ("_open"))
                open.add (member.name.toString());

        for (auto& name : open)
            root->removeProperty (name);

        for (auto* rows : { "tracks", "returns", "groups", "vcas" })
            if (auto* list = root->getProperty (rows).getArray())
                for (auto& row : *list)
                    compactRow (row);

        auto master = root->getProperty ("master");
        compactRow (master);

        if (const auto answers = dawremote::ticketsVar (appId); answers.size() > 0)
            root->setProperty ("user_answers", answers);

        root->setProperty ("read", "compact: get_project with {\"track\": \"<name>\"} (or \"master\") gives that channel whole - "
                                   "its clips, automation targets and every device's settings");
        return snapshot;
    }

    const bool isMaster = track.equalsIgnoreCase ("master");
    juce::var row;

    if (isMaster)
        row = root->getProperty ("master");
    else
        for (auto* rows : { "tracks", "returns", "groups", "vcas" })
        {
            if (auto* list = root->getProperty (rows).getArray())
                for (auto& candidate : *list)
                    if (candidate.getProperty ("name", {}).toString().equalsIgnoreCase (track)
                        || candidate.getProperty ("id", {}).toString().equalsIgnoreCase (track))
                    {
                        row = candidate;
                        break;
                    }

            if (row.isObject())
                break;
        }

    if (! row.isObject())
    {
        auto* error = new juce::DynamicObject();
        error->setProperty ("error", "no track, group, return or VCA named '" + track + "' (get_project with no track lists them)");
        return juce::var (error);
    }

    te::DeviceChainPlugin* chain = nullptr;

    if (isMaster)
    {
        chain = edit->getMasterPluginList().findFirstPluginOfType<te::DeviceChainPlugin>();
    }
    else if (auto* channel = channelById (row.getProperty ("id", row.getProperty ("name", {})).toString()))
    {
        chain = channel->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    }
    else if (auto* named = channelById (track))
    {
        chain = dawsession::monitorNodeOn (*named);
    }

    auto result = row.clone();

    if (chain != nullptr)
    {
        const auto entries = chain->getChainVar().getProperty ("entries", juce::Array<juce::var>());
        result.getDynamicObject()->setProperty ("chain", entries.clone());
    }

    return result;
}
