// What a session window is right after construction and once its settle call ran.
#include "daw/devices/DeviceChainPlugin.h"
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
        // The settle call arrives through the message loop and sets the armed flag, so waiting
        // without pumping would never see it. Gives false after five seconds.
        static bool settled (DawComponent& w) { return qtest::pumpUntil ([&w] { return w.armed; }, 5000); }
    };
}

TEST_F (AppSessionConstruction, AnEmptyOrHiddenOnlyFolderOpensAsAnEmptyProject)
{
    // Both rounds expect the same outcome: a hidden file does not stop a folder from counting as
    // empty.
    for (const bool withHidden : { false, true })
    {
        auto f = folderInHome (withHidden ? "Hidden" : "Empty");

        if (withHidden)
            f.getChildFile (".hidden").replaceWithText ("x");

        auto w = std::make_unique<DawComponent> (f);
        const auto lock = f.getChildFile (".quorvel.lock").loadFileAsString();
        EXPECT_EQ (lock, dawsession::lockTextOfThisProcess()) << "the process id and its start time, as digits and nothing else";
        // The space belongs to the prefix; without it process id 12 would also match a lock that
        // starts with 123.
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
        // The window keeps the count beside the map, so the two have to agree.
        EXPECT_EQ (w->chainNodeCount, (int) w->trackedNodes.size());
        ASSERT_NE (w->engineerPanel, nullptr);
        EXPECT_EQ (w->engineerPanel->getParentComponent(), w.get());

        // Both threads exist and have their names from construction on, but neither is running
        // yet.
        EXPECT_EQ (w->runThread.getThreadName(), "daw-agent-run");
        EXPECT_EQ (w->exportThread.getThreadName(), "daw-export");
        EXPECT_FALSE (w->runThread.isThreadRunning());
        EXPECT_FALSE (w->exportThread.isThreadRunning());
        EXPECT_FALSE (w->brain.isConnected()) << "the brain starts with the first errand";

        ASSERT_TRUE (settled (*w));
        // Asked again after settling: the settle call must leave no undo step of its own, nor
        // start the brain.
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
    // A scratch folder is left as it was found: no lock, no library and no chats folder, all
    // looked for after the window has settled.
    EXPECT_FALSE (f.getChildFile (".quorvel.lock").exists());
    EXPECT_FALSE (f.getChildFile ("library.tracktion").exists());
    EXPECT_FALSE (f.getChildFile ("chats").exists());
    // One track for each of the two files. A track takes its file's name without the extension, so
    // a.wav is found below as "a".
    EXPECT_EQ (te::getAudioTracks (*w->getEdit()).size(), 2);
    EXPECT_TRUE (w->stemsFromFolder);
    EXPECT_FALSE (w->getEdit()->hasChangedSinceSaved()) << "opening a scratch folder is no change";
    EXPECT_EQ (w->nodeForTrack ("a"), w->trackedNodes["a"]);
    EXPECT_TRUE (w->trackedNodes["a"]->isWired()) << "every chain reports co-edits from the start";
}

// Changes are made between construction and the settle call, the only time in which the clearing
// can meet steps that loading did not make.
TEST_F (AppSessionConstruction, TheSettleCallClearsOnlyWhatLoadingMade)
{
    auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
    auto& undo = w->getEdit()->getUndoManager();
    EXPECT_FALSE (undo.canUndo()) << "construction cleared what loading made";

    // An unnamed step before the settle call goes; a named one would have stayed.
    w->getEdit()->state.setProperty ("probe", 1, &undo);
    // Ends the step without giving it a name, which is what marks it for clearing.
    undo.beginNewTransaction();
    ASSERT_TRUE (settled (*w));
    EXPECT_FALSE (undo.canUndo());

    auto named = std::make_unique<DawComponent> (folderInHome ("Named"));
    auto& namedUndo = named->getEdit()->getUndoManager();
    // The name is given before the change, so the change falls into the named step.
    namedUndo.beginNewTransaction ("Rename Track");
    named->getEdit()->state.setProperty ("probe", 2, &namedUndo);
    // In JUCE a new transaction adds no step until something is changed in it, so the last step is
    // still "Rename Track" when its description is read below.
    namedUndo.beginNewTransaction();
    ASSERT_TRUE (settled (*named));
    EXPECT_TRUE (namedUndo.canUndo());
    EXPECT_EQ (namedUndo.getUndoDescription(), "Rename Track");
}
