// The hold of the user's hand and the recovery question on a headless session's brain
// requests, as the session window's entry holds them: a request from the brain's reader waits
// while the hand is on a control (at most the limit) and while the recovery question is up,
// and one that waited for an answer of Recover is refused with nothing run on the edit.
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/MessageLoop.h"

#include "daw/agent/BrainClient.h"
#include "daw/core/brain/UserHand.h"
#include "engine/model/MarkerManager.h"

#include <atomic>
#include <thread>

namespace core_user_hand_tests
{
    class CoreUserHand : public qtest::SessionTest
    {
    protected:
        void TearDown() override
        {
            dawcore::UserHand::waitMs = savedLimit;
            qtest::SessionTest::TearDown();
        }

        dawcore::UserHand& hand()  { return session->userHand(); }

        /** The brain's request as its reader hands it over, on a thread of its own. */
        std::thread request (const juce::String& key, const juce::String& argsJson, std::function<void (const juce::var&)> reply)
        {
            auto& client = session->brain().client();
            EXPECT_NE (client.onDawRequest, nullptr) << "the session answers the brain's requests";
            return std::thread ([&client, key, argsJson, reply]
            {
                client.onDawRequest (key, juce::JSON::parse (argsJson), 0, reply);
            });
        }

        int markerCount()  { return edit().getMarkerManager().getMarkers().size(); }

        const int savedLimit = dawcore::UserHand::waitMs;
    };
}

using core_user_hand_tests::CoreUserHand;

TEST_F (CoreUserHand, ARequestWaitsWhileTheHandIsOnAControlButNotForever)
{
    std::atomic<int> answers { 0 };
    juce::var last;
    const auto reply = [&] (const juce::var& r) { last = r; ++answers; };

    // While the hand is down nothing runs; once it lifts, the request goes on.
    hand().down = true;
    auto reader = request ("nope.x", "{}", reply);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return hand().waiting.load() == 1; }, 5000));
    EXPECT_EQ (answers.load(), 0);
    hand().down = false;
    reader.join();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return answers.load() == 1; }, 5000));
    EXPECT_EQ (last["error"].toString(), "unknown command: nope.x");
    EXPECT_EQ (hand().waiting.load(), 0);

    // A hand that stays down is waited for at most the limit.
    dawcore::UserHand::waitMs = 150;
    hand().down = true;
    const auto started = juce::Time::getMillisecondCounter();
    auto stuck = request ("nope.y", "{}", reply);
    stuck.join();
    const auto waited = juce::Time::getMillisecondCounter() - started;
    EXPECT_GE (waited, 140u);
    EXPECT_LT (waited, 2000u);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return answers.load() == 2; }, 5000));
    EXPECT_EQ (last["error"].toString(), "unknown command: nope.y");
}

TEST_F (CoreUserHand, RequestsThatWaitedForTheRecoveryAnswerAreAnsweredEitherWay)
{
    for (const bool recover : { true, false })
    {
        SCOPED_TRACE (recover ? "Recover" : "Discard");
        const int before = markerCount();
        hand().recoveryAsking = true;
        std::atomic<bool> answered { false };
        juce::var reply;
        auto reader = request ("marker.add", R"({"position_s": 2, "name": "while asked"})",
                               [&] (const juce::var& r) { reply = r; answered = true; });

        ASSERT_TRUE (qtest::pumpUntil ([this] { return hand().waitingOnRecovery.load() == 1; }, 20000));
        EXPECT_FALSE (answered.load());
        EXPECT_EQ (markerCount(), before) << "nothing changed while the question was up";

        // As the answer's callback does: Recover refuses what waited before the session goes.
        hand().recoveryReopening = recover;
        hand().recoveryAsking = false;
        if (recover)
            EXPECT_TRUE (hand().settleWaitingOnRecovery (20000));

        EXPECT_TRUE (qtest::pumpUntil ([&answered] { return answered.load(); }, 20000));
        reader.join();

        if (recover)
        {
            EXPECT_FALSE ((bool) reply["ok"]);
            EXPECT_EQ (reply["error"].toString(), dawcore::UserHand::reopenedRefusal ("marker.add"));
            EXPECT_TRUE (reply["error"].toString().startsWith ("the project was opened again with its unsaved work recovered"));
            EXPECT_EQ (markerCount(), before) << "nothing ran on the edit let go of";
        }
        else
        {
            EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
            EXPECT_EQ (markerCount(), before + 1);
        }

        hand().recoveryReopening = false;
    }
}

TEST_F (CoreUserHand, TheMessageThreadIsNeverHeldAndAWaitEndsWhenItsThreadIsToEnd)
{
    // On the message thread the hand holds nothing.
    hand().down = true;
    hand().recoveryAsking = true;
    dawcore::UserHand::waitMs = 60000;
    EXPECT_TRUE (hand().wait());
    EXPECT_EQ (hand().waitingOnRecovery.load(), 0);

    // Off it, a wait whose end is asked for goes on at once, and the answer still decides.
    struct Case { bool reopening; bool goesOn; };
    for (const auto& c : { Case { false, true }, Case { true, false } })
    {
        hand().recoveryReopening = c.reopening;
        std::atomic<bool> end { false };
        std::atomic<int> result { -1 };
        std::thread waiter ([&] { result = hand().wait ([&end] { return end.load(); }) ? 1 : 0; });
        ASSERT_TRUE (qtest::pumpUntil ([this] { return hand().waitingOnRecovery.load() == 1; }, 5000));
        EXPECT_EQ (result.load(), -1) << "the question holds it";
        end = true;
        waiter.join();
        EXPECT_EQ (result.load(), c.goesOn ? 1 : 0) << c.reopening;
        EXPECT_EQ (hand().waitingOnRecovery.load(), 0);
        EXPECT_EQ (hand().waiting.load(), 0);
    }

    hand().down = false;
    hand().recoveryAsking = false;
    hand().recoveryReopening = false;
}
