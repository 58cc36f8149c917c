// Several chat apps on one window through the real server: OAuth sign-ins, the window's
// tools and the checks every call goes through before anything runs.
#include "AppMcpFixture.h"
#include "AppMcpWindowFixture.h"

namespace
{
    using mcpwindowtest::isError;
    using mcpwindowtest::textOf;

    class AppMcpApps : public mcptest::McpServerTest
    {
    protected:
        void SetUp() override
        {
            McpServerTest::SetUp();
            brainVar = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain-here").getFullPathName());
            noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
            SharedBrain::instance().discard();
            window = mcpwindowtest::openSmallProject (folderInHome ("Song"));
            toolsForServer = [this] { return window->mcpHandlers (off); };
            server.reset();
            startServer();
        }

        void TearDown() override
        {
            server.reset();
            window.reset();
            SharedBrain::instance().discard();
            DawComponent::mcpWanted = false;
            brainVar.reset();
            noAutoBrain.reset();
            McpServerTest::TearDown();
        }

        /** One tools/call through the server, answered while the message loop turns. */
        juce::var toolCall (const juce::var& tokens, const juce::String& tool, const juce::String& argumentsJson)
        {
            const auto body = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":")" + tool
                              + R"(","arguments":)" + argumentsJson + "}}";
            const auto reply = mcpwindowtest::onWorker ([&] { return rpc (tokens, body.toStdString()); });
            EXPECT_EQ (reply.status, 200) << reply.raw;
            return reply.json()["result"];
        }

        float gainOf (int index)
        {
            auto* track = tracktion::engine::getAudioTracks (*window->getEdit())[index];
            return track->pluginList.findFirstPluginOfType<tracktion::engine::MonitorChainPlugin>()->getStemGainDb();
        }

        std::shared_ptr<std::atomic<bool>> off = mcpwindowtest::flag();
        std::unique_ptr<qtest::ScopedEnv> brainVar, noAutoBrain;
        std::unique_ptr<DawComponent> window;
    };
}

TEST_F (AppMcpApps, CommandsListTheirSchemaAndArgumentsThatDoNotFitItAreRefusedBeforeTheyRun)
{
    const auto tokens = signIn ("Mixer app");

    const auto listed = juce::JSON::parse (textOf (toolCall (tokens, "list_commands", R"({"family":"track"})")));
    ASSERT_GT (listed["commands"].size(), 5);
    bool sawGain = false;

    for (auto& item : *listed["commands"].getArray())
    {
        EXPECT_EQ (item["schema"]["type"].toString(), "object") << item["key"].toString();

        if (item["key"].toString() == "track.set_gain")
        {
            sawGain = true;
            EXPECT_EQ ((double) item["schema"]["properties"]["gain_db"]["maximum"], 6.0);
            EXPECT_EQ (item["schema"]["required"].size(), 2);
        }
    }

    EXPECT_TRUE (sawGain);

    struct Case { const char* tool; const char* arguments; const char* says; };
    const Case refused[] {
        { "daw_command", R"({"command":"track.set_gain","args":{"track":"Vox","gain_db":12}})", "gain_db: 12 is above the largest value, 6" },
        { "daw_command", R"({"command":"track.set_gain","args":"{\"track\":\"Vox\",\"gain\":-3}"})", "\"gain_db\" is required" },
        { "run_command", R"({"command":"track.set_gain","args":{"track":"Vox","gain_db":"-3"}})", "gain_db must be a number" },
        { "run_command", R"({"command":"track.set_pan","args":{"track":"Vox","pan":0.5,"width":1}})", "\"width\" is not an argument of this command" },
    };

    for (auto& c : refused)
    {
        const auto result = toolCall (tokens, c.tool, c.arguments);
        EXPECT_TRUE (isError (result)) << c.arguments;
        EXPECT_TRUE (textOf (result).contains (c.says)) << textOf (result);
        EXPECT_TRUE (textOf (result).contains ("was not run")) << textOf (result);
    }

    EXPECT_NEAR (gainOf (0), 0.0, 0.01);

    // Arguments that fit run.
    const auto ran = toolCall (tokens, "run_command", R"({"command":"track.set_gain","args":{"track":"Vox","gain_db":-6}})");
    EXPECT_FALSE (isError (ran)) << textOf (ran);
    EXPECT_NEAR (gainOf (0), -6.0, 0.01);

    // The answer holds the command's own fields only.
    const auto answer = juce::JSON::parse (textOf (ran));
    ASSERT_TRUE (answer.isObject()) << textOf (ran);
    EXPECT_FALSE (answer.hasProperty ("coedits")) << textOf (ran);
    EXPECT_FALSE (answer.hasProperty ("snapshot_seq")) << textOf (ran);
}
