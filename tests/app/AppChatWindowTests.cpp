// The chat's window side in the session window, against the real stand-in brain: a turn's
// request and its transcript, asynchronous chats during a running turn with the spend they
// book, refusals, retry and "do it", the model choice, the brain's chat events, the session
// rail's operations, the panel's actions on the project and the save that failed.

#include "tests/app/AppSessionTimerClock.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FeedListing.h"
#include "tests/support/MessageLoop.h"

#include "daw/app/Prefs.h"
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "engine/model/projects/Project.h"
#include "daw/devices/DeviceChainPlugin.h"

#include <thread>

namespace chat_window_tests
{
    // Test literals spell non-ASCII characters as escaped bytes, and juce::String's plain const
    // char* constructor takes ASCII only. Expected texts with a dash, a dot or an ellipsis
    // therefore go through here, or the comparison would be with garbled text.
    inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // Names come back in the order the object holds them, and JUCE keeps properties in insertion
    // order. Joining the result therefore checks the order of a request's fields as well as their
    // presence. Anything that is not an object gives an empty array.
    inline juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;
        if (auto* o = object.getDynamicObject())
            for (const auto& p : o->getProperties())
                keys.add (p.name.toString());
        return keys;
    }

    inline juce::Array<juce::var> linesWithMethod (const juce::File& record, const juce::String& method)
    {
        juce::Array<juce::var> found;
        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == method)
                found.add (line);
        return found;
    }

    // Reads the index from disk and not the window's own list, so a check through it proves that
    // the index was written. A missing or broken file parses to a void var, and the comparison
    // then fails without a crash.
    inline juce::var indexOf (const DawComponent& w)
    {
        return juce::JSON::parse (w.getBrainFolder().getChildFile ("chats/index.json"));
    }

    inline juce::String busyText() { return utf8 ("the brain is still working on the last request \xe2\x80\x94 wait for it, or cancel"); }
}

namespace cwt = chat_window_tests;

// Shared ground of the chat suites. A test may call scriptWith() first, then open() builds the
// window, say() or event() drives it, and finish() waits for the worker before results are read.
class AppChatWindowBase : public AppStandInBrainTest
{
protected:
    // The live preferences are global to the process, and tests here change the model, effort and
    // mode. This copy, taken in SetUp, keeps one test's choice from becoming the next one's
    // starting point.
    dawprefs::Prefs savedPrefs;

    void SetUp() override
    {
        AppStandInBrainTest::SetUp();
        savedPrefs = dawprefs::live();
        // An empty script is the starting point; a test that needs scripted steps replaces it
        // before its first errand.
        ASSERT_TRUE (script.replaceWithText ("{}"));
    }

    void TearDown() override
    {
        // The base class is torn down first, so the preferences are put back after whatever that
        // step may still change in them.
        AppStandInBrainTest::TearDown();
        dawprefs::live() = savedPrefs;
    }

    // The assertion marks the test as failed but returns only from this helper; the test body goes
    // on.
    void scriptWith (const juce::String& json)   { ASSERT_TRUE (script.replaceWithText (json)); }

    // The name picks the project folder, so two names in one test give two separate sets of chats.
    // The new window is built before the one held in w is destroyed, which is why a test that
    // opens in a loop resets w first.
    void open (const juce::String& name = "Song")
    {
        w = std::make_unique<DawComponent> (folderInHome (name));
        // With the timer stopped, periodic saves happen only when a test ticks an
        // AppSessionTimerClock, so no save slips in between two checks.
        w->stopSessionTimer();
    }

    // Returns false if the worker is still running at the limit, so callers assert on it. The
    // posted calls are run in either case. An errand parked on an event or a wait file must be
    // released first, or this waits out the full limit.
    bool finish (int limitMs = 60000)
    {
        const bool ended = qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, limitMs);
        for (int round = 0; round < 3; ++round)   // what the errand posted, and what that posts, has run
            qtest::runOnMessageThread ([] {});
        return ended;
    }

    /** Types the message into the composer and sends it, as Return does. */
    void say (const juce::String& text)
    {
        w->engineerPanel->editor.setText (text);
        w->engineerPanel->send();
    }

    /** Hands the event to the handler on a thread of its own, as the brain's reader does,
        and runs what it posted. */
    void event (const juce::String& json)
    {
        const auto e = juce::JSON::parse (json);
        ASSERT_TRUE (e.isObject()) << json;
        // The event is captured by value, so the thread holds its own reference. It is joined
        // before the message thread is asked to run anything, which means that all the handler
        // posted is already queued ahead of the empty call below.
        std::thread reader ([this, e] { w->handleChatEvent (e); });
        reader.join();
        // What the handler posted runs before a call posted after it.
        ASSERT_TRUE (qtest::runOnMessageThread ([] {}));
    }
};

// The four suites add nothing to the fixture; they only sort the tests by name, so that one group
// can be run alone.
class AppChatSend : public AppChatWindowBase {};
class AppChatEvents : public AppChatWindowBase {};
class AppChatSessionsWindow : public AppChatWindowBase {};
class AppPanelActions : public AppChatWindowBase {};

//==============================================================================
TEST_F (AppChatSend, ATurnSendsItsRequestInOrderAndTheTranscriptFollowsAtTheNextSave)
{
    // The agent flag decides both the mode string in the request and the text of the live row:
    // true gives "agent" and "working", false gives "ask" and "thinking".
    struct Case { bool agent; const char* mode; const char* live; };
    const Case cases[] = { { true, "agent", "working\xe2\x80\xa6" }, { false, "ask", "thinking\xe2\x80\xa6" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        // The record is emptied for each case; otherwise the second pass would count the first
        // pass's chat request too, and the size check of 1 would fail.
        record.deleteFile();
        open (c.mode);
        // Set on the panel directly. Going through chooseMode would also store the mode in the
        // preferences file.
        w->engineerPanel->agentMode = c.agent;
        say ("hello");
        // Checked before finish(), while the turn still has its live row.
        EXPECT_TRUE (w->engineerPanel->isLive());
        EXPECT_EQ (w->engineerPanel->runText, cwt::utf8 (c.live));
        ASSERT_TRUE (finish());

        const auto chat = cwt::linesWithMethod (record, "chat");
        ASSERT_EQ (chat.size(), 1);
        // One string compares names, order and completeness at once: a field added, dropped or
        // moved in the request fails here.
        EXPECT_EQ (cwt::keysOf (chat[0]["params"]).joinIntoString (","), "message,mode,effort,model,fast,agent,session_id");
        EXPECT_EQ (chat[0]["params"]["message"].toString(), "hello");
        EXPECT_EQ (chat[0]["params"]["mode"].toString(), c.mode);
        EXPECT_EQ (chat[0]["params"]["agent"].toString(), "auto");
        EXPECT_EQ (chat[0]["params"]["session_id"].toString(), w->chatSessionId);
        EXPECT_EQ (chat[0]["params"]["model"].toString(), w->engineerPanel->modelId);

        // The session timer's 60-tick save.
        {
            AppSessionTimerClock clock;
            clock.tick (*w, 60);
        }
        // The tick only starts the save. The file is read after finishChatWrites() so that it is
        // not looked at while a write is outstanding.
        w->finishChatWrites();
        const auto text = chatsessions::file (w->getBrainFolder(), w->chatSessionId).loadFileAsString();
        EXPECT_TRUE (text.startsWith (R"([{"k": "user", "t": "hello"})")) << text;
        EXPECT_TRUE (text.endsWith ("]\n")) << text;
        EXPECT_FALSE (text.contains (cwt::utf8 ("\xe2\x9a\xa0"))) << text;
        juce::StringArray entries;
        entries.addLines (text);
        entries.removeEmptyStrings();
        for (int i = 0; i + 1 < entries.size(); ++i)
            EXPECT_TRUE (entries[i].endsWith ("},")) << entries[i];

        const auto index = cwt::indexOf (*w);
        // The count is of user messages and not of transcript entries, so one exchange gives 1
        // whatever the brain replied. The title comes from that first message.
        EXPECT_EQ (index["sessions"][0]["count"], juce::var (1));
        EXPECT_EQ (index["sessions"][0]["title"].toString(), "hello");
        // The window goes before the shared brain is discarded, so no window is left using it. The
        // next case then starts with a brain of its own.
        w.reset();
        SharedBrain::instance().discard();
    }
}

TEST_F (AppChatSend, ChatsDuringAnAgentTurnGoAsynchronouslyAndTheirSpendIsBooked)
{
    // Two files that the script waits for. Creating "go" lets the answers out while the turn is
    // still running, and creating "end" lets the turn finish, so the test decides the order
    // without sleeping.
    const auto go = home().getChildFile ("go"), end = home().getChildFile ("end");
    // The asynchronous chats are made silent, so the answers come only from the running turn's
    // steps. Both name chat 1: the first must be taken and the second ignored, while chat 2 stays
    // unanswered.
    scriptWith (R"({"notifications":{"chat_async":{"silent":true}},"methods":{"chat":{"steps":[
        {"wait_file":")" + go.getFullPathName() + R"("},
        {"event":"chat_async_done","chat_id":1,"ok":true,"reply":"ok","cost_usd":0.012},
        {"event":"chat_async_done","chat_id":1,"ok":true,"reply":"again","cost_usd":0.5},
        {"wait_file":")" + end.getFullPathName() + R"("}]}}})");
    open();
    say ("make it warm");
    // All three conditions are needed before the next message: the worker is in an agent errand,
    // the link is up, and the brain has the first request. From then on a message is sent beside
    // the turn and not as a turn.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->agentErrandRunning.load() && w->brainLinkUp()
                                                     && cwt::linesWithMethod (record, "chat").size() == 1; }, 30000));
    // Taken after the first message and its live row are in the feed, so the check below counts
    // only what the two later messages add.
    const auto blocks = w->engineerPanel->feed.blocks.size();

    say ("also the snare");
    // Fast output goes only with a model that has it.
    w->engineerPanel->onFastChanged (true);
    w->engineerPanel->pickModel ("claude-sonnet-5-5");
    say ("and the hats");
    EXPECT_EQ (w->engineerPanel->feed.blocks.size(), blocks + 2) << "the panel echoes the lines; no live row is added";
    {
        // The map is shared with the code that takes the brain's answers, so it is read under its
        // lock. Ids are handed out from 1 and kept as strings.
        const juce::ScopedLock sl (w->pendingChatLock);
        EXPECT_EQ (w->pendingChats.count ("1"), 1u);
        EXPECT_EQ (w->pendingChats.count ("2"), 1u);
    }

    ASSERT_TRUE (go.create());
    ASSERT_TRUE (qtest::pumpUntil ([this]
    {
        // The entry for chat 1 disappears when its answer is accepted, which makes it the sign to
        // wait for. The lock lives only for one poll, so the handler can get in between two of
        // them.
        const juce::ScopedLock sl (w->pendingChatLock);
        return w->pendingChats.count ("1") == 0;
    }, 20000));
    for (int round = 0; round < 3; ++round)   // the answer's posted lines have been shown
        qtest::runOnMessageThread ([] {});

    const auto& feed = w->engineerPanel->feed;
    // Asserted because the next check reads the block at liveIndex - 1; with no live row, or with
    // one at 0, that index would lie outside the feed.
    ASSERT_GE (feed.liveIndex, 1);
    EXPECT_EQ (feed.blocks[(size_t) feed.liveIndex - 1].text, juce::String::fromUTF8 ("Aside \xe2\x80\x94 ok"))
        << "shown before the live row, marked as an aside";
    EXPECT_EQ (qtest::feedTexts (*w->engineerPanel).indexOf ("again"), -1) << "the same answer again changes nothing";
    // The script sends 0.012 and then 0.5 for the same chat. Chat 1 is no longer pending at the
    // second answer, so the booked spend stays at 0.012 and does not become 0.512.
    EXPECT_DOUBLE_EQ ((double) cwt::indexOf (*w)["sessions"][0]["spend_usd"], 0.012);

    ASSERT_TRUE (end.create());
    ASSERT_TRUE (finish());

    const auto sent = cwt::linesWithMethod (record, "chat_async");
    ASSERT_EQ (sent.size(), 2);
    EXPECT_EQ (cwt::keysOf (sent[0]["params"]).joinIntoString (","), "chat_id,message,session_id,model,effort,fast");
    EXPECT_EQ (sent[0]["params"]["chat_id"], juce::var (1));
    EXPECT_EQ (sent[0]["params"]["message"].toString(), "also the snare");
    EXPECT_EQ (sent[0]["params"]["fast"], juce::var (false));
    EXPECT_EQ (sent[1]["params"]["chat_id"], juce::var (2));
    // The fast key is still sent when the chosen model lacks fast output, with the value false, so
    // the request has the same fields for either model.
    EXPECT_EQ (sent[1]["params"]["fast"], juce::var (false));
    EXPECT_EQ (sent[1]["params"]["model"].toString(), "claude-sonnet-5-5");

    // A window without a panel sends the session's choice all the same.
    {
        // Moving the panel out makes engineerPanel null for this one call. It has to be moved back
        // straight afterwards, because the checks below read its feed.
        auto held = std::move (w->engineerPanel);
        w->sendAsyncChat ("no panel");
        w->engineerPanel = std::move (held);
    }
    ASSERT_TRUE (qtest::sleepUntil ([this] { return cwt::linesWithMethod (record, "chat_async").size() == 3; }, 10000));
    const auto noPanel = cwt::linesWithMethod (record, "chat_async")[2]["params"];
    EXPECT_EQ (cwt::keysOf (noPanel).joinIntoString (","), "chat_id,message,session_id,model,effort,fast");
    EXPECT_EQ (noPanel["model"].toString(), "claude-sonnet-5-5");

    // With the link down nothing is sent and no id is used.
    w->brainUp = false;
    {
        const juce::ScopedLock sl (w->pendingChatLock);
        // Chats 2 and 3 never got an answer in this script. Clearing them makes the empty map at
        // the end mean that the lost message was not registered.
        w->pendingChats.clear();
    }
    w->sendAsyncChat ("lost");
    EXPECT_EQ (qtest::feedTexts (*w->engineerPanel).indexOf ("the brain isn't reachable right now") >= 0, true);
    // The three chats sent above used ids 1, 2 and 3. The refused one leaves the counter there, so
    // the next chat that goes out would get 4.
    EXPECT_EQ (w->lastChatId, 3);
    const juce::ScopedLock sl (w->pendingChatLock);
    EXPECT_TRUE (w->pendingChats.empty());
}

// All steps share one window and the feed keeps growing. The first two checks can therefore
// compare exact content or position, while later ones only look for a line in it.
TEST_F (AppChatSend, RefusalsRetryAndDoIt)
{
    open();
    auto& panel = *w->engineerPanel;

    // Nothing sent before: nothing to retry.
    w->turnMessage.clear();
    EXPECT_FALSE (panel.onRetry ({}, false));
    EXPECT_EQ (qtest::feedTexts (panel).joinIntoString ("|"), cwt::utf8 ("nothing to retry \xe2\x80\x94 send a brief"));

    // With no step and no text the callback still answers true, although nothing is started. The
    // outcome is the line in the feed, and the idle worker is checked below.
    EXPECT_TRUE (panel.onApplyPlan (juce::JSON::parse (R"({"steps": []})"), {}));
    EXPECT_EQ (qtest::feedTexts (panel)[1], cwt::utf8 ("that preview expired \xe2\x80\x94 ask again"));
    EXPECT_FALSE (w->runThread.isThreadRunning());

    // A non-agent errand holds the worker.
    ASSERT_TRUE (w->startAction ("console_park"));
    // The worker stays parked until parkEvent is signalled, so the requests up to there meet a
    // busy worker. The parked errand is no agent turn, so the message is refused and not sent
    // beside it.
    say ("louder");
    EXPECT_EQ (qtest::feedTexts (panel).indexOf (cwt::busyText()) >= 0, true);
    EXPECT_FALSE (panel.isLive()) << "the busy line ends the turn";
    EXPECT_EQ (panel.editor.getText(), "louder") << "an empty composer gets the text back";

    // The opposite case: the composer already holds newer text, and restoring the refused message
    // must not overwrite it.
    panel.editor.setText ("typed since");
    panel.lastInput = "louder";
    panel.restoreLastInput();
    EXPECT_EQ (panel.editor.getText(), "typed since");

    // False tells the panel that the request was not taken. The same plan is accepted further
    // down, once the worker is free.
    EXPECT_FALSE (panel.onApplyPlan (juce::JSON::parse (R"({"steps": ["eq the bass"]})"), "x"));
    EXPECT_FALSE (panel.onRetry ("again", true));
    // The signal must come before finish(), which would otherwise wait for an errand that cannot
    // end.
    w->parkEvent.signal();
    ASSERT_TRUE (finish());

    // A plan with a step is applied even when a text is given.
    EXPECT_TRUE (panel.onApplyPlan (juce::JSON::parse (R"({"steps": ["eq the bass"]})"), "x"));
    EXPECT_EQ (w->currentErrand, "apply_plan");
    EXPECT_EQ (panel.runText, cwt::utf8 ("applying\xe2\x80\xa6"));
    ASSERT_TRUE (finish());

    // Retry without a message retries the last chat message in its mode, with its pictures that still exist.
    w->turnMessage = "what is wrong";
    w->lastChatWasAsk = true;
    const auto kept = home().getChildFile ("kept.png");
    ASSERT_TRUE (kept.create());
    // Pictures are looked up by the text of the message, so the key has to equal turnMessage
    // exactly. Only kept.png was created; gone.png names no file and must drop out of the list.
    w->picturesByMessage["what is wrong"] = juce::StringArray (kept.getFullPathName(), home().getChildFile ("gone.png").getFullPathName());
    EXPECT_TRUE (panel.onRetry ({}, false));
    EXPECT_EQ (w->chatMode, "ask");
    EXPECT_EQ (w->turnPictures, juce::StringArray (kept.getFullPathName()));
    EXPECT_EQ (panel.runText, cwt::utf8 ("thinking\xe2\x80\xa6"));
    ASSERT_TRUE (finish());
}

TEST_F (AppChatSend, TheModelChoiceIsStoredToldToTheBrainAndSaid)
{
    open();
    juce::StringArray shown;
    // Collects the texts as they are shown instead of reading the last one, since a later status
    // could replace the expected one before a poll sees it.
    w->statusShownForTest = [&] (const juce::String& text) { shown.add (text); };
    // The brain comes up with the first errand; set_llm then reaches it.
    ASSERT_TRUE (w->startAction ("flush_coedits"));
    ASSERT_TRUE (finish());

    struct Case { const char* model; const char* effort; const char* status; };
    const Case cases[] = {
        { "claude-sonnet-5-5", "medium", "engineer: Sonnet 5.5 \xc2\xb7 Medium from the next message" },
        { "claude-haiku-5-5", "xhigh", "engineer: Haiku 5.5 \xc2\xb7 X-High from the next message" },
    };

    for (const auto& c : cases)
    {
        // The Model menu's row picks the model with the stored effort; the Effort menu hands both.
        if (juce::String (c.effort) == w->engineerPanel->effort)
            w->engineerPanel->pickModel (c.model);
        else
            w->engineerPanel->onLlmChanged (c.model, c.effort);
        // Polled, because the status need not be there as soon as the callback returns. The
        // preferences are then read from disk, which shows that the choice was stored and not only
        // kept in memory.
        EXPECT_TRUE (qtest::pumpUntil ([&] { return shown.joinIntoString ("|").contains (cwt::utf8 (c.status)); }, 5000))
            << shown.joinIntoString ("|");
        const auto prefs = juce::JSON::parse (dawprefs::defaultPrefsFile());
        EXPECT_EQ (prefs["agentModel"].toString(), c.model);
        EXPECT_EQ (prefs["agentEffort"].toString(), c.effort);
    }

    // Used as a barrier: once a request sent later has been answered, the set_llm lines sent
    // before it have reached the brain and stand in the record.
    ASSERT_FALSE (w->brain.request ("recover_inflight", juce::var (new juce::DynamicObject()), 10000).isVoid());
    const auto llm = cwt::linesWithMethod (record, "set_llm");
    ASSERT_EQ (llm.size(), 2);
    // The whole object is compared as text, so the brain gets exactly these two fields, and the
    // effort travels under the name "reasoning".
    EXPECT_EQ (juce::JSON::toString (llm[0]["params"], true), R"({"model": "claude-sonnet-5-5", "reasoning": "medium"})");
    EXPECT_EQ (llm[1]["params"]["reasoning"].toString(), "xhigh");

    // Emptied so that the joined text can be compared whole: changing fast output must produce
    // this one status line and no other.
    shown.clear();
    w->engineerPanel->onFastChanged (false);
    EXPECT_TRUE (qtest::pumpUntil ([&] { return ! shown.isEmpty(); }, 5000));
    EXPECT_EQ (shown.joinIntoString ("|"), "engineer: Fast output off from the next message");

    w->engineerPanel->chooseMode (false);
    EXPECT_EQ (juce::JSON::parse (dawprefs::defaultPrefsFile())["agentMode"], juce::var (false));
}

//==============================================================================
TEST_F (AppChatEvents, TheBrainsChatEventsBecomeFeedCalls)
{
    // Events are handed in directly and no turn is started. beginRun() gives the panel the live
    // run that these events belong to.
    open();
    auto& panel = *w->engineerPanel;
    panel.beginRun ("working");
    const auto size = [&] { return panel.feed.blocks.size(); };

    auto before = size();
    event (R"({"event":"chat_progress","type":"chat_notice","text":""})");
    EXPECT_EQ (size(), before) << "an empty notice adds nothing";

    event (R"({"event":"chat_progress","type":"chat_plan","turn_id":"t1","steps":["a","b"],"options":["x"],"current":1,"done":[0]})");
    auto* planBlock = qtest::lastOf (panel, EngineerPanel::FeedView::plan);
    ASSERT_NE (planBlock, nullptr);
    EXPECT_EQ (planBlock->steps, juce::StringArray ("a", "b"));
    event (R"({"event":"chat_progress","type":"chat_question","turn_id":"t1","question":"which?","steps":["no"],"options":["one","two"]})");
    auto* q = qtest::lastOf (panel, EngineerPanel::FeedView::question);
    ASSERT_NE (q, nullptr);
    EXPECT_EQ (q->options, juce::StringArray ("one", "two"));

    // The arguments arrive as a string that itself holds JSON, hence the double escaping. The
    // target is the tool's name with its underscore shown as a space, and the detail keeps the
    // argument text as it came.
    event (R"({"event":"chat_progress","type":"chat_tool","name":"set_plan","args":"{\"steps\":[\"a\"]}","call":"c1"})");
    auto* tool = qtest::lastOf (panel, EngineerPanel::FeedView::tool);
    ASSERT_NE (tool, nullptr);
    EXPECT_EQ (tool->toolVerb, "plan");
    EXPECT_EQ (tool->target, "set plan");
    EXPECT_EQ (tool->detail, juce::StringArray (R"({"steps":["a"]})"));
    EXPECT_TRUE (tool->fold.item.isEmpty());
    EXPECT_NE (tool->pendingCall, 0) << "waits for its result";

    event (R"({"event":"chat_progress","type":"chat_tool","name":"get_mix","args":"{\"track\":\"Bass\"}"})");
    EXPECT_EQ (qtest::lastOf (panel, EngineerPanel::FeedView::tool)->pendingCall, 0) << "no call id: finished at once";
    // The fold item comes from the call's "track" argument, here Bass. The set_plan call above has
    // no such argument, so its item is empty.
    EXPECT_EQ (qtest::lastOf (panel, EngineerPanel::FeedView::tool)->fold.item, "Bass");

    // A command the brain announced and then refused before the window received it.
    const int run = w->commandsRun;
    before = qtest::blocksOf (panel, EngineerPanel::FeedView::tool).size();
    event (R"({"event":"chat_progress","type":"chat_tool","name":"daw_command","args":"{\"command\":\"track.mute\",\"args\":{\"track\":\"Bass\"}}","call":"d1"})");
    EXPECT_EQ (qtest::blocksOf (panel, EngineerPanel::FeedView::tool).size(), before) << "announced, not shown";
    event (R"({"event":"chat_progress","type":"chat_tool_done","call":"d1","ok":false,"error":"not allowed"})");
    // Only now does the command get a row, marked as refused, and the counter goes up by one for
    // it.
    ASSERT_EQ (qtest::blocksOf (panel, EngineerPanel::FeedView::tool).size(), before + 1);
    EXPECT_EQ (qtest::lastOf (panel, EngineerPanel::FeedView::tool)->toolNow, "refused");
    EXPECT_EQ (w->commandsRun, run + 1);

    // With a command request in between, nothing is shown.
    event (R"({"event":"chat_progress","type":"chat_tool","name":"daw_command","args":"{}","call":"d2"})");
    // Plays the part of a command request that arrived between announcement and result. The
    // counter has moved, so the failed result adds no second row.
    ++w->commandsRun;
    event (R"({"event":"chat_progress","type":"chat_tool_done","call":"d2","ok":false})");
    EXPECT_EQ (qtest::blocksOf (panel, EngineerPanel::FeedView::tool).size(), before + 1);

    // The open set_plan line is closed by the end of the turn.
    event (R"({"event":"run_failed"})");
    // Block 0 is the set_plan line, the first tool row of this test and the one whose call c1 got
    // no result. The end of the run has to close it, or it would wait for ever.
    EXPECT_EQ (EngineerPanel::FeedView::toolResult (*qtest::blocksOf (panel, EngineerPanel::FeedView::tool)[0]), "interrupted");
    EXPECT_TRUE (w->openToolRows.empty());

    w->workingPhase.clear();
    // Gives the handler a status line to work on. Only the pass number changes, from 1/3 to 2/3,
    // and the text in front of it stays.
    w->statusText = cwt::utf8 ("mixing \xc2\xb7 pass 1/3");
    event (R"({"event":"run_progress","pass_number":2,"max_passes":3,"cost_usd":0.1})");
    EXPECT_EQ (w->statusText, cwt::utf8 ("mixing \xc2\xb7 pass 2/3"));
    event (R"({"event":"run_progress","cost_usd":0.1004})");
    // The second event raises the cost by only 0.0004, from 0.1 to 0.1004, and the panel keeps the
    // figure it has.
    EXPECT_DOUBLE_EQ (panel.runCostUsd, 0.1);

    // Said through the session, which posts the line to the window.
    event (R"({"event":"automix_stage","stage":"balancing","detail":""})");
    EXPECT_TRUE (qtest::pumpUntil ([this] { return w->statusText == "Auto Mix: balancing"; }, 3000)) << w->statusText;
    event (R"({"event":"open_edit_refused","dir":"/x"})");
    EXPECT_EQ (w->statusBarText, cwt::utf8 ("the engineer is finishing a run on the previous edit \xe2\x80\x94 it follows you here when that ends"));
    // The refused folder is remembered as well as reported, which is what the promise in the
    // status bar rests on.
    EXPECT_EQ (w->deferredEditDir, "/x");
}

TEST_F (AppChatEvents, AToolLeftOpenByTheTurnIsStoredWithTheReason)
{
    // The same open tool call is ended in two ways. A turn that completes leaves "no result" on
    // it, a turn that fails leaves "interrupted".
    struct Case { const char* end; const char* now; };
    const Case cases[] = { { R"({"event":"chat_done","reply":"done"})", "no result" }, { R"({"event":"run_failed","error":"x"})", "interrupted" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.now);
        // With no_end set, the turn's end comes from the last scripted step, c.end. The tool call
        // before it carries an id but gets no result, so it is still open when the turn ends.
        scriptWith (juce::String (R"({"methods":{"chat":{"no_end":true,"steps":[
            {"event":"chat_progress","type":"chat_tool","name":"get_mix","args":"{\"track\":\"Bass\"}","call":"c1"},)") + c.end + "]}}}");
        open (c.now);
        say ("hello");
        ASSERT_TRUE (finish());
        w->saveChatHistory (true);
        w->finishChatWrites();
        const auto text = chatsessions::file (w->getBrainFolder(), w->chatSessionId).loadFileAsString();
        // A tool without a result is not stored as failed: "failed" stays false, "noresult" is
        // true, and "now" carries the reason. The comparison is with the raw text, so it also
        // fixes the order of the fields.
        EXPECT_TRUE (text.contains (juce::String (R"({"k": "tool", "verb": "read", "target": "get mix", "was": "", "now": ")") + c.now
                                    + R"(", "key": "get_mix", "failed": false, "noresult": true, "detail": "{\"track\":\"Bass\"}"})")) << text;
        w.reset();
        SharedBrain::instance().discard();
    }
}

//==============================================================================
TEST_F (AppChatSessionsWindow, TheRailsSessionOperations)
{
    open();
    auto& panel = *w->engineerPanel;
    const auto brain = w->getBrainFolder();
    const auto first = w->chatSessionId;

    // While a turn is busy no session is made.
    {
        const juce::ScopedLock sl (w->pendingChatLock);
        // A single pending chat is enough to make the session busy, even with no errand running.
        // The value is the time the chat was sent.
        w->pendingChats["9"] = juce::Time::getMillisecondCounter();
    }
    panel.onNewSession();
    EXPECT_EQ (w->chatSessions.size(), 1);
    EXPECT_EQ (qtest::feedTexts (panel).joinIntoString ("|"),
               cwt::utf8 ("the engineer is still answering in this session \xe2\x80\x94 wait for it, or stop it, before switching"));
    {
        const juce::ScopedLock sl (w->pendingChatLock);
        w->pendingChats.clear();
    }

    panel.onNewSession();
    ASSERT_EQ (w->chatSessions.size(), 2);
    const auto second = w->chatSessionId;
    EXPECT_NE (second, first);
    // A new session goes to the front of the list and becomes the shown one, and its transcript
    // exists on disk as an empty array at once.
    EXPECT_EQ (w->chatSessions[0].id, second);
    EXPECT_EQ (chatsessions::file (brain, second).loadFileAsString(), "[]");
    EXPECT_TRUE (panel.feedIsEmpty());

    // Switching away from a loaded, unchanged session writes nothing.
    const auto updated = w->chatSessions[0].updated;
    // The second session is already shown, so the first call opens what is open and the next one
    // switches away. Neither may rewrite the file, change the time stamp or reorder the list.
    panel.onOpenSession (second);
    panel.onOpenSession (first);
    EXPECT_EQ (w->chatSessionId, first);
    EXPECT_EQ (chatsessions::file (brain, second).loadFileAsString(), "[]");
    EXPECT_EQ (w->chatSessions[0].updated, updated);

    // After one message the switch writes the transcript, count and title.
    panel.userLine ("tighten the low end");
    // The user line was only in the feed until here; leaving the session is what saves it. The
    // first session stands at index 1 because the newer one is in front.
    panel.onOpenSession (second);
    EXPECT_TRUE (chatsessions::file (brain, first).loadFileAsString().contains (R"({"k": "user", "t": "tighten the low end"})"));
    EXPECT_EQ (w->chatSessions[1].count, 1);
    EXPECT_EQ (w->chatSessions[1].title, "tighten the low end");

    // Rename: at most 60 characters; an unknown id changes nothing.
    panel.onRenameSession (second, juce::String::repeatedString ("r", 70));
    EXPECT_EQ (w->chatSessions[0].title.length(), 60);
    panel.onRenameSession ("s1", "x");
    EXPECT_EQ (cwt::indexOf (*w)["sessions"][0]["title"].toString().length(), 60);

    // Search: one character answers nothing; a match answers one object per session, in list order.
    EXPECT_EQ (panel.onSearchSessions ("l").size(), 0);
    const auto hits = panel.onSearchSessions ("low end");
    ASSERT_EQ (hits.size(), 1);
    EXPECT_EQ (hits[0]["id"].toString(), first);
    ASSERT_TRUE (chatsessions::file (brain, second).replaceWithText (R"([{"k": "user", "t": "the low end again"}])"));
    // Moves the time stamp five seconds ahead, so the change can be noticed even if both writes
    // fall within the file system's time resolution.
    chatsessions::file (brain, second).setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    const auto again = panel.onSearchSessions ("low end");
    ASSERT_EQ (again.size(), 2) << "a transcript changed on disk is read again";
    EXPECT_EQ (again[0]["id"].toString(), second);

    // Deleting the shown one of three shows the first remaining one.
    panel.onNewSession();
    const auto third = w->chatSessionId;
    // The list is third, second, first. Removing the shown third one leaves the second in front,
    // and that is the one shown next.
    panel.onDeleteSession (third);
    EXPECT_FALSE (chatsessions::file (brain, third).exists());
    EXPECT_EQ (w->chatSessionId, second);
    // Deletes a session that is not shown, which leaves one. The call after it must then be
    // refused, so the project is not left without a session.
    panel.onDeleteSession (first);
    panel.onDeleteSession (second);
    EXPECT_EQ (w->chatSessions.size(), 1) << "the last session stays";
    EXPECT_TRUE (chatsessions::file (brain, second).existsAsFile());

    // The rail toggle keeps what the bounds took away.
    w->chatWidth = 600;
    w->chatWidthCarry = 0;
    panel.onRailOpenChanged (true);
    // Opening the rail asks for 128 more, 600 to 728, but the bounds stop at 640. Only 40 is
    // applied and the other 88 is carried. Closing takes back 128 - 88 = 40, which returns to
    // exactly 600 with nothing carried.
    EXPECT_EQ (w->chatWidth, 640);
    EXPECT_EQ (w->chatWidthCarry, 88);
    panel.onRailOpenChanged (false);
    EXPECT_EQ (w->chatWidth, 600);
    EXPECT_EQ (w->chatWidthCarry, 0);
}

TEST_F (AppChatSessionsWindow, AFailedPeriodicSaveIsRetriedByTheNextOne)
{
    open();
    auto& panel = *w->engineerPanel;
    const auto chats = w->getBrainFolder().getChildFile ("chats");
    const auto aside = w->getBrainFolder().getChildFile ("chats-aside");
    ASSERT_TRUE (chats.moveFileTo (aside));
    // A plain file where the chats folder should be makes the writes fail, since no file can be
    // created beneath it.
    ASSERT_TRUE (chats.replaceWithText ("a plain file"));

    AppSessionTimerClock clock;
    panel.userLine ("keep this");
    clock.tick (*w, 60);
    w->finishChatWrites();
    // The dirty flag has to survive the failed write. No line is added before the second save, so
    // this flag alone makes that save write the transcript.
    EXPECT_TRUE (panel.historyDirty) << "nothing was written";
    EXPECT_EQ (chats.loadFileAsString(), "a plain file");

    ASSERT_TRUE (chats.deleteFile());
    ASSERT_TRUE (aside.moveFileTo (chats));
    clock.tick (*w, 60);
    w->finishChatWrites();
    EXPECT_FALSE (panel.historyDirty);
    EXPECT_TRUE (chatsessions::file (w->getBrainFolder(), w->chatSessionId).loadFileAsString()
                     .startsWith (R"([{"k": "user", "t": "keep this"})"));
}

//==============================================================================
TEST_F (AppPanelActions, PanelActionsOnTheProject)
{
    open();
    auto& panel = *w->engineerPanel;
    auto* master = w->trackedNodes.at ("master");
    const auto chainA = juce::JSON::parse (R"({"entries":[{"type":"eq"}]})");
    const auto chainB = juce::JSON::parse (R"({"entries":[{"type":"comp"}]})");

    // "a/b" is the session's (tests/core/CoreTurnCompareTests.cpp): the panel's press and
    // release reach it and the status line shows them.
    master->setChain (chainB);
    // The copy plays the chain from before the run, and the chain set above is the present one.
    // Pressing compare puts the copy on the master, releasing it brings the present chain back.
    w->liveChainCopies = { { "master", chainA } };
    panel.onCompare (true);
    EXPECT_EQ (master->getChainVar()["entries"][0]["type"].toString(), "eq");
    EXPECT_EQ (w->statusText, "A (before the run)");
    panel.onCompare (false);
    EXPECT_EQ (master->getChainVar()["entries"][0]["type"].toString(), "comp");
    EXPECT_EQ (w->statusText, "B (now)");
    // The tokens below name the master's eq.
    master->setChain (chainA);

    // Jumps.
    juce::StringArray zooms;
    // Logs each zoom as type, number and track. The unknown track must be refused before it gets
    // this far, while the bus and master jumps arrive with an empty track text.
    w->deviceZoomAskedForTest = [&] (const juce::String& type, int n, const juce::String& track) { zooms.add (type + "|" + juce::String (n) + "|" + track); };
    panel.onJump ("Gone", "eq");
    EXPECT_TRUE (qtest::pumpUntil ([this] { return w->statusText == "can't jump: \"Gone\" is no longer in the project"; }, 5000))
        << w->statusText;
    EXPECT_TRUE (zooms.isEmpty());
    panel.onJump ("bus:Nowhere", "comp");
    panel.onJump ("master", "");
    EXPECT_EQ (zooms, juce::StringArray ("comp|0|", "|0|"));
    EXPECT_EQ (w->selectionAnchor, "master");

    // Tokens.
    const auto m = panel.resolveToken ("track", "master");
    EXPECT_TRUE (m.ok);
    EXPECT_EQ (m.label, "master");
    // An alpha of 0 means that the master has no track colour to show.
    EXPECT_EQ (m.colour.getAlpha(), 0);
    EXPECT_EQ (m.hint, "also work on the track \"master\"");
    EXPECT_FALSE (panel.resolveToken ("track", "Gone").ok);
    // A device token is a track and a device type joined by a colon. It resolves only because the
    // master was given the eq chain again above.
    const auto eq = panel.resolveToken ("device", "master:eq");
    EXPECT_TRUE (eq.ok);
    EXPECT_EQ (eq.label, cwt::utf8 ("eq \xc2\xb7 master"));
    EXPECT_EQ (eq.hint, "focus on the eq device on \"master\"");
    EXPECT_FALSE (panel.resolveToken ("device", "bus:Drums:eq").ok) << "the track part keeps its colon: bus:Drums";
    // A token of a kind the window has no check for is accepted and not reported as broken.
    EXPECT_TRUE (panel.resolveToken ("other", "x").ok);
}

//==============================================================================
TEST_F (AppChatSessionsWindow, SessionsOfTheProjectsOtherEdits)
{
    open();
    ASSERT_NE (w->library, nullptr);
    // Edits are made through the real command, so they are entered in the project's library. The
    // lambda returns a value, where gtest's ASSERT macros cannot be used, so a failure shows as a
    // null item that the caller asserts on.
    auto newEdit = [this] (const juce::String& name)
    {
        const auto made = w->invokeCommand (dawcmd::idForKey ("edit.new"), juce::JSON::parse ("{\"name\": \"" + name + "\"}"));
        EXPECT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made);
        return w->library->getProjectItemForID (tracktion::engine::ProjectItemID (made["id"].toString()));
    };
    // Lays down what a window on that edit would have saved: a transcript and an index with one
    // session. A count of 0 writes an empty transcript, so index and file agree.
    auto writeSessions = [] (const juce::File& brain, const juce::String& id, const juce::String& title, int count)
    {
        const auto chats = brain.getChildFile ("chats");
        ASSERT_TRUE (chats.createDirectory());
        ASSERT_TRUE (chats.getChildFile (id + ".json").replaceWithText (count > 0 ? R"([{"k": "user", "t": "said in B"}])" : "[]"));
        ASSERT_TRUE (chats.getChildFile ("index.json").replaceWithText ("{\"active\": \"" + id + "\", \"sessions\": [{\"id\": \"" + id
                                                                        + "\", \"title\": \"" + title + "\", \"updated\": 1, \"count\": "
                                                                        + juce::String (count) + "}]}"));
    };

    auto b = newEdit ("B");
    auto c = newEdit ("C");
    ASSERT_TRUE (b != nullptr && c != nullptr);
    const auto bBrain = w->editBrainDir (b);
    writeSessions (bBrain, "s7", "B chat", 1);
    writeSessions (w->editBrainDir (c), "s8", "", 0);

    // Index 0 is the open edit's own session, listed although it is empty. From the other edits
    // only B's s7 qualifies, since C's s8 has neither a title nor a message.
    const auto all = w->allProjectSessions();
    ASSERT_EQ (all.size(), 2) << "an empty, untitled session of another edit is no row";
    EXPECT_EQ (all[1].id, "s7");
    EXPECT_EQ (all[1].editId, b->getID().toString());
    EXPECT_EQ (all[1].editName, "B");
    w->pushSessions();
    const auto rail = w->engineerPanel->getSessions()["sessions"];
    ASSERT_EQ (rail.size(), 2);
    EXPECT_EQ (rail[1]["edit_name"].toString(), "B");
    EXPECT_EQ (DawComponent::sessionsVar (w->chatSessionMetas(), w->chatSessionId)["list"][1]["edit"].toString(), "B");

    // Forces the refusal without a real export. The flag is cleared right after the call, so that
    // the same click can succeed below.
    w->exportRunning = true;
    w->engineerPanel->onOpenSession ("s7");
    w->exportRunning = false;
    EXPECT_EQ (qtest::feedTexts (*w->engineerPanel).joinIntoString ("|"),
               cwt::utf8 ("couldn't open that edit \xe2\x80\x94 can't switch edits while an export is rendering"));
    EXPECT_NE (w->getBrainFolder(), bBrain);

    w->engineerPanel->onOpenSession ("s7");
    // Opening a session of another edit switches the edit, so the worker is waited for before the
    // window is looked at. The checks below decide whether it worked.
    qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 10000);
    EXPECT_EQ (w->getEdit()->getProjectItemID(), b->getID());
    EXPECT_EQ (w->chatSessionId, "s7");
    // The exact comparison shows that the feed was replaced by B's transcript: the refusal line
    // from the first attempt is gone.
    EXPECT_EQ (qtest::feedTexts (*w->engineerPanel), juce::StringArray ("said in B"));
    w->engineerPanel->userLine ("and in B again");
    w->saveChatHistory (false);
    w->finishChatWrites();
    EXPECT_TRUE (bBrain.getChildFile ("chats/s7.json").loadFileAsString().contains ("and in B again"));
}

TEST_F (AppChatSessionsWindow, AScratchFolderWritesNoChatUntilItBecomesAProject)
{
    const auto folder = folderInHome ("Untitled");
    // A folder that holds just an audio file opens as a scratch, which the assertion after open()
    // confirms.
    ASSERT_TRUE (qtest::audio::write (folder.getChildFile ("a.wav"), qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));
    open ("Untitled");
    ASSERT_TRUE (w->isScratch());
    w->engineerPanel->userLine ("before");
    {
        AppSessionTimerClock clock;
        // 70 ticks reach past the save at 60, so the missing folder means that the save was
        // skipped and not that it was not yet due.
        clock.tick (*w, 70);
    }
    EXPECT_FALSE (folder.getChildFile ("chats").exists());

    // Sending a message is what turns the scratch into a project, and it happens within the call:
    // lock, index and empty transcript are checked before finish(). The message itself reaches the
    // file only with the save below.
    say ("hello");
    EXPECT_FALSE (w->isScratch());
    EXPECT_TRUE (folder.getChildFile (".quorvel.lock").existsAsFile());
    EXPECT_EQ (chatsessions::file (folder, w->chatSessionId).loadFileAsString(), "[]");
    EXPECT_TRUE (folder.getChildFile ("chats/index.json").existsAsFile());
    ASSERT_TRUE (finish());
    w->saveChatHistory (false);
    w->finishChatWrites();
    EXPECT_TRUE (chatsessions::file (folder, w->chatSessionId).loadFileAsString().contains (R"({"k": "user", "t": "hello"})"));
}

TEST_F (AppChatSessionsWindow, ALongTranscriptIsWrittenBackWholeAfterOneMoreExchange)
{
    open();
    auto& panel = *w->engineerPanel;

    // 1500 entries in the form the panel writes, the first user entry from 300 on at 300.
    for (int i = 0; i < 1500; ++i)
    {
        // 300 is no multiple of 7 (7 x 42 = 294, 7 x 43 = 301), so it is made a user entry by
        // name. Without it, the first user entry from 300 on would be 301.
        if (i == 300 || i % 7 == 0)
            panel.userLine ("ask " + juce::String (i));
        else
            panel.chatReply ("reply " + juce::String (i));
    }
    juce::MemoryOutputStream made;
    // The file is made by the panel's own writer, so the text saved later can be compared with it
    // character by character.
    panel.writeHistoryJson (made);
    auto generated = made.toString();
    auto entries = juce::JSON::parse (generated);
    ASSERT_TRUE (entries.isArray());
    ASSERT_EQ (entries.size(), 1500);
    ASSERT_TRUE (chatsessions::file (w->getBrainFolder(), w->chatSessionId).replaceWithText (generated));

    w->loadSessionIntoFeed();
    // Loading splits the transcript at the user entry at 300. The 300 entries before it are
    // counted as a saved head and must come back when the session is written.
    EXPECT_EQ (panel.savedHeadEntries, 300);
    panel.userLine ("one more");
    panel.chatReply ("done");
    w->saveChatHistory (false);
    w->finishChatWrites();

    const auto written = chatsessions::file (w->getBrainFolder(), w->chatSessionId).loadFileAsString();
    // Cuts off the closing bracket and the white space before it, since the saved file has to go
    // on at that point with a comma and the new entries.
    const auto head = generated.upToLastOccurrenceOf ("]", false, false).trimEnd();
    EXPECT_TRUE (written.startsWith (head + ",\n")) << "the 1500 entries first, in order and in one-line form";
    EXPECT_EQ (juce::JSON::parse (written).size(), 1502);
    // Counts user entries. The multiples of 7 below 1500 run from 0 to 1498, which is 214 + 1 =
    // 215; entry 300 makes 216 and the new message 217.
    EXPECT_EQ (w->chatSessions[0].count, 1500 / 7 + 2 + 1);
}

TEST_F (AppPanelActions, AutoMixPrintMidiAndUndoRunTheirCommands)
{
    open();
    auto& panel = *w->engineerPanel;

    // The result stands for the brief "master to -16 LUFS", as the recorded request shows. Each
    // action is followed by finish(), because the worker takes one errand at a time and would
    // refuse the next.
    panel.autoMixResult (2);
    ASSERT_TRUE (finish());
    EXPECT_TRUE (panel.onPrintMidi ("tight low end")) << "the reply's ok";
    ASSERT_TRUE (finish());
    // A leftover value, so that the empty string afterwards proves that the undo command ran and
    // reset it.
    w->undoGesture = "stale";
    panel.onUndoMove ({});
    EXPECT_TRUE (w->undoGesture.isEmpty()) << "agent.undo with {}";
    ASSERT_TRUE (finish());

    // An answered round trip, so that the requests sent before it are in the record when it is
    // read.
    ASSERT_FALSE (w->brain.request ("recover_inflight", juce::var (new juce::DynamicObject()), 10000).isVoid());
    const auto mixes = cwt::linesWithMethod (record, "auto_mix");
    ASSERT_EQ (mixes.size(), 2);
    EXPECT_EQ (mixes[0]["params"]["brief"].toString(), "master to -16 LUFS");
    // The plain mix leaves the key out altogether instead of sending false; only the print action
    // adds it.
    EXPECT_FALSE (mixes[0]["params"].hasProperty ("print_midi"));
    EXPECT_EQ (mixes[1]["params"]["brief"].toString(), "tight low end");
    EXPECT_EQ (mixes[1]["params"]["print_midi"], juce::var (true));
    EXPECT_EQ (cwt::linesWithMethod (record, "undo").size(), 1);

    // While the worker is busy the command refuses, and so does the panel's answer.
    ASSERT_TRUE (w->startAction ("console_park"));
    EXPECT_FALSE (panel.onPrintMidi ("again"));
    w->parkEvent.signal();
    ASSERT_TRUE (finish());
}

TEST_F (AppChatEvents, AChatLeftUnansweredForTwoMinutesIsSaidLost)
{
    open();
    AppSessionTimerClock clock;
    {
        const juce::ScopedLock sl (w->pendingChatLock);
        // Stamped with the clock's present time, so the chat has no age and the down link alone is
        // the reason it is dropped.
        w->pendingChats["1"] = clock.nowMs();
    }
    w->engineerPanel->userLine ("hello");
    // The brain link is down here, so the pump drops the chat at once.
    w->pumpAsyncChats();
    EXPECT_TRUE (qtest::feedTexts (*w->engineerPanel).contains (cwt::utf8 ("I lost that answer \xe2\x80\x94 ask again")));
    {
        const juce::ScopedLock sl (w->pendingChatLock);
        EXPECT_TRUE (w->pendingChats.empty());
    }
    // The id is no longer in the pending map, so the late reply has nothing to belong to and must
    // not appear after the user was told that it was lost.
    event (R"({"event":"chat_async_done","chat_id":1,"ok":true,"reply":"too late"})");
    EXPECT_FALSE (qtest::feedTexts (*w->engineerPanel).contains ("too late")) << "an answer for a dropped chat is dropped";
}
