// The session's own remote tools as a chat application calls them over MCP: the project read,
// the command list, and "run_command" with its refusals and its undo step.
#include "tests/support/CoreNoBrainFixture.h"
#include "tests/support/StandInRecord.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/RemoteGuards.h"
#include "daw/core/RemoteTools.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/remote/McpJsonRpc.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/RoundedNumbers.h"

#include "engine/model/MarkerManager.h"

#include <future>
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"

namespace core_remote_tools_tests
{
    namespace te = tracktion::engine;

    juce::String toolsUtf8 (const char* text)                 { return juce::String::fromUTF8 (text); }
    juce::String toolResultText (const juce::var& result)      { return result["content"][0]["text"].toString(); }
    bool toolResultFailed (const juce::var& result)             { return (bool) result.getProperty ("isError", false); }

    /** Runs the function on a thread of its own and turns the message loop until it is done. */
    template <typename Fn>
    auto onRemoteWorker (Fn fn, int timeoutMs = 60000)
    {
        auto future = std::async (std::launch::async, std::move (fn));
        qtest::pumpUntil ([&] { return future.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, timeoutMs);
        return future.get();
    }

    /** Turns the message loop until every call posted to it so far has been handled (a call
        posted now runs after them). */
    inline bool drainPostedCalls()
    {
        auto reached = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([reached] { reached->store (true); });
        return qtest::pumpUntil ([reached] { return reached->load(); }, 10000);
    }

    inline std::shared_ptr<std::atomic<bool>> lowered() { return std::make_shared<std::atomic<bool>> (false); }

    /** A session on a small project: "Vox", "Kick" and "Bass", each with its chain plug-in,
        two clips on Vox; no brain. */
    class CoreRemoteTools : public qtest::WithoutBrain<qtest::SessionTest>
    {
    protected:
        void SetUp() override
        {
            qtest::WithoutBrain<qtest::SessionTest>::SetUp();

            if (HasFatalFailure())
                return;

            setTrackCount (3);
            const juce::StringArray names { "Vox", "Kick", "Bass" };

            for (int i = 0; i < 3; ++i)
            {
                auto* track = te::getAudioTracks (edit())[i];
                track->setName (names[i]);

                if (track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>() == nullptr)
                    track->pluginList.insertPlugin (edit().getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 0);
            }

            auto* vox = te::getAudioTracks (edit())[0];
            vox->insertMIDIClip ("one", { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (3.0) }, nullptr);
            vox->insertMIDIClip ("two", { te::TimePosition::fromSeconds (4.5), te::TimePosition::fromSeconds (5.734) }, nullptr);
        }

        te::AudioTrack& track (int index) { return *te::getAudioTracks (edit())[index]; }

        juce::var call (const juce::String& tool, const juce::String& argsJson = "{}")
        {
            return dawcore::remotetools::call (*session, tool, juce::JSON::parse (argsJson));
        }

        juce::var read (const juce::String& trackName = {})
        {
            return juce::JSON::parse (toolResultText (call ("get_project", trackName.isEmpty() ? "{}" : "{\"track\":\"" + trackName + "\"}")));
        }

        /** The host was shown exactly that status line. */
        ::testing::AssertionResult showsLine (const juce::String& line) const
        {
            const juce::ScopedLock sl (host.lock);

            if (host.lines.contains (line))
                return ::testing::AssertionSuccess();

            return ::testing::AssertionFailure() << "\"" << line << "\" is not among: " << host.lines.joinIntoString (" | ");
        }
    };
}

using namespace core_remote_tools_tests;

TEST_F (CoreRemoteTools, ListingWithoutTheBrainHasTheTwoOwnToolsInTheirShape)
{
    auto handlers = dawcore::remotetools::handlers (*session, std::make_shared<std::atomic<bool>> (false));
    const auto tools = onRemoteWorker ([&] { return handlers.listTools (std::make_shared<std::atomic<bool>> (false)); });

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

    EXPECT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 30000));
}

TEST_F (CoreRemoteTools, TheProjectReadIsCompactAndOneChannelComesWhole)
{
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
    EXPECT_FALSE (toolResultFailed (master));
    EXPECT_TRUE (juce::JSON::parse (toolResultText (master)).hasProperty ("chain")) << toolResultText (master);

    const auto nope = call ("get_project", R"({"track":"nope"})");
    EXPECT_TRUE (toolResultFailed (nope));
    EXPECT_EQ (toolResultText (nope), R"J({"error": "no track, group, return or VCA named 'nope' (get_project with no track lists them)"})J");
}

TEST_F (CoreRemoteTools, TheCommandListIsShortUnfilteredAndCarriesArgumentsByFamily)
{
    const auto all = juce::JSON::parse (toolResultText (call ("list_commands")));
    EXPECT_EQ (all["note"].toString(), "Give a family or a query to see each command's arguments.");
    ASSERT_GT (all["commands"].size(), 10);
    EXPECT_EQ ((int) all["count"], all["commands"].size());
    bool asksUser = false;

    for (auto& item : *all["commands"].getArray())
    {
        const auto key = item["key"].toString();
        EXPECT_TRUE (dawcore::remoteguards::commandAllowed (key)) << key;
        EXPECT_FALSE (item.hasProperty ("args")) << key;
        const auto* row = dawcmd::specForId (dawcmd::idForKey (key));
        ASSERT_NE (row, nullptr);
        EXPECT_FALSE (row->user_only) << key;
        EXPECT_EQ (item.hasProperty ("asks_user"), row->needs_confirm) << key;
        asksUser = asksUser || key == "return.remove";
    }

    EXPECT_TRUE (asksUser);

    const auto devices = juce::JSON::parse (toolResultText (call ("list_commands", R"({"family":"Device.Add"})")));
    EXPECT_FALSE (devices.hasProperty ("note"));
    ASSERT_GT (devices["commands"].size(), 0);
    bool anyArgs = false;

    for (auto& item : *devices["commands"].getArray())
    {
        EXPECT_TRUE (item["key"].toString().startsWith ("device.")) << item["key"].toString();
        anyArgs = anyArgs || item.hasProperty ("args");
    }

    EXPECT_TRUE (anyArgs);

    const auto gain = juce::JSON::parse (toolResultText (call ("list_commands", R"({"query":"GAIN"})")));
    for (auto& item : *gain["commands"].getArray())
        EXPECT_TRUE ((item["key"].toString() + " " + item["name"].toString() + " " + item["args"].toString()).toLowerCase().contains ("gain"));
}

TEST_F (CoreRemoteTools, RunCommandRefusesWithTheGuardsWordsAndShowsThem)
{
    const auto projectFolder = session->folder().getFullPathName();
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
        { "return.remove", R"({"id":"1"})", toolsUtf8 ("'return.remove' needs the user's yes in Quorvel \xe2\x80\x94 ask them to do it in the app") },
        { "track.add", R"({"path":"/etc/hostname"})",
          "'track.add' was given 'path' outside this project's folder (" + projectFolder + "): remote control does not reach the rest of the disk" },
    };

    const auto tracksBefore = te::getAudioTracks (edit()).size();

    for (const auto& c : cases)
    {
        auto* args = new juce::DynamicObject();
        args->setProperty ("command", c.key);
        args->setProperty ("args", juce::JSON::parse (c.args));
        const auto result = dawcore::remotetools::call (*session, "run_command", juce::var (args));
        EXPECT_TRUE (toolResultFailed (result)) << c.key;
        EXPECT_EQ (toolResultText (result), c.refusal);
        EXPECT_TRUE (showsLine (toolsUtf8 ("Remote \xe2\x96\xb8 ") + c.key + " - refused: " + c.refusal));
    }

    EXPECT_EQ (te::getAudioTracks (edit()).size(), tracksBefore);

    // The engineer at work refuses everything.
    {
        const juce::ScopedLock sl (session->chatWaits().lock);
        session->chatWaits().pending["chat-1"] = juce::Time::getMillisecondCounter();
    }
    EXPECT_EQ (toolResultText (call ("run_command", R"({"command":"marker.add","args":{}})")),
               toolsUtf8 ("Quorvel's own engineer is working in this project \xe2\x80\x94 try again when it has finished"));
    {
        const juce::ScopedLock sl (session->chatWaits().lock);
        session->chatWaits().pending.clear();
    }
}

TEST_F (CoreRemoteTools, RunCommandIsOneUndoStepNamedAfterItsKey)
{
    auto& undo = edit().getUndoManager();
    undo.beginNewTransaction();

    const auto result = call ("run_command", R"({"command":"track.set_gain","args":"{\"track\":\"Vox\",\"gain_db\":-6}"})");
    EXPECT_FALSE (toolResultFailed (result)) << toolResultText (result);
    EXPECT_TRUE (juce::JSON::parse (toolResultText (result)).isObject()) << toolResultText (result);
    auto* chain = track (0).pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (chain, nullptr);
    EXPECT_NEAR (chain->getStemGainDb(), -6.0, 0.01);
    EXPECT_TRUE (showsLine (toolsUtf8 ("Remote \xe2\x96\xb8 track.set_gain")));
    EXPECT_FALSE (dawsession::agentTurnActiveFlag().load());

    // A command that changes the edit is one undo step named after it: undoing it once takes
    // the whole command back.
    auto& markers = edit().getMarkerManager();
    const auto before = markers.getMarkers().size();
    const auto added = call ("run_command", R"({"command":"marker.add","args":{"position_s":2,"name":"Drop"}})");
    EXPECT_FALSE (toolResultFailed (added)) << toolResultText (added);
    EXPECT_EQ (markers.getMarkers().size(), before + 1);
    EXPECT_EQ (undo.getUndoDescription(), "Remote: marker.add");
    undo.undo();
    EXPECT_EQ (markers.getMarkers().size(), before);
    EXPECT_NE (undo.getUndoDescription(), "Remote: marker.add");
    chain->setStemGainDb (0.0f);

    // Arguments that are not JSON run with an empty object; a command with no answer is {"ok": true}.
    const auto bad = call ("run_command", R"({"command":"track.set_gain","args":"not json"})");
    EXPECT_TRUE (toolResultFailed (bad));
    EXPECT_TRUE (toolResultText (bad).contains ("track")) << toolResultText (bad);
    EXPECT_NEAR (chain->getStemGainDb(), 0.0, 0.01);

    EXPECT_EQ (toolResultText (call ("unknown_tool")), "unknown tool: unknown_tool");
}

TEST_F (CoreRemoteTools, NumbersReachTheAppRoundedToWhatTheyMean)
{
    // A fader's level is a float: its noise (-12.60000038146973) stops at 0.01 dB, in the
    // project read and in a command's reply alike.
    const auto set = call ("run_command", R"({"command":"track.set_gain","args":{"track":"Vox","gain_db":-12.6}})");
    ASSERT_FALSE (toolResultFailed (set)) << toolResultText (set);
    auto* chain = track (0).pluginList.findFirstPluginOfType<te::DeviceChainPlugin>();
    ASSERT_NE (chain, nullptr);
    ASSERT_NE ((double) chain->getStemGainDb(), -12.6) << "the level is held as a float";

    for (const auto& text : { toolResultText (call ("get_project")), toolResultText (call ("get_project", R"({"track":"Vox"})")), toolResultText (set) })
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

//==============================================================================
TEST_F (CoreRemoteTools, AnOwnToolItsWaiterGaveUpDoesNotRunLate)
{
    auto& markers = edit().getMarkerManager();
    const auto before = markers.getMarkers().size();

    struct Case { const char* what; bool switchOff; };
    for (auto c : { Case { "switched off", true }, Case { "cancelled", false } })
    {
        auto off = lowered();
        auto cancel = lowered();
        auto handlers = dawcore::remotetools::handlers (*session, off);

        // The loop does not turn: the call stays queued while its waiter gives up.
        auto pending = std::async (std::launch::async, [&]
        {
            return handlers.callTool ("run_command", juce::JSON::parse (R"({"command":"marker.add","args":{"position_s":3}})"), cancel);
        });
        (c.switchOff ? off : cancel)->store (true);
        ASSERT_EQ (pending.wait_for (std::chrono::seconds (5)), std::future_status::ready) << c.what;
        const auto result = pending.get();
        EXPECT_TRUE (toolResultFailed (result));

        if (c.switchOff)
            EXPECT_EQ (toolResultText (result), "remote control was switched off in Quorvel");

        ASSERT_TRUE (drainPostedCalls());
        EXPECT_EQ (markers.getMarkers().size(), before) << c.what << ": the abandoned call never ran";
    }
}

TEST_F (CoreRemoteTools, AQueuedOwnToolOfAClosedSessionNeverRuns)
{
    auto off = lowered();
    auto handlers = dawcore::remotetools::handlers (*session, off);
    // The call is posted but the loop does not turn before the session goes.
    auto pending = std::async (std::launch::async, [&]
    {
        return handlers.callTool ("run_command", juce::JSON::parse (R"({"command":"marker.add","args":{"position_s":1}})"), lowered());
    });
    off->store (true);
    session.reset();

    qtest::pumpUntil ([&] { return pending.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, 5000);
    const auto result = pending.get();
    EXPECT_TRUE (toolResultFailed (result));
    EXPECT_TRUE (toolResultText (result) == "this Quorvel project has closed" || toolResultText (result) == "remote control was switched off in Quorvel")
        << toolResultText (result);
    EXPECT_TRUE (drainPostedCalls());
}
