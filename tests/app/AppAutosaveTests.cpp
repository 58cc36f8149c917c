// The session timer's autosave of the edit's temporary version: its period, its gates, the
// warning when the copy cannot be written and the crash-rescue bit it leaves; and the clean
// edit an export hands back, which stays clean only while nothing changed it.

#include "tests/app/AppSessionTimerClock.h"
#include "tests/support/FeedListing.h"

#include "daw/app/CrashReporter.h"
#include "daw/app/Prefs.h"
#include "daw/app/RescueSave.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/WindowTexts.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

namespace te = tracktion::engine;

class AppAutosave : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<qtest::ScopedEnv> noBrain, noAutoBrain;
    std::unique_ptr<AppSessionTimerClock> clock;
    std::unique_ptr<DawComponent> w;
    dawprefs::Prefs savedPrefs;
    int writes = 0;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        noBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain").getFullPathName());
        noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        savedPrefs = dawprefs::live();
        dawprefs::live() = {};
        clock = std::make_unique<AppSessionTimerClock>();
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        w->stopSessionTimer();
        qtest::pumpFor (30);
        ASSERT_FALSE (w->isScratch());
        w->getEdit()->ensureNumberOfAudioTracks (1);
        ASSERT_TRUE (w->saveSession());
        ASSERT_NE (w->engineerPanel, nullptr);

        // Counts the writes and makes them as the window would.
        w->saveTempVersionForTest = [this] { ++writes; return w->fileOps().saveTempVersion (false); };
    }

    void TearDown() override
    {
        DawComponent::tempVersionWritable = nullptr;
        w.reset();
        clock.reset();
        dawprefs::live() = savedPrefs;
        noAutoBrain.reset();
        noBrain.reset();
        TempHomeTest::TearDown();
    }

    te::Edit& edit()                 { return *w->getEdit(); }
    juce::File tempVersion() const   { return w->getProjectFolder().getChildFile (".tmp_session"); }
    void tick (int n = 1)            { clock->tick (*w, n); }

    void change()
    {
        auto& track = *te::getAudioTracks (edit()).getFirst();
        track.setName (track.getName() + "x");
        ASSERT_TRUE (edit().hasChangedSinceSaved());
    }

    bool unsavedBitSet() const
    {
        const int slot = rescuesave::slotOf (w.get());
        return slot >= 0 && (crashreport::g_unsavedEdits.load() & (1u << slot)) != 0;
    }

    /** How often the text stands in the engineer panel's feed. */
    int feedCount (const juce::String& text) const
    {
        return qtest::timesSaid (*w->engineerPanel, text);
    }
};

TEST_F (AppAutosave, TheTemporaryVersionIsWrittenOnceAPeriodOfTheChangedEdit)
{
    struct Case { int seconds; int ticks; };
    const Case cases[] = { { 5, 150 }, { 1, 150 }, { 20, 600 } };

    for (const auto& c : cases)
    {
        dawprefs::live().autosaveSeconds = c.seconds;
        tempVersion().deleteFile();
        w->autosaveTicks = 0;
        change();

        tick (c.ticks - 1);
        EXPECT_FALSE (tempVersion().exists()) << c.seconds;
        tick();
        EXPECT_TRUE (tempVersion().existsAsFile()) << c.seconds;
        EXPECT_GT (tempVersion().getSize(), 0) << c.seconds;
        EXPECT_TRUE (w->tempCopyWritten.load());
        EXPECT_EQ (w->versionOnDiskCell()->load(), w->editVersion()) << "the copy on disk holds this version";
        EXPECT_FALSE (unsavedBitSet()) << "the change is on disk";
        ASSERT_TRUE (w->saveSession());
    }
}

TEST_F (AppAutosave, AWriteComesEveryPeriodWhileChangesGoOnAndNeverForAStillEditOrWhenOff)
{
    dawprefs::live().autosaveSeconds = 20;
    w->autosaveTicks = 0;
    for (int period = 0; period < 3; ++period)
    {
        change();
        tick (600);
    }
    EXPECT_EQ (writes, 3);

    // A saved edit is never written.
    ASSERT_TRUE (w->saveSession());
    writes = 0;
    tick (1300);
    EXPECT_EQ (writes, 0);

    // Off: nothing is written and the count does not run.
    dawprefs::live().autosaveSeconds = 0;
    w->autosaveTicks = 0;
    change();
    tick (1300);
    EXPECT_EQ (writes, 0);
    EXPECT_EQ (w->autosaveTicks, 0);
}

TEST_F (AppAutosave, AFolderThatCannotBeWrittenIsToldOnceAndAgainAfterAWriteSucceeded)
{
    dawprefs::live().autosaveSeconds = 5;
    const auto warning = windowtexts::recoveryCopyNotWritten ("its folder cannot be written to - it is read-only, or it has moved");
    EXPECT_EQ (warning, juce::String::fromUTF8 ("\xe2\x9a\xa0 the crash-recovery copy of this project cannot be written (its folder "
                                                "cannot be written to - it is read-only, or it has moved) \xe2\x80\x94 unsaved work "
                                                "is not protected until a save succeeds"));

    // (As root every folder is writable: the writability test answers for the folder.)
    DawComponent::tempVersionWritable = [] (const juce::File&) { return false; };
    w->autosaveTicks = 0;
    change();
    tick (150);
    EXPECT_EQ (w->statusText, warning);
    EXPECT_EQ (feedCount (warning), 1);
    EXPECT_FALSE (w->tempCopyWritten.load());
    EXPECT_TRUE (unsavedBitSet());

    w->statusText = "idle";
    tick (300);
    EXPECT_EQ (w->statusText, "idle") << "told once";
    EXPECT_EQ (feedCount (warning), 1);

    // Writable again: a write that reaches the disk re-arms the warning.
    DawComponent::tempVersionWritable = nullptr;
    tick (150);
    EXPECT_TRUE (w->tempCopyWritten.load());
    EXPECT_FALSE (w->recoveryWarned);
    EXPECT_FALSE (unsavedBitSet());

    DawComponent::tempVersionWritable = [] (const juce::File&) { return false; };
    change();
    tick (150);
    EXPECT_EQ (w->statusText, warning);
    EXPECT_EQ (feedCount (warning), 2);
}

TEST_F (AppAutosave, AFailedWriteAdvancesNothingAndSaysTheCopyDidNotReachTheDisk)
{
    dawprefs::live().autosaveSeconds = 5;
    const auto warning = windowtexts::recoveryCopyNotWritten ("the last one did not reach the disk - it may be full");

    // The write answers failure (a full disk), twice: told once, the bit stays set.
    w->saveTempVersionForTest = [this] { ++writes; return false; };
    w->autosaveTicks = 0;
    const auto onDisk = w->versionOnDiskCell()->load();
    change();
    tick (150);
    EXPECT_EQ (writes, 1);
    EXPECT_EQ (w->statusText, warning);
    EXPECT_EQ (w->versionOnDiskCell()->load(), onDisk);
    EXPECT_FALSE (w->tempCopyWritten.load());
    EXPECT_TRUE (unsavedBitSet()) << "nothing on disk protects the change";
    tick (150);
    EXPECT_EQ (writes, 2);
    EXPECT_EQ (feedCount (warning), 1);
    EXPECT_TRUE (unsavedBitSet());
}

TEST_F (AppAutosave, AProjectFolderMovedAwayLeavesTheBitSetAndWarns)
{
    dawprefs::live().autosaveSeconds = 5;
    w->saveTempVersionForTest = nullptr;
    const auto warning = windowtexts::recoveryCopyNotWritten ("the last one did not reach the disk - it may be full");

    // The folder moves away and a regular file takes its path: the write cannot succeed.
    const auto folder = w->getProjectFolder();
    ASSERT_TRUE (folder.moveFileTo (home().getChildFile ("Moved")));
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    w->autosaveTicks = 0;
    change();
    tick (150);

    // The write runs off the message thread; its answer comes back to the window.
    ASSERT_TRUE (w->settleTempVersion (10000, false));
    EXPECT_TRUE (qtest::pumpUntil ([this, &warning] { return w->statusText == warning; }, 10000)) << w->statusText;
    EXPECT_FALSE (w->tempCopyWritten.load());
    EXPECT_TRUE (unsavedBitSet());
    ASSERT_TRUE (folder.deleteFile());
}

TEST_F (AppAutosave, TheRealWriteLandsOffTheMessageThreadAndNothingIsWrittenForWhatTheSaveHolds)
{
    dawprefs::live().autosaveSeconds = 5;
    w->saveTempVersionForTest = nullptr;
    // The answer of a finished write is posted to the message thread.
    auto landed = [this] { EXPECT_TRUE (w->settleTempVersion (10000, false)); qtest::pumpFor (50); };

    // Changed, and changed back: the edit counts as changed but holds what its file holds.
    auto& track = *te::getAudioTracks (edit()).getFirst();
    const auto name = track.getName();
    track.setName (name + "x");
    track.setName (name);
    ASSERT_TRUE (edit().hasChangedSinceSaved());
    w->autosaveTicks = 0;
    tick (150);
    landed();
    EXPECT_FALSE (tempVersion().exists()) << "nothing to recover, nothing written";
    EXPECT_FALSE (w->tempCopyWritten.load());
    EXPECT_FALSE (unsavedBitSet()) << "what the edit holds is on disk";

    // A real change is written, and its answer reaches the window.
    change();
    tick (150);
    landed();
    EXPECT_TRUE (qtest::pumpUntil ([this] { return w->tempCopyWritten.load(); }, 10000));
    EXPECT_TRUE (tempVersion().loadFileAsString().contains (track.getName()));
    EXPECT_EQ (w->versionOnDiskCell()->load(), w->editVersion());
    EXPECT_FALSE (unsavedBitSet());

    // Changed back to the saved state: the temporary version that is left would be offered
    // over the very state that is saved, so it goes.
    track.setName (name);
    tick (150);
    landed();
    EXPECT_TRUE (qtest::pumpUntil ([this] { return ! w->tempCopyWritten.load(); }, 10000));
    EXPECT_FALSE (tempVersion().exists());
}

//==============================================================================
// The clean edit an export hands back

TEST_F (AppAutosave, AnEditTheExportHandedBackStaysChangedWhenSomethingChangedItWithoutAUserStep)
{
    struct Case { bool changeMeanwhile; bool changedAtTheEnd; };
    const Case cases[] = { { false, false }, { true, true } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (w->saveSession());
        ASSERT_FALSE (edit().hasChangedSinceSaved());
        w->takeExportBorrow();
        w->putBackExportBorrow();
        ASSERT_GT (w->exportSettleUntilMs, 0u);

        tick (30);
        const int userEdits = dawsession::userEditCount().load();

        // A second later: a track property written without an undo manager and without a
        // co-edit (as the master strip's pan move writes it).
        if (c.changeMeanwhile)
            te::getAudioTracks (edit()).getFirst()->state.setProperty ("qtestPan", 0.25, nullptr);

        EXPECT_EQ (dawsession::userEditCount().load(), userEdits) << "no user step counted";
        tick (90);
        EXPECT_EQ (edit().hasChangedSinceSaved(), c.changedAtTheEnd) << c.changeMeanwhile;
        EXPECT_EQ (w->exportSettleUntilMs, 0u) << "the settling is over";
    }
}

TEST_F (AppAutosave, TheHandBacksOwnLateUpdatesAreSettledAway)
{
    w->takeExportBorrow();
    w->putBackExportBorrow();

    // A change-flag raise without a tree change (posted updates of the hand-back) is no edit.
    edit().markAsChanged();
    tick (15);
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_GT (w->exportSettleUntilMs, 0u);

    // A user step ends the settling at once and stays.
    ++dawsession::userEditCount();
    edit().markAsChanged();
    tick (15);
    EXPECT_TRUE (edit().hasChangedSinceSaved());
    EXPECT_EQ (w->exportSettleUntilMs, 0u);
}
