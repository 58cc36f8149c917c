// The session window and recovery: the status line that says where the last save went, and
// the Engineer's requests that wait while the recovery question is up and are answered either
// way once it is. Recovery on the files alone is the core's tests
// (tests/core/CoreRecoveryTests.cpp).
#include "daw/window/DawComponent.h"
#include "engine/model/MarkerManager.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <atomic>
#include <thread>

class AppRecovery : public qtest::TempHomeTest
{
protected:
    juce::File project (const juce::String& name = "Song")  { return folderInHome (name); }
};

TEST_F (AppRecovery, TheWindowSaysWhereTheLastSaveWent)
{
    auto folder = project();
    auto w = std::make_unique<DawComponent> (folder);
    w->noteRecovered (folder.getChildFile ("session.before-recovery-20240101-000000.tracktionedit"));
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("recovered the unsaved work \xe2\x80\x94 your last save is kept as "
                                                      "session.before-recovery-20240101-000000.tracktionedit"));
}

TEST_F (AppRecovery, TheEngineersRequestsWaitForTheRecoveryAnswer)
{
    auto folder = project();
    auto w = std::make_unique<DawComponent> (folder);
    ASSERT_NE (w->getEdit(), nullptr);
    auto& markers = w->getEdit()->getMarkerManager();
    const int before = markers.getMarkers().size();

    // The question is up: a save or an edit from the brain's thread waits for the answer.
    w->recoveryAsking.store (true);
    std::atomic<bool> answered { false };
    std::thread brainThread ([&]
    {
        w->handleBrainRequest ("marker.add", juce::JSON::parse (R"({"position_s": 2, "name": "while asked"})"), 0,
                               [&answered] (const juce::var&) { answered = true; });
    });

    qtest::pumpFor (300);
    EXPECT_FALSE (answered.load());
    EXPECT_EQ (markers.getMarkers().size(), before) << "nothing changed while the question was up";

    w->recoveryAsking.store (false);
    EXPECT_TRUE (qtest::pumpUntil ([&answered] { return answered.load(); }, 20000));
    brainThread.join();
    EXPECT_EQ (markers.getMarkers().size(), before + 1);
}

TEST_F (AppRecovery, RequestsThatWaitedForTheRecoveryAnswerAreAnsweredEitherWay)
{
    auto folder = project();
    auto w = std::make_unique<DawComponent> (folder);
    ASSERT_NE (w->getEdit(), nullptr);
    auto& markers = w->getEdit()->getMarkerManager();

    for (const bool recover : { true, false })
    {
        SCOPED_TRACE (recover ? "Recover" : "Discard");
        const int before = markers.getMarkers().size();
        w->recoveryAsking.store (true);
        std::atomic<bool> answered { false };
        juce::var reply;
        std::thread brainThread ([&]
        {
            w->handleBrainRequest ("marker.add", juce::JSON::parse (R"({"position_s": 2, "name": "while asked"})"), 0,
                                   [&] (const juce::var& r) { reply = r; answered = true; });
        });

        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->requestsWaitingOnRecovery.load() == 1; }, 20000));

        // As the answer's callback does: Recover refuses what waited before the window goes.
        w->recoveryReopening.store (recover);
        w->recoveryAsking.store (false);
        if (recover)
            EXPECT_TRUE (w->settleRequestsWaitingOnRecovery (20000));

        EXPECT_TRUE (qtest::pumpUntil ([&answered] { return answered.load(); }, 20000));
        brainThread.join();

        if (recover)
        {
            EXPECT_FALSE ((bool) reply["ok"]);
            EXPECT_TRUE (reply["error"].toString().startsWith ("the project was opened again with its unsaved work recovered"))
                << juce::JSON::toString (reply);
            EXPECT_EQ (markers.getMarkers().size(), before) << "nothing ran on the edit let go of";
        }
        else
        {
            EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply);
            EXPECT_EQ (markers.getMarkers().size(), before + 1);
        }

        w->recoveryReopening.store (false);
    }
}
