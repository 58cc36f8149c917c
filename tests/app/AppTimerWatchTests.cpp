// The session timer's watchers of the assistant's work: observation cards, the working line,
// re-freezing renders lost at load, rack macro mapping and the asynchronous chats.
#include "tests/app/AppClipFixture.h"
#include "tests/support/FeedListing.h"
#include "tests/app/AppSessionTimerClock.h"
#include "tests/app/AppStandInBrainFixture.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/devices/RackGrouping.h"
#include "daw/session/DawAutomationHold.h"
#include "daw/session/DawBlankTrack.h"
#include "engine/model/PluginCache.h"
#include "engine/playback/TransportControl.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/AudioGen.h"
#include "tests/support/LiveMeterFeed.h"
#include "tests/support/ObservationCards.h"

namespace timer_watch_tests
{
    using namespace qtest::observationcards;
}

using namespace timer_watch_tests;

class AppTimerWatch : public AppClipFixture
{
protected:
    AppSessionTimerClock clock;

    void SetUp() override
    {
        AppClipFixture::SetUp();
        w->stopSessionTimer();      // the test calls the watchers itself
    }

    /** A readout of the master: loudness, true peak and tilt (unknown when not finite). */
    void readout (float lufs, float peak, double tilt)
    {
        w->readoutLufsKnown = std::isfinite (lufs);
        w->readoutLufsI = lufs;
        w->readoutPeakKnown = std::isfinite (peak);
        w->readoutTruePeakDbtp = peak;
        w->readoutTiltKnown = std::isfinite (tilt);
        w->readoutTiltDbPerOct = tilt;
    }

    /** The track's chain meters as sounding, with about that level in its 60-150 Hz band:
        a 100 Hz sine, whose band sum reads 7.78 dB above its peak level. */
    void lowMidAt (const juce::String& name, float db)
    {
        auto* chain = w->nodeForTrack (name);
        ASSERT_NE (chain, nullptr);
        chain->feed.drain->remove (&chain->feed);
        chain->feed.meters.prepare (48000.0, 2);
        juce::int64 fed = 0;
        qtest::meters::feed (chain->feed.meters, qtest::audio::sine (100.0, std::pow (10.0f, (db - 7.78f) / 20.0f), 0.3, 48000.0), fed);
        chain->meterSnapshotMs = 0;
        const auto rows = chain->readBandHistory (0, 1);
        ASSERT_EQ (rows.size(), 1u);
        EXPECT_NEAR (rows.back().bands[1], db, 0.2);
    }
};

TEST_F (AppTimerWatch, TheWindowsOwnCardsFollowTheReadout)
{
    const float none = std::numeric_limits<float>::quiet_NaN();
    const double noTilt = std::numeric_limits<double>::quiet_NaN();

    struct Case { float lufs, peak; double tilt; const char* expected; };
    const Case cases[] = {
        { -14.0f, none, noTilt, "About 3 dB of headroom against a streaming target" },
        { -13.5f, none, noTilt, "About 3 dB of headroom against a streaming target" },     // 2.5 rounds away from zero
        { -30.0f, none, noTilt, "About 19 dB of headroom against a streaming target" },
        { -13.0f, none, noTilt, "" },
        { -10.0f, none, noTilt, "" },
        { -60.0f, none, noTilt, "" },
        { -80.0f, none, noTilt, "" },
        { none, -0.1f, noTilt, "True peak is touching the ceiling" },
        { none, -0.2f, noTilt, "" },
        { none, none, -8.0, "The top end reads dark for a modern master" },
        { none, none, -7.5, "" },
        { none, none, -0.4, "The balance tilts bright" },
        { none, none, -0.5, "" },
    };

    for (const auto& c : cases)
    {
        readout (c.lufs, c.peak, c.tilt);
        const auto shown = headlines (w->computeObservations (false, -1.0f));
        const auto expected = juce::String (c.expected).isEmpty() ? juce::StringArray() : juce::StringArray (juce::String (c.expected) + dash);
        EXPECT_EQ (shown, expected) << c.lufs << " LUFS, " << c.peak << " dBTP, tilt " << c.tilt;
    }

    // The cards carry their verbs and briefs; the window's cards follow the brain's.
    readout (-14.0f, -0.1f, noTilt);
    w->brainObservations = { { "the vocal is buried" + dash, "lift", "bring the vocal up" } };
    const auto cards = w->computeObservations (false, -1.0f);
    ASSERT_EQ (cards.size(), 3u);
    EXPECT_EQ (cards[0].verb, "lift");
    EXPECT_EQ (cards[1].verb, "raise it");
    EXPECT_EQ (cards[1].brief, "Bring the master up toward -11 LUFS integrated, keeping the true peak at or below -1.0 dBTP.");
    EXPECT_EQ (cards[2].verb, "tame it");
}

TEST_F (AppTimerWatch, ThreeObservationsOfTheBrainLeaveNoRoom)
{
    readout (-14.0f, -0.1f, -9.0);
    w->brainObservations = { { "a" + dash, "x", "y" }, { "b" + dash, "x", "y" }, { "c" + dash, "x", "y" } };
    EXPECT_EQ (headlines (w->computeObservations (true, 0.01f)), juce::StringArray ("a" + dash, "b" + dash, "c" + dash));
}

TEST_F (AppTimerWatch, LowMidsStackingAndANearlyMonoMixNeedALiveMaster)
{
    w->knownTracks.clear();

    for (auto* name : { "Bass", "Kick" })
    {
        te::DeviceChainPlugin* chain = nullptr;
        dawsession::addBlankAudioTrack (edit(), name, &chain);
        w->trackedNodes[name] = chain;
        w->knownTracks.add ({ name, juce::Colours::red });
    }

    lowMidAt ("Bass", -20.0f);
    lowMidAt ("Kick", -12.0f);

    const auto stacking = "Bass and Kick are stacking up between 60 and 150 Hz" + dash;
    const auto mono = "The mix is nearly mono" + dash;

    EXPECT_EQ (headlines (w->computeObservations (true, 0.5f)), juce::StringArray (stacking));
    EXPECT_EQ (headlines (w->computeObservations (false, 0.5f)), juce::StringArray()) << "no live master, no masking card";

    struct Case { float width; bool monoCard; };
    for (const auto& c : { Case { 0.05f, true }, Case { 0.0f, true }, Case { 0.06f, false }, Case { -1.0f, false } })
        EXPECT_EQ (headlines (w->computeObservations (false, c.width)).contains (mono), c.monoCard) << c.width;

    // A quiet low-mid band on one of them makes no pair.
    lowMidAt ("Kick", -25.0f);
    EXPECT_EQ (headlines (w->computeObservations (true, 0.5f)), juce::StringArray());

    // One known track is not a mix.
    w->knownTracks.removeLast();
    EXPECT_EQ (headlines (w->computeObservations (false, 0.01f)), juce::StringArray());
}

TEST_F (AppTimerWatch, TheWorkingLinePrefersTheDetailThenAFreshStatus)
{
    struct Case { const char* phase; const char* detail; const char* status; int ageMs; const char* expected; };
    const Case cases[] = {
        { "", "detail", "the status", 10000, "the status" },
        { "Mixing", "bus 2 of 4", "the status", 100, "bus 2 of 4" },
        { "Mixing", "", "the status", 4999, "the status" },
        { "Mixing", "", "the status", 5000, "Mixing" },
        { "Mixing", "", "Mixing the drums", 9000, "Mixing the drums" },
    };

    for (const auto& c : cases)
    {
        w->workingPhase = c.phase;
        w->workingDetail = c.detail;
        w->statusText = c.status;
        w->statusAt = clock.nowMs() - (juce::uint32) c.ageMs;
        EXPECT_EQ (w->workingLineText(), juce::String (c.expected)) << c.phase << "/" << c.detail << "/" << c.ageMs;
    }

    w->workingPhase = "Mixing";
    w->workingDetail.clear();
    w->statusText = "older";
    w->statusAt = 0;
    EXPECT_EQ (w->workingLineText(), "Mixing") << "a status without a time is not fresh";
}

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

TEST_F (AppTimerWatch, AFreezeThatCannotBeMadeSaysSoAndPlaysLive)
{
    w->freezesLost = { { "Audio 1", false }, { "Gone", false } };
    w->freezeRendering = true;
    w->refreezeLostAtLoad();
    w->freezeRendering = false;

    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("Audio 1, Gone were frozen when this project was saved and the render is gone "
                                                      "\xe2\x80\x94 playing live; freeze again when you are ready"));
    EXPECT_TRUE (w->freezesLost.empty());

    // Tried and failed: the first error is said.
    w->freezesLost = { { "Gone", false } };
    w->refreezeLostAtLoad();
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("Gone was frozen when this project was saved, the render is gone and could "
                                                      "not be made again (no track Gone) \xe2\x80\x94 playing live"));
}

TEST_F (AppTimerWatch, TheRefreezeWaitsForTheLoadToSettleThenRunsOnce)
{
    qtest::ScopedEnv noBrain ("PELVARON_DAW_NO_AUTOBRAIN", "1");
    addWave (0, 0.0, 1.0);
    w->freezesLost = { { "Audio 1", false } };
    w->freezesSaid = false;
    w->freezesArrivedAt = clock.nowMs() - 449;

    w->watchFreezesOwed();
    EXPECT_FALSE (w->freezesSaid) << "the load is still settling";

    w->freezeRendering = true;
    clock.advance (1);
    w->watchFreezesOwed();
    EXPECT_FALSE (w->freezesSaid) << "not while something renders";
    w->freezeRendering = false;

    w->watchFreezesOwed();
    EXPECT_TRUE (w->freezesSaid);
    ASSERT_TRUE (qtest::pumpUntil ([this] { return track (0).isFrozen (te::FreezeType::individualFreeze); }, 10000));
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
TEST_F (AppTimerWatch, AStemNoTrackPlaysLeavesTheMixAfterTenCalmSeconds)
{
    w->brainChainsSeen = true;
    w->brainStems = { "Gone", "bus:Drums", "MASTER", "Excluded", "Unknown", "Audio 1" };
    for (auto* stem : { "Gone", "bus:Drums", "MASTER", "Audio 1" })
        w->brainStrips[stem] = {};
    w->brainStrips["Excluded"].excluded = true;

    w->watchStemsNoTrackPlays();
    ASSERT_EQ (w->stemDwell.size(), 1u) << "only a plain stem with a strip the brain still mixes counts";
    EXPECT_EQ (w->stemDwell.count ("Gone"), 1u);

    clock.advance (9999.0);
    w->watchStemsNoTrackPlays();
    EXPECT_TRUE (w->brainStems.contains ("Gone"));

    // Busy meanwhile: the calm starts over.
    w->afterTurnJobs.push_back ({ 1, {}, true });
    w->watchStemsNoTrackPlays();
    EXPECT_TRUE (w->stemDwell.empty());
    w->afterTurnJobs.clear();

    w->watchStemsNoTrackPlays();
    clock.advance (9999.0);
    w->watchStemsNoTrackPlays();
    EXPECT_TRUE (w->brainStems.contains ("Gone"));
    clock.advance (1.0);
    w->watchStemsNoTrackPlays();
    EXPECT_FALSE (w->brainStems.contains ("Gone"));
    EXPECT_TRUE (w->takenOutStems.contains ("Gone"));
    EXPECT_TRUE (w->brainStrips["Gone"].excluded);
    EXPECT_TRUE (w->brainStems.contains ("bus:Drums"));
    EXPECT_TRUE (w->brainStems.contains ("MASTER"));
    EXPECT_TRUE (w->brainStems.contains ("Audio 1"));
    EXPECT_TRUE (w->stemDwell.empty());
}

TEST_F (AppTimerWatch, PlaybackStartsAGainRideOnEveryTrackInWriteMode)
{
    te::DeviceChainPlugin* writing = nullptr;
    te::DeviceChainPlugin* reading = nullptr;
    auto* writer = dawsession::addBlankAudioTrack (edit(), "Writer", &writing);
    dawsession::addBlankAudioTrack (edit(), "Reader", &reading);
    ASSERT_NE (writing, nullptr);
    ASSERT_NE (reading, nullptr);
    w->trackedNodes["Writer"] = writing;
    w->trackedNodes["Reader"] = reading;
    writer->setAutomationMode (te::AutomationMode::write);
    writing->setStemGainDb (-7.5f);

    edit().getTransport().setPosition (te::TimePosition::fromSeconds (2.0));
    w->beginWriteRides();
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (3.0));
    dawsession::endAllRides (*w);

    const auto pointsOf = [] (te::DeviceChainPlugin& chain)
    {
        for (const auto& lane : chain.getLanes())
            if (lane.param == "gain.gain_db")
                return lane.points;

        return std::vector<te::DeviceChainPlugin::Point>();
    };

    // The ride starts at the playhead with the fader's level.
    const auto written = pointsOf (*writing);
    const auto atStart = std::find_if (written.begin(), written.end(), [] (const auto& p) { return std::abs (p.time - 2.0) < 1.0e-9; });
    ASSERT_NE (atStart, written.end());
    EXPECT_NEAR (atStart->value, -7.5f, 1.0e-4f);
    EXPECT_TRUE (pointsOf (*reading).empty()) << "a track that reads its automation is not ridden";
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
