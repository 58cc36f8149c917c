// The autosave of a session's temporary version, with no window: its period, its gates, the
// warning when the copy cannot be written and the crash-rescue bit it leaves. The ticks are the
// session timer's: the unsaved bit noted, then the autosave counted.
#include "daw/app/CrashReporter.h"
#include "daw/app/Prefs.h"
#include "daw/app/RescueSave.h"
#include "daw/core/Autosave.h"
#include "daw/core/Recovery.h"
#include "daw/core/RenderMark.h"
#include "daw/core/export/ExportRun.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditFileOperations.h"
#include "engine/model/EditTracks.h"
#include "tests/support/CoreSessionFixture.h"

#include <optional>

namespace core_autosave_tests
{
    namespace te = tracktion::engine;

    class CoreAutosave : public qtest::SessionTest
    {
    protected:
        dawprefs::Prefs savedPrefs;
        std::unique_ptr<te::EditFileOperations> files;
        int writes = 0;

        void SetUp() override
        {
            qtest::SessionTest::SetUp();
            savedPrefs = dawprefs::live();
            dawprefs::live() = {};
            edit().ensureNumberOfAudioTracks (1);
            ASSERT_TRUE (session->save());

            // Counts the writes and makes them as the session window's would.
            files = std::make_unique<te::EditFileOperations> (edit());
            session->autosave().saveTempVersionForTest = [this] { ++writes; return files->saveTempVersion (false); };
        }

        void TearDown() override
        {
            dawcore::AutosaveState::tempVersionWritable = nullptr;
            files.reset();
            qtest::SessionTest::TearDown();
            crashreport::g_unsavedEdits.store (0);
            dawprefs::live() = savedPrefs;
        }

        juce::File tempVersion() const   { return folder.getChildFile (".tmp_session"); }

        /** n ticks of the session timer: the unsaved bit noted, then the autosave counted. */
        void tick (int n = 1)
        {
            for (int i = 0; i < n; ++i)
            {
                dawcore::recovery::noteUnsavedEditsBit (*session);
                dawcore::autosave::tick (*session, session->editFile(), 1);
            }
        }

        void change()
        {
            auto& track = *te::getAudioTracks (edit()).getFirst();
            track.setName (track.getName() + "x");
            ASSERT_TRUE (edit().hasChangedSinceSaved());
        }

        bool unsavedBitSet() const
        {
            const int slot = rescuesave::slotOf (session.get());
            return slot >= 0 && (crashreport::g_unsavedEdits.load() & (1u << slot)) != 0;
        }

        /** How often the text went to the host's feed. */
        int feedCount (const juce::String& text) const
        {
            int n = 0;

            for (const auto& event : host.feedEvents)
                n += event.toString() == text ? 1 : 0;

            return n;
        }

        /** The status line the host shows last. */
        juce::String lastStatus() const
        {
            const juce::ScopedLock sl (host.lock);
            return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
        }
    };
}

using namespace core_autosave_tests;

TEST_F (CoreAutosave, TheTemporaryVersionIsWrittenOnceAPeriodOfTheChangedEdit)
{
    struct Case { int seconds; int ticks; };
    const Case cases[] = { { 5, 150 }, { 1, 150 }, { 20, 600 } };

    for (const auto& c : cases)
    {
        dawprefs::live().autosaveSeconds = c.seconds;
        tempVersion().deleteFile();
        session->autosave().ticks = 0;
        change();

        tick (c.ticks - 1);
        EXPECT_FALSE (tempVersion().exists()) << c.seconds;
        tick();
        EXPECT_TRUE (tempVersion().existsAsFile()) << c.seconds;
        EXPECT_GT (tempVersion().getSize(), 0) << c.seconds;
        EXPECT_TRUE (session->autosave().tempCopyWritten.load());
        EXPECT_EQ (session->recovery().versionOnDisk->load(), dawcore::recovery::editVersion (*session)) << "the copy on disk holds this version";
        EXPECT_FALSE (unsavedBitSet()) << "the change is on disk";
        ASSERT_TRUE (session->save());
    }
}

TEST_F (CoreAutosave, NoTemporaryVersionIsWrittenWhileTheSessionRendersOrExports)
{
    dawprefs::live().autosaveSeconds = 5;

    // What holds the autosave is the session's, whatever its host answers (this one holds
    // nothing), as the session window's autosave rests.
    std::optional<dawcore::rendermark::Mark> rendering;
    auto& run = session->exportRun();
    const struct { const char* name; std::function<void (bool)> hold; } holds[] {
        { "a render",                 [&] (bool on) { if (on) rendering.emplace (*session, "a track freeze"); else rendering.reset(); } },
        { "the export rendering",     [&] (bool on) { run.running = on; } },
        { "the export's borrow out",  [&] (bool on) { run.borrow.held = on; } },
    };

    for (const auto& h : holds)
    {
        SCOPED_TRACE (h.name);
        tempVersion().deleteFile();
        session->autosave().ticks = 0;
        change();

        h.hold (true);
        tick (150);
        EXPECT_FALSE (tempVersion().exists()) << "it holds the edit";
        h.hold (false);

        // Once it ends, the next period writes it.
        session->autosave().ticks = 0;
        tick (150);
        EXPECT_TRUE (tempVersion().existsAsFile());
    }
}

TEST_F (CoreAutosave, AWriteComesEveryPeriodWhileChangesGoOnAndNeverForAStillEditOrWhenOff)
{
    dawprefs::live().autosaveSeconds = 20;
    session->autosave().ticks = 0;
    for (int period = 0; period < 3; ++period)
    {
        change();
        tick (600);
    }
    EXPECT_EQ (writes, 3);

    // A saved edit is never written.
    ASSERT_TRUE (session->save());
    writes = 0;
    tick (1300);
    EXPECT_EQ (writes, 0);

    // Off: nothing is written and the count does not run.
    dawprefs::live().autosaveSeconds = 0;
    session->autosave().ticks = 0;
    change();
    tick (1300);
    EXPECT_EQ (writes, 0);
    EXPECT_EQ (session->autosave().ticks, 0);
}

TEST_F (CoreAutosave, AFolderThatCannotBeWrittenIsToldOnceAndAgainAfterAWriteSucceeded)
{
    dawprefs::live().autosaveSeconds = 5;
    const auto warning = dawcore::autosave::notWrittenText ("its folder cannot be written to - it is read-only, or it has moved");
    EXPECT_EQ (warning, juce::String::fromUTF8 ("\xe2\x9a\xa0 the crash-recovery copy of this project cannot be written (its folder "
                                                "cannot be written to - it is read-only, or it has moved) \xe2\x80\x94 unsaved work "
                                                "is not protected until a save succeeds"));

    // (As root every folder is writable: the writability test answers for the folder.)
    dawcore::AutosaveState::tempVersionWritable = [] (const juce::File&) { return false; };
    session->autosave().ticks = 0;
    change();
    tick (150);
    EXPECT_EQ (lastStatus(), warning);
    EXPECT_EQ (feedCount (warning), 1);
    EXPECT_FALSE (session->autosave().tempCopyWritten.load());
    EXPECT_TRUE (unsavedBitSet());

    host.status ("idle");
    tick (300);
    EXPECT_EQ (lastStatus(), "idle") << "told once";
    EXPECT_EQ (feedCount (warning), 1);

    // Writable again: a write that reaches the disk re-arms the warning.
    dawcore::AutosaveState::tempVersionWritable = nullptr;
    tick (150);
    EXPECT_TRUE (session->autosave().tempCopyWritten.load());
    EXPECT_FALSE (session->autosave().warned);
    EXPECT_FALSE (unsavedBitSet());

    dawcore::AutosaveState::tempVersionWritable = [] (const juce::File&) { return false; };
    change();
    tick (150);
    EXPECT_EQ (lastStatus(), warning);
    EXPECT_EQ (feedCount (warning), 2);
}

TEST_F (CoreAutosave, AFailedWriteAdvancesNothingAndSaysTheCopyDidNotReachTheDisk)
{
    dawprefs::live().autosaveSeconds = 5;
    const auto warning = dawcore::autosave::notWrittenText ("the last one did not reach the disk - it may be full");

    // The write answers failure (a full disk), twice: told once, the bit stays set.
    session->autosave().saveTempVersionForTest = [this] { ++writes; return false; };
    session->autosave().ticks = 0;
    const auto onDisk = session->recovery().versionOnDisk->load();
    change();
    tick (150);
    EXPECT_EQ (writes, 1);
    EXPECT_EQ (lastStatus(), warning);
    EXPECT_EQ (session->recovery().versionOnDisk->load(), onDisk);
    EXPECT_FALSE (session->autosave().tempCopyWritten.load());
    EXPECT_TRUE (unsavedBitSet()) << "nothing on disk protects the change";
    tick (150);
    EXPECT_EQ (writes, 2);
    EXPECT_EQ (feedCount (warning), 1);
    EXPECT_TRUE (unsavedBitSet());
}

TEST_F (CoreAutosave, AProjectFolderMovedAwayLeavesTheBitSetAndWarns)
{
    dawprefs::live().autosaveSeconds = 5;
    session->autosave().saveTempVersionForTest = nullptr;
    const auto warning = dawcore::autosave::notWrittenText ("the last one did not reach the disk - it may be full");

    // The folder moves away and a regular file takes its path: the write cannot succeed.
    const auto folder = session->folder();
    ASSERT_TRUE (folder.moveFileTo (home().getChildFile ("Moved")));
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));

    session->autosave().ticks = 0;
    change();
    tick (150);

    // The write runs off the message thread; its answer comes back to the session.
    ASSERT_TRUE (dawcore::autosave::settle (*session, 10000, false));
    EXPECT_TRUE (qtest::pumpUntil ([this, &warning] { return lastStatus() == warning; }, 10000)) << host.statusText();
    EXPECT_FALSE (session->autosave().tempCopyWritten.load());
    EXPECT_TRUE (unsavedBitSet());
    ASSERT_TRUE (folder.deleteFile());
}

TEST_F (CoreAutosave, TheRealWriteLandsOffTheMessageThreadAndNothingIsWrittenForWhatTheSaveHolds)
{
    dawprefs::live().autosaveSeconds = 5;
    session->autosave().saveTempVersionForTest = nullptr;
    // The answer of a finished write is posted to the message thread: it has come when the
    // version on disk is the edit's.
    auto landed = [this]
    {
        EXPECT_TRUE (dawcore::autosave::settle (*session, 10000, false));
        EXPECT_TRUE (qtest::pumpUntil ([this] { return session->recovery().versionOnDisk->load() == dawcore::recovery::editVersion (*session); },
                                       10000));
    };

    // Changed, and changed back: the edit counts as changed but holds what its file holds.
    auto& track = *te::getAudioTracks (edit()).getFirst();
    const auto name = track.getName();
    track.setName (name + "x");
    track.setName (name);
    ASSERT_TRUE (edit().hasChangedSinceSaved());
    session->autosave().ticks = 0;
    tick (150);
    landed();
    EXPECT_FALSE (tempVersion().exists()) << "nothing to recover, nothing written";
    EXPECT_FALSE (session->autosave().tempCopyWritten.load());
    EXPECT_FALSE (unsavedBitSet()) << "what the edit holds is on disk";

    // A real change is written, and its answer reaches the session.
    change();
    tick (150);
    landed();
    EXPECT_TRUE (qtest::pumpUntil ([this] { return session->autosave().tempCopyWritten.load(); }, 10000));
    EXPECT_TRUE (tempVersion().loadFileAsString().contains (track.getName()));
    EXPECT_EQ (session->recovery().versionOnDisk->load(), dawcore::recovery::editVersion (*session));
    EXPECT_FALSE (unsavedBitSet());

    // Changed back to the saved state: the temporary version that is left would be offered
    // over the very state that is saved, so it goes.
    track.setName (name);
    tick (150);
    landed();
    EXPECT_TRUE (qtest::pumpUntil ([this] { return ! session->autosave().tempCopyWritten.load(); }, 10000));
    EXPECT_FALSE (tempVersion().exists());
}
