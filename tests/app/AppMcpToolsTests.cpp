// The window's MCP tools: the listing with and without the brain, the project read, the
// command list, "run_command" with its refusals and its undo step, and the waits of a call
// that crosses to the message thread or the errand worker.
#include "AppMcpWindowFixture.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/remote/McpJsonRpc.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/RoundedNumbers.h"
#include "engine/model/MarkerManager.h"

using namespace mcpwindowtest;

namespace
{
    class AppMcpTools : public McpWindowTest
    {
    protected:
        /** A shortened limit, put back when the test ends. */
        struct ScopedLimit
        {
            ScopedLimit (int& limit, int value) : target (limit), saved (limit)  { target = value; }
            ~ScopedLimit()                                                    { target = saved; }
            int& target;
            int saved;
        };

        static juce::String heldTurnScript (int sleepMs)
        {
            return R"({"methods": {"mcp_tool": {"steps": [{"sleep_ms": )" + juce::String (sleepMs) + R"(}]}}})";
        }
    };
}

TEST_F (AppMcpTools, ListingWithoutTheBrainHasTheTwoOwnToolsInTheirShape)
{
    window = openProject();
    auto handlers = window->mcpHandlers (flag());
    const auto tools = onWorker ([&] { return handlers.listTools (flag()); });

    ASSERT_EQ (tools.size(), 2);
    const char* const names[] { "get_project", "list_commands" };
    const char* const titles[] { "Read the project", "List commands" };

    for (int i = 0; i < 2; ++i)
    {
        auto* tool = tools[i].getDynamicObject();
        ASSERT_NE (tool, nullptr);
        juce::StringArray members;

        for (auto& p : tool->getProperties())
            members.add (p.name.toString());

        EXPECT_EQ (members.joinIntoString (","), "name,title,description,inputSchema,annotations");
        EXPECT_EQ (tools[i]["name"].toString(), names[i]);
        EXPECT_EQ (tools[i]["title"].toString(), titles[i]);
        EXPECT_EQ (tools[i]["inputSchema"]["additionalProperties"], juce::var (false));
        EXPECT_EQ (tools[i]["inputSchema"]["type"].toString(), "object");
        EXPECT_EQ (tools[i]["annotations"]["readOnlyHint"], juce::var (true));
        EXPECT_EQ (tools[i]["annotations"]["destructiveHint"], juce::var (false));
        EXPECT_EQ (tools[i]["annotations"]["openWorldHint"], juce::var (false));
    }

    EXPECT_TRUE (tools[0]["description"].toString().startsWith ("Read the Quorvel project open on the user's computer as it is right now."));
    EXPECT_TRUE (tools[1]["inputSchema"]["properties"].hasProperty ("query"));

    // "initialize" names the server and gives the instructions.
    const auto answer = juce::JSON::parse (mcpbridge::handleRpcBody (
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})",
        handlers));
    EXPECT_EQ (answer["result"]["serverInfo"]["name"].toString(), "quorvel");
    EXPECT_EQ (answer["result"]["serverInfo"]["version"].toString(), "2");
    EXPECT_TRUE (answer["result"]["instructions"].toString().startsWith ("Quorvel is a music production app (a DAW) open on the user's computer"));
    EXPECT_TRUE (answer["result"]["instructions"].toString().endsWith ("say so instead of retrying."));
}

TEST_F (AppMcpTools, TheBrainsToolsFollowOnceWithoutAnOutputSchema)
{
    useStandIn (R"({"methods": {"mcp_tools": {"result": {"tools": [
        {"name": "analyze_session", "description": "a", "inputSchema": {"type": "object"}, "outputSchema": {"type": "object"}},
        {"name": "propose", "description": "b", "inputSchema": {"type": "object"}}]}}}})");
    window = openProject();
    auto handlers = window->mcpHandlers (flag());

    for (int listing = 0; listing < 2; ++listing)
    {
        const auto tools = onWorker ([&] { return handlers.listTools (flag()); });
        ASSERT_EQ (tools.size(), 4) << juce::JSON::toString (tools);
        EXPECT_EQ (tools[2]["name"].toString(), "analyze_session");
        EXPECT_FALSE (tools[2].hasProperty ("outputSchema"));
        EXPECT_EQ (tools[3]["name"].toString(), "propose");
    }

    EXPECT_EQ (received ("mcp_tools"), 1) << "the second listing is served from the cache";
}

TEST_F (AppMcpTools, TheProjectReadIsCompactAndOneChannelComesWhole)
{
    window = openProject();
    const auto compact = read();

    for (auto* gone : { "commands", "available_plugins", "library", "midi_inputs", "audio_device", "osc", "edits", "projects", "seq", "tooltips" })
        EXPECT_FALSE (compact.hasProperty (gone)) << gone;

    for (auto& member : compact.getDynamicObject()->getProperties())
        EXPECT_FALSE (member.name.toString().endsWith ("_open")) << member.name.toString();

    const auto vox = compact["tracks"][0];
    ASSERT_EQ (vox["name"].toString(), "Vox");
    EXPECT_EQ ((int) vox["clip_count"], 2);
    EXPECT_DOUBLE_EQ ((double) vox["clips_end_s"], 5.73);
    EXPECT_FALSE (vox.hasProperty ("clips"));
    EXPECT_FALSE (vox.hasProperty ("automatable_targets"));

    for (auto& row : *compact["tracks"].getArray())
        if (auto* devices = row["devices"].getArray())
            for (auto& device : *devices)
                EXPECT_FALSE (device.hasProperty ("params"));

    EXPECT_EQ (compact["read"].toString(), "compact: get_project with {\"track\": \"<name>\"} (or \"master\") gives that channel whole - its clips, automation targets and every device's settings");

    const auto whole = read ("vox");
    EXPECT_EQ (whole["name"].toString(), "Vox");
    EXPECT_EQ (whole["clips"].size(), 2);
    EXPECT_TRUE (whole.hasProperty ("chain"));
    EXPECT_TRUE (whole["chain"].isArray());

    const auto master = call ("get_project", R"({"track":"MASTER"})");
    EXPECT_FALSE (isError (master));
    EXPECT_TRUE (juce::JSON::parse (textOf (master)).hasProperty ("chain")) << textOf (master);

    const auto nope = call ("get_project", R"({"track":"nope"})");
    EXPECT_TRUE (isError (nope));
    EXPECT_EQ (textOf (nope), R"J({"error": "no track, group, return or VCA named 'nope' (get_project with no track lists them)"})J");
}

TEST_F (AppMcpTools, TheCommandListIsShortUnfilteredAndCarriesArgumentsByFamily)
{
    window = openProject();
    const auto all = juce::JSON::parse (textOf (call ("list_commands")));
    EXPECT_EQ (all["note"].toString(), "Give a family or a query to see each command's arguments.");
    ASSERT_GT (all["commands"].size(), 10);
    EXPECT_EQ ((int) all["count"], all["commands"].size());
    bool asksUser = false;

    for (auto& item : *all["commands"].getArray())
    {
        const auto key = item["key"].toString();
        EXPECT_TRUE (DawComponent::mcpCommandAllowed (key)) << key;
        EXPECT_FALSE (item.hasProperty ("args")) << key;
        const auto* row = dawcmd::specForId (dawcmd::idForKey (key));
        ASSERT_NE (row, nullptr);
        EXPECT_FALSE (row->user_only) << key;
        EXPECT_EQ (item.hasProperty ("asks_user"), row->needs_confirm) << key;
        asksUser = asksUser || key == "return.remove";
    }

    EXPECT_TRUE (asksUser);

    const auto devices = juce::JSON::parse (textOf (call ("list_commands", R"({"family":"Device.Add"})")));
    EXPECT_FALSE (devices.hasProperty ("note"));
    ASSERT_GT (devices["commands"].size(), 0);
    bool anyArgs = false;

    for (auto& item : *devices["commands"].getArray())
    {
        EXPECT_TRUE (item["key"].toString().startsWith ("device.")) << item["key"].toString();
        anyArgs = anyArgs || item.hasProperty ("args");
    }

    EXPECT_TRUE (anyArgs);

    const auto gain = juce::JSON::parse (textOf (call ("list_commands", R"({"query":"GAIN"})")));
    for (auto& item : *gain["commands"].getArray())
        EXPECT_TRUE ((item["key"].toString() + " " + item["name"].toString() + " " + item["args"].toString()).toLowerCase().contains ("gain"));
}

TEST_F (AppMcpTools, RunCommandRefusesWithTheGuardsWordsAndShowsThem)
{
    window = openProject();
    const auto folder = window->getProjectFolder().getFullPathName();
    auto notRemote = [] (const juce::String& key)
    {
        return "'" + key + "' is not available remotely (recording, the screen, this computer's audio and MIDI settings, "
               "other projects and Quorvel's own model stay in the app)";
    };

    struct Case { juce::String key, args, refusal; };
    const Case cases[] {
        { "transport.record", "{}", notRemote ("transport.record") },
        { "record.arm", R"({"track":"Vox"})", notRemote ("record.arm") },
        { "agent.run", "{}", notRemote ("agent.run") },
        { "foo.bar", "{}", "unknown command: foo.bar (list_commands names them)" },
        { "return.remove", R"({"id":"1"})", u8 ("'return.remove' needs the user's yes in Quorvel \xe2\x80\x94 ask them to do it in the app") },
        { "track.add", R"({"path":"/etc/hostname"})",
          "'track.add' was given 'path' outside this project's folder (" + folder + "): remote control does not reach the rest of the disk" },
    };

    const auto tracksBefore = te::getAudioTracks (*window->getEdit()).size();

    for (const auto& c : cases)
    {
        auto* args = new juce::DynamicObject();
        args->setProperty ("command", c.key);
        args->setProperty ("args", juce::JSON::parse (c.args));
        const auto result = window->mcpCall ("run_command", juce::var (args));
        EXPECT_TRUE (isError (result)) << c.key;
        EXPECT_EQ (textOf (result), c.refusal);
        EXPECT_TRUE (qtest::StatusLines::showsLine (*window, u8 ("Remote \xe2\x96\xb8 ") + c.key + " - refused: " + c.refusal));
    }

    EXPECT_EQ (te::getAudioTracks (*window->getEdit()).size(), tracksBefore);

    // The engineer at work refuses everything.
    {
        const juce::ScopedLock sl (window->pendingChatLock);
        window->pendingChats["chat-1"] = juce::Time::getMillisecondCounter();
    }
    EXPECT_EQ (textOf (call ("run_command", R"({"command":"marker.add","args":{}})")),
               u8 ("Quorvel's own engineer is working in this project \xe2\x80\x94 try again when it has finished"));
    {
        const juce::ScopedLock sl (window->pendingChatLock);
        window->pendingChats.clear();
    }
}

TEST_F (AppMcpTools, RunCommandIsOneUndoStepNamedAfterItsKey)
{
    window = openProject();
    auto& undo = window->getEdit()->getUndoManager();
    undo.beginNewTransaction();

    const auto result = call ("run_command", R"({"command":"track.set_gain","args":"{\"track\":\"Vox\",\"gain_db\":-6}"})");
    EXPECT_FALSE (isError (result)) << textOf (result);
    EXPECT_TRUE (juce::JSON::parse (textOf (result)).isObject()) << textOf (result);
    auto* chain = track (0).pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (chain, nullptr);
    EXPECT_NEAR (chain->getStemGainDb(), -6.0, 0.01);
    EXPECT_TRUE (qtest::StatusLines::showsLine (*window, u8 ("Remote \xe2\x96\xb8 track.set_gain")));
    EXPECT_FALSE (dawsession::agentTurnActiveFlag().load());

    // A command that changes the edit is one undo step named after it: undoing it once takes
    // the whole command back.
    auto& markers = window->getEdit()->getMarkerManager();
    const auto before = markers.getMarkers().size();
    const auto added = call ("run_command", R"({"command":"marker.add","args":{"position_s":2,"name":"Drop"}})");
    EXPECT_FALSE (isError (added)) << textOf (added);
    EXPECT_EQ (markers.getMarkers().size(), before + 1);
    EXPECT_EQ (undo.getUndoDescription(), "Remote: marker.add");
    undo.undo();
    EXPECT_EQ (markers.getMarkers().size(), before);
    EXPECT_NE (undo.getUndoDescription(), "Remote: marker.add");
    chain->setStemGainDb (0.0f);

    // Arguments that are not JSON run with an empty object; a command with no answer is {"ok": true}.
    const auto bad = call ("run_command", R"({"command":"track.set_gain","args":"not json"})");
    EXPECT_TRUE (isError (bad));
    EXPECT_TRUE (textOf (bad).contains ("track")) << textOf (bad);
    EXPECT_NEAR (chain->getStemGainDb(), 0.0, 0.01);

    EXPECT_EQ (textOf (call ("unknown_tool")), "unknown tool: unknown_tool");
}

//==============================================================================
TEST_F (AppMcpTools, AnOwnToolItsWaiterGaveUpDoesNotRunLate)
{
    window = openProject();
    auto& markers = window->getEdit()->getMarkerManager();
    const auto before = markers.getMarkers().size();

    struct Case { const char* what; bool switchOff; };
    for (auto c : { Case { "switched off", true }, Case { "cancelled", false } })
    {
        auto off = flag();
        auto cancel = flag();
        auto handlers = window->mcpHandlers (off);

        // The loop does not turn: the call stays queued while its waiter gives up.
        auto pending = std::async (std::launch::async, [&]
        {
            return handlers.callTool ("run_command", juce::JSON::parse (R"({"command":"marker.add","args":{"position_s":3}})"), cancel);
        });
        (c.switchOff ? off : cancel)->store (true);
        ASSERT_EQ (pending.wait_for (std::chrono::seconds (5)), std::future_status::ready) << c.what;
        const auto result = pending.get();
        EXPECT_TRUE (isError (result));

        if (c.switchOff)
            EXPECT_EQ (textOf (result), "remote control was switched off in Quorvel");

        qtest::pumpFor (100);
        EXPECT_EQ (markers.getMarkers().size(), before) << c.what << ": the abandoned call never ran";
    }
}

TEST_F (AppMcpTools, AQueuedOwnToolOfADestroyedWindowNeverRuns)
{
    window = openProject();
    auto off = flag();
    auto handlers = window->mcpHandlers (off);
    // The call is posted but the loop does not turn before the window goes.
    auto pending = std::async (std::launch::async, [&]
    {
        return handlers.callTool ("run_command", juce::JSON::parse (R"({"command":"marker.add","args":{"position_s":1}})"), flag());
    });
    off->store (true);
    window.reset();

    qtest::pumpUntil ([&] { return pending.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 5000);
    const auto result = pending.get();
    EXPECT_TRUE (isError (result));
    EXPECT_TRUE (textOf (result) == "this Quorvel project has closed" || textOf (result) == "remote control was switched off in Quorvel")
        << textOf (result);
    qtest::pumpFor (50);
}

TEST_F (AppMcpTools, WaitsEndWithTheSwitchABusyWorkerAndACancel)
{
    useStandIn (heldTurnScript (1500));
    window = openProject();
    auto off = flag();
    auto handlers = window->mcpHandlers (off);

    // Two brain calls at once: the second is delivered only once the first has ended.
    {
        auto first = std::async (std::launch::async, [&] { return handlers.callTool ("analyze_session", {}, flag()); });
        qtest::pumpUntil ([&] { return received ("mcp_tool") == 1; }, 20000);
        auto second = std::async (std::launch::async, [&] { return handlers.callTool ("describe_region", {}, flag()); });
        qtest::pumpFor (500);
        EXPECT_EQ (received ("mcp_tool"), 1) << "the second waits for the worker";
        qtest::pumpUntil ([&] { return second.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 20000);
        ASSERT_EQ (first.wait_for (std::chrono::milliseconds (0)), std::future_status::ready);
        EXPECT_EQ (received ("mcp_tool"), 2);
        first.get();
        second.get();
    }

    // A busy worker past the retry limit.
    {
        const ScopedLimit retry (DawComponent::remoteBusyRetryMs, 300);
        auto holder = std::async (std::launch::async, [&] { return handlers.callTool ("analyze_session", {}, flag()); });
        qtest::pumpUntil ([&] { return received ("mcp_tool") == 3; }, 20000);
        const auto busy = onWorker ([&] { return handlers.callTool ("describe_region", {}, flag()); });
        EXPECT_EQ (textOf (busy), u8 ("Quorvel is busy with something else in this project \xe2\x80\x94 try again in a moment"));

        // The listing does not wait for a busy worker: the two own tools at once.
        const auto started = juce::Time::getMillisecondCounter();
        const auto tools = onWorker ([&] { return handlers.listTools (flag()); });
        EXPECT_EQ (tools.size(), 2);
        EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
        qtest::pumpUntil ([&] { return holder.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 20000);
        holder.get();
    }

    // A cancel ends the wait within 200 ms; the switch-off answers its own words.
    {
        auto cancel = flag();
        auto held = std::async (std::launch::async, [&] { return handlers.callTool ("analyze_session", {}, cancel); });
        qtest::pumpUntil ([&] { return received ("mcp_tool") == 4; }, 20000);
        auto waiting = std::async (std::launch::async, [&] { return handlers.callTool ("describe_region", {}, flag()); });
        qtest::pumpFor (100);
        const auto raisedAt = juce::Time::getMillisecondCounter();
        cancel->store (true);
        qtest::pumpUntil ([&] { return held.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 2000);
        EXPECT_LT (juce::Time::getMillisecondCounter() - raisedAt, 200u);
        EXPECT_TRUE (isError (held.get()));

        const auto offAt = juce::Time::getMillisecondCounter();
        off->store (true);
        qtest::pumpUntil ([&] { return waiting.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 2000);
        EXPECT_LT (juce::Time::getMillisecondCounter() - offAt, 200u);
        EXPECT_EQ (textOf (waiting.get()), "remote control was switched off in Quorvel");
    }

    qtest::pumpUntil ([&] { return ! window->runThread.isThreadRunning(); }, 20000);
}

TEST_F (AppMcpTools, AFourthWaitingCallIsBusyAtOnce)
{
    useStandIn (heldTurnScript (3000));
    window = openProject();
    auto off = flag();
    auto handlers = window->mcpHandlers (off);
    std::vector<std::future<juce::var>> held;

    for (int i = 0; i < 3; ++i)
        held.push_back (std::async (std::launch::async, [&] { return handlers.callTool ("analyze_session", {}, flag()); }));

    qtest::pumpUntil ([&] { return received ("mcp_tool") == 1; }, 20000);
    qtest::pumpFor (100);
    const auto started = juce::Time::getMillisecondCounter();
    const auto fourth = onWorker ([&] { return handlers.callTool ("get_project", {}, flag()); });
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 1000u);
    EXPECT_EQ (textOf (fourth), u8 ("Quorvel is busy with something else in this project \xe2\x80\x94 try again in a moment"));

    const auto tools = onWorker ([&] { return handlers.listTools (flag()); });
    EXPECT_EQ (tools.size(), 2) << "a full house lists the own tools without asking the brain";

    off->store (true);
    for (auto& f : held)
    {
        qtest::pumpUntil ([&] { return f.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 2000);
        EXPECT_EQ (textOf (f.get()), "remote control was switched off in Quorvel");
    }

    qtest::pumpUntil ([&] { return ! window->runThread.isThreadRunning(); }, 20000);
}

TEST_F (AppMcpTools, NumbersReachTheAppRoundedToWhatTheyMean)
{
    // A fader's level is a float: its noise (-12.60000038146973) stops at 0.01 dB, in the
    // project read and in a command's reply alike.
    window = openProject();
    const auto set = call ("run_command", R"({"command":"track.set_gain","args":{"track":"Vox","gain_db":-12.6}})");
    ASSERT_FALSE (isError (set)) << textOf (set);
    auto* chain = track (0).pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (chain, nullptr);
    ASSERT_NE ((double) chain->getStemGainDb(), -12.6) << "the level is held as a float";

    for (const auto& text : { textOf (call ("get_project")), textOf (call ("get_project", R"({"track":"Vox"})")), textOf (set) })
    {
        EXPECT_FALSE (text.contains ("-12.6000")) << text;
        EXPECT_FALSE (text.contains ("-12.5999")) << text;
    }

    EXPECT_DOUBLE_EQ ((double) read ("Vox")["gain_db"], -12.6);
    EXPECT_DOUBLE_EQ ((double) read()["tracks"][0]["gain_db"], -12.6);

    // By the ending of their names, at any depth.
    struct Case { const char* json; const char* expected; };
    const Case cases[] {
        { R"({"gain_db": -3.14159, "at_s": 1.23456, "attack_ms": 12.3456, "start_beat": 2.00049})",
          R"({"gain_db": -3.14, "at_s": 1.235, "attack_ms": 12.3, "start_beat": 2.0})" },
        { R"({"freq_hz": 1234.567, "ratio": 0.123456789, "count": 3, "name": "x 1.23456"})",
          R"({"freq_hz": 1234.6, "ratio": 0.1235, "count": 3, "name": "x 1.23456"})" },
        { R"({"levels_db": [-0.004, 1.23456], "rows": [{"lufs_i": -14.0049}]})",
          R"({"levels_db": [0.0, 1.23], "rows": [{"lufs_i": -14.0}]})" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mcpbridge::detail::compact (dawsnapshot::roundedToTheirMeaning (juce::JSON::parse (c.json))), c.expected) << c.json;
}
