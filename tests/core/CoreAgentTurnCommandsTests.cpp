// The undo and assistant commands on a headless session and the commands a turn puts off
// until it ends: an agent turn's steps undone as one, the assistant's undo checked first, the
// mix marks lowered by an undo, the commands the assistant sends inside its turn queued or
// refused (through the stand-in brain), and the runner of the queue on the session's ticks:
// three idle ticks, a switch's hand-over note, a failed job's line and an open that waited
// for an errand.

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/brain/AfterTurn.h"
#include "daw/core/project/SessionClock.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"

#include "engine/model/MarkerManager.h"

namespace core_agent_turn_commands_detail
{
    namespace te = tracktion::engine;

    juce::String utf8c (const char* text)    { return juce::String::fromUTF8 (text); }

    /** Keeps the error lines, the engineer's last reply it was given and the projects opened. */
    struct CommandsHost : qtest::KeepingHost
    {
        juce::String lastEngineerReply() const override { return reply; }
        void errorLine (const juce::String& text) override
        {
            errorLines.add (text);
            KeepingHost::errorLine (text);
        }
        bool opensProjects() const override { return true; }
        bool openProject (const juce::File& folder, const juce::String& note) override
        {
            openedDir = folder.getFullPathName();
            openedNote = note;
            return true;
        }

        juce::String reply, openedDir, openedNote;
        juce::StringArray errorLines;
    };

    class CoreAgentTurnCommands : public qtest::WithStandInBrain<qtest::SessionTestWith<CommandsHost>>
    {
    protected:
        void SetUp() override
        {
            WithStandInBrain::SetUp();
            setTrackCount (1);
            trackNamed ("Audio 1")->setName ("Vox");
            edit().getUndoManager().clearUndoHistory();
        }

        int markers() const    { return edit().getMarkerManager().getMarkers().size(); }
        int undoDepth() const  { return edit().getUndoManager().getUndoDescriptions().size(); }
        std::deque<dawagent::AfterTurnJob>& jobs() { return session->errandQueues().afterTurnJobs; }

        int countOf (const juce::String& method)
        {
            int n = 0;

            for (const auto& line : qtest::standInReceived (recordFile))
                n += line["method"].toString() == method ? 1 : 0;

            return n;
        }

        /** The params of the first request of the method the stand-in received (void when none). */
        juce::var paramsOf (const juce::String& method)
        {
            const auto found = requestsOf (method);
            return found.isEmpty() ? juce::var() : found[0]["params"];
        }

        /** Runs what the message thread has been posted so far. */
        void settle()
        {
            bool settled = false;
            juce::MessageManager::callAsync ([&settled] { settled = true; });
            ASSERT_TRUE (qtest::pumpUntil ([&settled] { return settled; }, 5000));
        }

        /** One brain turn that leaves three undo steps of its own, each adding a marker, then
            closed as a turn's end closes it. */
        void agentTurnOfThreeSteps (int brainTurn)
        {
            auto& undo = edit().getUndoManager();
            auto& gate = session->turns().gate;

            for (int i = 0; i < 3; ++i)
            {
                gate.begin (undo, brainTurn, "marker.add");
                EXPECT_TRUE ((bool) run ("marker.add", R"({"name": "m", "position_s": )" + juce::String (i + 1) + "}")["ok"]);
                gate.note (undo);
                juce::Thread::sleep (5);
                undo.beginNewTransaction ("between");
            }

            gate.closeTurn (&undo);
            juce::Thread::sleep (5);
        }
    };
}

using namespace core_agent_turn_commands_detail;

//==============================================================================
TEST_F (CoreAgentTurnCommands, UndoTakesAWholeAgentTurnBackAndTheUsersStepAlone)
{
    agentTurnOfThreeSteps (5);
    ASSERT_EQ (markers(), 3);

    trackNamed ("Vox")->setName ("Lead");
    EXPECT_TRUE ((bool) run ("edit.undo")["ok"]);
    EXPECT_NE (trackNamed ("Vox"), nullptr) << "the user's own step is undone alone";
    EXPECT_EQ (markers(), 3);

    EXPECT_TRUE ((bool) run ("edit.undo")["ok"]);
    EXPECT_EQ (markers(), 0) << "the three steps of the turn go at once";

    EXPECT_TRUE ((bool) run ("edit.redo")["ok"]);
    EXPECT_EQ (markers(), 3) << "and come back at once";
}

TEST_F (CoreAgentTurnCommands, TheAssistantsUndoOfATurnIsCheckedFirst)
{
    agentTurnOfThreeSteps (7);

    const auto none = run ("edit.undo", R"({"expect_agent": true, "turn": 99})");
    EXPECT_EQ (juce::JSON::toString (none, true), "{\"ok\": true, \"timeline\": \"none\"}");
    EXPECT_EQ (markers(), 3);

    // Something edited on top: refused, the timeline as it was.
    trackNamed ("Vox")->setName ("Lead");
    const auto refused = run ("edit.undo", R"({"expect_agent": true, "turn": 7})");
    EXPECT_FALSE ((bool) refused["ok"]);
    EXPECT_TRUE (refused["error"].toString().startsWith ("that turn's timeline edit is not the last one any more"));
    EXPECT_NE (trackNamed ("Lead"), nullptr);
    EXPECT_EQ (markers(), 3);

    const auto plain = run ("edit.undo", R"({"expect_agent": true})");
    EXPECT_TRUE (plain["error"].toString().startsWith ("the agent's timeline edit is no longer the last one")) << juce::JSON::toString (plain);

    // Taken back at the assistant's request, a redo says what it does not bring back.
    run ("edit.undo");
    EXPECT_TRUE ((bool) run ("edit.undo", R"({"expect_agent": true, "turn": 7})")["ok"]);
    EXPECT_EQ (markers(), 0);

    const auto redoNote = utf8c ("redo brought the engineer's timeline edit back \xe2\x80\x94 not the mix moves or levels of that "
                                 "turn (ask for those again)");
    run ("edit.redo");
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw (redoNote); }, 5000)) << host.statusText();

    // A plain redo says nothing of the engineer (whatever else is posted meanwhile).
    run ("edit.undo");
    {
        const juce::ScopedLock sl (host.lock);
        host.lines.clear();
    }
    run ("edit.redo");
    settle();
    EXPECT_FALSE (host.saw ("redo brought")) << host.statusText();
}

TEST_F (CoreAgentTurnCommands, AnUndoLowersTheMixMarksAboveTheHistoryLeft)
{
    agentTurnOfThreeSteps (3);
    const int depth = undoDepth();
    auto& marks = session->turns().runMarks;
    marks.push_back ({ "deep", depth + 5 });
    marks.push_back ({ "shallow", 0 });

    run ("edit.undo");
    EXPECT_EQ (marks[0].undoCount, undoDepth());
    EXPECT_LT (undoDepth(), depth);
    EXPECT_EQ (marks[1].undoCount, 0);
}

//==============================================================================
TEST_F (CoreAgentTurnCommands, InsideItsTurnTheAssistantsCommandsWaitOrAreRefused)
{
    useScript (R"({"methods": {"chat": {"steps": [
        {"daw_request": "agent.undo", "args": {}, "turn": 1},
        {"daw_request": "agent.undo", "args": {}, "turn": 1},
        {"daw_request": "agent.auto_mix", "args": {"brief": "x"}, "turn": 1},
        {"daw_request": "agent.run", "args": {}, "turn": 1},
        {"daw_request": "project.peek", "args": {"dir": "/tmp", "x": 1}, "turn": 1},
        {"daw_request": "project.peek", "args": {"dir": "/tmp", "x": 1}, "turn": 1},
        {"daw_request": "project.peek", "args": {"x": 1, "dir": "/tmp"}, "turn": 1},
        {"daw_request": "agent.transpose", "args": {"tonic": "D"}, "turn": 1}
    ]}, "undo": {"result": {"undone": {"gesture": "g-2", "proposals": 1}}}}})");
    session->turns().runMarks.push_back ({ "g-1", 0 });
    session->turns().runMarks.push_back ({ "g-2", 0 });

    // The runner waits while the test looks at the queue the turn left.
    ASSERT_NE (session->clock(), nullptr);
    session->clock()->stop();

    ASSERT_TRUE (session->startErrand ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return replyTo (8).isObject(); }, 30000));

    const auto queuedText = [this] (int id) { return replyTo (id)["queued"].toString() + replyTo (id)["note"].toString(); };
    EXPECT_TRUE ((bool) replyTo (1)["queued"]);
    EXPECT_EQ (replyTo (1)["note"].toString(), dawcmd::Call::afterTurnNote);
    EXPECT_EQ (queuedText (2), queuedText (1)) << "a second call answers the same";
    EXPECT_EQ (replyTo (3)["error"].toString(), dawcmd::ownTurnRunRefusal ("agent.auto_mix", "Auto Mix"));
    EXPECT_EQ (replyTo (4)["error"].toString(), dawcmd::ownTurnRunRefusal ("agent.run", "Run Agent"));
    EXPECT_EQ (queuedText (5), queuedText (6));
    EXPECT_EQ (queuedText (5), queuedText (1));
    EXPECT_EQ (replyTo (8)["note"].toString(), dawcmd::Call::routingQueuedNote);

    // One undo job carrying the newest mark, one peek for the same text, another for the
    // same arguments in another key order.
    ASSERT_EQ (jobs().size(), 3u);
    EXPECT_EQ (dawcmd::keyForId (jobs()[0].commandId), "agent.undo");
    EXPECT_EQ (jobs()[0].args["gesture"].toString(), "g-2");
    EXPECT_EQ (dawcmd::keyForId (jobs()[1].commandId), "project.peek");
    EXPECT_EQ (dawcmd::keyForId (jobs()[2].commandId), "project.peek");
    EXPECT_EQ (countOf ("undo"), 0) << "nothing is undone inside the turn";

    // After the turn, the session's ticks run the undo first, then the rest.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 30000));
    session->clock()->start();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return countOf ("undo") == 1; }, 30000));
    EXPECT_EQ (juce::JSON::toString (paramsOf ("undo"), true), "{\"gesture\": \"g-2\"}");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return jobs().empty() && ! session->errands().isRunning(); }, 30000));
}

TEST_F (CoreAgentTurnCommands, TheRunnerWaitsThreeIdleTicksAndHandsASwitchItsNote)
{
    const auto other = home().getChildFile ("Other");
    ASSERT_TRUE (other.createDirectory());
    auto* args = new juce::DynamicObject();
    args->setProperty ("dir", other.getFullPathName());
    jobs().push_back ({ dawcmd::idForKey ("project.switch"), juce::var (args), false });
    host.reply = juce::String::repeatedString ("y", 700);

    // The turn that queued the job has just ended: the idle count starts again.
    ASSERT_NE (session->clock(), nullptr);
    session->clock()->stop();
    session->errandQueues().afterTurnIdleTicks = 0;
    dawcore::afterturn::tick (*session, 1);
    dawcore::afterturn::tick (*session, 1);
    EXPECT_EQ (jobs().size(), 1u) << "two idle ticks are not enough";
    dawcore::afterturn::tick (*session, 1);
    EXPECT_TRUE (jobs().empty());

    const auto& note = host.openedNote;
    EXPECT_EQ (host.openedDir, other.getFullPathName());
    EXPECT_TRUE (note.startsWith (utf8c ("The engineer opened this project from \xe2\x80\x9c") + folder.getFileName()
                                  + utf8c ("\xe2\x80\x9d, where that conversation stays. Its reply: "))) << note;
    EXPECT_TRUE (note.endsWith (juce::String::repeatedString ("y", 600) + utf8c ("\xe2\x80\xa6")));
    EXPECT_TRUE (session->projectImports().pendingHandOver.isEmpty()) << "the runner clears it";
}

TEST_F (CoreAgentTurnCommands, AFailedAfterTurnJobSaysWhoseItWas)
{
    const int editOpen = dawcmd::idForKey ("edit.open");
    const auto missing = utf8c ("there is no edit with the id 'nope' - edits.list[] in the snapshot has them");

    struct Case { bool userWords; const char* expected; };
    const Case cases[] = { { true, "edit.open did not run: " }, { false, "edit.open (queued by the engineer) did not run: " } };

    for (const auto& c : cases)
    {
        jobs().push_back ({ editOpen, juce::JSON::parse (R"({"id": "nope"})"), c.userWords });
        session->errandQueues().afterTurnIdleTicks = 2;
        dawcore::afterturn::runNext (*session);
        EXPECT_TRUE (jobs().empty());
        EXPECT_EQ (session->errandQueues().afterTurnIdleTicks, 0);

        EXPECT_EQ (host.lines.strings.getLast(), c.expected + missing);
        EXPECT_EQ (host.errorLines.strings.getLast(), c.expected + missing);
    }

    // A job that runs says nothing of its own.
    const auto lines = host.errorLines.size();
    jobs().push_back ({ dawcmd::idForKey ("marker.add"), juce::JSON::parse (R"({"name": "m", "position_s": 1})"), false });
    dawcore::afterturn::runNext (*session);
    EXPECT_EQ (markers(), 1);
    EXPECT_EQ (host.errorLines.size(), lines);
}

TEST_F (CoreAgentTurnCommands, AnOpenAskedForDuringAnErrandOpensTheEditWhenItEnds)
{
    const auto other = run ("edit.new", R"({"name": "Second"})")["id"].toString();
    ASSERT_TRUE (other.isNotEmpty());
    const auto current = edit().getProjectItemID();
    ASSERT_NE (current.toString(), other);

    {
        auto& queues = session->errandQueues();
        const juce::ScopedLock sl (queues.registerLock);
        queues.registerQueue.clear();
    }
    // An errand of the session's own holds the errand thread until it is let go.
    ASSERT_TRUE (session->startErrand ("console_park"));

    const auto third = run ("edit.new", R"({"name": "Third"})")["id"].toString();
    ASSERT_TRUE (third.isNotEmpty());
    const auto reply = run ("edit.open", "{\"id\": \"" + third + "\"}");
    EXPECT_TRUE ((bool) reply["queued"]) << juce::JSON::toString (reply);
    EXPECT_EQ (reply["note"].toString(),
               juce::String::fromUTF8 ("opens \xe2\x80\x9c" "Third" "\xe2\x80\x9d in a moment: ") + dawcore::Errands::words ("console_park")
                   + juce::String::fromUTF8 (" \xe2\x80\x94 the edit on screen stays the current one until then"));
    ASSERT_EQ (jobs().size(), 1u);
    EXPECT_TRUE (jobs().front().userWords);
    EXPECT_EQ (edit().getProjectItemID(), current) << "the edit stays until the errand ends";

    // A later open replaces the one waiting: the last asked edit opens.
    EXPECT_TRUE ((bool) run ("edit.open", "{\"id\": \"" + other + "\"}")["queued"]);
    EXPECT_EQ (jobs().size(), 1u) << "the later open replaced the first";

    // Nothing runs while the errand holds the thread, however many ticks pass.
    for (int i = 0; i < 5; ++i)
        dawcore::afterturn::tick (*session, dawcore::SessionClock::tickSpan);
    EXPECT_EQ (jobs().size(), 1u) << "nothing runs while the errand holds the thread";
    session->errandQueues().parkEvent.signal();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return jobs().empty() && ! session->errands().isRunning(); }, 30000));

    // The open ran as the user's and switched the session to the other edit.
    const auto opened = [&] { return session->edit() != nullptr && session->edit()->getProjectItemID().toString() == other; };
    ASSERT_TRUE (qtest::pumpUntil (opened, 10000)) << host.statusText();
}

//==============================================================================
TEST_F (CoreAgentTurnCommands, CancelOnlyCancelsARunningTurn)
{
    useScript (R"({"methods": {"chat": {"steps": [{"sleep_ms": 3000}]}}})");
    const auto linesBefore = host.lines.size();

    EXPECT_EQ (juce::JSON::toString (run ("agent.cancel"), true), "{\"ok\": true}");
    settle();
    EXPECT_EQ (host.lines.size(), linesBefore) << "nothing runs: nothing to say: " << host.statusText();

    ASSERT_TRUE (session->startErrand ("chat"));
    ASSERT_TRUE (qtest::pumpUntil ([&] { return countOf ("chat") == 1 && session->brainLink().brainUp.load(); }, 10000));

    // While only the chats' answers are drained, there is no run to cancel.
    auto& current = session->errands().current;
    const auto running = current;
    current = "drain_chat";
    run ("agent.cancel");
    settle();
    EXPECT_EQ (countOf ("cancel"), 0);
    current = running;

    run ("agent.cancel");
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.saw (utf8c ("cancelling\xe2\x80\xa6")); }, 5000)) << host.statusText();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 30000));
}

TEST_F (CoreAgentTurnCommands, AdviseWhileBusyKeepsTheChatMessage)
{
    useScript (R"({"methods": {"chat": {"steps": [{"sleep_ms": 1500}]}}})");
    session->turnInputs().message = "the chat message";
    ASSERT_TRUE (session->startErrand ("chat"));

    const auto reply = run ("agent.advise", R"({"brief": "what now?"})");
    EXPECT_EQ (reply["error"].toString(), utf8c ("a brain action is already running \xe2\x80\x94 wait for it to finish, or cancel it"));
    EXPECT_EQ (session->turnInputs().message, "the chat message");
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! session->errands().isRunning(); }, 30000));
}
