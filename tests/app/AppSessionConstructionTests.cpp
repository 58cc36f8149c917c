// What a session window is right after construction and once its settle call ran.
#include "daw/devices/DeviceChainPlugin.h"
#include "tests/support/FeedListing.h"
#include "daw/session/DawOpening.h"
#include "daw/session/DawProjectLock.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <unistd.h>

namespace te = tracktion::engine;

namespace
{
    class AppSessionConstruction : public qtest::TempHomeTest
    {
    protected:
        static bool settled (DawComponent& w) { return qtest::pumpUntil ([&w] { return w.armed; }, 5000); }
    };
}

TEST_F (AppSessionConstruction, AnEmptyOrHiddenOnlyFolderOpensAsAnEmptyProject)
{
    for (const bool withHidden : { false, true })
    {
        auto f = folderInHome (withHidden ? "Hidden" : "Empty");

        if (withHidden)
            f.getChildFile (".hidden").replaceWithText ("x");

        auto w = std::make_unique<DawComponent> (f);
        const auto lock = f.getChildFile (".quorvel.lock").loadFileAsString();
        EXPECT_EQ (lock, dawsession::lockTextOfThisProcess()) << "the process id and its start time, as digits and nothing else";
        EXPECT_TRUE (lock.startsWith (juce::String ((int) ::getpid()) + " "));
        EXPECT_FALSE (w->isScratch());
        EXPECT_TRUE (w->folderWasEmpty());
        EXPECT_TRUE (w->stemsFromFolder);
        EXPECT_TRUE (te::getAudioTracks (*w->getEdit()).isEmpty());

        EXPECT_EQ (w->getWidth(), 1480);
        EXPECT_EQ (w->getHeight(), 880);
        EXPECT_EQ (w->statusText, "idle");
        EXPECT_TRUE (w->browserShown && w->chatShown && w->mixerShown && w->dockShown && w->launcherShown);
        EXPECT_TRUE (w->browserToggle.getToggleState() && w->chatToggle.getToggleState() && w->mixerToggle.getToggleState()
                     && w->dockToggle.getToggleState() && w->launcherToggle.getToggleState());
        EXPECT_EQ (DawComponent::frontProject, w.get());
        EXPECT_EQ (w->chainNodeCount, (int) w->trackedNodes.size());
        ASSERT_NE (w->engineerPanel, nullptr);
        EXPECT_EQ (w->engineerPanel->getParentComponent(), w.get());

        EXPECT_EQ (w->runThread.getThreadName(), "daw-agent-run");
        EXPECT_EQ (w->exportThread.getThreadName(), "daw-export");
        EXPECT_FALSE (w->runThread.isThreadRunning());
        EXPECT_FALSE (w->exportThread.isThreadRunning());
        EXPECT_FALSE (w->brain.isConnected()) << "the brain starts with the first errand";

        ASSERT_TRUE (settled (*w));
        EXPECT_FALSE (w->getEdit()->getUndoManager().canUndo());
        EXPECT_FALSE (w->brain.isConnected());
    }
}

TEST_F (AppSessionConstruction, AFolderOfLooseAudioIsAScratchFolder)
{
    auto f = folderInHome ("Loose");
    ASSERT_TRUE (qtest::audio::write (f.getChildFile ("a.wav"), qtest::audio::sine (220.0, 0.5f, 0.25, 44100.0), 44100.0, 16));
    ASSERT_TRUE (qtest::audio::write (f.getChildFile ("b.wav"), qtest::audio::sine (330.0, 0.5f, 0.25, 44100.0), 44100.0, 16));

    auto w = std::make_unique<DawComponent> (f);
    ASSERT_TRUE (settled (*w));
    EXPECT_TRUE (w->isScratch());
    EXPECT_FALSE (f.getChildFile (".quorvel.lock").exists());
    EXPECT_FALSE (f.getChildFile ("library.tracktion").exists());
    EXPECT_FALSE (f.getChildFile ("chats").exists());
    EXPECT_EQ (te::getAudioTracks (*w->getEdit()).size(), 2);
    EXPECT_TRUE (w->stemsFromFolder);
    EXPECT_FALSE (w->getEdit()->hasChangedSinceSaved()) << "opening a scratch folder is no change";
    EXPECT_EQ (w->nodeForTrack ("a"), w->trackedNodes["a"]);
    EXPECT_TRUE (w->trackedNodes["a"]->isWired()) << "every chain reports co-edits from the start";
}

TEST_F (AppSessionConstruction, TheSettleCallClearsOnlyWhatLoadingMade)
{
    auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
    auto& undo = w->getEdit()->getUndoManager();
    EXPECT_FALSE (undo.canUndo()) << "construction cleared what loading made";

    // An unnamed step before the settle call goes; a named one would have stayed.
    w->getEdit()->state.setProperty ("probe", 1, &undo);
    undo.beginNewTransaction();
    ASSERT_TRUE (settled (*w));
    EXPECT_FALSE (undo.canUndo());

    auto named = std::make_unique<DawComponent> (folderInHome ("Named"));
    auto& namedUndo = named->getEdit()->getUndoManager();
    namedUndo.beginNewTransaction ("Rename Track");
    named->getEdit()->state.setProperty ("probe", 2, &namedUndo);
    namedUndo.beginNewTransaction();
    ASSERT_TRUE (settled (*named));
    EXPECT_TRUE (namedUndo.canUndo());
    EXPECT_EQ (namedUndo.getUndoDescription(), "Rename Track");
}

TEST_F (AppSessionConstruction, DroppedRidesAreSaidOnceWithTheirTracks)
{
    auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
    ASSERT_TRUE (settled (*w));
    auto& edit = *w->getEdit();
    edit.ensureNumberOfAudioTracks (1);
    te::getAudioTracks (edit)[0]->setName ("Vox");
    w->trackedNodes = dawsession::insertTrackedNodes (edit, { "Vox" });

    auto* vox = w->trackedNodes["Vox"];
    auto* master = w->trackedNodes["master"];
    ASSERT_NE (master, nullptr);
    ASSERT_EQ (master->getOwnerTrack(), nullptr);
    // In the edit's plug-in order (the master's first), the master's without a track.
    vox->droppedRides = { "comp.ratio", "comp.attack", "eq.low_gain", "eq.high_gain", "gate.threshold", "duck.depth", "lfo 1" };
    master->droppedRides = { "limiter.ceiling" };

    w->sayRidesDroppedAtLoad();
    qtest::pumpFor (20);

    const auto expected = juce::String::fromUTF8 ("\xe2\x9a\xa0 ")
        + "8 automation lane(s) or modulator(s) rode a control the re-fitted devices no longer have, and were left out: "
          "limiter.ceiling, Vox: comp.ratio, Vox: comp.attack, Vox: eq.low_gain, Vox: eq.high_gain, Vox: gate.threshold and 2 more";
    EXPECT_EQ (w->statusText, expected);
    EXPECT_EQ (w->engineerPanel->feed.blocks.back().text, expected);
    EXPECT_TRUE (vox->droppedRides.isEmpty() && master->droppedRides.isEmpty()) << "each drop is said once";

    // Fewer than seven name them all.
    EXPECT_EQ (DawComponent::ridesDroppedMessage ({ "limiter.ceiling" }),
               "1 automation lane(s) or modulator(s) rode a control the re-fitted devices no longer have, and were left out: limiter.ceiling");
    EXPECT_EQ (DawComponent::ridesDroppedMessage ({}), "");
}
