// The session timer's watchers of the assistant's work as the window runs them: re-freezing
// renders lost at load (the window's status line), rack macro mapping and the asynchronous
// chats. The freezes' watch, the observation cards, the working line, the stems no track
// plays and the write rides are the core's tests (tests/core/CoreLostFreezesTests.cpp,
// CoreObservationsTests.cpp, CoreTurnLinesTests.cpp, CoreStemRegistryTests.cpp,
// CoreGainRideTests.cpp).
#include "tests/app/AppClipFixture.h"
#include "tests/support/FeedListing.h"
#include "tests/app/AppSessionTimerClock.h"
#include "tests/app/AppStandInBrainFixture.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/devices/RackGrouping.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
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
TEST_F (AppTimerWatch, AnArmedMacroMappingTakesOnlyAControlOfItsRackAndGivesUpAfter600s)
{
    auto rack = edit().getRackList().addNewRackType();
    rack->setName ("Keys");
    auto inside = edit().getPluginCache().createNewPlugin (juce::Identifier (te::VolumeAndPanPlugin::xmlTypeName), {});
    ASSERT_TRUE (rack->addPlugin (inside, { 0.5f, 0.5f }, false));
    auto placed = dawsession::placeRackInstance (track (0), *rack, 0);
    ASSERT_NE (placed, nullptr);
    const int slot = track (0).pluginList.indexOf (placed.get());
    w->focusedNode = track (0).getName();

    w->armRackMacroMap (slot, 0);
    ASSERT_EQ (w->macroArmIndex, 0);

    w->pollRackMacroMap();
    EXPECT_EQ (w->macroArmIndex, 0) << "nothing touched yet";

    // A control outside the rack is refused; the mapping stays armed.
    auto& outside = *track (0).getVolumePlugin()->volParam;
    outside.setParameter (outside.getCurrentValue(), juce::sendNotification);
    w->pollRackMacroMap();
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("That control isn't in this rack \xe2\x80\x94 touch one of its plug-ins"));
    EXPECT_EQ (w->macroArmIndex, 0);

    // 600 s later it gives up.
    clock.advance (600.0 * 1000.0 + 1.0);
    w->pollRackMacroMap();
    EXPECT_EQ (w->statusText, "Macro mapping cancelled (nothing touched)");
    EXPECT_EQ (w->macroArmIndex, -1);
    EXPECT_FALSE (w->getEngine().getMidiLearnState().isActive());

    // A control inside the rack ends the mapping with the map command's answer.
    w->armRackMacroMap (slot, 1);
    auto* param = inside->getAutomatableParameter (0).get();
    ASSERT_NE (param, nullptr);
    param->setParameter (param->getCurrentValue(), juce::sendNotification);
    w->pollRackMacroMap();
    EXPECT_EQ (w->macroArmIndex, -1);
    // The map command's success names the control.
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("Macro 2 \xe2\x86\x92 ") + param->getParameterName());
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
    qtest::pumpFor (20);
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
    qtest::pumpFor (20);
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
