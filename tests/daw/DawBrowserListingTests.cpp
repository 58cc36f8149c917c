// The Samples tree's background work: listing jobs and the rule that leaves a hung listing
// behind, the tree poll, the names the tree hides, and the cache of audio lengths with the
// rows' detail texts; with a directory reader that can hold one folder back.
#include "daw/content/FileBrowserPanel.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

namespace
{
    /** A directory reader that reads the disk, records what it read, and holds the folders
        it was told to hold until they are let go. */
    struct HoldingBrowserReader
    {
        // Guards the record of reads, which a listing thread appends to while the test looks at
        // it.
        std::mutex lock;
        std::set<juce::String> held;
        juce::StringArray read;
        // A manual-reset event: one signal lets every waiting read through, and later reads pass
        // without waiting until it is reset.
        std::shared_ptr<juce::WaitableEvent> release = std::make_shared<juce::WaitableEvent> (true);

        // The returned function keeps a pointer to this object, so the object has to outlive every
        // job using the reader. It notes the folder before waiting, so a held folder shows up as
        // read while it still blocks.
        FileBrowserPanel::DirReader reader()
        {
            return [this] (const juce::File& folder, const std::function<bool (const FileBrowserPanel::DirEntry&)>& visit)
            {
                bool hold = false;
                {
                    // The lock ends with this block, before the wait; otherwise readSoFar() would
                    // block for as long as a folder is held.
                    std::lock_guard<std::mutex> g (lock);
                    read.add (folder.getFullPathName());
                    hold = held.count (folder.getFullPathName()) != 0;
                }
                // The wait ends after 20 seconds even without a signal, so a failed test cannot
                // leave its thread waiting forever.
                if (hold)
                    release->wait (20000);
                // The disk is read after the wait, so a held folder lists what it contains when it
                // is let go.
                FileBrowserPanel::readDirectory (folder, visit);
            };
        }

        // Returns a copy made under the lock, which the caller can go through while jobs keep
        // adding to the original.
        juce::StringArray readSoFar()
        {
            std::lock_guard<std::mutex> g (lock);
            return read;
        }
    };

    // Fixture for tests that drive a panel's background work by hand. They fill dirQueue or change
    // the disk, start the job or poll, and pump the message loop until its result has arrived. The
    // directory reader and the millisecond clock are replaced, so a test decides when a folder
    // hangs and how much time has passed.
    class DawBrowserListing : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            song = folderInHome ("Song");
            // Installed before a panel exists, so the panel's very first listings are recorded
            // too.
            FileBrowserPanel::directoryReader() = holding.reader();
        }

        // The order matters: held reads are let go so their jobs can end, the loop runs until the
        // panel's work is done, and the panel goes before the reader. The jobs use holding through
        // that reader.
        void TearDown() override
        {
            holding.release->signal();
            if (panel != nullptr)
                qtest::pumpUntil ([this] { return ! panel->dirJobBusy && ! panel->durationJobBusy && ! panel->treePollBusy; }, 10000);
            panel.reset();
            FileBrowserPanel::directoryReader() = nullptr;
            TempHomeTest::TearDown();
        }

        void makePanel()
        {
            panel = std::make_unique<FileBrowserPanel> (song);
            panel->setBounds (0, 0, 260, 700);
            // The panel's clock reads now, which moves when a test sets it. Timeouts of several
            // seconds are thereby checked to the millisecond without waiting.
            panel->millisecondCounter = [this] { return now; };
            idle();
        }

        void idle()
        {
            // An idle flag alone is not enough, because folders may still be queued for another
            // job. Length measuring and the tree poll are not covered; tests that need them wait
            // for them separately.
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! panel->dirJobBusy && panel->dirQueue.isEmpty() && ! panel->askBusy; }, 10000));
        }

        /** One tick of the panel's timer. */
        void tick() { static_cast<juce::Timer&> (*panel).timerCallback(); }

        // The files hold a single letter, so those with audio names are not playable; these tests
        // need their names alone.
        juce::File folderWith (const juce::String& name, std::initializer_list<const char*> files)
        {
            auto dir = folderInHome (name);
            for (auto* f : files)
                EXPECT_TRUE (dir.getChildFile (f).replaceWithText ("x"));
            return dir;
        }

        // Folders get a trailing slash, so one comparison covers order, names and kinds.
        static juce::StringArray names (const std::vector<FileBrowserPanel::Listed>& list)
        {
            juce::StringArray out;
            for (auto& l : list)
                out.add (l.file.getFileName() + (l.isFolder ? "/" : ""));
            return out;
        }

        juce::StringArray treeLabels() const
        {
            juce::StringArray out;
            for (auto& r : panel->treeList.items)
                out.add (r.label);
            return out;
        }

        // Declared before the panel and therefore destroyed after it, as the reader points into
        // this object.
        HoldingBrowserReader holding;
        juce::File song;
        std::unique_ptr<FileBrowserPanel> panel;
        int now = 1000;
    };
}

TEST_F (DawBrowserListing, AHungListingIsLeftBehindAndKeptWhenItReturns)
{
    makePanel();
    const auto a = folderWith ("A", { "a.wav" }), b = folderWith ("B", { "b.wav" }), c = folderWith ("C", { "c.wav" });
    holding.release->reset();
    holding.held = { b.getFullPathName() };

    // The queue is filled directly, so the folders do not have to be places in the tree.
    panel->dirQueue = { a.getFullPathName(), b.getFullPathName(), c.getFullPathName() };
    panel->fillDirsAsync();
    ASSERT_TRUE (panel->dirJobBusy);
    EXPECT_EQ (panel->dirsInFlight, juce::StringArray (a.getFullPathName(), b.getFullPathName(), c.getFullPathName()));
    EXPECT_TRUE (panel->dirQueue.isEmpty());
    // Holds on to the first job's own counter, as a later job may put another one in the panel.
    const auto firstProgress = panel->dirJobProgress;
    // A count of 1 means A has been read and the job is at B, where it blocks. Sleeping instead of
    // pumping keeps the panel from handling anything meanwhile.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return firstProgress->load() == 1; }, 10000)) << "the job reaches the second folder";

    // Ticks before 8000 ms leave the job alone; the first tick at 8000 ms parks the folder.
    struct TickCase { int at; bool parked; };
    // The job started with the clock at 1000, so the ticks see it 2500, 7999 and 8000 ms old, and
    // just the last one reaches the limit.
    for (auto t : { TickCase { 1000 + 2500, false }, TickCase { 1000 + 7999, false }, TickCase { 1000 + 8000, true } })
    {
        now = t.at;
        tick();
        EXPECT_EQ (panel->hungDirs.contains (b.getFullPathName()), t.parked) << t.at;
    }
    EXPECT_TRUE (panel->dirJobBusy) << "a new job lists the rest";
    // A is listed again although the first job had read it, because that job has not delivered its
    // result.
    EXPECT_EQ (panel->dirsInFlight, juce::StringArray (a.getFullPathName(), c.getFullPathName()));

    // C's listing arrives while B's thread is still blocked, so one hung folder does not hold up
    // the rest.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return panel->dirListings.count (c.getFullPathName()) != 0 && ! panel->dirJobBusy; }, 10000));
    EXPECT_EQ (panel->dirListings.count (b.getFullPathName()), 0u);
    EXPECT_TRUE (panel->hungDirs.contains (b.getFullPathName()));

    // A hung folder is not queued again while it is parked.
    panel->dirQueue = { b.getFullPathName() };
    panel->fillDirsAsync();
    EXPECT_FALSE (panel->dirJobBusy);

    // A newer job is out when the hung one returns: its folder gets the listing, the newer
    // job stays busy.
    const auto d = folderWith ("D", { "d.wav" });
    auto second = std::make_shared<juce::WaitableEvent> (true);
    // Wraps the recording reader so that D waits for its own event, leaving B and D to be released
    // separately. The shared pointer keeps that event alive for as long as the reader holds it.
    FileBrowserPanel::directoryReader() = [d, second, inner = holding.reader()] (const juce::File& f, const auto& visit)
    {
        if (f == d)
            second->wait (20000);
        inner (f, visit);
    };
    panel->dirQueue = { d.getFullPathName() };
    panel->fillDirsAsync();
    ASSERT_TRUE (panel->dirJobBusy);
    // Frees the first job's thread, blocked in B since the beginning, while D still holds the
    // newer job.
    holding.release->signal();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return panel->dirListings.count (b.getFullPathName()) != 0; }, 10000));
    EXPECT_EQ (names (panel->dirListings[b.getFullPathName()]), juce::StringArray ("b.wav"));
    EXPECT_FALSE (panel->hungDirs.contains (b.getFullPathName()));
    EXPECT_TRUE (panel->dirJobBusy) << "the late result leaves the newer job's flag alone";
    second->signal();
    idle();

    // A job that read everything but was not handled in time parks the last folder.
    panel->dirQueue = { a.getFullPathName(), c.getFullPathName() };
    panel->fillDirsAsync();
    const auto progress = panel->dirJobProgress;
    // With two folders the counter stops at 1, the index of the last one, whether or not that
    // folder has been read. Since the loop is not pumped, the finished result stays unhandled.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return progress->load() == 1; }, 10000));
    now += 8000;
    // Called directly instead of through a tick, so nothing else the timer does gets in between.
    // The folder at the counter's index, C, is parked.
    panel->abandonHungDirJob();
    EXPECT_EQ (panel->hungDirs, juce::StringArray (c.getFullPathName()));
    idle();
    EXPECT_TRUE (panel->hungDirs.isEmpty()) << "the late result releases it";
}

TEST_F (DawBrowserListing, ListingsAreSortedAndHideWhatTheTreeHides)
{
    auto place = folderWith ("Mixed", { "b.wav", "A.wav", ".hidden.wav", "notes.txt" });
    ASSERT_TRUE (place.getChildFile ("c").createDirectory());
    ASSERT_TRUE (place.getChildFile ("B2").createDirectory());
    ASSERT_TRUE (place.getChildFile (".git").createDirectory());

    // The project holds Recorded, chats and a Samples folder of two crop files.
    for (auto* name : { "Recorded", "chats", "Samples" })
        ASSERT_TRUE (song.getChildFile (name).createDirectory());
    // A Samples folder holding nothing but crop files stays hidden, so both files need names that
    // follow the crop rule.
    ASSERT_TRUE (song.getChildFile ("Samples/Pad crop.wav").replaceWithText ("x"));
    ASSERT_TRUE (song.getChildFile ("Samples/Pad crop 2.wav").replaceWithText ("x"));
    const auto empty = folderInHome ("Empty");
    // Hidden folders do not count, so the project has the same signature as an empty folder and
    // changes inside them cause no new listing.
    EXPECT_EQ (FileBrowserPanel::visibleListingSig (song), FileBrowserPanel::visibleListingSig (empty));
    EXPECT_EQ (FileBrowserPanel::visibleListingSig (song), 0);

    makePanel();
    panel->dirQueue = { place.getFullPathName() };
    panel->fillDirsAsync();
    idle();
    // Files and folders are sorted together without regard to case; b.wav precedes B2 because a
    // dot sorts before a digit. Dot names are left out, but the text file is listed.
    EXPECT_EQ (names (panel->dirListings[place.getFullPathName()]), juce::StringArray ({ "A.wav", "b.wav", "B2/", "c/", "notes.txt" }));

    auto labels = treeLabels();
    for (auto* hidden : { "Recorded", "chats", "Samples" })
        EXPECT_FALSE (labels.contains (hidden)) << hidden;

    // Once Samples holds an ordinary sound it shows, and it counts in the signature.
    ASSERT_TRUE (song.getChildFile ("Samples/Kick.wav").replaceWithText ("x"));
    EXPECT_NE (FileBrowserPanel::visibleListingSig (song), 0);
    // The project is queued by hand, so the test does not depend on when the timer next polls.
    panel->dirQueue = { song.getFullPathName() };
    panel->fillDirsAsync();
    idle();
    EXPECT_TRUE (treeLabels().contains ("Samples"));

    // The crop-name rule.
    struct CropCase { const char* name; bool crop; };
    // The name needs something before " crop" in lower case, then optionally a space and digits,
    // then .wav in either case. "1a" is not a number, "crop .wav" has a space with no number after
    // it, and "crop.wav" has nothing in front.
    const CropCase crops[] = {
        { "Pad crop.wav", true }, { "Pad crop.WAV", true }, { "Pad crop 12.wav", true }, { "Pad crop 1a.wav", false },
        { "Pad Crop.wav", false }, { "Pad crop .wav", false }, { "Pad crop.aif", false }, { "crop.wav", false },
    };
    for (const auto& c : crops)
        EXPECT_EQ (FileBrowserPanel::isSamplerCropName (c.name), c.crop) << c.name;
}

TEST_F (DawBrowserListing, ThePollPrimesFirstAndReListsOnAChange)
{
    const auto place = folderWith ("Place", { "one.wav" });
    ASSERT_TRUE (FileBrowserPanel::dataDir().createDirectory());
    // Written before the panel is made, because the panel reads its places when it is built.
    ASSERT_TRUE (FileBrowserPanel::dataDir().getChildFile ("browser_places.txt").replaceWithText (place.getFullPathName()));
    makePanel();
    // An open folder's contents are needed for its rows, so rebuilding the tree queues it for
    // listing.
    panel->openFolders.add (place.getFullPathName());
    panel->rebuildTree();
    idle();
    ASSERT_EQ (panel->dirListings.count (place.getFullPathName()), 1u);

    // The disk changed since the panel was built; the first poll still only primes.
    panel->stopTimer();
    ASSERT_TRUE (song.getChildFile ("new.wav").replaceWithText ("x"));
    // There is no earlier signature to compare with, so this poll stores the current one and lists
    // nothing, even though new.wav has just appeared.
    panel->pollTreeAsync();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! panel->treePollBusy; }, 10000));
    EXPECT_TRUE (panel->treeSignatureKnown);
    EXPECT_FALSE (panel->dirJobBusy);
    EXPECT_TRUE (panel->dirQueue.isEmpty());

    // An unchanged disk: nothing is listed again.
    panel->pollTreeAsync();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! panel->treePollBusy; }, 10000));
    EXPECT_FALSE (panel->dirJobBusy);
    EXPECT_TRUE (panel->dirQueue.isEmpty());

    // A file added to the place changes its time: every cached folder is listed again.
    ASSERT_TRUE (place.getChildFile ("two.wav").replaceWithText ("x"));
    // Moves the time well forward, so the change shows even where file times are coarse.
    ASSERT_TRUE (place.setLastModificationTime (place.getLastModificationTime() + juce::RelativeTime::seconds (5)));
    // Marks how much had been read before the poll, to tell its listings from the earlier ones.
    const auto readAt = holding.readSoFar().size();
    panel->pollTreeAsync();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! panel->treePollBusy; }, 10000));
    idle();
    const auto read = holding.readSoFar();
    juce::StringArray relisted;
    for (int i = readAt + 1; i < read.size(); ++i)
        relisted.add (read[i]);
    // Each cached folder has to be among the new reads, not just the one that changed.
    for (const auto& [folder, entries] : panel->dirListings)
        EXPECT_TRUE (relisted.contains (folder)) << folder;
    EXPECT_TRUE (treeLabels().contains ("two.wav"));
}

TEST_F (DawBrowserListing, AFileAddedInTheSecondOfTheLastPollStillShows)
{
    const auto place = folderWith ("Place", { "one.wav" });
    ASSERT_TRUE (FileBrowserPanel::dataDir().createDirectory());
    ASSERT_TRUE (FileBrowserPanel::dataDir().getChildFile ("browser_places.txt").replaceWithText (place.getFullPathName()));
    makePanel();
    // With the timer stopped, the polls in this test are the ones it starts itself.
    panel->stopTimer();
    panel->openFolders.add (place.getFullPathName());
    panel->rebuildTree();
    idle();
    ASSERT_FALSE (treeLabels().contains ("two.wav"));

    const auto second = place.getLastModificationTime();
    panel->pollTreeAsync();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! panel->treePollBusy; }, 10000));
    ASSERT_TRUE (panel->treeSignatureKnown);

    // A file lands in the folder within the same whole second as the poll that primed.
    ASSERT_TRUE (place.getChildFile ("two.wav").replaceWithText ("x"));
    // Puts the folder's time back to what the first poll saw. The new file can then not be noticed
    // by that time alone.
    ASSERT_TRUE (place.setLastModificationTime (second));
    // Makes sure the file system stored exactly the old time; otherwise the poll could succeed by
    // the easy route.
    ASSERT_EQ (place.getLastModificationTime(), second);

    panel->pollTreeAsync();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! panel->treePollBusy; }, 10000));
    idle();
    EXPECT_TRUE (treeLabels().contains ("two.wav")) << "the new file shows without a search";
}

TEST_F (DawBrowserListing, LengthsAreMeasuredOnceAndBounded)
{
    makePanel();
    const auto place = folderInHome ("Lengths");
    const auto tone = place.getChildFile ("Tone.wav"), broken = place.getChildFile ("Broken.wav"), mp3 = place.getChildFile ("Tone.mp3");
    ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (220.0, 0.3f, 1.0, 44100.0), 44100.0, 16));
    ASSERT_TRUE (broken.replaceWithText ("not audio"));
    juce::ChildProcess sox;
    // Needs the sox program; start() fails where it is not installed.
    ASSERT_TRUE (sox.start (juce::StringArray { "sox", "-n", "-r", "44100", mp3.getFullPathName(), "synth", "1.5", "sine", "440" }));
    sox.waitForProcessToFinish (20000);
    ASSERT_TRUE (mp3.existsAsFile()) << "sox writes MP3 files with libsox-fmt-mp3 (tools/setup.sh)";

    panel->places = { place };
    panel->openFolders.add (place.getFullPathName());
    panel->rebuildTree();
    idle();
    // Waits for the running job and for the lengths still to be asked, since one job may not cover
    // them all.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! panel->durationJobBusy && panel->lengthAsks.empty(); }, 10000));

    // A cached length belongs to a path together with its modification time, so a lookup has to
    // pass the file's current time.
    const auto timeOf = [] (const juce::File& f) { return f.getLastModificationTime().toMilliseconds(); };
    EXPECT_NEAR (panel->audioSecondsCached (tone, timeOf (tone)), 1.0, 1e-6);
    // The tone lasts 1.5 s, but MP3 encoding pads the sound, so the test asks for a plausible
    // length and not an exact one.
    EXPECT_GT (panel->audioSecondsCached (mp3, timeOf (mp3)), 1.0);
    // A file that cannot be read is remembered as 0, so it is not tried again at every rebuild. A
    // file with no entry gives -1 instead.
    EXPECT_EQ (panel->audioSecondsCached (broken, timeOf (broken)), 0.0) << "cached with 0";
    panel->rebuildTree();
    EXPECT_TRUE (panel->lengthAsks.empty()) << "nothing is asked again";
    bool toneShown = false;
    for (auto& r : panel->treeList.items)
        toneShown = toneShown || (r.label == "Tone.wav" && r.detail == "0:01");
    EXPECT_TRUE (toneShown) << "the finished job rebuilt the tree";

    // A changed file gets a new key and is measured again.
    ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (220.0, 0.3f, 2.0, 44100.0), 44100.0, 16));
    // A minute's difference guarantees a new key even if both versions were written within one
    // time stamp.
    ASSERT_TRUE (tone.setLastModificationTime (juce::Time (timeOf (tone) + 60000)));
    // Listing the folder again brings the file's new time to the panel, which then asks for its
    // length.
    panel->dirQueue = { place.getFullPathName() };
    panel->fillDirsAsync();
    idle();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! panel->durationJobBusy && panel->lengthAsks.empty(); }, 10000));
    EXPECT_NEAR (panel->audioSecondsCached (tone, timeOf (tone)), 2.0, 1e-6);
    EXPECT_NEAR (panel->audioSeconds (tone), 2.0, 1e-6);

    // 16385 measured files: the first goes, but only once no job is out.
    panel->durationCache.clear();
    panel->durationOrder.clear();
    const auto first = place.getChildFile ("gone 0.wav");
    // Pretends a job is out, which holds back the trimming while the cache is filled past its
    // limit.
    panel->durationJobBusy = true;
    // Counting from 0 up to and including the limit of 16384 gives 16385 files. None of them
    // exists, so each is cached under the time 0.
    for (int i = 0; i <= FileBrowserPanel::durationCacheMax(); ++i)
        panel->audioSeconds (place.getChildFile ("gone " + juce::String (i) + ".wav"));
    EXPECT_EQ ((int) panel->durationCache.size(), 16385);
    // Also needed for TearDown, which waits for this flag to drop.
    panel->durationJobBusy = false;
    panel->trimDurationCache();
    EXPECT_EQ ((int) panel->durationCache.size(), 16384);
    EXPECT_EQ (panel->audioSecondsCached (first, first.getLastModificationTime().toMilliseconds()), -1.0);
    // The entry for file 0 is gone from the order list as well, so file 1 is now the oldest.
    EXPECT_EQ (panel->durationOrder.front(), FileBrowserPanel::lengthKey (place.getChildFile ("gone 1.wav"), 0));
}

TEST_F (DawBrowserListing, DetailTexts)
{
    makePanel();
    struct Known { double bpm; bool tagged; juce::String key; };
    std::map<juce::String, Known> known {
        { "Loop 120 Am.wav", { 120.0, true, "Am" } },
        { "Hit.wav", { 119.6, false, {} } },
        { "Pad.wav", { 0.0, false, {} } },
    };
    // The three callbacks answer from the table by file name, so the texts depend on known values
    // and not on analysing files.
    panel->bpmForFile = [&known] (const juce::File& f, double) { return known[f.getFileName()].bpm; };
    panel->bpmIsTagged = [&known] (const juce::File& f) { return known[f.getFileName()].tagged; };
    panel->keyForFile = [&known] (const juce::File& f) { return FileBrowserPanel::KeyInfo { known[f.getFileName()].key, 9 }; };

    struct Case { const char* name; double seconds; const char* text; };
    // A tagged tempo is shown as it is, an untagged one is rounded with a sign in front: 119.6
    // becomes 120. A known key takes the place of the length, so 65.4 s does not appear in the
    // first row. A tempo of 0 is left out, 59.7 s rounds up to 1:00, and a length of 0 leaves the
    // text empty.
    const Case cases[] = {
        { "Loop 120 Am.wav", 65.4, "120 \xc2\xb7 Am" },
        { "Hit.wav", 3.2, "\xe2\x89\x88" "120 \xc2\xb7 0:03" },
        { "Pad.wav", 59.7, "1:00" },
        { "Pad.wav", 0.0, "" },
    };
    // The expected texts are UTF-8 bytes and need fromUTF8. In the table the sign and "120" are
    // separate literals, because the digits would otherwise be read as part of the hex escape.
    for (const auto& c : cases)
        EXPECT_EQ (panel->audioSub (song.getChildFile (c.name), c.seconds), juce::String::fromUTF8 (c.text)) << c.name;
}
