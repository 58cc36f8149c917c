// The undo, save and assistant commands, and the commands a turn puts off until it ends:
// in-process through invokeCommand, and from inside a turn of the real stand-in brain.

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/interpreter/CommandCall.h"
#include "tests/app/AppAgentTurnFixture.h"

namespace agent_command_tests_detail
{
    juce::String utf8c (const char* text)    { return juce::String::fromUTF8 (text); }
}

using namespace agent_command_tests_detail;

class AppAgentTurnCommands : public AppAgentTurnTest
{
protected:
    juce::var run (const juce::String& key, const juce::String& argsJson = "{}")
    {
        return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (argsJson));
    }

    int markers()    { return w->getEdit()->getMarkerManager().getMarkers().size(); }

    /** One brain turn that leaves three undo steps of its own, each adding a marker, then
        closed as a turn's end closes it. */
    void agentTurnOfThreeSteps (int brainTurn)
    {
        auto& undo = w->getEdit()->getUndoManager();

        for (int i = 0; i < 3; ++i)
        {
            w->turnGate.begin (undo, brainTurn, "marker.add");
            EXPECT_TRUE ((bool) run ("marker.add", R"({"name": "m", "position_s": )" + juce::String (i + 1) + "}")["ok"]);
            w->turnGate.note (undo);
            juce::Thread::sleep (5);
            undo.beginNewTransaction ("between");
        }

        w->closeAgentTurn();
        juce::Thread::sleep (5);
    }
};

//==============================================================================
TEST_F (AppAgentTurnCommands, UndoTakesAWholeAgentTurnBackAndTheUsersStepAlone)
{
    openWith ({ "Vox" });
    agentTurnOfThreeSteps (5);
    ASSERT_EQ (markers(), 3);

    track ("Vox").setName ("Lead");
    EXPECT_TRUE ((bool) run ("edit.undo")["ok"]);
    EXPECT_NE (w->trackByExactName ("Vox"), nullptr) << "the user's own step is undone alone";
    EXPECT_EQ (markers(), 3);

    EXPECT_TRUE ((bool) run ("edit.undo")["ok"]);
    EXPECT_EQ (markers(), 0) << "the three steps of the turn go at once";

    EXPECT_TRUE ((bool) run ("edit.redo")["ok"]);
    EXPECT_EQ (markers(), 3) << "and come back at once";
}

TEST_F (AppAgentTurnCommands, TheAssistantsUndoOfATurnIsCheckedFirst)
{
    openWith ({ "Vox" });
    agentTurnOfThreeSteps (7);

    const auto none = run ("edit.undo", R"({"expect_agent": true, "turn": 99})");
    EXPECT_EQ (juce::JSON::toString (none, true), "{\"ok\": true, \"timeline\": \"none\"}");
    EXPECT_EQ (markers(), 3);

    // Something edited on top: refused, the timeline as it was.
    track ("Vox").setName ("Lead");
    const auto refused = run ("edit.undo", R"({"expect_agent": true, "turn": 7})");
    EXPECT_FALSE ((bool) refused["ok"]);
    EXPECT_TRUE (refused["error"].toString().startsWith ("that turn's timeline edit is not the last one any more"));
    EXPECT_NE (w->trackByExactName ("Lead"), nullptr);
    EXPECT_EQ (markers(), 3);

    const auto plain = run ("edit.undo", R"({"expect_agent": true})");
    EXPECT_TRUE (plain["error"].toString().startsWith ("the agent's timeline edit is no longer the last one")) << juce::JSON::toString (plain);

    // Taken back at the assistant's request, a redo says what it does not bring back.
    run ("edit.undo");
    w->statusText.clear();
    EXPECT_TRUE ((bool) run ("edit.undo", R"({"expect_agent": true, "turn": 7})")["ok"]);
    EXPECT_EQ (markers(), 0);

    run ("edit.redo");
    qtest::pumpFor (50);
    EXPECT_EQ (w->statusText, utf8c ("redo brought the engineer's timeline edit back \xe2\x80\x94 not the mix moves or levels of that "
                                     "turn (ask for those again)"));

    // A plain redo says nothing.
    run ("edit.undo");
    run ("edit.redo");
    w->statusText.clear();
    qtest::pumpFor (50);
    EXPECT_TRUE (w->statusText.isEmpty()) << w->statusText;
}

TEST_F (AppAgentTurnCommands, AnUndoLowersTheMixMarksAboveTheHistoryLeft)
{
    openWith ({ "Vox" });
    agentTurnOfThreeSteps (3);
    const int depth = w->undoDepth();
    w->agentMixMarks.push_back ({ "deep", depth + 5 });
    w->agentMixMarks.push_back ({ "shallow", 0 });

    run ("edit.undo");
    EXPECT_EQ (w->agentMixMarks[0].undoCount, w->undoDepth());
    EXPECT_LT (w->undoDepth(), depth);
    EXPECT_EQ (w->agentMixMarks[1].undoCount, 0);
}

//==============================================================================
TEST_F (AppAgentTurnCommands, ASaveDuringAnExportIsOwedAndSaysSo)
{
    openWith ({ "Vox" });
    EXPECT_EQ (juce::JSON::toString (run ("session.save"), true), "{\"ok\": true}");

    w->exportRunning = true;
    const auto owed = run ("session.save");
    w->exportRunning = false;
    w->saveAfterExport = false;
    EXPECT_TRUE ((bool) owed["queued"]);
    EXPECT_EQ (owed["note"].toString(), "an export is rendering with this project's mutes and solos borrowed: the save is owed, "
                                        "and is written when the export ends");
}

TEST_F (AppAgentTurnCommands, CancelOnlyCancelsARunningTurn)
{
    scriptWith (R"({"methods": {"chat": {"steps": [{"sleep_ms": 3000}]}}})");
    openWith ({ "Vox" });
    w->statusText = "quiet";

    EXPECT_EQ (juce::JSON::toString (run ("agent.cancel"), true), "{\"ok\": true}");
    qtest::pumpFor (30);
    EXPECT_EQ (w->statusText, "quiet") << "nothing runs: nothing to say";

    ASSERT_TRUE (w->startAction ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return countOf ("chat") == 1 && w->brainUp.load(); }, 10000));

    // While only the chats' answers are drained, there is no run to cancel.
    const auto running = w->currentErrand;
    w->currentErrand = "drain_chat";
    run ("agent.cancel");
    qtest::pumpFor (200);
    EXPECT_EQ (countOf ("cancel"), 0);
    w->currentErrand = running;

    run ("agent.cancel");
    EXPECT_EQ (w->statusText, utf8c ("cancelling\xe2\x80\xa6"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning(); }, 30000));
}

TEST_F (AppAgentTurnCommands, AdviseWhileBusyKeepsTheChatMessage)
{
    scriptWith (R"({"methods": {"chat": {"steps": [{"sleep_ms": 1500}]}}})");
    openWith ({ "Vox" });
    w->turnMessage = "the chat message";
    ASSERT_TRUE (w->startAction ("chat"));

    const auto reply = run ("agent.advise", R"({"brief": "what now?"})");
    EXPECT_EQ (reply["error"].toString(), utf8c ("a brain action is already running \xe2\x80\x94 wait for it to finish, or cancel it"));
    EXPECT_EQ (w->turnMessage, "the chat message");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! w->runThread.isThreadRunning(); }, 30000));
}

//==============================================================================
TEST_F (AppAgentTurnCommands, InsideItsTurnTheAssistantsCommandsWaitOrAreRefused)
{
    scriptWith (R"({"methods": {"chat": {"steps": [
        {"daw_request": "agent.undo", "args": {}, "turn": 1},
        {"daw_request": "agent.undo", "args": {}, "turn": 1},
        {"daw_request": "agent.auto_mix", "args": {"brief": "x"}, "turn": 1},
        {"daw_request": "agent.run", "args": {}, "turn": 1},
        {"daw_request": "project.peek", "args": {"dir": "/tmp", "x": 1}, "turn": 1},
        {"daw_request": "project.peek", "args": {"dir": "/tmp", "x": 1}, "turn": 1},
        {"daw_request": "project.peek", "args": {"x": 1, "dir": "/tmp"}, "turn": 1},
        {"daw_request": "agent.transpose", "args": {"tonic": "D"}, "turn": 1}
    ]}, "undo": {"result": {"undone": {"gesture": "g-2", "proposals": 1}}}}})");
    openWith ({ "Vox" });
    w->agentMixMarks.push_back ({ "g-1", 0 });
    w->agentMixMarks.push_back ({ "g-2", 0 });

    ASSERT_TRUE (w->startAction ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return replyTo (8).isObject(); }, 30000));

    const auto queuedText = [this] (int id) { return replyTo (id)["queued"].toString() + replyTo (id)["note"].toString(); };
    EXPECT_TRUE ((bool) replyTo (1)["queued"]);
    EXPECT_EQ (replyTo (1)["note"].toString(), DawComponent::CommandCall::afterTurnNote);
    EXPECT_EQ (queuedText (2), queuedText (1)) << "a second call answers the same";
    EXPECT_EQ (replyTo (3)["error"].toString(), dawcmd::ownTurnRunRefusal ("agent.auto_mix", "auto_mix"));
    EXPECT_EQ (replyTo (4)["error"].toString(), dawcmd::ownTurnRunRefusal ("agent.run", "start_run"));
    EXPECT_EQ (queuedText (5), queuedText (6));
    EXPECT_EQ (queuedText (5), queuedText (1));
    EXPECT_EQ (replyTo (8)["note"].toString(), DawComponent::CommandCall::routingQueuedNote);

    // One undo job carrying the newest mark, one peek for the same text, another for the
    // same arguments in another key order.
    ASSERT_EQ (w->afterTurnJobs.size(), 3u);
    EXPECT_EQ (dawcmd::keyForId (w->afterTurnJobs[0].commandId), "agent.undo");
    EXPECT_EQ (w->afterTurnJobs[0].args["gesture"].toString(), "g-2");
    EXPECT_EQ (dawcmd::keyForId (w->afterTurnJobs[1].commandId), "project.peek");
    EXPECT_EQ (dawcmd::keyForId (w->afterTurnJobs[2].commandId), "project.peek");
    EXPECT_EQ (countOf ("undo"), 0) << "nothing is undone inside the turn";

    // After the turn, the timer's runner takes the undo first, then the rest.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return countOf ("undo") == 1; }, 30000));
    EXPECT_EQ (juce::JSON::toString (paramsOf ("undo"), true), "{\"gesture\": \"g-2\"}");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->afterTurnJobs.empty() && ! w->runThread.isThreadRunning(); }, 30000));
}

TEST_F (AppAgentTurnCommands, TheRunnerWaitsThreeIdleTicksAndHandsASwitchItsNote)
{
    openWith ({ "Vox" });
    juce::String openedDir, note;
    w->onPickProject = [&] (const juce::String& dir, const juce::String& n) { openedDir = dir; note = n; };
    w->onOpenProject = [&] (const juce::String& dir) { openedDir = dir; };

    const auto other = home().getChildFile ("Other");
    ASSERT_TRUE (other.createDirectory());
    auto* args = new juce::DynamicObject();
    args->setProperty ("dir", other.getFullPathName());
    w->afterTurnJobs.push_back ({ dawcmd::idForKey ("project.switch"), juce::var (args), false });
    w->engineerFeedLines.chatReply (juce::String::repeatedString ("y", 700));

    w->tickAfterTurnJobs();
    w->tickAfterTurnJobs();
    EXPECT_EQ (w->afterTurnJobs.size(), 1u) << "two idle ticks are not enough";
    w->tickAfterTurnJobs();
    EXPECT_TRUE (w->afterTurnJobs.empty());
    qtest::pumpFor (50);

    EXPECT_EQ (openedDir, other.getFullPathName());
    EXPECT_TRUE (note.startsWith (utf8c ("The engineer opened this project from \xe2\x80\x9c") + folder.getFileName()
                                  + utf8c ("\xe2\x80\x9d, where that conversation stays. Its reply: "))) << note;
    EXPECT_TRUE (note.endsWith (juce::String::repeatedString ("y", 600) + utf8c ("\xe2\x80\xa6")));
    EXPECT_TRUE (w->pendingHandOver.isEmpty()) << "the runner clears it";
}

//==============================================================================
// What commands leave to a later moment: the loop-length shortcuts that run the loop-length
// command, the track interface rebuilt after an output change or an unfold, the after-turn
// runner's report of a job that failed, and the tool lines in the plain words of a command.

class AppAgentTurnFollowUps : public AppAgentTurnCommands
{
protected:
    /** The text of the newest error-look status line of the feed; empty when none. */
    juce::String lastErrorLine() const
    {
        juce::String text;

        for (const auto& e : w->engineerFeedLines.entries())
            if (e.kind == FeedKind::statusLine && e.error)
                text = e.text;

        return text;
    }
};

//==============================================================================
TEST_F (AppAgentTurnFollowUps, EachLoopShortcutRunsTheLoopLengthCommandWithItsBars)
{
    openWith ({ "Vox" });

    struct Case { const char* key; int bars; };
    const Case cases[] = { { "launcher.loop_8_bars", 8 }, { "launcher.loop_4_bars", 4 }, { "launcher.loop_2_bars", 2 },
                           { "launcher.loop_1_bar", 1 }, { "launcher.loop_free", 0 } };

    for (const auto& c : cases)
    {
        const int id = dawcmd::idForKey (c.key);
        ASSERT_NE (dawcmd::caseFor (id), nullptr) << c.key;

        const juce::var none;
        DawComponent::CommandCall call (*w, id, none, dawcmd::specForId (id), false);
        EXPECT_EQ (juce::JSON::toString (call.loopLengthArgs(), true), "{\"bars\": " + juce::String (c.bars) + "}") << c.key;

        // The shortcut's reply is the loop-length command's, whatever it answers.
        auto* bars = new juce::DynamicObject();
        bars->setProperty ("bars", c.bars);
        const auto direct = w->invokeCommand (dawcmd::idForKey ("launcher.set_loop_length"), juce::var (bars));
        EXPECT_EQ (juce::JSON::toString (run (c.key), true), juce::JSON::toString (direct, true)) << c.key;
    }

    // Any other command gives no loop length.
    const juce::var none;
    const int other = dawcmd::idForKey ("track.unfold_all");
    DawComponent::CommandCall call (*w, other, none, dawcmd::specForId (other), false);
    EXPECT_TRUE (call.loopLengthArgs().isVoid());
}

TEST_F (AppAgentTurnFollowUps, AnOutputChangeOrAnUnfoldRebuildsTheTracksAfterTheReply)
{
    openWith ({ "Vox", "Bass" });

    struct Case { const char* key; const char* args; bool rebuilds; };
    const Case cases[] = {
        { "track.set_output", R"({"track": "Vox", "output": "sends_only"})", true },
        { "track.set_output", R"({"track": "Vox", "output": "track:Bass"})", true },
        { "track.unfold_all", "{}", false },                                  // nothing folded: nothing to rebuild
        { "track.set_output", R"({"track": "Vox", "output": "track:Vox"})", false },   // refused
    };

    for (const auto& c : cases)
    {
        if (juce::String (c.key) == "track.unfold_all")
            w->foldedGroups.clear();

        qtest::pumpFor (20);
        w->chainNodeCount = -1;
        const auto reply = run (c.key, c.args);
        EXPECT_EQ ((bool) reply["ok"], c.rebuilds || juce::String (c.key) == "track.unfold_all") << c.args;
        EXPECT_EQ (w->chainNodeCount, -1) << "the reply comes first: " << c.args;
        qtest::pumpFor (50);
        EXPECT_EQ (w->chainNodeCount >= 0, c.rebuilds) << c.key << " " << c.args;
    }

    // Unfolding folded groups rebuilds the rows.
    w->foldedGroups.add ("Drums");
    w->chainNodeCount = -1;
    EXPECT_EQ ((int) run ("track.unfold_all")["unfolded"], 1);
    EXPECT_TRUE (w->foldedGroups.isEmpty());
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->chainNodeCount >= 0; }, 5000));

    // A window gone before the posted rebuild runs is left alone.
    EXPECT_TRUE ((bool) run ("track.set_output", R"({"track": "Vox", "output": "sends_only"})")["ok"]);
    w.reset();
    qtest::pumpFor (50);
}

TEST_F (AppAgentTurnFollowUps, AFailedAfterTurnJobSaysWhoseItWas)
{
    openWith ({ "Vox" });
    const int editOpen = dawcmd::idForKey ("edit.open");
    const auto missing = utf8c ("there is no edit with the id 'nope' - edits.list[] in the snapshot has them");

    struct Case { bool userWords; const char* expected; };
    const Case cases[] = { { true, "edit.open did not run: " }, { false, "edit.open (queued by the engineer) did not run: " } };

    for (const auto& c : cases)
    {
        w->afterTurnJobs.push_back ({ editOpen, juce::JSON::parse (R"({"id": "nope"})"), c.userWords });
        w->afterTurnIdleTicks = 2;
        w->runNextAfterTurnJob();
        EXPECT_TRUE (w->afterTurnJobs.empty());
        EXPECT_EQ (w->afterTurnIdleTicks, 0);
        qtest::pumpFor (30);

        EXPECT_EQ (w->statusText, c.expected + missing);
        EXPECT_EQ (lastErrorLine(), c.expected + missing);
    }

    // A job that runs says nothing of its own.
    const int lines = w->engineerFeedLines.size();
    w->afterTurnJobs.push_back ({ dawcmd::idForKey ("track.unfold_all"), juce::var (new juce::DynamicObject()), false });
    w->runNextAfterTurnJob();
    qtest::pumpFor (30);
    EXPECT_EQ (w->engineerFeedLines.size(), lines);
}

TEST_F (AppAgentTurnFollowUps, AnOpenAskedForDuringAnErrandOpensTheEditWhenItEnds)
{
    openWith ({ "Vox" });
    const auto other = run ("edit.new", R"({"name": "Second"})")["id"].toString();
    ASSERT_TRUE (other.isNotEmpty());
    qtest::pumpFor (50);
    const auto current = w->getEdit()->getProjectItemID();
    ASSERT_NE (current.toString(), other);

    {
        const juce::ScopedLock sl (w->registerLock);
        w->registerQueue.clear();
    }
    // An errand of the session's own holds the errand thread until it is let go.
    ASSERT_TRUE (w->startAction ("console_park"));

    const auto reply = run ("edit.open", "{\"id\": \"" + other + "\"}");
    EXPECT_TRUE ((bool) reply["queued"]) << juce::JSON::toString (reply);
    ASSERT_EQ (w->afterTurnJobs.size(), 1u);
    EXPECT_TRUE (w->afterTurnJobs.front().userWords);
    EXPECT_EQ (w->getEdit()->getProjectItemID(), current) << "the edit on screen stays until the errand ends";

    // A later open replaces the one waiting.
    EXPECT_TRUE ((bool) run ("edit.open", "{\"id\": \"" + other + "\"}")["queued"]);
    EXPECT_EQ (w->afterTurnJobs.size(), 1u);

    qtest::pumpFor (200);
    EXPECT_EQ (w->afterTurnJobs.size(), 1u) << "nothing runs while the errand holds the thread";
    w->parkEvent.signal();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->afterTurnJobs.empty() && ! w->runThread.isThreadRunning(); }, 30000));

    // The open ran as the user's: it opened the edit, or its failure says it did not run (in
    // the user's words, not as the engineer's).
    const auto opened = [&] { return w->getEdit() != nullptr && w->getEdit()->getProjectItemID().toString() == other; };
    ASSERT_TRUE (qtest::pumpUntil ([&] { return opened() || w->statusText.startsWith ("edit.open did not run: "); }, 10000))
        << w->statusText;
}

TEST_F (AppAgentTurnFollowUps, ToolLinesCarryTheCommandsPlainWords)
{
    openWith ({ "Vox" });

    struct Case { const char* key; const char* args; const char* verbIfNone; const char* targetIfNone;
                  const char* verb; const char* target; const char* argLines; const char* line; };
    const Case cases[] = {
        { "track.add_midi", R"({"name": "Bass"})", "", "", "add", "MIDI track Bass", "name: Bass",
          "\xc2\xb7 track.add_midi: done" },
        { "mix.measure", "{}", "", "", "measure", "mix measure", "", "\xc2\xb7 mix.measure: done" },
        { "device.set", R"({"track": "Vox", "params": {"comp.threshold_db": -20}})", "route", "routing applied",
          "set", "Vox device comp threshold_db", "track: Vox|params: {\"comp.threshold_db\": -20}",
          "\xc2\xb7 device.set Vox: done" },
        { "", "{}", "route", "routing applied", "route", "routing applied", "", "\xc2\xb7 route: done" },
    };

    for (const auto& c : cases)
    {
        const int id = w->addToolLine (c.key, juce::JSON::parse (c.args), {}, c.verbIfNone, c.targetIfNone);
        const auto& line = w->toolLines.back();
        EXPECT_EQ (line.id, id);
        EXPECT_EQ (line.verb, c.verb) << c.key;
        EXPECT_EQ (line.target, c.target) << c.key;
        EXPECT_EQ (line.argLines.joinIntoString ("|"), c.argLines) << c.key;

        w->completeToolLine (id, true, {}, "done", {});
        EXPECT_EQ (w->engineerFeedLines.entries().back().text, utf8c (c.line)) << c.key;
    }
}
