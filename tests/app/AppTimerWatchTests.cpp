// The session timer's watchers of the assistant's work as the window runs them: re-freezing
// renders lost at load (the window's status line) and the asynchronous chats, whose drain is
// an errand of the window's. The freezes' watch, the rack macro mapped by touch, the
// observation cards, the working line, the stems no track plays and the write rides are the
// core's tests (tests/core/CoreLostFreezesTests.cpp, CoreRackMacrosTests.cpp,
// CoreObservationsTests.cpp, CoreTurnLinesTests.cpp, CoreStemRegistryTests.cpp,
// CoreGainRideTests.cpp).
#include "tests/app/AppClipFixture.h"
#include "tests/support/FeedListing.h"
#include "tests/app/AppSessionTimerClock.h"
#include "tests/app/AppStandInBrainFixture.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/StandInRecord.h"

class AppTimerWatch : public AppClipFixture
{
protected:
    AppSessionTimerClock clock;

    void SetUp() override
    {
        AppClipFixture::SetUp();
        w->stopSessionTimer();      // the test calls the watchers itself
    }
};

//==============================================================================
TEST_F (AppTimerWatch, AFreezeLostAtLoadIsMadeAgainWithoutLookingLikeAnEdit)
{
    addWave (0, 0.0, 1.0);
    w->freezesLost = { { "Audio 1", false } };
    edit().getUndoManager().clearUndoHistory();
    edit().resetChangedStatus();

    w->refreezeLostAtLoad();

    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("froze Audio 1 again \xe2\x80\x94 the render was not with the project"));
    EXPECT_TRUE (track (0).isFrozen (te::FreezeType::individualFreeze));
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_FALSE (edit().getUndoManager().canUndo());
    EXPECT_TRUE (w->freezesLost.empty());
}

//==============================================================================
class AppTimerWatchChats : public AppStandInBrainTest
{
protected:
    AppSessionTimerClock clock;
};

TEST_F (AppTimerWatchChats, ChatsOlderThan120sAreDroppedAndTheOthersDrained)
{
    ASSERT_TRUE (script.replaceWithText ("{}"));
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 10000)) << "the posted load settled";
    ASSERT_TRUE (w->startAction ("flush_coedits"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 30000));
    ASSERT_TRUE (w->brain.isConnected());
    ASSERT_NE (w->engineerPanel, nullptr);

    {
        const juce::ScopedLock sl (w->pendingChatLock);
        w->pendingChats["old"] = clock.nowMs() - 120001;
        w->pendingChats["fresh"] = clock.nowMs() - 119999;
    }

    w->pumpAsyncChats();

    {
        const juce::ScopedLock sl (w->pendingChatLock);
        EXPECT_EQ (w->pendingChats.count ("old"), 0u);
        EXPECT_EQ (w->pendingChats.count ("fresh"), 1u);
    }

    EXPECT_TRUE (qtest::feedTexts (*w->engineerPanel).contains (juce::String::fromUTF8 ("I lost that answer \xe2\x80\x94 ask again")));
    EXPECT_EQ (w->lastDrainAt, clock.nowMs()) << "the answers still awaited are drained";
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! w->runThread.isThreadRunning(); }, 30000));

    // Within 500 ms of the last drain no other starts.
    clock.advance (400);
    {
        const juce::ScopedLock sl (w->pendingChatLock);
        w->pendingChats["fresh"] = clock.nowMs();
    }
    w->pumpAsyncChats();
    EXPECT_EQ (w->lastDrainAt, clock.nowMs() - 400);
}

TEST_F (AppTimerWatchChats, WithoutABrainEveryChatIsLost)
{
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 10000)) << "the posted load settled";
    ASSERT_FALSE (w->brain.isConnected());

    {
        const juce::ScopedLock sl (w->pendingChatLock);
        w->pendingChats["a"] = clock.nowMs();
    }

    w->pumpAsyncChats();
    const juce::ScopedLock sl (w->pendingChatLock);
    EXPECT_TRUE (w->pendingChats.empty());
    EXPECT_EQ (w->lastDrainAt, 0u);
}
