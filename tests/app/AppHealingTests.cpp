// What the session window's own load adds to a healed edit before it shows it (its track list
// and harvested nodes, one metronome, playback in the arrangement, the surfaces bound, the
// MIDI mappings found), and the reports an opened folder gives in the window's status line and
// feed. (The repairs and the texts themselves, and a session opened with no window:
// tests/core/CoreHealingTests.cpp.)
#include "tests/support/FeedListing.h"
#include "daw/app/StoredIds.h"
#include "daw/devices/ClickPlugin.h"
#include "daw/devices/DeviceChain.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawOpenReports.h"
#include "daw/window/DawComponent.h"
#include "tests/app/AppProjectFolders.h"
#include "tests/support/AudioGen.h"
#include "tests/support/HealedEdits.h"
#include "tests/support/MessageLoop.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace app_healing_tests
{
    using namespace qtest::healed;
}

class AppHealingWindow : public app_project_folders::EngineHomeTest
{
};

TEST_F (AppHealingWindow, TheWindowsOwnLoadHarvestsItsNodesAndGivesOneMetronome)
{
    using namespace app_healing_tests;
    auto f = folder ("Healed");
    const auto editFile = f.getChildFile ("session.tracktionedit");
    writeEditToHeal (*engine, editFile);
    ASSERT_FALSE (HasFatalFailure());

    auto w = std::make_unique<DawComponent> (f);
    auto* e = w->getEdit();
    ASSERT_NE (e, nullptr);

    // The window's own lists: the plain tracks, and the nodes harvested at the load.
    EXPECT_EQ (w->trackNames, juce::StringArray ({ "A", "B" }));
    ASSERT_EQ (w->trackedNodes.size(), 4u);
    EXPECT_EQ (w->trackedNodes["bus:Drums"], track (*e, 1).pluginList[0]);
    EXPECT_EQ (w->trackedNodes["master"], e->getMasterPluginList()[0]);

    // Harvesting again drops rack chain entries the racks no longer give, keeping the rest.
    w->trackedNodes["rack:Gone"] = w->trackedNodes["master"];
    EXPECT_EQ (w->harvestNodes(), juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (w->trackedNodes.count ("rack:Gone"), 0u);
    EXPECT_EQ (w->trackedNodes.size(), 4u);

    EXPECT_EQ (clicksOn (*e), 1);
    EXPECT_TRUE (e->getTransport().looping.get()) << "the launcher's hold on the loop was let go";
    EXPECT_FALSE (e->getTransport().state.hasProperty (storedids::deckLoopHeld));
    EXPECT_FALSE (track (*e, 2).playSlotClips.get()) << "playback starts in the arrangement";
    EXPECT_EQ (w->getEngine().getExternalControllerManager().getCurrentEdit(), e);
    EXPECT_NE (w->trackedNodes["B"]->getAutomatableParameterByID ("eq#0.gain_db"), nullptr);
    ASSERT_EQ (e->getParameterControlMappings().getNumMappings(), 1);
    EXPECT_NE (e->getParameterControlMappings().getMapping (0).parameter, nullptr);

    // A second load finds nothing left to heal: the saved marks are kept as they were.
    ASSERT_TRUE (w->saveSession());
    const auto saved = editFile.loadFileAsString();
    w.reset();
    w = std::make_unique<DawComponent> (f);
    ASSERT_NE (w->getEdit(), nullptr);
    EXPECT_EQ (clicksOn (*w->getEdit()), 1) << "no second metronome";
    ASSERT_TRUE (w->saveSession());
    EXPECT_EQ (editFile.loadFileAsString(), saved);
}

TEST_F (AppHealingWindow, OpeningAFolderReportsInTheStatusLineAndTheFeed)
{
    using namespace app_healing_tests;
    auto f = folder ("Stems");
    writeWav (f.getChildFile ("song.wav"));
    writeWav (f.getChildFile ("Master.wav"));
    for (auto* name : { "h.mp3", "g.mp3", "f.mp3", "e.mp3", "d.mp3", "c.mp3", "b.mp3", "a.mp3" })
        f.getChildFile (name).replaceWithText ("not read");

    auto w = std::make_unique<DawComponent> (f);
    ASSERT_NE (w->getEdit(), nullptr);
    ASSERT_TRUE (w->isScratch());

    const auto leftOut = dawsession::filesLeftOutMessage ({ "Master.wav" }, {});
    const auto opened = "opened 1 audio file as a track" + dash + "nothing is written into this folder until you save, change something or ask the engineer"
                      + dot + "a.mp3, b.mp3, c.mp3, d.mp3, e.mp3, f.mp3 and 2 more were not brought in" + dash
                      + "opening a folder reads its .wav files; drag the others in from the browser to make them tracks";
    EXPECT_EQ (w->statusText, leftOut + dot + opened) << "\"idle\" replaced, the second report after \" · \"";
    ASSERT_NE (w->engineerPanel, nullptr);
    EXPECT_TRUE (w->engineerPanel->feedIsEmpty()) << "the feed hears of it after construction";

    ASSERT_TRUE (qtest::pumpUntil ([&w] { return w->engineerPanel->feed.blocks.size() == 2; }, 5000));
    EXPECT_EQ (qtest::feedTexts (*w->engineerPanel), juce::StringArray (leftOut, opened)) << "two status lines";

    // A window gone before the posted lines ran leaves nothing behind.
    auto gone = std::make_unique<DawComponent> (f);
    gone.reset();
    qtest::pumpFor (50);
}
