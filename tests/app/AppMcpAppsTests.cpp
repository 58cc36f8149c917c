// Several chat apps on one window through the real server: OAuth sign-ins, the window's
// tools and the checks every call goes through before anything runs.
#include "tests/support/McpFixture.h"
#include "AppMcpWindowFixture.h"
#include "AppConfirmButtons.h"

#include "daw/remote/RemoteAnswers.h"
#include "tests/support/StatusLines.h"
#include "tests/support/X11Input.h"

namespace
{
    using mcpwindowtest::isError;
    using mcpwindowtest::textOf;

    // Runs a real window behind the real server, so that a test acts as a chat app: signIn gives
    // an app its tokens, toolCall sends a tools/call with them, and the window's handlers answer.
    // Results are then checked on the edit, the confirmation windows, the status lines and the
    // tickets rather than on the reply alone. The shared brain, the tickets and mcpWanted outlive
    // a single window, so they are put back around the tests. A test that needs daw_command to run
    // calls useBrain first.
    class AppMcpApps : public mcptest::McpServerTest
    {
    protected:
        void SetUp() override
        {
            McpServerTest::SetUp();
            // The window would serve remote control on a port of the test's own.
            portVar = std::make_unique<qtest::ScopedEnv> ("QUORVEL_MCP_PORT", juce::String (qtest::freeTcpPort()));
            // Set before the window opens, so that it starts with no brain to find. useBrain later
            // changes this same variable instead of adding a second one.
            brainVar = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain-here").getFullPathName());
            noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
            SharedBrain::instance().discard();
            window = mcpwindowtest::openSmallProject (folderInHome ("Song"));
            // The lambda reads window when it is called, so the window has to be open before
            // startServer.
            toolsForServer = [this] { return window->mcpHandlers (off); };
            // A server left by the base SetUp is dropped first, so that the next one is started
            // with the window's handlers.
            server.reset();
            startServer();
        }

        void TearDown() override
        {
            // The server goes before the window, because its handlers are the window's own and a
            // late call would otherwise reach a destroyed component.
            server.reset();
            window.reset();
            SharedBrain::instance().discard();
            // This is a static of the class, so a test that turns it on would otherwise leave it
            // on for the next one.
            DawComponent::mcpWanted = false;
            brainVar.reset();
            noAutoBrain.reset();
            scriptVar.reset();
            portVar.reset();
            McpServerTest::TearDown();
        }

        /** One tools/call through the server, answered while the message loop turns. */
        juce::var toolCall (const juce::var& tokens, const juce::String& tool, const juce::String& argumentsJson)
        {
            // The arguments are pasted in as raw JSON, so a caller passes a whole object, "{}"
            // when there is nothing to say. The tool name is not escaped.
            const auto body = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":")" + tool
                              + R"(","arguments":)" + argumentsJson + "}}";
            // rpc blocks its thread until the reply is in. On the message thread it would stop the
            // very loop that the window's tools need to answer.
            const auto reply = mcpwindowtest::onWorker ([&] { return rpc (tokens, body.toStdString()); });
            // A refused command is also a 200: the refusal is inside the result, where isError
            // finds it.
            EXPECT_EQ (reply.status, 200) << reply.raw;
            return reply.json()["result"];
        }

        float gainOf (int index)
        {
            // Reads the level from the track's plugin, so a test sees what happened to the edit
            // and not just what the reply claims. The index must be that of an existing audio
            // track which carries this plugin.
            auto* track = tracktion::engine::getAudioTracks (*window->getEdit())[index];
            return track->pluginList.findFirstPluginOfType<tracktion::engine::DeviceChainPlugin>()->getStemGainDb();
        }

        /** The stand-in brain, running the engineer's tools as the real one does. */
        void useBrain()
        {
            const auto script = home().getChildFile ("standin-script.json");
            script.replaceWithText ("{}");
            brainVar->set (qtest::standInBrain().getFullPathName());
            scriptVar = std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_SCRIPT", script.getFullPathName());
            // Discarded last, so that the next brain to start does so with both variables already
            // in place.
            SharedBrain::instance().discard();
        }

        /** The confirmation windows standing now. */
        static juce::Array<juce::AlertWindow*> confirms()
        {
            juce::Array<juce::AlertWindow*> found;

            // Alerts are told apart by their exact title, and a hidden one does not count, so an
            // empty result means that no question is on the screen.
            for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i));
                    alert != nullptr && alert->getTitle() == "Confirm" && alert->isShowing())
                    found.add (alert);

            return found;
        }

        /** The ticket of that id among get_project's user answers, as the app reads it. */
        juce::var answerFor (const juce::var& tokens, const juce::String& ticket)
        {
            // Goes through the server with the app's own tokens, so it shows just what that app
            // may see. It needs a sign-in that still holds.
            const auto project = juce::JSON::parse (textOf (toolCall (tokens, "get_project", "{}")));

            if (auto* answers = project["user_answers"].getArray())
                for (auto& answer : *answers)
                    if (answer["ticket"].toString() == ticket)
                        return answer;

            // A void answer means the app has no such ticket, which is how a test proves that one
            // app cannot read another's.
            return {};
        }

        std::shared_ptr<std::atomic<bool>> off = mcpwindowtest::flag();
        std::unique_ptr<qtest::ScopedEnv> portVar, brainVar, noAutoBrain, scriptVar;
        std::unique_ptr<DawComponent> window;
    };
}

// No brain is started here: the daw_command cases are refused without one, and the call that is to
// succeed goes through run_command.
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
            // Without this flag the test would pass even if the list left track.set_gain out, as
            // the checks inside this branch would never run.
            sawGain = true;
            EXPECT_EQ ((double) item["schema"]["properties"]["gain_db"]["maximum"], 6.0);
            EXPECT_EQ (item["schema"]["required"].size(), 2);
        }
    }

    EXPECT_TRUE (sawGain);

    struct Case { const char* tool; const char* arguments; const char* says; };
    // One case for each kind of misfit: a value over the limit (12 against 6), a required name
    // missing because "gain" was sent, a number sent as text, and a name the command does not
    // know. The second also sends its args as a JSON string instead of an object.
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

    // Three of the refused calls aimed at this gain, so a level still at 0 dB shows that none of
    // them got through. It has to be read before the call below moves it.
    EXPECT_NEAR (gainOf (0), 0.0, 0.01);

    // Arguments that fit run.
    const auto ran = toolCall (tokens, "run_command", R"({"command":"track.set_gain","args":{"track":"Vox","gain_db":-6}})");
    EXPECT_FALSE (isError (ran)) << textOf (ran);
    EXPECT_NEAR (gainOf (0), -6.0, 0.01);

    // The answer holds the command's own fields only.
    const auto answer = juce::JSON::parse (textOf (ran));
    // Checked first, because hasProperty is false for anything that is not an object and the two
    // checks below would then pass on a broken answer.
    ASSERT_TRUE (answer.isObject()) << textOf (ran);
    EXPECT_FALSE (answer.hasProperty ("coedits")) << textOf (ran);
    EXPECT_FALSE (answer.hasProperty ("snapshot_seq")) << textOf (ran);
}

// The first ticket goes from waiting_for_user to done while a second app keeps working. The second
// export repeats this with the asking app's access revoked before the click.
TEST_F (AppMcpApps, AConfirmAskedByOneAppAnswersItAtOnceOtherAppsGoOnAndTheUsersClickRunsIt)
{
    // The brain that runs daw_command, and a window on the screen to ask in.
    useBrain();
    // Tickets are kept outside the window, so those of an earlier test are cleared first.
    dawremote::resetTickets();

    mcpwindowtest::showOnDisplay (*window);
    qtest::StatusLines lines (*window);

    const auto a = signIn ("Export Chat");
    const auto b = signIn ("Level Chat");

    // An export with stems asks the user first.
    const auto exportTo = [this] (const char* name)
    {
        // The file path goes through JSON::toString, which adds the quotes and escapes what JSON
        // requires. Each export gets its own file name, so a file on disk can be traced to one
        // request.
        return R"({"command":"session.export","args":{"format":"wav","stems":true,"file":)"
               + juce::JSON::toString (window->getProjectFolder().getChildFile (name).getFullPathName()) + "}}";
    };
    const auto master = window->getProjectFolder().getChildFile ("asked.wav");
    const auto asked = toolCall (a, "daw_command", exportTo ("asked.wav"));
    // Waiting for the user is not an error: the call succeeds and carries a ticket in place of the
    // export's result.
    ASSERT_FALSE (isError (asked)) << textOf (asked);
    const auto waiting = juce::JSON::parse (textOf (asked));
    EXPECT_TRUE ((bool) waiting["waiting_for_user"]) << textOf (asked);
    const auto ticket = waiting["ticket"].toString();
    ASSERT_TRUE (ticket.isNotEmpty()) << textOf (asked);

    // The call came back while the question stands; it names the app.
    ASSERT_TRUE (qtest::pumpUntil ([] { return ! confirms().isEmpty(); }, 5000));
    // Kept for the clicks below, and valid only while the question stands.
    auto* confirm = confirms().getFirst();
    EXPECT_TRUE (confirm->getDescription().startsWith (mcpwindowtest::u8 ("\xe2\x80\x9c" "Export Chat\xe2\x80\x9d wants to export")))
        << confirm->getDescription();
    EXPECT_EQ (answerFor (a, ticket)["state"].toString(), "waiting_for_user");
    EXPECT_TRUE (answerFor (b, ticket).isVoid()) << "another app reads this app's ticket";

    // Another app's command is answered meanwhile, as usual.
    const auto level = toolCall (b, "daw_command", R"({"command":"track.set_gain","args":{"track":"Vox","gain_db":-4}})");
    EXPECT_FALSE (isError (level)) << textOf (level);
    // The gain has already moved with the question still open, so the question does not hold up
    // the message loop.
    EXPECT_NEAR (gainOf (0), -4.0, 0.01);

    // One question from the apps at a time: a second one while it stands is refused.
    const auto crowding = toolCall (b, "daw_command", exportTo ("crowding.wav"));
    EXPECT_TRUE (isError (crowding)) << textOf (crowding);
    EXPECT_TRUE (textOf (crowding).contains (mcpwindowtest::u8 ("already being asked about a command of \xe2\x80\x9c" "Export Chat"))) << textOf (crowding);
    EXPECT_EQ (confirms().size(), 1);

    // Its answer says the level it set, and carries none of the engineer's own records.
    const auto levelAnswer = juce::JSON::parse (textOf (level));
    EXPECT_EQ ((double) levelAnswer["gain_db"], -4.0) << textOf (level);
    for (auto* internal : { "coedits", "coedits_own", "snapshot_seq" })
        EXPECT_FALSE (levelAnswer.hasProperty (internal)) << internal << ": " << textOf (level);
    // Looked for before any click, since asking alone must write nothing.
    EXPECT_FALSE (master.existsAsFile());

    // Return and Space on the question answer nothing; a click on "Do it" is the yes.
    qtest::xinput::Hands hands (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}));

    // Real key presses need an X display. Without one the key checks are skipped and the button is
    // triggered directly, so the rest of the test still runs.
    if (hands.isReady())
    {
        const auto area = confirm->getScreenBounds();
        // Clicks near the top edge, away from the window's centre, to bring the keyboard to the
        // question before the keys are pressed.
        hands.click (area.getCentreX(), area.getY() + 12);
        // Kept on time: the presses go through the X server and are to answer nothing, so no
        // state here marks their arrival; a short time lets each one come and do nothing.
        qtest::pumpFor (200);

        for (auto* key : { "Return", "space", "Return", "space" })
        {
            hands.key (key);
            qtest::pumpFor (100);
        }

        // An assert, because confirm is used again just below and would dangle if a key had closed
        // the question.
        ASSERT_EQ (confirms().size(), 1) << "a key answered the question";
        EXPECT_EQ (answerFor (a, ticket)["state"].toString(), "waiting_for_user");

        const auto at = confirm_buttons::labelled (*confirm, "Do it")->getScreenBounds().getCentre();
        hands.click (at.x, at.y);
    }
    else
    {
        confirm_buttons::labelled (*confirm, "Do it")->triggerClick();
    }

    // The click exports the file, and the app reads the outcome under its ticket.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return answerFor (a, ticket)["state"].toString() != "waiting_for_user"; }, 60000));
    const auto outcome = answerFor (a, ticket);
    EXPECT_EQ (outcome["state"].toString(), "done") << juce::JSON::toString (outcome);
    EXPECT_EQ (outcome["app"].toString(), "Export Chat");
    EXPECT_EQ (outcome["reply"]["file"].toString(), master.getFullPathName()) << juce::JSON::toString (outcome);
    EXPECT_FALSE (outcome["reply"].hasProperty ("snapshot_seq"));
    ASSERT_TRUE (master.existsAsFile());
    juce::MemoryBlock head;
    master.loadFileAsData (head);
    // A WAV file opens with these four letters, so a file that merely exists under the right name
    // is not enough.
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) head.getData(), 4), "RIFF");
    EXPECT_TRUE (lines.waitFor ([] (const juce::String& line)
                                { return line.contains (mcpwindowtest::u8 ("done, as \xe2\x80\x9c" "Export Chat\xe2\x80\x9d asked; it reads the outcome")); }))
        << lines.settled().joinIntoString ("\n");

    // Asked again, and the app gone before the click: the click still exports, and the status
    // line says the app will not read it.
    const auto second = window->getProjectFolder().getChildFile ("asked-again.wav");
    const auto askedAgain = toolCall (a, "daw_command", exportTo ("asked-again.wav"));
    const auto secondTicket = juce::JSON::parse (textOf (askedAgain))["ticket"].toString();
    ASSERT_TRUE (secondTicket.isNotEmpty()) << textOf (askedAgain);
    ASSERT_TRUE (qtest::pumpUntil ([] { return ! confirms().isEmpty(); }, 5000));

    // Revoked while the question is still open, so the click comes from a user whose asking app
    // has lost its access.
    mcpauth::store().revokeAll();
    confirm_buttons::labelled (*confirms().getFirst(), "Do it")->triggerClick();

    // The app's tokens no longer work, so answerFor cannot be used and the ticket is looked up
    // directly by client id. A missing ticket gives an empty string, which ends the wait below and
    // then fails the comparison with "done".
    const auto stateOfSecond = [&]
    {
        const auto tickets = dawremote::ticketsVar (a["client_id"].toString());
        for (auto& t : *tickets.getArray())
            if (t["ticket"].toString() == secondTicket)
                return t["state"].toString();
        return juce::String();
    };
    ASSERT_TRUE (qtest::pumpUntil ([&] { return stateOfSecond() != "waiting_for_user"; }, 60000));
    EXPECT_EQ (stateOfSecond(), "done");
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_TRUE (lines.waitFor ([] (const juce::String& line) { return line.contains ("no longer connected and will not read this"); }))
        << lines.settled().joinIntoString ("\n");
}

TEST_F (AppMcpApps, AnAppsQuestionHoldsTheWayToTurnRemoteMcpOff)
{
    useBrain();
    dawremote::resetTickets();
    mcpwindowtest::showOnDisplay (*window);
    qtest::StatusLines lines (*window);
    // Turned on by hand, so that finding it false later can be put down to the button.
    DawComponent::mcpWanted = true;

    const auto a = signIn ("Export Chat");
    const auto asked = toolCall (a, "daw_command", R"({"command":"session.export","args":{"format":"wav","stems":true,"file":)"
                                                     + juce::JSON::toString (window->getProjectFolder().getChildFile ("never.wav").getFullPathName()) + "}}");
    const auto ticket = juce::JSON::parse (textOf (asked))["ticket"].toString();
    ASSERT_TRUE (ticket.isNotEmpty()) << textOf (asked);
    ASSERT_TRUE (qtest::pumpUntil ([] { return ! confirms().isEmpty(); }, 5000));

    auto* off = confirm_buttons::labelled (*confirms().getFirst(), "Turn remote MCP off");
    ASSERT_NE (off, nullptr);
    // With the focus on this button, a stray Return or Space could turn remote control off.
    EXPECT_FALSE (off->hasKeyboardFocus (false));
    off->triggerClick();

    // Both are awaited together: the button has to close the question as well as clear the flag.
    EXPECT_TRUE (qtest::pumpUntil ([] { return confirms().isEmpty() && ! DawComponent::mcpWanted.load(); }, 5000));
    EXPECT_TRUE (lines.waitFor ([] (const juce::String& line) { return line == "Remote MCP is off"; }))
        << lines.settled().joinIntoString ("\n");
    // Read directly instead of through get_project, as remote control has just been turned off.
    // The reset at the start makes a count of one meaningful.
    const auto tickets = dawremote::ticketsVar (a["client_id"].toString());
    ASSERT_EQ (tickets.size(), 1);
    EXPECT_EQ (tickets[0]["state"].toString(), "declined");
    EXPECT_FALSE (window->getProjectFolder().getChildFile ("never.wav").existsAsFile());
}

TEST_F (AppMcpApps, AMeasureAnswersAChatAppWithItsFiguresAndNamesNoRenderOfTheUsersCache)
{
    useBrain();
    const auto tokens = signIn ("Measuring app");

    struct Case { const char* tool; const char* arguments; };
    // Two ways to the same kind of answer: a tool of its own, and the mix.measure command with its
    // parts spelled out. Both must return exactly one part for Vox.
    const Case cases[] {
        { "analyze_stem", R"({"track":"Vox"})" },
        { "daw_command", R"({"command":"mix.measure","args":{"parts":[{"name":"Vox","tracks":["Vox"]}]}})" },
    };

    for (auto& c : cases)
    {
        const auto result = toolCall (tokens, c.tool, c.arguments);
        ASSERT_FALSE (isError (result)) << textOf (result);
        const auto answer = juce::JSON::parse (textOf (result));
        ASSERT_EQ (answer["parts"].size(), 1) << textOf (result);
        const auto& part = answer["parts"][0];
        EXPECT_GT ((double) part["length_s"], 0.0) << textOf (result);
        // A silent part may come without a loudness figure, so either the figure or the silent
        // mark will do.
        EXPECT_TRUE (part.hasProperty ("lufs_i") || (bool) part["silent"]) << textOf (result);
        EXPECT_FALSE (part.hasProperty ("file")) << textOf (result);
        // The check above looks at one field of the part. This one searches the whole text, so a
        // render's name in any other field is caught too.
        EXPECT_FALSE (textOf (result).contains (".wav")) << textOf (result);
    }
}
