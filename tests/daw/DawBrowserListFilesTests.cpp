// The browser's list files: their format and merge, two windows sharing them, the first
// start's places, the folds, the sample-folder offer and the disk-asking thread; read from the
// files on disk and the panels' lists.
#include "daw/app/SettingsPaths.h"
#include "daw/content/FileBrowserPanel.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>

namespace
{
    // Fixture for tests that write list files into FileBrowserPanel::dataDir(), build panels on
    // them, and compare the panels' lists with the bytes on disk. A panel learns about paths from
    // a background thread, so its lists are complete once settle() has returned; make() settles
    // before handing the panel over.
    class DawBrowserListFiles : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            // The roots are reached without a panel object, so panels share them. The copy is
            // taken before a test body can replace them.
            savedRoots = FileBrowserPanel::volumeRoots();
            song = folderInHome ("Song");
        }

        void TearDown() override
        {
            // Without this, a test's made-up media root would still be in force for the next test
            // in the same process.
            FileBrowserPanel::volumeRoots() = savedRoots;
            TempHomeTest::TearDown();
        }

        // Each call reads the list files afresh, so a second panel stands for another window, or
        // for a restart if the first one is gone.
        std::unique_ptr<FileBrowserPanel> make()
        {
            auto p = std::make_unique<FileBrowserPanel> (song);
            p->setBounds (0, 0, 260, 700);
            settle (*p);
            return p;
        }

        /** Runs the message loop until the panel has no disk question out or waiting. */
        static void settle (FileBrowserPanel& p)
        {
            // Both conditions count: paths asked while a batch is out wait in askQueue and go in
            // the next one. A timeout records a failure but does not stop the test.
            EXPECT_TRUE (qtest::pumpUntil ([&] { return ! p.askBusy && p.askQueue.isEmpty(); }, 10000));
        }

        static juce::File listFile (const char* name) { return FileBrowserPanel::dataDir().getChildFile (name); }

        // Replaces the whole file, so nothing of an earlier list is left. The folder is created
        // first because a test may write a list before a panel exists. A failed ASSERT leaves this
        // helper, not the calling test.
        static void writeList (const char* name, const juce::String& text)
        {
            ASSERT_TRUE (FileBrowserPanel::dataDir().createDirectory());
            ASSERT_TRUE (listFile (name).replaceWithText (text));
        }

        // The raw text keeps its line breaks, so comparisons also check the "\r\n" separators and
        // that none follows the last entry. A missing file reads as an empty string too; where
        // that matters, a test checks the file's existence.
        static juce::String bytesOf (const char* name) { return listFile (name).loadFileAsString(); }

        // Makes a four-byte file, enough for tests that look at path, size and time but never at
        // sound. An empty dir means the song folder, and missing parent folders are created.
        juce::File audio (const juce::String& name, const juce::File& dir = {})
        {
            auto f = (dir == juce::File() ? song : dir).getChildFile (name);
            f.getParentDirectory().createDirectory();
            EXPECT_TRUE (f.replaceWithText ("RIFF"));
            return f;
        }

        // Keeps the order, so comparing the result checks the sequence of a list as well as its
        // contents.
        static juce::StringArray paths (const juce::Array<juce::File>& files)
        {
            juce::StringArray out;
            for (auto& f : files)
                out.add (f.getFullPathName());
            return out;
        }

        juce::File song;
        std::vector<FileBrowserPanel::VolumeRoot> savedRoots;
    };

    /** Makes a folder immutable (no entry can be created, renamed or removed in it, also for
        root) while it lives. */
    class ImmutableBrowserFolder
    {
    public:
        // Setting the flag can fail, for lack of privilege or on a file system without such flags.
        // The folder then stays as it was and held stays false, so the caller has to check held
        // before relying on the lock.
        explicit ImmutableBrowserFolder (const juce::File& folder)
        {
            fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
            if (fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
            {
                // The new bit is added to the folder's present flags, while the member keeps the
                // old value for the destructor.
                int on = flags | FS_IMMUTABLE_FL;
                held = ::ioctl (fd, FS_IOC_SETFLAGS, &on) == 0;
            }
        }

        // The flag is stored with the folder and would outlast the process, and the temporary home
        // could not be deleted while it is set. It is written back only if it was set here, since
        // flags holds no real value when reading failed.
        ~ImmutableBrowserFolder()
        {
            if (held)
                ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
            if (fd >= 0)
                ::close (fd);
        }

        bool held = false;

    private:
        int fd = -1, flags = 0;
    };
}

TEST_F (DawBrowserListFiles, FormatMergeAndAFailedWrite)
{
    // Reading: every kind of line break, blanks around entries, empty lines and repeats.
    struct ReadCase { const char* text; juce::StringArray lines; };
    // In the second row the trimmed lines are a, b and a again, with empty ones between; the
    // repeat is dropped and the first position kept, giving a, b. The fourth row shows that
    // entries differing only in case are separate.
    const ReadCase reads[] = {
        { "a\r\nb\nc\rd", { "a", "b", "c", "d" } },
        { "  a  \n\n\t b\t\r\n a\n\r\r", { "a", "b" } },
        { "x\r\n\r\n\r\nx\r\n y ", { "x", "y" } },
        { "Kick.wav\nkick.wav", { "Kick.wav", "kick.wav" } },
        { "", {} },
    };
    for (const auto& c : reads)
    {
        writeList ("browser_places.txt", juce::String::fromUTF8 (c.text));
        FileBrowserPanel::ListFile file;
        EXPECT_EQ (file.load (listFile ("browser_places.txt")), c.lines) << c.text;
        // The baseline is what save() later compares with, so it has to match what was read.
        EXPECT_EQ (file.baseline, c.lines);
    }
    // A missing file is an empty list, not an error.
    EXPECT_TRUE (FileBrowserPanel::ListFile::readLines (listFile ("nothing.txt")).isEmpty());

    // Merging, in both orders: what this panel removed goes, what another window added stays.
    struct MergeCase { juce::StringArray baseline, disk, wanted; bool wantedFirst; int cap; const char* result; };
    // An entry in the baseline but gone from disk was removed elsewhere and is dropped even if
    // wanted: baseline a, b with disk b, x and wanted a, b gives b, x. With wantedFirst the wanted
    // entries lead, otherwise the disk's order does and new ones follow. A cap of 0 sets no limit;
    // the cap of 3 cuts n, a, x, y to n, a, x.
    const MergeCase merges[] = {
        { {}, {}, { "a", "b" }, false, 0, "a\r\nb" },
        { { "a" }, { "a", "x" }, { "a", "b" }, false, 0, "a\r\nx\r\nb" },
        { { "a", "b" }, { "a", "b" }, { "b" }, false, 0, "b" },
        { { "a", "b" }, { "b" }, { "a", "b", "c" }, false, 0, "b\r\nc" },
        { { "a" }, { "a", "x" }, { "n", "a" }, true, 0, "n\r\na\r\nx" },
        { { "a", "b" }, { "b", "x" }, { "a", "b" }, true, 0, "b\r\nx" },
        { { "a" }, { "a", "x", "y" }, { "n", "a" }, true, 3, "n\r\na\r\nx" },
        { { "a" }, { "a" }, {}, true, 0, "" },
    };
    for (const auto& c : merges)
    {
        writeList ("browser_favorites.txt", c.disk.joinIntoString ("\r\n"));
        FileBrowserPanel::ListFile file;
        // Setting the baseline by hand stands for an earlier read, so the file can differ from it
        // as if another window had written in between.
        file.baseline = c.baseline;
        const auto result = file.save (listFile ("browser_favorites.txt"), c.wanted, c.wantedFirst, c.cap);
        EXPECT_EQ (bytesOf ("browser_favorites.txt"), c.result) << c.result;
        EXPECT_EQ (result.joinIntoString ("\r\n"), c.result);
        // The merged list becomes the next baseline, so entries taken over from the disk count as
        // known at the following save.
        EXPECT_EQ (file.baseline, result);
    }
    EXPECT_TRUE (listFile ("browser_favorites.txt").existsAsFile()) << "an empty list is an empty file";

    // A write that fails keeps the file as it was while the panel shows the merged list.
    const auto x = audio ("x.wav"), y = audio ("y.wav");
    writeList ("browser_favorites.txt", x.getFullPathName());
    auto panel = make();
    ASSERT_EQ (paths (panel->favorites), juce::StringArray (x.getFullPathName()));
    {
        // The flag blocks creating, renaming and removing entries, not writing into an existing
        // file, so the check below depends on a save that needs a new entry in the folder. The
        // block ends the lock before TearDown.
        ImmutableBrowserFolder locked (FileBrowserPanel::dataDir());
        // Without the flag the write would succeed and the failure path would go untested.
        ASSERT_TRUE (locked.held) << "the data folder could not be made read-only";
        panel->toggleFavorite (y);
        EXPECT_EQ (bytesOf ("browser_favorites.txt"), x.getFullPathName());
    }
    EXPECT_EQ (paths (panel->favorites), juce::StringArray (x.getFullPathName(), y.getFullPathName()));
    EXPECT_EQ (panel->favoritesFile.baseline, paths (panel->favorites));
}

TEST_F (DawBrowserListFiles, TwoWindowsShareTheirLists)
{
    const auto x = audio ("X.wav"), y = audio ("Y.wav"), z = audio ("Z.wav");
    // Both panels load before there are any favorites, so both begin with an empty baseline.
    auto a = make(), b = make();

    // A adds X; B, loaded before, adds Y: the file holds both and B shows X.
    a->toggleFavorite (x);
    // B's baseline is empty, the disk holds X and B wants Y: X is kept as another window's entry
    // and Y is appended.
    b->toggleFavorite (y);
    EXPECT_EQ (bytesOf ("browser_favorites.txt"), x.getFullPathName() + "\r\n" + y.getFullPathName());
    EXPECT_TRUE (b->favorites.contains (x));

    // A removes X while B still shows it; B's next save leaves X out.
    a->toggleFavorite (x);
    // B's list is still the old one, because A's save does not reach into another panel.
    EXPECT_TRUE (b->favorites.contains (x));
    // B's baseline is X, Y, the disk now holds only Y, and B wants X, Y, Z. X counts as removed
    // elsewhere, which leaves Y, Z.
    b->toggleFavorite (z);
    EXPECT_EQ (bytesOf ("browser_favorites.txt"), y.getFullPathName() + "\r\n" + z.getFullPathName());
    EXPECT_FALSE (b->favorites.contains (x));

    // The 21st recent file pushes the oldest out; noting a recent one moves it to the front.
    juce::Array<juce::File> takes;
    for (int i = 0; i < 21; ++i)
        takes.add (audio ("take " + juce::String (i) + ".wav", home().getChildFile ("takes")));
    for (auto& t : takes)
        a->noteRecent (t);
    ASSERT_EQ (a->recents.size(), 20);
    // The list runs from newest to oldest: after takes 0 to 20 it holds 20 down to 1.
    EXPECT_EQ (a->recents[0], takes[20]);
    EXPECT_FALSE (a->recents.contains (takes[0]));
    a->noteRecent (takes[5]);
    EXPECT_EQ (a->recents[0], takes[5]);
    EXPECT_EQ (a->recents.size(), 20);
    // Counted by hand, since contains() would not reveal a second copy.
    int copies = 0;
    for (auto& r : a->recents)
        copies += r == takes[5] ? 1 : 0;
    EXPECT_EQ (copies, 1) << "no duplicate";
    auto onDisk = FileBrowserPanel::ListFile::readLines (listFile ("browser_recent.txt"));
    EXPECT_EQ (onDisk, paths (a->recents));

    // Clearing the recents in A keeps the entry B added since A last read the file.
    settle (*a);
    // B takes in the 20 takes A wrote, so its next save adds to the current list.
    b->loadRecents();
    const auto fresh = audio ("fresh.wav", home().getChildFile ("takes"));
    b->noteRecent (fresh);
    a->recents.clear();
    // Offline entries are kept in a list of their own but belong to the same file, so clearing the
    // recents means emptying both.
    a->offlineRecents.clear();
    // A's baseline still holds its takes and it wants nothing, so they all count as removed here.
    // The fresh file is not in that baseline and survives.
    a->saveRecents();
    EXPECT_EQ (bytesOf ("browser_recent.txt"), fresh.getFullPathName());

    // Three recent files on a volume that is not mounted stay in the file, unseen.
    const auto media = home().getChildFile ("media");
    ASSERT_TRUE (media.getChildFile ("me").createDirectory());
    // The true marks a root whose volumes lie one folder deeper, below a user's folder: media/me
    // exists, and media/me/Drive is the volume that is not mounted.
    FileBrowserPanel::volumeRoots() = { { media.getFullPathName() + "/", true } };
    juce::StringArray lines;
    for (int i = 0; i < 3; ++i)
        lines.add (media.getFullPathName() + "/me/Drive/gone " + juce::String (i) + ".wav");
    for (int i = 0; i < 20; ++i)
        lines.add (takes[i].getFullPathName());
    writeList ("browser_recent.txt", lines.joinIntoString ("\r\n"));
    auto c = make();
    // The file has 23 lines, above the limit of 20 recents; offline entries do not use up places
    // in the visible list.
    EXPECT_EQ (c->offlineRecents.size(), 3);
    EXPECT_EQ (c->recents.size(), 20);
    c->noteRecent (takes[20]);
    settle (*c);
    onDisk = FileBrowserPanel::ListFile::readLines (listFile ("browser_recent.txt"));
    // Take 20 comes in at the front and one older take drops out, so 20 reachable files and 3
    // offline ones remain.
    EXPECT_EQ (onDisk.size(), 23);
    EXPECT_EQ (onDisk[0], takes[20].getFullPathName());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (onDisk.contains (lines[i])) << lines[i];
    EXPECT_EQ (c->recents.size(), 20);
    for (auto& shown : c->recents)
        EXPECT_FALSE (shown.isAChildOf (media)) << shown.getFullPathName();
}

TEST_F (DawBrowserListFiles, FirstStartPlacesAndFolds)
{
    // Both folders have to exist before the first panel is made, because that panel writes the
    // default places.
    const auto music = folderInHome ("Music"), downloads = folderInHome ("Downloads");
    // If the music folder resolved to somewhere outside the temporary home, the default places
    // below could not match.
    ASSERT_EQ (dawpaths::musicFolder(), music);
    {
        auto p = make();
        EXPECT_EQ (bytesOf ("browser_places.txt"), music.getFullPathName() + "\r\n" + downloads.getFullPathName());
        EXPECT_EQ (paths (p->places), juce::StringArray (music.getFullPathName(), downloads.getFullPathName()));
        EXPECT_FALSE (listFile ("browser_folds.txt").exists()) << "nothing is written until a fold changes";

        // Folding a section writes it, and a new panel reads it back folded.
        p->showTab (1);
        // The section starts unfolded, so one toggle folds it. Folded sections are stored under
        // their plain key, unfolded folders with "open:" in front.
        p->toggleSection ("fam:DYNAMICS");
        EXPECT_TRUE (FileBrowserPanel::ListFile::readLines (listFile ("browser_folds.txt")).contains ("fam:DYNAMICS"));
    }
    EXPECT_TRUE (make()->closedSections.contains ("fam:DYNAMICS"));

    // A present but empty places file: no places and no defaults.
    writeList ("browser_places.txt", "");
    // Only a missing file brings the defaults, so a user who has removed every place does not get
    // them back at the next start.
    EXPECT_TRUE (make()->places.isEmpty());
    EXPECT_EQ (bytesOf ("browser_places.txt"), "");

    // "open:" alone adds an empty key and changes no visible row.
    juce::StringArray labelsWithout, labelsWith;
    writeList ("browser_folds.txt", "fam:DYNAMICS");
    {
        auto p = make();
        // The sign after the label records the fold state, so a row that merely opened or closed
        // would also make the lists differ.
        for (auto& r : p->treeList.items)
            labelsWithout.add (r.label + (r.open ? "+" : "-"));
    }
    writeList ("browser_folds.txt", "open:\r\nfam:DYNAMICS");
    {
        auto p = make();
        EXPECT_TRUE (p->openFolders.contains (""));
        for (auto& r : p->treeList.items)
            labelsWith.add (r.label + (r.open ? "+" : "-"));
    }
    EXPECT_EQ (labelsWith, labelsWithout);

    // A place that is now a file, or missing, is no longer shown and leaves at the next save.
    const auto asFile = home().getChildFile ("NowAFile");
    ASSERT_TRUE (asFile.replaceWithText ("x"));
    writeList ("browser_places.txt", music.getFullPathName() + "\r\n" + asFile.getFullPathName() + "\r\n"
                                     + home().getChildFile ("Gone").getFullPathName());
    auto p = make();
    EXPECT_EQ (paths (p->places), juce::StringArray (music.getFullPathName()));
    // placePaths keeps the lines as read, while places holds just the ones that turned out to be
    // folders.
    EXPECT_EQ (p->placePaths.size(), 3) << "still in the file until the next save";
    // Adding a place saves the list, and the file and the missing path go with it. A place on an
    // unmounted volume would be kept instead.
    p->addPlace (downloads);
    EXPECT_EQ (bytesOf ("browser_places.txt"), music.getFullPathName() + "\r\n" + downloads.getFullPathName());

    // A cancelled chooser changes nothing; a folder already a place only unfolds.
    juce::File answer;
    // Stands in for the folder dialog and answers at once. The answer is captured by reference so
    // the test can change it between calls; an empty File means cancelled.
    p->chooseFolder = [&answer] (std::function<void (const juce::File&)> done) { done (answer); };
    // Folds the music folder in memory, so that the unfolding by the second call can be seen.
    p->openFolders.removeString (music.getFullPathName());
    const auto before = bytesOf ("browser_places.txt");
    p->addFolderPlace();
    EXPECT_EQ (bytesOf ("browser_places.txt"), before);
    EXPECT_EQ (p->places.size(), 2);
    answer = music;
    p->addFolderPlace();
    EXPECT_EQ (bytesOf ("browser_places.txt"), before);
    EXPECT_EQ (p->places.size(), 2);
    EXPECT_TRUE (p->openFolders.contains (music.getFullPathName()));
    EXPECT_TRUE (FileBrowserPanel::ListFile::readLines (listFile ("browser_folds.txt")).contains ("open:" + music.getFullPathName()));
}

TEST_F (DawBrowserListFiles, SampleFoldersAreOfferedOnce)
{
    const auto splice = folderInHome ("Splice");
    juce::Array<juce::File> adopted;
    {
        // Not built with make(), which would settle before the callback is set and so miss the
        // adoption.
        auto p = std::make_unique<FileBrowserPanel> (song);
        p->onSourceAdopted = [&adopted] (const juce::File& f) { adopted.add (f); };
        settle (*p);
        EXPECT_EQ (adopted, juce::Array<juce::File> (splice));
        EXPECT_TRUE (p->places.contains (splice));
        // The offer is recorded apart from the places. This line stays when the place is removed,
        // which keeps a later panel from adopting the folder again.
        EXPECT_EQ (bytesOf ("browser_sources_offered.txt"), splice.getFullPathName());
        EXPECT_TRUE (FileBrowserPanel::ListFile::readLines (listFile ("browser_places.txt")).contains (splice.getFullPathName()));

        // The documents' candidate does not exist yet: it waits.
        EXPECT_TRUE (p->pendingSources.contains (home().getChildFile ("Documents/Splice").getFullPathName()));
        p->removePlace (splice);
        EXPECT_FALSE (p->places.contains (splice));
    }

    // Emptied so that whatever it holds next was reported by the second panel.
    adopted.clear();
    auto p = std::make_unique<FileBrowserPanel> (song);
    p->onSourceAdopted = [&adopted] (const juce::File& f) { adopted.add (f); };
    settle (*p);
    EXPECT_TRUE (adopted.isEmpty()) << "removed from PLACES, it is not adopted again";
    EXPECT_FALSE (p->places.contains (splice));

    const auto later = home().getChildFile ("Documents/Splice");
    ASSERT_TRUE (later.createDirectory());
    // Loading the places again asks the disk about the waiting candidate, which exists by now.
    p->loadPlaces();
    settle (*p);
    EXPECT_EQ (adopted, juce::Array<juce::File> (later));
    EXPECT_TRUE (p->places.contains (later));
    EXPECT_EQ (bytesOf ("browser_sources_offered.txt"), splice.getFullPathName() + "\r\n" + later.getFullPathName());
}

TEST_F (DawBrowserListFiles, PathFactsComeFromTheAskingThread)
{
    using K = FileBrowserPanel::PathKind;
    const auto media = home().getChildFile ("media");
    ASSERT_TRUE (media.getChildFile ("me").createDirectory());
    // The two roots cover both layouts: with false the volume is the first folder below the root,
    // with true the second.
    FileBrowserPanel::volumeRoots() = { { "/Volumes/", false }, { media.getFullPathName() + "/", true } };
    const auto onDrive = media.getFullPathName() + "/me/Drive/Samples";
    const auto kick = audio ("kick.wav");

    struct Case { juce::String path; K kind; };
    // A path is offline when its volume's folder is absent, as with NoSuchDrive, and missing when
    // the volume is there but the path is not. For media/nobody just the user level is absent, so
    // no volume is named and it is missing. "/Volumes//Samples" has an empty volume name and is
    // missing as well.
    const Case cases[] = {
        { song.getFullPathName(), K::folder },
        { kick.getFullPathName(), K::file },
        { onDrive, K::offline },
        { media.getFullPathName() + "/me", K::folder },
        { media.getFullPathName() + "/nobody", K::missing },
        { song.getFullPathName() + "/nothing.wav", K::missing },
        { "/Volumes//Samples/x.wav", K::missing },
        { "/Volumes/NoSuchDrive/x.wav", K::offline },
    };
    for (const auto& c : cases)
        EXPECT_EQ ((int) FileBrowserPanel::askDisk (c.path).kind, (int) c.kind) << c.path;

    const auto answer = FileBrowserPanel::askDisk (kick.getFullPathName());
    EXPECT_EQ (answer.modified, kick.getLastModificationTime().toMilliseconds());
    EXPECT_EQ (answer.size, kick.getSize());
    // A folder has no size of its own and reports -1.
    EXPECT_EQ (FileBrowserPanel::askDisk (song.getFullPathName()).size, -1);

    // A place on the unmounted volume shows as an offline row and stays in its file.
    const auto music = folderInHome ("Music");
    writeList ("browser_places.txt", onDrive + "\r\n" + music.getFullPathName());
    {
        auto p = make();
        EXPECT_EQ (paths (p->offlinePlaces), juce::StringArray (onDrive));
        EXPECT_EQ (paths (p->places), juce::StringArray (music.getFullPathName()));
        bool offlineRow = false;
        for (auto& r : p->treeList.items)
            offlineRow = offlineRow || (r.key == onDrive && r.detail == "offline");
        EXPECT_TRUE (offlineRow);
        // This save drops the removed place and keeps the offline one, although it is not in
        // places.
        p->removePlace (music);
        EXPECT_EQ (bytesOf ("browser_places.txt"), onDrive);
    }

    ASSERT_TRUE (juce::File (onDrive).createDirectory());
    EXPECT_EQ ((int) FileBrowserPanel::askDisk (onDrive).kind, (int) K::folder) << "the volume came back";
    {
        auto p = make();
        EXPECT_EQ (paths (p->places), juce::StringArray (onDrive));
        EXPECT_TRUE (p->offlinePlaces.isEmpty());
    }

    // One asking thread at a time; what is asked meanwhile goes in the next batch.
    auto p = make();
    const auto a = audio ("a.wav"), b = audio ("b.wav"), c = audio ("c.wav");
    p->askPaths ({ a.getFullPathName() });
    ASSERT_TRUE (p->askBusy);
    // The message loop has not run since the first call, so that batch is still out. These paths
    // are queued, and the repeated one just once.
    p->askPaths ({ b.getFullPathName(), c.getFullPathName(), b.getFullPathName() });
    EXPECT_EQ (p->askQueue, juce::StringArray (b.getFullPathName(), c.getFullPathName()));
    settle (*p);
    for (auto& f : { a, b, c })
        EXPECT_EQ ((int) p->pathFacts[f.getFullPathName()].kind, (int) K::file) << f.getFullPathName();

    // A recent file whose size changed but whose time did not causes no refresh; a new time does.
    p->noteRecent (kick);
    settle (*p);
    const auto time = kick.getLastModificationTime();
    ASSERT_TRUE (kick.replaceWithText ("RIFF and more bytes"));
    // Rewriting the file changed its time as well; putting the old time back leaves the size as
    // the single difference.
    ASSERT_TRUE (kick.setLastModificationTime (time));
    // The text is a marker: a refresh clears the status line, so its survival shows that none took
    // place.
    p->statusLabel.setText ("untouched", juce::dontSendNotification);
    p->askPaths ({ kick.getFullPathName() });
    settle (*p);
    EXPECT_EQ (p->statusLabel.getText(), "untouched") << "no refresh";
    // The new size is still recorded, even though nothing was refreshed.
    EXPECT_EQ (p->fileStats[kick.getFullPathName()].size, kick.getSize());
    ASSERT_TRUE (kick.setLastModificationTime (time + juce::RelativeTime::seconds (10)));
    p->askPaths ({ kick.getFullPathName() });
    settle (*p);
    EXPECT_EQ (p->statusLabel.getText(), "") << "the refresh clears the status line";
}
