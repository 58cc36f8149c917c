// A chat app's command that needs the user's yes, on a headless session whose host asks the
// user: the app is answered at once with a ticket, the question names the app, the user's
// answer runs the command through the session's command path as one undo step named after it
// (or declines it, or turns remote MCP off), and the ticket holds the outcome the app reads.
// One app's question at a time: another app asking meanwhile is refused.

#include "tests/support/CoreSessionFixture.h"

#include "daw/core/RemoteMcp.h"
#include "daw/core/brain/AppQuestion.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/remote/RemoteAnswers.h"

namespace core_app_question_tests
{
    /** A host that asks the user and keeps each answer for the test to give. */
    struct AskingHost : qtest::KeepingHost
    {
        bool asksTheUser() const override { return true; }
        void ask (const juce::String& question, std::function<void (bool)> answer) override
        {
            questions.add (question);
            held.push_back (std::move (answer));
        }

        std::vector<std::function<void (bool)>> held;
    };

    class CoreAppQuestion : public qtest::SessionTestWith<AskingHost>
    {
    protected:
        void SetUp() override
        {
            SessionTestWith::SetUp();
            dawremote::resetTickets();
            setTrackCount (1);
            session->errandQueues().remoteToolRunning = true;
        }

        void TearDown() override
        {
            session->errandQueues().remoteToolRunning = false;
            dawremote::resetTickets();
            SessionTestWith::TearDown();
        }

        /** Makes the app the one whose tool call runs now. */
        static void callFrom (const juce::String& id, const juce::String& name)
        {
            dawremote::startCall (dawremote::namedCall (juce::var (new juce::DynamicObject()), { id, name }));
        }

        /** Asks for return.remove as the brain does while the app's tool call runs; answers
            the replies the request got, as JSON text. */
        juce::StringArray ask (int requestNumber)
        {
            juce::StringArray replies;
            auto* out = &replies;
            dawcore::brainentry::answer (*session, "return.remove", juce::JSON::parse (R"({"id": "verb"})"), 1, requestNumber,
                                         [out] (const juce::var& r) { out->add (juce::JSON::toString (r, true)); });
            return replies;
        }

        /** The app's one ticket as it reads it. */
        static juce::var ticketOf (const juce::String& appId)
        {
            const auto tickets = dawremote::ticketsVar (appId);
            return tickets.size() == 1 ? tickets[0] : juce::var();
        }
    };
}

using core_app_question_tests::CoreAppQuestion;

TEST_F (CoreAppQuestion, TheAppIsAnsweredWithATicketAndTheUsersAnswerRunsTheCommandAsOneUndoStep)
{
    // What the command answers when it runs, the user's answer, then the ticket's state, the
    // status line and whether the command ran as one undo step of its own.
    struct Case { const char* name; const char* commandReply; bool yes; const char* state; const char* line; bool ran; };
    const Case cases[] = {
        { "done",     R"({"ok": true, "removed": "verb"})",           true,  "done",     " - done, as ", true },
        { "refused",  R"({"ok": false, "error": "no return verb"})",  true,  "refused",  " - refused, as ", true },
        { "declined", R"({"ok": true})",                              false, "declined", " - declined, as you chose; ", false },
    };

    const auto remote = juce::String::fromUTF8 ("Remote \xe2\x96\xb8 return.remove");
    const auto asker = juce::String::fromUTF8 ("\xe2\x80\x9cLevel Chat\xe2\x80\x9d");
    int request = 10;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        dawremote::resetTickets();
        host.held.clear();
        host.questions.clear();
        host.lines.clear();
        callFrom ("app-1", "Level Chat");

        // The command runs by key through the session, changing the edit as it runs.
        juce::StringArray seen;
        session->onCommandAnswer = [&seen, this, reply = juce::String (c.commandReply)] (const juce::String& key, const juce::var&)
            -> std::optional<juce::var>
        {
            seen.add (key);
            trackNamed ("Audio 1")->setName ("Ran");
            return juce::JSON::parse (reply);
        };

        const auto replies = ask (++request);

        // Answered at once with its ticket; the question names the app and waits.
        ASSERT_EQ (replies.size(), 1);
        const auto waiting = juce::JSON::parse (replies[0]);
        EXPECT_TRUE ((bool) waiting["waiting_for_user"]) << replies[0];
        const auto ticket = waiting["ticket"].toString();
        ASSERT_TRUE (ticket.isNotEmpty()) << replies[0];
        EXPECT_EQ (ticketOf ("app-1")["ticket"].toString(), ticket);
        EXPECT_EQ (ticketOf ("app-1")["state"].toString(), "waiting_for_user");
        ASSERT_EQ (host.held.size(), 1u);
        EXPECT_TRUE (host.questions[0].startsWith (asker + " wants to remove fx return")) << host.questions[0];
        EXPECT_EQ (session->askedRequests().count (request), 0u) << "no later word of the brain withdraws an app's question";
        EXPECT_TRUE (seen.isEmpty()) << "nothing runs before the user answers";

        host.held[0] (c.yes);

        EXPECT_EQ (seen.size(), c.ran ? 1 : 0);
        EXPECT_EQ (trackNames(), c.ran ? "Ran" : "Audio 1");
        const auto outcome = ticketOf ("app-1");
        EXPECT_EQ (outcome["state"].toString(), c.state);

        if (c.ran)
        {
            EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "Remote: return.remove");
            EXPECT_EQ (juce::JSON::toString (outcome["reply"], true), c.commandReply);
            edit().getUndoManager().undo();
            EXPECT_EQ (trackNames(), "Audio 1") << "the run is one undo step";
        }

        EXPECT_FALSE (session->turns().isActive());
        ASSERT_EQ (host.lines.size(), 1) << host.lines.joinIntoString (" | ");
        EXPECT_TRUE (host.lines[0].startsWith (remote + c.line)) << host.lines[0];
        EXPECT_TRUE (host.lines[0].contains (asker));
        EXPECT_TRUE (host.lines[0].endsWith ("it is no longer connected and will not read this")) << host.lines[0];
    }

    session->onCommandAnswer = nullptr;
}

TEST_F (CoreAppQuestion, OneAppsQuestionAtATimeAndItsAnswerCanTurnRemoteMcpOff)
{
    callFrom ("app-1", "Export Chat");
    ASSERT_EQ (ask (21).size(), 1);
    ASSERT_EQ (host.held.size(), 1u);

    // Another app's question while the first waits: refused at once, asking nobody.
    callFrom ("app-2", "Level Chat");
    const auto second = ask (22);
    ASSERT_EQ (second.size(), 1);
    EXPECT_EQ (juce::JSON::parse (second[0])["error"].toString(),
               juce::String::fromUTF8 ("the user is already being asked about a command of \xe2\x80\x9c" "Export Chat\xe2\x80\x9d \xe2\x80\x94 "
                                       "ask again once that is answered (get_project's user_answers says when)"));
    EXPECT_EQ (host.held.size(), 1u);
    EXPECT_EQ (dawremote::ticketsVar ("app-2").size(), 0);

    // The window's third answer: declined, and remote MCP switched off.
    dawcore::RemoteMcp::wanted = true;
    const dawcore::appquestion::Question question { ticketOf ("app-1")["ticket"].toString(), "Export Chat", "app-1", {} };
    dawcore::appquestion::answer (*session, question, "return.remove", juce::var(), dawcore::appquestion::Answer::remoteOff);
    EXPECT_EQ (ticketOf ("app-1")["state"].toString(), "declined");
    EXPECT_FALSE (dawcore::RemoteMcp::wanted.load());

    // Answered, the next app may ask.
    EXPECT_EQ (dawremote::waitingApp().name, "");
    EXPECT_EQ (ask (23).size(), 1);
    EXPECT_EQ (ticketOf ("app-2")["state"].toString(), "waiting_for_user");
}

TEST_F (CoreAppQuestion, AConfirmOnlyQuestionOfAnAppIsTheBrainsAndNoTicket)
{
    callFrom ("app-1", "Level Chat");
    juce::StringArray replies;
    dawcore::brainentry::answer (*session, "return.remove", juce::JSON::parse (R"({"id": "verb", "confirm_only": true})"), 1, 31,
                                 [&replies] (const juce::var& r) { replies.add (juce::JSON::toString (r, true)); });

    EXPECT_TRUE (replies.isEmpty()) << "the brain waits for the user's yes";
    ASSERT_EQ (host.held.size(), 1u);
    EXPECT_TRUE (host.questions[0].startsWith ("The agent wants to remove")) << host.questions[0];
    EXPECT_EQ (dawremote::ticketsVar ("app-1").size(), 0);

    host.held[0] (true);
    ASSERT_EQ (replies.size(), 1);
    EXPECT_EQ (replies[0], R"({"ok": true, "confirmed": true})");
}
