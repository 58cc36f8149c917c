// What a host is shown of the brain's command requests on a session (the session window's tool
// lines, glows and Confirm dialog hang on it): a refusal before it is answered, a command as it
// starts and, with its reply, as it ends, and the question put by the request's number, a chat
// app's with the third answer that turns remote MCP off; a request the host holds, the routing
// payload as it is taken, and the brain's events the chat shows.

#include "tests/support/CoreSessionFixture.h"

#include "daw/core/RemoteMcp.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/core/brain/UserHand.h"
#include "daw/remote/RemoteAnswers.h"

#include "engine/model/MarkerManager.h"

#include <thread>

namespace core_brain_entry_shown_tests
{
    /** Writes down what it is shown, in order, and keeps each question's answer. */
    struct ShowingHost : qtest::KeepingHost
    {
        bool asksTheUser() const override { return true; }

        void brainCommandRefused (const juce::String& key, const juce::var&, const juce::String& refusal) override
        {
            shown.add ("refused " + key + ": " + refusal);
        }

        std::function<void (const juce::var&)> brainCommandStarts (const juce::String& key, const juce::var&) override
        {
            shown.add ("starts " + key);
            return [this, key] (const juce::var& reply) { shown.add ("ended " + key + " " + juce::JSON::toString (reply, true)); };
        }

        void askForBrain (int requestNumber, const juce::String& question, bool forApp, std::function<void (int)> answer) override
        {
            shown.add ("asked #" + juce::String (requestNumber) + (forApp ? " for an app: " : ": ") + question.upToFirstOccurrenceOf (" wants", false, false));
            held.push_back (std::move (answer));
        }

        std::function<void()> brainRoutingStarts (const juce::var& args) override
        {
            shown.add ("routing starts " + args["command"].toString());
            return [this] { shown.add ("routing settled"); };
        }

        void brainEventShown (const juce::var& event) override { events.add (event["event"].toString() + " " + event["type"].toString()); }

        juce::StringArray shown, events;
        std::vector<std::function<void (int)>> held;
    };

    class CoreBrainEntryShown : public qtest::SessionTestWith<ShowingHost>
    {
    protected:
        void TearDown() override
        {
            session->errandQueues().remoteToolRunning = false;
            dawremote::resetTickets();
            SessionTestWith::TearDown();
        }

        /** The brain's request as the session answers it; the replies it got, as JSON text. */
        juce::StringArray request (const juce::String& key, const char* args, int number)
        {
            juce::StringArray replies;
            auto* out = &replies;
            dawcore::brainentry::answer (*session, key, juce::JSON::parse (args), 0, number,
                                         [out] (const juce::var& r) { out->add (juce::JSON::toString (r, true)); });
            return replies;
        }
    };
}

using core_brain_entry_shown_tests::CoreBrainEntryShown;

TEST_F (CoreBrainEntryShown, ARefusalAndARunAreShownBeforeTheyAreAnswered)
{
    const auto refused = request ("nope.x", "{}", 1);
    EXPECT_EQ (host.shown, juce::StringArray ({ "refused nope.x: unknown command: nope.x" }));
    EXPECT_EQ (refused, juce::StringArray ({ R"({"ok": false, "error": "unknown command: nope.x"})" }));

    host.shown.clear();
    const auto ran = request ("marker.add", R"({"position_s": 1, "name": "Verse"})", 2);
    ASSERT_EQ (host.shown.size(), 2) << host.shown.joinIntoString (" | ");
    EXPECT_EQ (host.shown[0], "starts marker.add");
    EXPECT_TRUE (host.shown[1].startsWith ("ended marker.add {\"ok\": true")) << host.shown[1];
    EXPECT_FALSE (host.shown[1].contains ("snapshot_seq")) << "the host sees the command's own reply";
    EXPECT_EQ (edit().getMarkerManager().getMarkers().size(), 1);

    // The answer is the completed one: it names the snapshot pushed after the command.
    ASSERT_EQ (ran.size(), 1);
    EXPECT_TRUE (juce::JSON::parse (ran[0]).hasProperty ("snapshot_seq")) << ran[0];
}

TEST_F (CoreBrainEntryShown, TheQuestionIsPutByTheRequestsNumberAndItsAnswerIsShown)
{
    // The brain's own question: the user's no is a refusal shown, and nothing runs.
    EXPECT_TRUE (request ("return.remove", R"({"id": "verb"})", 5).isEmpty());
    EXPECT_EQ (host.shown, juce::StringArray ({ "asked #5: The agent" }));
    ASSERT_EQ (host.held.size(), 1u);
    EXPECT_EQ (session->askedRequests().count (5), 1u) << "open until answered";

    host.held[0] (0);
    EXPECT_EQ (host.shown[1], "refused return.remove: the user declined");
    EXPECT_EQ (session->askedRequests().count (5), 0u);
    EXPECT_FALSE (session->turns().isActive());

    // A chat app's: it names the app, and its third answer turns remote MCP off.
    host.shown.clear();
    host.held.clear();
    session->errandQueues().remoteToolRunning = true;
    dawremote::startCall (dawremote::namedCall (juce::var (new juce::DynamicObject()), { "app-1", "Mix Chat" }));
    const auto waiting = request ("return.remove", R"({"id": "verb"})", 6);
    ASSERT_EQ (waiting.size(), 1);
    EXPECT_TRUE ((bool) juce::JSON::parse (waiting[0])["waiting_for_user"]) << waiting[0];
    EXPECT_EQ (host.shown, juce::StringArray ({ juce::String::fromUTF8 ("asked #6 for an app: \xe2\x80\x9cMix Chat\xe2\x80\x9d") }));
    EXPECT_EQ (session->askedRequests().count (6), 0u) << "no later word of the brain withdraws it";

    dawcore::RemoteMcp::wanted = true;
    ASSERT_EQ (host.held.size(), 1u);
    host.held[0] (2);
    EXPECT_FALSE (dawcore::RemoteMcp::wanted.load());
    const auto tickets = dawremote::ticketsVar ("app-1");
    ASSERT_EQ (tickets.size(), 1);
    EXPECT_EQ (tickets[0]["state"].toString(), "declined");
}

TEST_F (CoreBrainEntryShown, ARequestWaitsForTheRecoveryAnswerAndIsRefusedWhenTheProjectOpensAgain)
{
    // As the brain's reader hands a request to the session's handler, while the recovery
    // question is up; the answer is Recover (refused, nothing run) or Discard (run).
    struct Case { bool recover; const char* name; };
    const Case cases[] = { { true, "Refused" }, { false, "Verse" } };
    auto& handler = session->brain().client().onDawRequest;
    ASSERT_NE (handler, nullptr) << "the session answers the brain's requests";
    auto& hold = session->userHand();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host.shown.clear();
        juce::CriticalSection lock;
        juce::StringArray replies;
        hold.recoveryAsking.store (true);

        std::thread reader ([&]
        {
            handler ("marker.add", juce::JSON::parse ("{\"position_s\": 1, \"name\": \"" + juce::String (c.name) + "\"}"), 0,
                     [&] (const juce::var& r) { const juce::ScopedLock sl (lock); replies.add (juce::JSON::toString (r, true)); });
        });

        ASSERT_TRUE (qtest::pumpUntil ([&] { return hold.waitingOnRecovery.load() == 1; }, 5000)) << "it waits for the answer";
        {
            const juce::ScopedLock sl (lock);
            EXPECT_TRUE (replies.isEmpty());
        }

        hold.recoveryReopening.store (c.recover);
        hold.recoveryAsking.store (false);
        EXPECT_TRUE (hold.settleWaitingOnRecovery (5000));
        reader.join();
        EXPECT_EQ (hold.waitingOnRecovery.load(), 0);
        hold.recoveryReopening.store (false);

        if (c.recover)
        {
            // Answered at once on the reader's thread, nothing run nor shown as running.
            ASSERT_EQ (replies.size(), 1);
            EXPECT_EQ (juce::JSON::parse (replies[0])["error"].toString(), dawcore::UserHand::reopenedRefusal ("marker.add"));
            EXPECT_TRUE (dawcore::UserHand::reopenedRefusal ("marker.add").endsWith ("send marker.add again"));
            EXPECT_TRUE (host.shown.isEmpty()) << host.shown.joinIntoString (" | ");
            EXPECT_EQ (edit().getMarkerManager().getMarkers().size(), 0);
            continue;
        }

        // Let through, it runs one message-loop turn later.
        ASSERT_TRUE (qtest::pumpUntil ([&] { const juce::ScopedLock sl (lock); return ! replies.isEmpty(); }, 5000));
        EXPECT_EQ (host.shown[0], "starts marker.add");
        EXPECT_TRUE ((bool) juce::JSON::parse (replies[0])["ok"]) << replies[0];
        ASSERT_EQ (edit().getMarkerManager().getMarkers().size(), 1);
        EXPECT_EQ (edit().getMarkerManager().getMarkers()[0]->getName(), "Verse");
    }
}

TEST_F (CoreBrainEntryShown, ARoutingPayloadIsShownAsItIsTakenAndSettledBeforeItIsAnswered)
{
    juce::StringArray replies;
    int shownAtReply = -1;
    dawcore::brainentry::answer (*session, "routing.apply",
                                 juce::JSON::parse (R"({"command": "bus.create", "asked": {"name": "Drums"}, "status": "routing applied"})"), 0, 3,
                                 [&] (const juce::var& r)
                                 {
                                     shownAtReply = host.shown.size();
                                     replies.add (juce::JSON::toString (r, true));
                                 });

    EXPECT_EQ (host.shown, juce::StringArray ({ "routing starts bus.create" }));
    ASSERT_TRUE (qtest::pumpUntil ([&replies] { return ! replies.isEmpty(); }, 5000));
    EXPECT_EQ (host.shown, juce::StringArray ({ "routing starts bus.create", "routing settled" }));
    EXPECT_EQ (shownAtReply, 2) << "settled before the brain is answered";
    EXPECT_TRUE ((bool) juce::JSON::parse (replies[0])["ok"]) << replies[0];

    // A payload that is no object is refused and shows nothing.
    host.shown.clear();
    replies.clear();
    dawcore::brainentry::answer (*session, "routing.apply", "x", 0, 4, [&] (const juce::var& r) { replies.add (juce::JSON::toString (r, true)); });
    EXPECT_TRUE (host.shown.isEmpty());
    EXPECT_EQ (replies, juce::StringArray ({ R"({"ok": false, "error": "routing.apply: no payload"})" }));
}

TEST_F (CoreBrainEntryShown, TheBrainsEventsTheChatShowsReachTheHostInTheirOrderAndStageLinesGoToTheStatus)
{
    auto& heard = session->brain().client().onEvent;
    ASSERT_NE (heard, nullptr) << "the session hears the brain's events";

    for (const auto* line : { R"({"event": "chat_progress", "type": "chat_delta", "turn_id": "t1", "text": "Hel"})",
                              R"({"event": "turn_delta", "was": "-14 LUFS", "now": "-12 LUFS"})",
                              R"({"event": "automix_stage", "stage": "levels"})",
                              R"({"event": "run_progress", "pass_number": 2})",
                              R"({"event": "chat_done"})" })
        heard (juce::JSON::parse (line));

    ASSERT_TRUE (qtest::pumpUntil ([this] { return host.events.size() == 4; }, 5000)) << host.events.joinIntoString (" | ");
    EXPECT_EQ (host.events, juce::StringArray ({ "chat_progress chat_delta", "turn_delta ", "run_progress ", "chat_done " }));
    EXPECT_TRUE (host.saw ("Auto Mix: levels")) << host.statusText();
}
