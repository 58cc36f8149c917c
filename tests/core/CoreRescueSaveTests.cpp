// The rescue save with no window: the targets' slots, the kept names, the writes in place or
// to the rescued folder, the rescue thread's copies from a free, a held or a busy message
// thread, a headless session's own target and copies, and the hosted plug-ins' states flushed
// at the pace their cost allows.
#include "daw/app/CrashReporter.h"
#include "daw/app/RescueSave.h"
#include "daw/core/Recovery.h"
#include "daw/core/brain/ErrandStart.h"
#include "daw/core/export/ExportRun.h"
#include "daw/session/RescueState.h"
#include "engine/io/PluginMarks.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/RescueCopyChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <thread>

namespace core_rescue_save_tests
{
    /** The kept name, worked out apart from the code: h = 101·h + code point over the
        folder's path, a line feed and the edit name, wrapping at 64 bits; lower-case hex. */
    static std::string expectedHash (const juce::String& folderPath, const juce::String& editName)
    {
        // Unsigned arithmetic wraps at 64 bits by definition, which the expected names rely on.
        // For folder "/a" and an empty edit name the text is '/', 'a', line feed (47, 97, 10): h
        // goes 47, then 47·101 + 97 = 4844, then 4844·101 + 10 = 489254, which prints as "77726".
        unsigned long long h = 0;
        // The line feed keeps the two parts apart: folder "/a" with edit "b" and folder "/ab" with
        // an empty edit would otherwise give the same text and so the same kept file.
        const auto text = folderPath + "\n" + editName;

        // The pointer moves by whole code points, not bytes, so "ú" or "✓" adds one term to the
        // hash. Hashing the UTF-8 bytes would give other names for folders outside ASCII.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            h = 101ull * h + (unsigned long long) p.getAndAdvance();

        // A 64-bit value needs at most 16 hex digits and the terminator, so 32 bytes cannot be
        // outgrown. The format pads nothing, so small hashes give short names.
        char buffer[32];
        std::snprintf (buffer, sizeof buffer, "%llx", h);
        return buffer;
    }

    // The marker tells one copy from another when a file is read back. The child track makes the
    // comparisons cover nested nodes as well as the root's properties.
    static juce::ValueTree editTree (const juce::String& marker)
    {
        juce::ValueTree tree ("EDIT");
        tree.setProperty ("marker", marker, nullptr);
        juce::ValueTree track ("TRACK");
        track.setProperty ("name", "bass", nullptr);
        tree.appendChild (track, nullptr);
        return tree;
    }

    static juce::ValueTree readTree (const juce::File& file)
    {
        // A file that is absent gives an invalid tree, which is equivalent to no valid one. Tests
        // can therefore poll with this before the file exists and simply get "not yet".
        juce::FileInputStream in (file);
        return in.openedOk() ? juce::ValueTree::readFromStream (in) : juce::ValueTree();
    }

    /** Names in the folder that a write may have left behind. */
    static juce::StringArray leftovers (const juce::File& folder)
    {
        juce::StringArray names;

        // The search takes in folders and hidden entries but does not descend, so a caller passes
        // the very folder that was written to.
        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            if (f.getFileName().startsWith (".quorvel-rescue-writing-"))
                names.add (f.getFileName());

        return names;
    }

    // The copy starts with version above a written version of 0, so it counts as not yet on disk.
    // Each call makes its own version cell; a test that wants to watch the cell must put its own
    // in afterwards. The project folder is only named here, never created.
    static rescuesave::Copy copyFor (const juce::File& project, const juce::String& marker, juce::int64 version)
    {
        rescuesave::Copy c;
        c.tree = editTree (marker);
        c.project = project;
        c.editName = "session.tracktionedit";
        c.inPlace = project.getChildFile (".tmp_session");
        c.version = version;
        c.writtenVersion = std::make_shared<std::atomic<juce::int64>> (0);
        return c;
    }
}

using namespace core_rescue_save_tests;

class CoreRescueSave : public qtest::TempHomeTest
{
protected:
    void TearDown() override
    {
        // A test may already have removed some of these itself, as the slot test does with two of
        // its targets, so removing an owner a second time has to do nothing.
        for (auto* owner : owners)
            rescuesave::remove (owner);

        // The crash log reports a recent rescue; none of these counts as one.
        crashreport::g_messageThreadHeld.store (false);
        crashreport::g_rescueSavedAt.store (0);
        crashreport::g_rescueSavedProject[0] = 0;
        qtest::TempHomeTest::TearDown();
    }

    /** Registers a target that always answers with the given copy. */
    const void* addTarget (std::function<bool (bool, rescuesave::Copy&)> fill)
    {
        // The address of a byte serves as the owner's identity; the byte's value is not used. The
        // index follows the number of owners ever added, which does not shrink on removal, so a
        // removed owner's address is not handed out again within a test.
        auto* owner = &tokens[owners.size()];
        owners.push_back (owner);
        rescuesave::add (owner, std::move (fill));
        return owner;
    }

    /** Asks for a rescue and waits for it on this thread without running the message loop. */
    static bool askAndWaitWithoutLoop (int ms)
    {
        // The calling thread is the message thread, and it sleeps here instead of running its
        // loop, so nothing posted to it can be answered meanwhile. The answer is compared with "at
        // least n" because the done counter may have moved past this request. Each turn sleeps for
        // 1 ms or more, so the limit is a minimum wait, and a request number of 0 or less counts
        // as failure.
        const int n = rescuesave::askForRescue();

        for (int i = 0; i < ms && crashreport::g_rescueDone.load() < n; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return n > 0 && crashreport::g_rescueDone.load() >= n;
    }

    // One byte for each possible owner. The slot test uses the most, 34, and the last byte is used
    // directly as an owner with a standing copy but no registered target.
    char tokens[40] = {};
    std::vector<const void*> owners;
};

TEST_F (CoreRescueSave, SlotsAreTheLowestFreeAndRunOutAtThirtyTwo)
{
    std::vector<const void*> added;

    // One more than the 32 bits of the unsaved-edits mask, so the last target is registered but
    // has no bit to own.
    for (int i = 0; i < 33; ++i)
        added.push_back (addTarget ([] (bool, rescuesave::Copy&) { return false; }));

    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (rescuesave::slotOf (added[(size_t) i]), i);

    EXPECT_EQ (rescuesave::slotOf (added[32]), -1);

    // Removing a window frees its slot and clears only its bit.
    crashreport::g_unsavedEdits.store (0xffffffffu);
    // With bit 5 cleared, the mask 0xffffffff must become 0xffffffdf; any other change would lose
    // the unsaved mark of a window that is still open.
    rescuesave::remove (added[5]);
    EXPECT_EQ (crashreport::g_unsavedEdits.load(), 0xffffffffu & ~(1u << 5));
    EXPECT_EQ (rescuesave::slotOf (added[5]), -1);

    // The new target gets 5, the lowest free slot. This also shows that the target left without a
    // slot was not moved into the gap when it opened.
    const auto* again = addTarget ([] (bool, rescuesave::Copy&) { return false; });
    EXPECT_EQ (rescuesave::slotOf (again), 5);

    // The window without a slot owns no bit.
    rescuesave::remove (added[32]);
    // The slot of that target is -1, so no bit may be touched on its removal. Bit 5 is still clear
    // too: registering a target again does not mark its edit as unsaved.
    EXPECT_EQ (crashreport::g_unsavedEdits.load(), 0xffffffffu & ~(1u << 5));
    // TearDown does not reset this mask, so the test has to leave it empty for the next one.
    crashreport::g_unsavedEdits.store (0);
}

TEST_F (CoreRescueSave, KeptNamesFollowTheFolderAndEditHash)
{
    struct Case { juce::String folder, edit; };
    const Case cases[] = {
        { "/Volumes/Drive/Song", "session.tracktionedit" },
        { "/Volumes/Drive/Song", "b3f0_1a.tracktionedit" },
        { "/home/ana/Música/Canción ✓", "session.tracktionedit" },
        { "/a", "" },
    };

    // Gathers the distinct names. Four at the end means that two edits in one folder, a path
    // outside ASCII and an empty edit name all have kept files of their own.
    juce::StringArray seen;

    for (auto& c : cases)
    {
        rescuesave::Copy copy;
        copy.project = juce::File (c.folder);
        copy.editName = c.edit;

        const auto kept = rescuesave::keptFileFor (copy);
        EXPECT_EQ (kept.getParentDirectory(), rescuesave::rescuedFolder());
        EXPECT_EQ (kept.getFileName().toStdString(), expectedHash (c.folder, c.edit) + ".tracktionedit") << c.folder;
        seen.addIfNotAlreadyThere (kept.getFileName());
    }

    EXPECT_EQ (seen.size(), 4);
}

TEST_F (CoreRescueSave, WritesInPlaceWhileTheFolderIsThere)
{
    auto project = home().getChildFile ("Song");
    ASSERT_TRUE (project.createDirectory());
    const auto copy = copyFor (project, "in place", 3);

    juce::File writtenTo;
    ASSERT_TRUE (rescuesave::writeCopy (copy, writtenTo));
    EXPECT_EQ (writtenTo, project.getChildFile (".tmp_session"));
    EXPECT_TRUE (readTree (writtenTo).isEquivalentTo (copy.tree));
    EXPECT_FALSE (rescuesave::rescuedFolder().exists());
    EXPECT_TRUE (leftovers (project).isEmpty());

    struct stat st {};
    // The mode word also holds the file type, hence the mask. A rename keeps the permissions of
    // the file it moves, so a writing file readable only by its owner would show up here as 0600.
    ASSERT_EQ (::stat (writtenTo.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0644u);
}

TEST_F (CoreRescueSave, AVanishedFolderSendsTheCopyToTheRescuedFolderWithItsRecord)
{
    auto project = home().getChildFile ("Drive/Song");
    ASSERT_TRUE (project.createDirectory());
    auto copy = copyFor (project, "kept", 7);
    copy.volumeUuid = "0A1B2C3D-0000-4000-8000-00000000ABCD";
    copy.pathOnVolume = "Projects/Song";

    // The drive goes away: the folder is no longer where the edit was.
    ASSERT_TRUE (home().getChildFile ("Drive").moveFileTo (home().getChildFile ("Gone")));

    // The first turn finds no rescued folder and has to make it; the second finds both files there
    // and has to replace them. One turn alone would not show that an earlier rescue is
    // overwritten.
    for (const char* marker : { "first", "second" })
    {
        copy.tree = editTree (marker);
        juce::File writtenTo;
        ASSERT_TRUE (rescuesave::writeCopy (copy, writtenTo));

        // The hash is taken over the path where the project used to be, not where its folder was
        // moved to, so the name stays the same while the drive is away.
        const auto h = expectedHash (project.getFullPathName(), "session.tracktionedit");
        const auto rescued = rescuesave::rescuedFolder();
        EXPECT_EQ (writtenTo, rescued.getChildFile (juce::String (h) + ".tracktionedit"));
        EXPECT_TRUE (readTree (writtenTo).isEquivalentTo (copy.tree)) << marker;

        juce::MemoryBlock record;
        ASSERT_TRUE (rescued.getChildFile (juce::String (h) + ".json").loadFileAsData (record));
        // The record is compared as exact text, so the order of the keys, the space after each
        // colon and the closing carriage return and line feed are all part of what is checked.
        const auto expected = "{\"project\": \"" + project.getFullPathName()
                            + "\", \"edit\": \"session.tracktionedit\", \"volume_uuid\": \"0A1B2C3D-0000-4000-8000-00000000ABCD\""
                              ", \"path_on_volume\": \"Projects/Song\"}\r\n";
        EXPECT_EQ (record.toString(), expected);

        // The same project and edit always land on the same pair of files.
        EXPECT_EQ (rescued.getNumberOfChildFiles (juce::File::findFiles, "*"), 2);
        EXPECT_TRUE (leftovers (rescued).isEmpty());
        EXPECT_FALSE (project.exists());
    }
}

TEST_F (CoreRescueSave, AFailedWriteLeavesNeitherTargetNorWritingFile)
{
    auto folder = home().getChildFile ("F");
    ASSERT_TRUE (folder.createDirectory());

    // A non-empty folder in the target's place cannot be replaced by a rename.
    auto blocked = folder.getChildFile (".tmp_session");
    ASSERT_TRUE (blocked.getChildFile ("inside").create());
    EXPECT_FALSE (rescuesave::writeWhole (editTree ("x"), blocked));
    EXPECT_TRUE (leftovers (folder).isEmpty());
    EXPECT_TRUE (blocked.getChildFile ("inside").existsAsFile());

    // A missing folder: nothing is made.
    EXPECT_FALSE (rescuesave::writeWhole (editTree ("x"), folder.getChildFile ("missing/.tmp_session")));
    EXPECT_FALSE (folder.getChildFile ("missing").exists());

    // Neither place can take it: the rescued folder cannot be created under a file.
    auto copy = copyFor (folder.getChildFile ("nowhere"), "lost", 1);
    // The parent has to exist first, so that a plain file can take the rescued folder's own path.
    // The project folder "nowhere" was not created either, which closes both ways for the copy.
    ASSERT_TRUE (rescuesave::rescuedFolder().getParentDirectory().createDirectory());
    ASSERT_TRUE (rescuesave::rescuedFolder().replaceWithText ("in the way"));
    juce::File writtenTo;
    EXPECT_FALSE (rescuesave::writeCopy (copy, writtenTo));
    EXPECT_EQ (writtenTo, juce::File());
}

TEST_F (CoreRescueSave, TheThreadWritesFreshCopiesFromTheMessageThreadWhenAsked)
{
    auto project = home().getChildFile ("Song");
    ASSERT_TRUE (project.createDirectory());
    auto cell = std::make_shared<std::atomic<juce::int64>> (0);
    std::atomic<int> onMessage { 0 }, offMessage { 0 };

    // The counters show which thread asked for the copy. The cell made by copyFor is swapped for
    // the test's own, so the version stored after the write can be read below.
    addTarget ([&] (bool onMessageThread, rescuesave::Copy& c)
    {
        (onMessageThread ? onMessage : offMessage)++;
        c = copyFor (project, "fresh", 4);
        c.writtenVersion = cell;
        return true;
    });
    // A target with nothing to save answers false. It must neither stop the other target's copy
    // nor keep the request from being finished.
    addTarget ([] (bool, rescuesave::Copy&) { return false; });

    // Whole seconds, rounded down, so that a save within the same second passes: 5900 ms gives 5,
    // and a save stamped 5 is not earlier.
    const auto before = juce::Time::currentTimeMillis() / 1000;
    const int n = rescuesave::askForRescue();
    ASSERT_GT (n, 0);
    ASSERT_TRUE (qtest::pumpUntil ([n] { return crashreport::g_rescueDone.load() >= n; }, 5000));

    EXPECT_EQ (onMessage.load(), 1);
    EXPECT_EQ (offMessage.load(), 0);
    EXPECT_TRUE (readTree (project.getChildFile (".tmp_session")).isEquivalentTo (editTree ("fresh")));
    EXPECT_EQ (cell->load(), 4);
    EXPECT_EQ (juce::String (crashreport::g_rescueSavedProject), project.getFullPathName());
    EXPECT_GE (crashreport::g_rescueSavedAt.load(), before);
    EXPECT_EQ (crashreport::g_rescueCopied.load(), n);
}

TEST_F (CoreRescueSave, AHeldMessageThreadLetsTheThreadTakeTheCopiesItself)
{
    auto project = home().getChildFile ("Song");
    ASSERT_TRUE (project.createDirectory());
    std::atomic<int> onMessage { 0 }, offMessage { 0 };

    addTarget ([&] (bool onMessageThread, rescuesave::Copy& c)
    {
        (onMessageThread ? onMessage : offMessage)++;
        c = copyFor (project, "held", 2);
        return true;
    });

    // The flag has to be up before the request is made. The wait below does not run the loop, so a
    // copy that depended on the message thread would not come in time.
    crashreport::g_messageThreadHeld.store (true);
    ASSERT_TRUE (askAndWaitWithoutLoop (3000));
    crashreport::g_messageThreadHeld.store (false);

    EXPECT_EQ (offMessage.load(), 1);
    EXPECT_EQ (onMessage.load(), 0);
    EXPECT_TRUE (readTree (project.getChildFile (".tmp_session")).isEquivalentTo (editTree ("held")));
}

TEST_F (CoreRescueSave, ABusyMessageThreadGetsTheStandingCopiesThenTheLateFreshOnes)
{
    auto project = home().getChildFile ("Song");
    ASSERT_TRUE (project.createDirectory());
    // This target would give version 9, but only when it is asked. The standing copies below carry
    // version 8, so the marker in the file tells which of the two was written.
    const auto* owner = addTarget ([&] (bool, rescuesave::Copy& c)
    {
        c = copyFor (project, "fresh", 9);
        return true;
    });

    // A standing copy already on disk at its version is not written again.
    auto old = copyFor (home().getChildFile ("Old"), "old", 3);
    // Version 3 with 3 already written leaves nothing to do, while the other standing copy has 8
    // against 0 and is due.
    old.writtenVersion->store (3);
    rescuesave::setStanding (&tokens[39], old);

    rescuesave::setStanding (owner, copyFor (project, "standing", 8));
    rescuesave::setStanding (owner, copyFor (project, "standing again", 8));   // replaces the first
    {
        // The rescue thread uses the same list, so its size is read under the lock. The inner
        // block lets go of the lock before the rescue is asked for. Two entries are expected, one
        // for each owner, although three copies were set.
        const std::lock_guard<std::mutex> lock (rescuesave::g_standingLock);
        EXPECT_EQ (rescuesave::g_standing.size(), 2u);
    }

    // The message thread does not answer for longer than the thread waits.
    ASSERT_TRUE (askAndWaitWithoutLoop (3000));
    const auto inPlace = project.getChildFile (".tmp_session");
    EXPECT_TRUE (readTree (inPlace).isEquivalentTo (editTree ("standing again")));
    EXPECT_FALSE (home().getChildFile ("Old").exists());

    // Once the message thread runs again its fresh copy replaces the standing one.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return readTree (inPlace).isEquivalentTo (editTree ("fresh")); }, 3000));

    // This owner did not go through addTarget, so TearDown's loop does not reach it and its copy
    // would stay in the global list.
    rescuesave::clearStanding (&tokens[39]);
}

//==============================================================================
class CoreRescueSaveSession : public qtest::SessionTest
{
protected:
    // The session is closed first and the shared values are cleared after it, so whatever closing
    // writes into them is wiped too.
    void TearDown() override
    {
        qtest::SessionTest::TearDown();

        // The crash log reports a recent rescue; none of these counts as one.
        crashreport::g_unsavedEdits.store (0);
        crashreport::g_messageThreadHeld.store (false);
        crashreport::g_rescueSavedAt.store (0);
        crashreport::g_rescueSavedProject[0] = 0;
    }

    int targetsOf (const void* owner) const
    {
        // Counting, rather than just finding, makes a session registered twice show up as 2.
        return (int) std::count_if (rescuesave::g_targets.begin(), rescuesave::g_targets.end(),
                                    [owner] (const rescuesave::Target& t) { return t.owner == owner; });
    }

    // The busy state is passed in by hand, so a test can choose it without staging a render or an
    // export. The fill function registered for the session takes no such argument and has to find
    // out for itself.
    bool copyOf (bool onMessageThread, bool busyElsewhere, rescuesave::Copy& copy)
    {
        return dawcore::recovery::rescueCopy (*session, session->editFile(), onMessageThread, busyElsewhere, copy);
    }
};

TEST_F (CoreRescueSaveSession, ASessionRegistersItsEditAndWithdrawsOnClose)
{
    // The bare address is kept as a key. After the session is gone it is only compared with the
    // registered owners, not followed.
    const void* owner = session.get();
    ASSERT_EQ (targetsOf (owner), 1);
    const int slot = rescuesave::slotOf (owner);
    EXPECT_GE (slot, 0);

    auto& e = edit();
    const auto copy = qtest::rescuecopies::expectCopiesOfAChange (
        e, folder, [this] (bool onMessageThread, rescuesave::Copy& c) { return copyOf (onMessageThread, false, c); },
        [this] { return dawcore::recovery::editVersion (*session); });

    // While another thread may change the edit, only a standing copy newer than the disk's is given.
    e.state.setProperty ("rescueMark", 2, nullptr);
    rescuesave::Copy busy;
    EXPECT_FALSE (copyOf (true, true, busy)) << "no standing copy yet";
    auto standing = copy;
    standing.standing = true;
    session->recovery().standingCopy = standing;
    EXPECT_FALSE (copyOf (true, true, busy)) << "the standing copy's version is already on disk";
    // One version above the one on disk is enough to make the same standing copy worth giving; its
    // tree is unchanged.
    session->recovery().standingCopy.version = copy.version + 1;
    ASSERT_TRUE (copyOf (true, true, busy));
    EXPECT_TRUE (busy.standing);
    EXPECT_EQ (busy.version, copy.version + 1);
    EXPECT_TRUE (busy.tree.isEquivalentTo (copy.tree)) << "the standing copy, not the live edit";

    // The session's bit is set by hand so that closing has something to clear. A bit left behind
    // would report unsaved work for a session that no longer exists.
    crashreport::g_unsavedEdits.store (1u << slot);
    session.reset();
    EXPECT_EQ (rescuesave::slotOf (owner), -1);
    EXPECT_EQ (targetsOf (owner), 0);
    EXPECT_EQ (crashreport::g_unsavedEdits.load(), 0u);
}

TEST_F (CoreRescueSaveSession, AskedForARescueTheSessionsUnsavedEditIsWrittenBesideItsFile)
{
    ok ("track.add_blank", R"({"name": "Bass"})");
    // Without an unsaved change there would be nothing to write and the file checks below would
    // mean nothing.
    ASSERT_TRUE (edit().hasChangedSinceSaved());

    const int n = rescuesave::askForRescue();
    ASSERT_GT (n, 0);
    ASSERT_TRUE (qtest::pumpUntil ([n] { return crashreport::g_rescueDone.load() >= n; }, 5000));

    const auto written = readTree (folder.getChildFile (".tmp_session"));
    ASSERT_TRUE (written.isValid()) << "the temporary version's place beside the edit file";
    EXPECT_TRUE (written.isEquivalentTo (edit().state));
    EXPECT_TRUE (leftovers (folder).isEmpty());
    // The version on disk has caught up with the live edit's, and this is why the copy asked for
    // next is refused.
    EXPECT_EQ (session->recovery().versionOnDisk->load(), dawcore::recovery::editVersion (*session));

    // Once that is on disk a second rescue has nothing to write.
    rescuesave::Copy none;
    EXPECT_FALSE (copyOf (true, false, none));
}


namespace core_rescue_save_tests
{
    /** A hosted plug-in whose flush takes a set time. */
    struct SlowHostedPlugin : public tracktion::engine::Plugin, public tracktion::engine::PluginMarks
    {
        static constexpr const char* xmlTypeName = "qorTestSlowHosted";
        // The plug-in base is listed first and so is built first; the marks therefore receive a
        // reference to a base that already exists.
        explicit SlowHostedPlugin (tracktion::engine::PluginCreationInfo info)
            : tracktion::engine::Plugin (info), tracktion::engine::PluginMarks (static_cast<tracktion::engine::Plugin&> (*this)) {}
        juce::String getName() const override     { return "Slow"; }
        juce::String getPluginType() override     { return xmlTypeName; }

        void flushPluginStateToValueTree() override
        {
            // Whole microseconds keep fractions of a millisecond. The sleep lasts at least the
            // time asked for, so the measured cost can be higher than flushMs but not lower.
            std::this_thread::sleep_for (std::chrono::microseconds ((int) (flushMs * 1000.0)));
            state.setProperty ("flushes", ++flushes, nullptr);
        }

        double flushMs = 1.0;
        int flushes = 0;
    };
}

TEST_F (CoreRescueSaveSession, HostedStatesFlushAtThePaceTheirCostAllows)
{
    namespace te = tracktion::engine;
    using core_rescue_save_tests::SlowHostedPlugin;

    // The wait is 100 times the flush's cost, kept between 500 and 60000 ms: 1 ms gives 100,
    // raised to 500; 10 ms gives 1000; 1000 ms gives 100000, cut to 60000. The upper figures leave
    // room for a sleep that runs over.
    struct Case { double flushMs; juce::uint32 lowMs, highMs; };
    const Case cases[] = {
        { 1.0,    500,   700 },     // the lower bound
        { 10.0,   1000,  1600 },    // 100 times the cost
        { 1000.0, 60000, 60000 },   // the upper bound
    };

    // The millisecond counter has 32 bits and wraps. 0xffffffff - 499 plus the smallest wait of
    // 500 is exactly 2^32, which wraps to 0, the value that stands for no wait.
    EXPECT_EQ (dawsession::nextHostedFlushTime (0xffffffffu - 499u, 1.0), 0u + 1u) << "0 means no wait, so it becomes 1";
    // The type has to be known to the plug-in manager before the loop inserts one by its type
    // name.
    engine->getPluginManager().createBuiltInType<SlowHostedPlugin>();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.flushMs);
        auto track = edit().insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (edit()), nullptr, false);
        ASSERT_NE (track, nullptr);
        auto* plugin = dynamic_cast<SlowHostedPlugin*> (track->pluginList.insertPlugin (
            juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, SlowHostedPlugin::xmlTypeName, nullptr), 0).get());
        ASSERT_NE (plugin, nullptr);
        plugin->flushMs = c.flushMs;

        EXPECT_FALSE (dawcore::recovery::flushChangedHostedStates (*session)) << "nothing changed yet";
        EXPECT_EQ (plugin->flushes, 0);

        plugin->markStateAsNeedingFlush();
        const auto before = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (dawcore::recovery::flushChangedHostedStates (*session));
        const auto after = juce::Time::getMillisecondCounter();
        const double callMs = juce::Time::getMillisecondCounterHiRes() - before;
        EXPECT_EQ (plugin->flushes, 1);
        // Unsigned subtraction gives the right wait even if the counter wraps in between. The
        // clock is read after the call returns, so the wait seen is slightly shorter than the one
        // set; the 5 ms allow for that.
        const auto wait = session->recovery().hostedFlushEarliest - after;
        EXPECT_GE (wait + 5, c.lowMs);

        // The pace follows what the flush really cost, which a loaded machine stretches: never
        // more than a hundred times the whole call (within the bounds), and as asked when quiet.
        const auto mostForThisCall = (juce::uint32) juce::jlimit (500.0, 60000.0, 100.0 * callMs);
        EXPECT_LE (wait, std::max (c.highMs, mostForThisCall + 5));

        plugin->markStateAsNeedingFlush();
        EXPECT_FALSE (dawcore::recovery::flushChangedHostedStates (*session)) << "not yet due";
        EXPECT_EQ (plugin->flushes, 1);

        // The plug-in goes with its track: the next case starts with no plug-in waiting.
        edit().deleteTrack (track.get());
        // The earliest time goes back to 0, meaning no wait. Otherwise the next row's first flush
        // would be refused as not yet due, and its counts would be off.
        dawcore::recovery::forgetHostedFlushes (*session);
        EXPECT_EQ (session->recovery().hostedFlushEarliest, 0u);
    }
}

namespace core_rescue_save_tests
{
    /** A built-in plug-in that keeps a pending value in its object until it is flushed. */
    struct PendingStatePlugin : public tracktion::engine::Plugin
    {
        static constexpr const char* xmlTypeName = "qorTestPendingState";
        explicit PendingStatePlugin (tracktion::engine::PluginCreationInfo info) : tracktion::engine::Plugin (info) {}
        juce::String getName() const override      { return "Pending"; }
        juce::String getPluginType() override      { return xmlTypeName; }
        // The value reaches the state tree only here, so the tree shows whether a flush took
        // place.
        void flushPluginStateToValueTree() override { state.setProperty ("pending", pending, nullptr); }
        int pending = 0;
    };
}

TEST_F (CoreRescueSaveSession, ItsOwnCopyCarriesBuiltInStateAndIsTheStandingOneWhileAnotherThreadMayChangeTheEdit)
{
    namespace te = tracktion::engine;
    using core_rescue_save_tests::PendingStatePlugin;

    // The copies the rescue thread takes of this session: its own registered target's.
    const auto target = std::find_if (rescuesave::g_targets.begin(), rescuesave::g_targets.end(),
                                      [this] (const rescuesave::Target& t) { return t.owner == session.get(); });
    ASSERT_NE (target, rescuesave::g_targets.end());
    // The function is copied out of the list, so the calls below do not depend on the iterator
    // staying valid.
    const auto fill = target->fill;
    ASSERT_NE (fill, nullptr);

    engine->getPluginManager().createBuiltInType<PendingStatePlugin>();
    auto track = edit().insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (edit()), nullptr, false);
    ASSERT_NE (track, nullptr);
    auto* plugin = dynamic_cast<PendingStatePlugin*> (track->pluginList.insertPlugin (
        juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, PendingStatePlugin::xmlTypeName, nullptr), 0).get());
    ASSERT_NE (plugin, nullptr);
    plugin->pending = 42;
    edit().state.setProperty ("qorMark", 1, nullptr);

    rescuesave::Copy fresh;
    ASSERT_TRUE (fill (true, fresh));
    EXPECT_TRUE (fresh.tree.isEquivalentTo (edit().state));
    EXPECT_EQ ((int) plugin->state["pending"], 42) << "flushed into the live tree before the copy";

    // Off the message thread nothing is flushed: the object may be in use there.
    plugin->pending = 43;
    // The first copy was only taken, not written, so the edit still counts as unsaved and a second
    // copy is given.
    rescuesave::Copy offThread;
    ASSERT_TRUE (fill (false, offThread));
    EXPECT_EQ ((int) plugin->state["pending"], 42);

    // While a render or an export may change the live edit, only a standing copy newer than
    // the disk's is given, never the live edit.
    struct Case { const char* busy; bool standingNewer; };
    const Case cases[] = { { "a freeze render", false }, { "a freeze render", true }, { "an export", false }, { "an export", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.busy) + (c.standingNewer ? ", a newer standing copy" : ", no standing copy"));
        // Each row starts without a standing copy; one left from the row before would make the
        // refusing rows succeed.
        dawcore::recovery::dropStandingCopy (*session);

        if (c.standingNewer)
        {
            // The standing copy is taken while the mark is 2, and the live edit then moves on to
            // 3. The mark in the returned tree thus tells which one it came from.
            edit().state.setProperty ("qorMark", 2, nullptr);
            dawcore::errandstart::refreshStandingCopy (*session, session->editFile(), true);
        }

        const bool render = juce::String (c.busy) == "a freeze render";
        // Just one of the two signs is set in each row, a render's label or the export's running
        // flag, so each has to make the edit count as busy on its own.
        session->renderLabel() = render ? "a track freeze" : nullptr;
        session->exportRun().running = ! render;
        EXPECT_TRUE (dawcore::recovery::liveEditBusy (*session));

        edit().state.setProperty ("qorMark", 3, nullptr);
        rescuesave::Copy whileBusy;
        // In the rows without a standing copy the live edit does hold an unsaved change, and the
        // answer must still be no: for a rescue, no copy is better than one taken in the middle of
        // a change.
        EXPECT_EQ (fill (true, whileBusy), c.standingNewer);

        if (c.standingNewer)
        {
            EXPECT_TRUE (whileBusy.standing);
            EXPECT_EQ ((int) whileBusy.tree["qorMark"], 2) << "the standing copy, not the live edit";
        }

        session->renderLabel() = nullptr;
        session->exportRun().running = false;
    }

    EXPECT_FALSE (dawcore::recovery::liveEditBusy (*session));
    rescuesave::Copy idle;
    ASSERT_TRUE (fill (true, idle));
    // The mark 3 was set while the edit was busy and held back until now, so the change was
    // delayed and not lost.
    EXPECT_EQ ((int) idle.tree["qorMark"], 3) << "the live edit again once nothing else may change it";
    EXPECT_FALSE (idle.standing);
}
