// A chat turn started on a headless session, as the engineer panel starts it, against the
// stand-in brain: a message, a retry and a plan approved from the feed each start their turn
// in their mode with the composer's choice (or the stored one); while an errand holds the
// brain they are refused, the message given back; during an agent turn a message is an
// aside; and a message's pictures move from the picture cache into the project and go with
// its turn; the answers of its asides and the spend of its turns come back to it.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"

#include "daw/agent/AgentModels.h"
#include "daw/agent/ChatSessions.h"
#include "daw/app/Prefs.h"
#include "daw/core/ChatRail.h"
#include "daw/core/brain/ChatSend.h"
#include "daw/core/brain/ModelChoice.h"
#include "daw/snapshot/AgentPictures.h"

#include <functional>
#include <limits>

namespace core_chat_turn_start_detail
{
    namespace send = dawcore::chatsend;

    // The literals spell dashes and ellipses as UTF-8 bytes, so they have to be decoded as UTF-8
    // before they can equal the text the host was given.
    juce::String utf8 (const char* text)  { return juce::String::fromUTF8 (text); }

    /** Keeps what the chat showed of its turns, one line each. */
    struct ChatHost : qtest::KeepingHost
    {
        void chatNotice (const juce::String& text) override             { chat.add ("notice: " + text); }
        void chatRefused (const juce::String& text, bool endsTurn, bool giveBack) override
        {
            // The two flags become suffixes, so one joined string checks text, flags and order
            // together: a refused message reads "refused: ... [ends] [back]", a refused retry only
            // "refused: ... [ends]".
            chat.add ("refused: " + text + (endsTurn ? " [ends]" : "") + (giveBack ? " [back]" : ""));
        }
        void chatTurnBegins (const juce::String& working) override      { chat.add ("begins: " + working); }
        void chatPicturesKept (const std::vector<agentpictures::Prepared>& kept, const juce::StringArray& stored) override
        {
            // Holds the latest set only, since each call replaces the one before; a later test
            // hands this set back as a refused send would.
            keptPictures = kept;
            chat.add ("kept: " + stored.joinIntoString (","));
        }
        void chatAsideGoes() override                                   { chat.add ("aside"); }
        void chatAsideAnswered (const juce::String& line) override      { chat.add ("answered: " + line); }
        void chatSpendBooked() override                                 { ++spendsBooked; }
        void apiKeyChanged() override                                   { ++keyShows; }
        void warningStatus (const juce::String& text) override
        {
            // A warning is recorded twice, here and through status(), so a test can find the line
            // among the ordinary status lines and also tell that it came as a warning.
            warnings.add (text);
            status (text);
        }

        juce::StringArray chat, warnings;
        int spendsBooked = 0, keyShows = 0;
        std::vector<agentpictures::Prepared> keptPictures;
    };

    class CoreChatTurnStart : public qtest::WithStandInBrain<qtest::SessionTestWith<ChatHost>>
    {
    protected:
        // The live preferences are one object shared by the whole test program, so a copy is put
        // back afterwards; otherwise the model chosen in one test would carry over into the next.
        dawprefs::Prefs savedPrefs;

        void SetUp() override
        {
            // The base goes first because home() is used for the cache path below.
            WithStandInBrain::SetUp();
            savedPrefs = dawprefs::live();
            cache = home().getChildFile ("qp");
            picturesDir = std::make_unique<qtest::ScopedEnv> ("QUORVEL_PICTURES_DIR", cache.getFullPathName());
        }

        void TearDown() override
        {
            // The base is torn down first, so the picture folder variable still points into the
            // test's home while that happens; the variable and the preferences are restored after
            // it.
            WithStandInBrain::TearDown();
            picturesDir.reset();
            dawprefs::live() = savedPrefs;
        }

        /** Waits until the running errand ended and the message loop ran what it posted. */
        void awaitErrand()
        {
            // The errand no longer running is not enough, because what it posted to the message
            // thread may still be queued. A marker is posted after it, and as posted calls run in
            // order, everything queued earlier has run once the marker has.
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 60000));
            bool settled = false;
            juce::MessageManager::callAsync ([&settled] { settled = true; });
            ASSERT_TRUE (qtest::pumpUntil ([&settled] { return settled; }, 5000));
        }

        // The record is read afresh on each call and grows over the whole test, so the count is a
        // running total; a caller that wants the requests of one step compares with the count
        // taken before it.
        int countOf (const juce::String& method)
        {
            int n = 0;

            for (const auto& line : qtest::standInReceived (recordFile))
                n += line["method"].toString() == method ? 1 : 0;

            return n;
        }

        /** The params of the newest request of the method the stand-in received. */
        juce::var lastParamsOf (const juce::String& method)
        {
            // Each match overwrites the one before, so the last line of that method wins; the
            // value stays void when the brain got no such request.
            juce::var found;

            for (const auto& line : qtest::standInReceived (recordFile))
                if (line["method"].toString() == method)
                    found = line["params"];

            return found;
        }

        /** A picture in the cache, named as the cache names them. */
        agentpictures::Prepared cached (const juce::String& base, int width = 40, int height = 30)
        {
            cache.createDirectory();
            // The counter is raised before use and starts at zero for each test, so the first
            // picture made as "one" is "one-1765000000101.png" and the next one ends in 102. Tests
            // below spell out these names, so adding a call to this helper shifts them.
            const auto file = cache.getChildFile (base + "-1765000000" + juce::String (100 + (++made)) + ".png");
            // The content is plain text, not an image; the width and height are simply those
            // passed in. The name handed on is the base without the stamp, such as "one.png".
            file.replaceWithText ("png");
            return { file, width, height, base + ".png", {} };
        }

        juce::File chats() const { return session->folder().getChildFile ("chats"); }

        juce::File cache;
        std::unique_ptr<qtest::ScopedEnv> picturesDir;
        int made = 0;
    };
}

using namespace core_chat_turn_start_detail;

//==============================================================================
TEST_F (CoreChatTurnStart, AMessageARetryAndAnApprovedPlanStartTheirTurnsWithTheBrain)
{
    auto& in = session->turnInputs();
    // The stored choice, as the session reads it from the preferences.
    auto& prefs = dawprefs::live();
    prefs.agentModel = "claude-sonnet-5-5";
    prefs.agentEffort = "medium";
    prefs.agentFast = false;
    // The session was opened before the preferences were changed, so it has to read the choice
    // again.
    dawcore::modelchoice::reload (*session);
    // Another model than the stored one, so the model in each request tells which choice was used.
    const send::Choice composer { "claude-haiku-5-5", "high", false };

    const auto kept = home().getChildFile ("kept.png");
    // This file is made on the disk while "gone.png" never is, which is what the retry with
    // pictures relies on.
    ASSERT_TRUE (kept.create().wasOk());
    const auto plan = juce::JSON::parse (R"({"steps": [{"kind": "run"}]})");

    struct Case
    {
        const char* what;
        // Run once by the loop, in table order. The functions capture by reference and some
        // prepare the session's turn inputs first, so they must not run while the table is being
        // built.
        std::function<bool()> start;
        const char* shown;      // what the chat showed
        const char* method;     // the request the brain got
        const char* message;    // its message (a chat's)
        const char* mode;       // its mode (a chat's)
        const char* model;      // its model
    };

    // Each row lets its turn finish before the next begins, as a start during a running turn would
    // be refused or become an aside. The rows without a choice of their own expect the stored
    // model, the others the composer's.
    const Case cases[] = {
        { "an ask with the stored choice", [&] { send::send (*session, { "lift the vocal", false, nullptr, {} }); return true; },
          "begins: thinking\xe2\x80\xa6", "chat", "lift the vocal", "ask", "claude-sonnet-5-5" },
        { "an agent message with the composer's choice", [&] { send::send (*session, { "and the bass", true, &composer, {} }); return true; },
          "begins: working\xe2\x80\xa6", "chat", "and the bass", "agent", "claude-haiku-5-5" },
        { "a retry of the last turn in its mode",
          [&] { in.message = "what is wrong"; in.lastWasAsk = true;
                // Two paths are remembered for the text but only one exists, so the request of
                // this retry is expected to carry one image.
                dawcore::chatrail::rememberPictures (*session, "what is wrong",
                                                     { kept.getFullPathName(), home().getChildFile ("gone.png").getFullPathName() });
                return send::retry (*session, {}, false, nullptr); },
          "begins: thinking\xe2\x80\xa6", "chat", "what is wrong", "ask", "claude-sonnet-5-5" },
        { "a retry of a given message in its mode, dropping the plan",
          [&] { in.pendingPlan = plan; return send::retry (*session, "louder", false, &composer); },
          "begins: working\xe2\x80\xa6", "chat", "louder", "agent", "claude-haiku-5-5" },
        { "a plan with steps, even with a text", [&] { return send::applyPlan (*session, plan, "x", nullptr); },
          "begins: applying\xe2\x80\xa6", "apply_plan", nullptr, nullptr, "claude-sonnet-5-5" },
        { "a plan without steps sends its text as an agent chat",
          [&] { return send::applyPlan (*session, juce::JSON::parse (R"({"steps": []})"), "do it", nullptr); },
          "begins: working\xe2\x80\xa6", "chat", "do it", "agent", "claude-sonnet-5-5" },
    };

    for (const auto& c : cases)
    {
        host.chat.clear();
        // Taken before the start, so that "before + 1" below proves the step sent exactly one
        // request, neither none nor two.
        const int before = countOf (c.method);
        EXPECT_TRUE (c.start()) << c.what;
        EXPECT_EQ (host.chat.joinIntoString ("|"), utf8 (c.shown)) << c.what;
        // Checked before the message loop is pumped: the chat line and the running errand must
        // both be there as soon as the start call returns.
        ASSERT_TRUE (session->errands().isRunning()) << c.what;
        awaitErrand();
        ASSERT_EQ (countOf (c.method), before + 1) << c.what;

        const auto params = lastParamsOf (c.method);
        EXPECT_EQ (params["model"].toString(), c.model) << c.what;

        // The plan row has no message or mode, and its null pointers must not reach the string
        // comparisons.
        if (c.message != nullptr)
        {
            EXPECT_EQ (params["message"].toString(), c.message) << c.what;
            EXPECT_EQ (params["mode"].toString(), c.mode) << c.what;
            EXPECT_EQ (in.lastMessage, c.message) << c.what;
            EXPECT_EQ (in.lastWasAsk, juce::String (c.mode) == "ask") << c.what;
        }
        else
        {
            // Compared as JSON text, because two object values in JUCE are equal only when they
            // are the same object, not when their contents match.
            EXPECT_EQ (juce::JSON::toString (params["plan"], true), juce::JSON::toString (plan, true)) << c.what;
            EXPECT_TRUE (in.pendingPlan.isVoid()) << "an applied plan is spent";
        }

        // A null message turns into an empty string here, so the plan row takes the second branch
        // and must carry no images either.
        if (juce::String (c.message) == "what is wrong")
            EXPECT_EQ (juce::JSON::toString (params["images"], true), "[\"" + kept.getFullPathName() + "\"]")
                << "only the pictures still on disk go again";
        else
            EXPECT_FALSE (params.hasProperty ("images")) << c.what;

        if (juce::String (c.message) == "louder")
            EXPECT_TRUE (in.pendingPlan.isVoid()) << "a retry drops the plan";
    }

    // Nothing to retry, and a preview without steps or text: said, and no errand starts.
    host.chat.clear();
    // A retry with an empty text falls back on this message, as the third row showed, so clearing
    // it leaves nothing to retry.
    in.message.clear();
    EXPECT_FALSE (send::retry (*session, {}, false, nullptr));
    // The return is true although no turn starts, while the retry above returns false; the result
    // of applyPlan therefore does not tell whether an errand is running.
    EXPECT_TRUE (send::applyPlan (*session, juce::JSON::parse (R"({"steps": []})"), {}, nullptr));
    EXPECT_EQ (host.chat.joinIntoString ("|"), utf8 ("refused: nothing to retry \xe2\x80\x94 send a brief"
                                                     "|refused: that preview expired \xe2\x80\x94 ask again"));
    EXPECT_FALSE (session->errands().isRunning());
}

TEST_F (CoreChatTurnStart, WhileAnErrandHoldsTheBrainEachStartIsRefusedAndAMessageIsGivenBack)
{
    auto& in = session->turnInputs();
    in.lastMessage = "before";
    // This errand stays running until its event is signalled further down, which keeps the brain
    // busy for as long as the test needs without any timing.
    ASSERT_TRUE (session->startErrand ("console_park"));

    send::send (*session, { "louder", true, nullptr, {} });
    EXPECT_FALSE (send::retry (*session, "again", true, nullptr));
    EXPECT_FALSE (send::applyPlan (*session, juce::JSON::parse (R"({"steps": ["eq the bass"]})"), "x", nullptr));

    const auto busy = send::busyText();
    // Only the sent message carries "[back]"; the retry and the plan are refused without giving a
    // text back.
    EXPECT_EQ (host.chat.joinIntoString ("|"), "refused: " + busy + " [ends] [back]|refused: " + busy + " [ends]|refused: " + busy + " [ends]");
    EXPECT_EQ (in.lastMessage, "before") << "a refused message is not the last one sent";
    EXPECT_TRUE (in.pendingPlan.isVoid());

    // Without the signal the parked errand would not end and the wait after it would run into its
    // time limit.
    session->errandQueues().parkEvent.signal();
    awaitErrand();
    EXPECT_EQ (countOf ("chat") + countOf ("apply_plan"), 0);
}

TEST_F (CoreChatTurnStart, DuringAnAgentTurnAMessageIsAnAsideAndAPlanWaitsAndALostAnswerIsGivenUp)
{
    // The turn sleeps for 1.5 seconds, leaving time to send asides while it runs, and "silent"
    // leaves the asides unanswered so that they can grow old.
    useScript (R"({"methods": {"chat": {"steps": [{"sleep_ms": 1500}]}}, "notifications": {"chat_async": {"silent": true}}})");
    send::send (*session, { "the turn", true, nullptr, {} });
    // Waiting for both the request and the link matters: the link flag is set by hand below, and a
    // connection still coming up could overwrite it.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return countOf ("chat") == 1 && session->brainLink().brainUp.load(); }, 10000));
    ASSERT_TRUE (session->turns().turnErrandRuns.load());

    // The link is down: the aside says the brain is out of reach and uses no id.
    host.chat.clear();
    session->brainLink().brainUp = false;
    send::send (*session, { "lost", true, nullptr, {} });
    EXPECT_EQ (host.chat.joinIntoString ("|"), "aside|notice: " + send::unreachableText());
    // Still zero, so the two asides that do go out take the ids 1 and 2, as checked below.
    EXPECT_EQ (session->chatWaits().lastId, 0);
    session->brainLink().brainUp = true;

    host.chat.clear();
    const send::Choice composer { "claude-sonnet-5-5", "high", false };
    send::send (*session, { "also the snare", true, &composer, {} });
    // A retry during an agent turn becomes an aside too and reports success, whereas a plan has no
    // such form and is refused.
    EXPECT_TRUE (send::retry (*session, "and the hats", false, nullptr));
    EXPECT_FALSE (send::applyPlan (*session, juce::JSON::parse (R"({"steps": [{"kind": "run"}]})"), {}, nullptr));
    EXPECT_EQ (host.chat.joinIntoString ("|"), "aside|aside|refused: " + send::busyText() + " [ends]");
    EXPECT_EQ (session->turnInputs().message, "the turn") << "an aside is not the turn's message";
    EXPECT_EQ (session->chatWaits().lastId, 2);
    EXPECT_TRUE (session->turnInputs().pendingPlan.isVoid()) << "a refused plan is not kept";

    // The brain reads the asides once the turn has ended.
    awaitErrand();
    const auto asides = requestsOf ("chat_async", 2);
    ASSERT_EQ (asides.size(), 2);
    EXPECT_EQ (asides[0]["params"]["message"].toString(), "also the snare");
    EXPECT_EQ (asides[0]["params"]["model"].toString(), "claude-sonnet-5-5");
    EXPECT_EQ (asides[1]["params"]["message"].toString(), "and the hats");

    // Unanswered, they wait until they are given up as lost (read on the clock given), said
    // once and at once on the message thread.
    EXPECT_TRUE (session->chatWaits().any());
    EXPECT_FALSE (send::dropLostAsides (*session)) << "not lost yet";
    // The start values are the opposite ends of the range, so the first entry read replaces both.
    // The two times differ when the asides were sent some milliseconds apart.
    auto oldest = std::numeric_limits<juce::uint32>::max(), newest = juce::uint32 (0);
    {
        // The waiting asides are guarded by this lock, so the times are copied out under it and
        // the lock is released before dropLostAsides is called.
        const juce::ScopedLock sl (session->chatWaits().lock);

        for (const auto& [id, at] : session->chatWaits().pending)
        {
            oldest = std::min (oldest, at);
            newest = std::max (newest, at);
        }
    }

    // The limit itself still counts as waiting. With the clock at the oldest time plus the limit,
    // even the aside that waited longest is kept.
    EXPECT_FALSE (send::dropLostAsides (*session, oldest + send::lostMs)) << "not lost at its limit";
    EXPECT_TRUE (session->chatWaits().any());
    EXPECT_EQ (host.chat.size(), 3) << host.chat.joinIntoString ("|");
    // One millisecond past the limit of the newest aside puts both over it, yet a single notice
    // follows: the chat grows from three lines to four.
    EXPECT_TRUE (send::dropLostAsides (*session, newest + send::lostMs + 1));
    EXPECT_FALSE (session->chatWaits().any());
    EXPECT_TRUE (host.chat.contains (utf8 ("notice: I lost that answer \xe2\x80\x94 ask again"))) << host.chat.joinIntoString ("|");
    EXPECT_EQ (host.chat.size(), 4) << host.chat.joinIntoString ("|");
}

TEST_F (CoreChatTurnStart, ItsAsidesAnswerAndItsTurnsSpendAndKeyComeBackToIt)
{
    // The costs 0.25 and 0.125 are exact in binary, so their sum 0.375 can be compared without
    // rounding. The turn also ends with a key that is set and refused at once, two flags the
    // session keeps apart.
    useScript (R"({"methods": {"chat": {"steps": [{"sleep_ms": 1500}],
                                        "end": {"cost_usd": 0.25, "api_key": {"set": true, "refused": true}}}},
                   "notifications": {"chat_async": {"reply": "the snare is fine", "cost_usd": 0.125}}})");
    // The session opened with the edit's first chat session, the one its turns and asides name.
    const auto active = session->turnInputs().chatSessionId;
    ASSERT_TRUE (chatsessions::isValidId (active)) << active;
    ASSERT_EQ (session->chatRail().sessions.size(), 1);
    EXPECT_EQ (session->chatRail().sessions[0].id, active);
    EXPECT_TRUE (chatsessions::file (session->folder(), active).existsAsFile());

    send::send (*session, { "the turn", true, nullptr, {} });
    // The aside must be sent while the turn is running; after it, the same call would start a
    // second turn instead.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return countOf ("chat") == 1 && session->brainLink().brainUp.load(); }, 10000));
    send::send (*session, { "also the snare", true, nullptr, {} });
    awaitErrand();
    EXPECT_EQ (lastParamsOf ("chat")["session_id"].toString(), active);
    ASSERT_EQ (requestsOf ("chat_async", 1).size(), 1);
    EXPECT_EQ (requestsOf ("chat_async", 1)[0]["params"]["session_id"].toString(), active);

    EXPECT_TRUE (host.chat.contains (utf8 ("answered: Aside \xe2\x80\x94 the snare is fine"))) << host.chat.joinIntoString ("|");
    EXPECT_FALSE (session->chatWaits().any()) << "the answered aside waits no more";
    EXPECT_DOUBLE_EQ (session->chatRail().sessions[0].spendUsd, 0.375) << "the aside's and the turn's spend";
    EXPECT_EQ (host.spendsBooked, 2);
    // Read straight from the index file, so the spend is known to be saved and not just held in
    // memory.
    EXPECT_DOUBLE_EQ ((double) juce::JSON::parse (session->folder().getChildFile ("chats/index.json"))["sessions"][0]["spend_usd"], 0.375);
    EXPECT_TRUE (session->brainLink().apiKeySet.load());
    EXPECT_TRUE (session->brainLink().apiKeyRefused.load());
    EXPECT_EQ (host.keyShows, 1);

    // An answer this session never waited for is not taken.
    auto* stray = new juce::DynamicObject();
    // The only aside of this test has been answered and nothing is waiting any more, so id 9
    // matches no entry. The object is made with a plain new because the var built from it below
    // takes over its lifetime.
    stray->setProperty ("event", "chat_async_done");
    stray->setProperty ("chat_id", 9);
    stray->setProperty ("ok", true);
    stray->setProperty ("reply", "not ours");
    EXPECT_FALSE (send::heard (*session, juce::var (stray)));
}

TEST_F (CoreChatTurnStart, BetweenErrandsTheSessionsClockReadsTheAnswerOfAnAside)
{
    useScript (R"({"notifications": {"chat_async": {"reply": "the kick is fine", "cost_usd": 0.125}}})");
    // This first turn is there to bring the brain up, since an aside needs a live link.
    send::send (*session, { "the turn", true, nullptr, {} });
    awaitErrand();
    ASSERT_TRUE (session->brainLink().brainUp.load());

    // No errand runs and none follows: only the clock's drain reads the answer.
    host.chat.clear();
    // Called directly, because with no agent turn running send() would start a turn, and its
    // errand could then read the answer in place of the clock.
    ASSERT_TRUE (send::sendAside (*session, "and the kick?", nullptr));
    ASSERT_TRUE (session->chatWaits().any());
    EXPECT_TRUE (qtest::pumpUntil ([&] { return host.chat.contains (utf8 ("answered: Aside \xe2\x80\x94 the kick is fine")); }, 15000))
        << host.chat.joinIntoString ("|");
    EXPECT_FALSE (session->chatWaits().any());
    EXPECT_GE (countOf ("chat_async"), 1);
    EXPECT_DOUBLE_EQ (session->chatRail().sessions[0].spendUsd, 0.125);
}

TEST_F (CoreChatTurnStart, TheBrainsStagesAndItsStateAreSaidOnTheStatusLine)
{
    // What the brain could not save is said as a warning, as the session window shows it.
    struct Case { const char* event; const char* line; bool warning; };
    // Covers a stage with and without a detail, and an unsaved state with and without an error
    // text, where a general sentence stands in for the missing reason.
    const Case cases[] = {
        { R"({"event": "automix_stage", "stage": "levels", "detail": "3 of 5"})", "Auto Mix: levels \xe2\x80\x94 3 of 5", false },
        { R"({"event": "separation_stage", "stage": "vocals"})", "Stem split: vocals", false },
        { R"({"event": "brain_state", "saved": false, "error": "disk full"})",
          "\xe2\x9a\xa0 disk full \xe2\x80\x94 it keeps working and saves again when it can", true },
        { R"({"event": "brain_state", "saved": false})",
          "\xe2\x9a\xa0 the engineer could not save its state \xe2\x80\x94 it keeps working and saves again when it can", true },
        { R"({"event": "brain_state", "saved": true})", "the engineer's state is saved again", false },
    };

    for (const auto& c : cases)
    {
        const auto event = juce::JSON::parse (c.event);
        EXPECT_EQ (send::eventLine (event), utf8 (c.line)) << c.event;
        // The call only accepts the event; the line reaches the host through the message loop,
        // which is why the next check pumps.
        ASSERT_TRUE (send::heard (*session, event)) << c.event;
        EXPECT_TRUE (qtest::pumpUntil ([&] { return host.lines.contains (utf8 (c.line)); }, 5000)) << c.event << ": " << host.statusText();
        EXPECT_EQ (host.warnings.contains (utf8 (c.line)), c.warning) << c.event << ": " << host.warnings.joinIntoString ("|");
    }

    // An edit the brain would not open while a run went on is kept and said on the status bar.
    ASSERT_TRUE (send::heard (*session, juce::JSON::parse (R"({"event": "open_edit_refused", "dir": "/x"})")));
    EXPECT_TRUE (qtest::pumpUntil ([this] { return session->deferredEditDir() == "/x"; }, 5000));
    EXPECT_TRUE (host.lines.contains (send::deferredEditText())) << host.statusText();
    EXPECT_TRUE (send::deferredEditText().startsWith ("the engineer is finishing a run on the previous edit"));

    // An event the chat shows as it comes is no status line (the host is handed it:
    // CoreBrainEntryShownTests.cpp); one the chat neither says nor shows is not heard.
    EXPECT_TRUE (send::eventLine (juce::JSON::parse (R"({"event": "turn_delta"})")).isEmpty());
    // An empty status line does not mean an event was ignored: "turn_delta" has none and is still
    // heard, "pong" has none and is not.
    EXPECT_TRUE (send::heard (*session, juce::JSON::parse (R"({"event": "turn_delta"})")));
    EXPECT_TRUE (send::eventLine (juce::JSON::parse (R"({"event": "pong"})")).isEmpty());
    EXPECT_FALSE (send::heard (*session, juce::JSON::parse (R"({"event": "pong"})")));
}

//==============================================================================
TEST_F (CoreChatTurnStart, AMessagesPicturesMoveIntoTheProjectAndAreRememberedWithIt)
{
    const auto attachments = chats().getChildFile ("attachments");

    // The same text again with other pictures keeps the second set only.
    send::takePictures (*session, "look", { cached ("one") });
    // A braced list is evaluated from left to right, so "two" gets the stamp 102 and "three" 103,
    // after "one" took 101.
    send::takePictures (*session, "look", { cached ("two"), cached ("three") });
    // A reference to the session's own map, so the later checks see what each further call does to
    // it.
    auto& byMessage = session->chatRail().picturesByMessage;
    ASSERT_EQ (byMessage.size(), 1u);
    EXPECT_EQ (byMessage["look"].size(), 2);
    EXPECT_TRUE (byMessage["look"][0].endsWith ("/attachments/two-1765000000102.png"));
    EXPECT_EQ (host.chat[1], "kept: attachments/two-1765000000102.png,attachments/three-1765000000103.png");

    // Past eight messages the text that sorts first goes (the rail's limit, whole in
    // tests/core/CoreChatRailTests.cpp), here "a" at once.
    for (const char* text : { "b", "c", "d", "e", "f", "g", "h", "i" })
        send::takePictures (*session, text, { cached (text) });
    // The loop had already reached the limit: "look" and "b" to "h" make eight, and "i" pushed out
    // "b". Now "a" would be the ninth and sorts before the rest, so the message just added is the
    // one dropped.
    send::takePictures (*session, "a", { cached ("a") });
    EXPECT_EQ (byMessage.size(), 8u);
    EXPECT_EQ (byMessage.count ("a"), 0u);
    EXPECT_TRUE (dawcore::chatrail::picturesSentWith (*session, "a").isEmpty());
    EXPECT_EQ (dawcore::chatrail::picturesSentWith (*session, "i").size(), 1);

    // A picture already in the attachments (a refused send put it back) stays and keeps its name.
    ASSERT_EQ (host.keptPictures.size(), 1u);
    // A copy is needed, because the call below makes the host replace its own list while the
    // pictures are being passed in.
    const auto again = host.keptPictures;
    const auto kept = again[0].file;
    ASSERT_TRUE (kept.isAChildOf (attachments));
    // The shown name stays the short one although the file on the disk carries the stamp.
    EXPECT_EQ (again[0].name, "a.png");
    EXPECT_EQ (again[0].width, 40);
    send::takePictures (*session, "again", again);
    EXPECT_EQ (session->turnInputs().pictures, juce::StringArray (kept.getFullPathName()));
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_EQ (host.chat[host.chat.size() - 1], "kept: attachments/" + kept.getFileName());

    // A message without pictures takes none and tells the host nothing.
    const auto shown = host.chat.size();
    send::takePictures (*session, "plain", {});
    EXPECT_TRUE (session->turnInputs().pictures.isEmpty());
    EXPECT_EQ (host.chat.size(), shown);
}

TEST_F (CoreChatTurnStart, AMessageCarriesItsMovedPicturesToTheBrainAndAFailedOneSaysSo)
{
    // The cache holds 350 pictures of its own besides the three attached ones.
    cache.createDirectory();
    const auto now = juce::Time::currentTimeMillis();
    for (int i = 0; i < 350; ++i)
    {
        const auto f = cache.getChildFile ("pasted-" + juce::String (now - 5000 - i) + ".png");
        f.create();
        // The times step back one second per file, from one second ago to 350 seconds ago, so the
        // pictures have a clear order by age and are all older than the three attached ones.
        f.setLastModificationTime (juce::Time (now - 1000 - (juce::int64) i * 1000));
    }

    const auto a = cached ("a", 40, 30), b = cached ("b", 50, 20), c = cached ("c", 60, 10);
    // The file goes before the send, so the move of the middle picture fails and the two around it
    // must still go through.
    b.file.deleteFile();

    send::send (*session, { "look", true, nullptr, { a, b, c } });
    awaitErrand();

    const auto attachments = chats().getChildFile ("attachments");
    // The order is part of the check: the failure is said first, then the pictures that were kept,
    // and only then does the turn begin.
    EXPECT_EQ (host.chat.joinIntoString ("|"),
               "notice: b.png could not be moved into the project, so it was not sent|kept: attachments/" + a.file.getFileName()
                   + ",attachments/" + c.file.getFileName() + utf8 ("|begins: working\xe2\x80\xa6"));
    ASSERT_EQ (host.keptPictures.size(), 2u);
    EXPECT_EQ (host.keptPictures[1].file, attachments.getChildFile (c.file.getFileName()));
    // The height 10 belongs to the third picture, so sizes still go with the right files after the
    // second was left out.
    EXPECT_EQ (host.keptPictures[1].height, 10);

    const auto request = lastParamsOf ("chat");
    juce::StringArray keys;
    for (const auto& p : request.getDynamicObject()->getProperties())
        keys.add (p.name.toString());
    // The images must follow the message directly in the request, so the order of the properties
    // is checked and not just their presence.
    ASSERT_EQ (keys.indexOf ("images"), keys.indexOf ("message") + 1) << keys.joinIntoString (",");
    EXPECT_EQ (juce::JSON::toString (request["images"], true),
               "[\"" + attachments.getChildFile (a.file.getFileName()).getFullPathName() + "\", \""
                   + attachments.getChildFile (c.file.getFileName()).getFullPathName() + "\"]");

    EXPECT_FALSE (a.file.exists()) << "moved out of the cache";
    // Two of the attached pictures were moved out and the third deleted, which leaves the 350
    // pasted ones; 300 of them remain after the trim.
    EXPECT_EQ (cache.getNumberOfChildFiles (juce::File::findFiles), 300) << "the cache was trimmed";

    // A message without pictures: no "images", and the cache as it was.
    const auto extra = cache.getChildFile ("pasted-" + juce::String (now - 100000000) + ".png");
    extra.create();
    // Ten thousand seconds back is older than any picture left in the cache, so this would be the
    // plainest one to remove if a message without pictures trimmed as well. The count of 301 shows
    // that none was.
    extra.setLastModificationTime (juce::Time (now - 10000000));
    send::send (*session, { "plain", true, nullptr, {} });
    awaitErrand();
    EXPECT_FALSE (lastParamsOf ("chat").hasProperty ("images"));
    EXPECT_TRUE (session->turnInputs().pictures.isEmpty());
    EXPECT_EQ (cache.getNumberOfChildFiles (juce::File::findFiles), 301);
}

TEST_F (CoreChatTurnStart, AScratchFolderBecomesAProjectBeforeAnyPictureMoves)
{
    auto folder = home().getChildFile ("Scratch");
    ASSERT_TRUE (folder.createDirectory());
    // A folder that holds just a stray file and no project is opened as a scratch session.
    ASSERT_TRUE (folder.getChildFile ("take.wav.txt").replaceWithText ("x"));
    auto scratch = dawcore::Session::open (*engine, folder, host);
    ASSERT_NE (scratch, nullptr);
    ASSERT_TRUE (scratch->isScratch());

    // Taking pictures is what turns the folder into a project, as they need its attachments folder
    // to move into; the scratch flag is checked on both sides of this call.
    send::takePictures (*scratch, "look", { cached ("shot") });
    EXPECT_FALSE (scratch->isScratch());
    ASSERT_EQ (scratch->turnInputs().pictures.size(), 1);
    EXPECT_TRUE (juce::File (scratch->turnInputs().pictures[0]).isAChildOf (folder.getChildFile ("chats").getChildFile ("attachments")));
    EXPECT_TRUE (juce::File (scratch->turnInputs().pictures[0]).existsAsFile());

    // Its chat session, kept in memory while it was a scratch folder, got its files.
    const auto active = scratch->turnInputs().chatSessionId;
    ASSERT_TRUE (chatsessions::isValidId (active)) << active;
    EXPECT_TRUE (chatsessions::file (folder, active).existsAsFile());
    // The index must name the same session twice, as the active one and as the first in its list,
    // for the id held in memory to match what was written.
    const auto index = juce::JSON::parse (folder.getChildFile ("chats/index.json"));
    EXPECT_EQ (index["active"].toString(), active);
    EXPECT_EQ (index["sessions"][0]["id"].toString(), active);
}
