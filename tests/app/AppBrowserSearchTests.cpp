// The Samples search: kinds by file and folder name, the tempo and KEY chips, the groups and
// their caps, the walk's entry limit with its messages, the query delay, stale results, the
// project scope and the re-query entry points; on generated folders and a directory reader
// that can feed a folder of 30 000 entries.
#include "daw/content/FileBrowserPanel.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <atomic>
#include <memory>
#include <set>

namespace
{
    // Gives each test a temporary Song folder and, once makePanel is called, a panel on it. The
    // tests set the panel's fields and callbacks directly, start a query with search or
    // applySearch, wait with settle and read the rows back through files and headers.
    class AppBrowserSearch : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            song = folderInHome ("Song");
        }

        void TearDown() override
        {
            // Lets running jobs finish before the panel they work for goes away. A test that
            // failed before makePanel has no panel to wait for.
            if (panel != nullptr)
                settle();
            panel.reset();
            // The reader is shared by all panels, so a fake one left in place would feed the next
            // test. It is cleared after the panel is gone.
            FileBrowserPanel::directoryReader() = nullptr;
            TempHomeTest::TearDown();
        }

        // Kept out of SetUp so that a test can lay out its files before the panel first looks at
        // the folder.
        void makePanel()
        {
            panel = std::make_unique<FileBrowserPanel> (song);
            panel->setBounds (0, 0, 260, 700);
            settle();
        }

        /** Waits until no search, length, listing or disk job is out. */
        void settle()
        {
            // All five conditions have to hold at the same moment, because one job can start
            // another: a finished length job runs the search again.
            ASSERT_TRUE (qtest::pumpUntil ([this]
            {
                return ! panel->searchBusy && ! panel->durationJobBusy && panel->lengthAsks.empty() && ! panel->dirJobBusy && ! panel->askBusy;
            }, 20000));
        }

        /** Searches for the text (typed into the box without its delay) and waits for the answer. */
        juce::StringArray search (const juce::String& text)
        {
            // Setting the text without a change message leaves the typing delay out of play, so
            // reQuery is what starts the search.
            panel->searchBox.setText (text, false);
            panel->reQuery();
            settle();
            return files();
        }

        // Labels in the order shown. Tests that do not care about the order sort them first.
        juce::StringArray files() const
        {
            juce::StringArray out;
            for (auto& r : panel->searchList.items)
                if (! r.header)
                    out.add (r.label);
            return out;
        }

        juce::StringArray headers() const
        {
            juce::StringArray out;
            for (auto& r : panel->searchList.items)
                if (r.header)
                    out.add (r.label);
            return out;
        }

        // Writes a single letter, not audio, which is enough where a test goes by names. Files
        // whose length matters are written with the audio generator instead.
        juce::File file (const juce::String& relative, const juce::File& dir = {})
        {
            auto f = (dir == juce::File() ? song : dir).getChildFile (relative);
            f.getParentDirectory().createDirectory();
            EXPECT_TRUE (f.replaceWithText ("x"));
            return f;
        }

        static juce::String dot() { return juce::String::fromUTF8 (" \xc2\xb7 "); }
        static juce::String narrow() { return juce::String::fromUTF8 (" \xe2\x80\x94 narrow the search or pick a smaller folder"); }

        juce::File song;
        std::unique_ptr<FileBrowserPanel> panel;
    };

    /** A reader that feeds one folder as 30 000 audio files of 2 KB, holds its first read of
        that folder until let go, and counts what it hands over. */
    struct HugeBrowserFolder
    {
        // The folder and the prefix stay the first two members, since the tests fill them by
        // position, as in { folder, "b" }.
        juce::File folder;
        juce::String prefix = "x";
        // A manual-reset event: once signalled it stays open until reset. It is held by shared
        // pointer, like the two values below, so the reader's copies and the test act on the same
        // one.
        std::shared_ptr<juce::WaitableEvent> gate = std::make_shared<juce::WaitableEvent> (true);
        std::shared_ptr<std::atomic<bool>> holdFirst = std::make_shared<std::atomic<bool>> (false);
        // Stays at -1 until the held read has ended, so 0 or more tells the test that it is over.
        std::shared_ptr<std::atomic<int>> firstDelivered = std::make_shared<std::atomic<int>> (-1);

        FileBrowserPanel::DirReader reader() const
        {
            // Captures copies and shared pointers rather than this, so the reader can outlive the
            // struct it came from.
            return [folder = folder, prefix = prefix, gate = gate, holdFirst = holdFirst, firstDelivered = firstDelivered]
                   (const juce::File& f, const std::function<bool (const FileBrowserPanel::DirEntry&)>& visit)
            {
                if (f != folder)
                {
                    FileBrowserPanel::readDirectory (f, visit);
                    return;
                }

                // The exchange lets exactly one read take the hold, even when two arrive together.
                // The flag falling back to false also tells the test that the walk has reached the
                // folder.
                const bool held = holdFirst->exchange (false);
                if (held)
                    gate->wait (20000);

                int delivered = 0;
                for (int i = 0; i < 30000; ++i)
                {
                    // Counted before the visit, so the entry at which the visitor stops the walk
                    // is included.
                    ++delivered;
                    if (! visit ({ folder.getChildFile (prefix + juce::String (i) + ".wav"), false, false, 1000, 2048 }))
                        break;
                }

                // Later, unheld reads of the same folder must not overwrite the number the test
                // waits for.
                if (held)
                    firstDelivered->store (delivered);
            };
        }
    };
}

TEST_F (AppBrowserSearch, KindsComeFromTheNameAndTwoParentFolders)
{
    // The word may begin a longer one, as in "Bassoon" and "subtle", but not sit inside one, as in
    // "abass". "loop2.wav" gets its kind from the folder two levels up; "far.wav" is three levels
    // down and gets none, and the text file is not audio.
    for (auto* name : { "sub_kick.wav", "808 boom.wav", "Reese.aif", "pad.wav", "subtle pad.wav", "Bassoon.flac",
                        "abass.wav", "bass notes.txt", "Sub Bass Loops/Deeper/loop2.wav", "Sub Bass Loops/Deeper/Deepest/far.wav" })
        file (name);
    // Two real recordings of 65 s and 8 s. Both turn up below, so the kind does not depend on the
    // length.
    for (auto [name, seconds] : { std::pair<const char*, double> { "Bass 01.wav", 65.0 }, { "Sub Bass Loops/loop1.wav", 8.0 } })
        ASSERT_TRUE (qtest::audio::write (song.getChildFile (name), qtest::audio::sine (55.0, 0.3f, seconds, 8000.0), 8000.0, 16));
    makePanel();

    // Toggles without a notification and then calls the handler by hand, so it runs once.
    panel->bassChip.setToggleState (true, juce::dontSendNotification);
    panel->bassChip.onClick();
    settle();
    EXPECT_EQ (panel->kindMask, 2);
    auto found = files();
    // A case-sensitive sort: digits come first, then capitals, then small letters, as in the
    // expected list.
    found.sort (false);
    EXPECT_EQ (found, juce::StringArray ({ "808 boom.wav", "Bass 01.wav", "Bassoon.flac", "Reese.aif", "loop1.wav", "loop2.wav",
                                           "sub_kick.wav", "subtle pad.wav" }));
    EXPECT_EQ (headers(), juce::StringArray ("SONG" + dot() + "8"));

    // The picture of the search as the panel shows it.
    panel->setBounds (0, 0, 260, 420);
    auto img = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (qtest::x11::saveScreenshotImage (img, "browser-search-bass.png"));

    struct KindCase { const char* path; int bits; };
    // The kinds are bits that add up: "Kick_808" is 1 + 2 = 3. The paths need not exist, as the
    // names alone decide. With one more folder in between, "Drums" is three levels up and no
    // longer counts.
    const KindCase kinds[] = {
        { "/s/Kick_808.wav", 3 }, { "/s/Vocal Chop.wav", 4 }, { "/s/Riser (long).wav", 8 }, { "/s/pad.wav", 0 },
        { "/s/[hat]x.wav", 1 }, { "/Drums/One Shots/thing.wav", 1 }, { "/Drums/One Shots/Deep/thing.wav", 0 },
        { "/s/Ambient-Texture.ogg", 8 }, { "/s/snapshot.wav", 1 }, { "/s/choir.vox.wav", 4 },
    };
    for (const auto& k : kinds)
        EXPECT_EQ (FileBrowserPanel::fileKind (juce::File (k.path)), k.bits) << k.path;
}

TEST_F (AppBrowserSearch, TheTempoAndKeyChips)
{
    for (auto* name : { "t60.wav", "t119.wav", "t121.5.wav", "t240.wav", "t247.wav", "t116.wav", "t125.wav", "none.wav",
                        "C maj.wav", "A min.wav", "E min.wav", "plain.wav" })
        file (name);
    makePanel();

    double tempo = 120.0;
    // Takes the tempo from the name: "t121.5.wav" loses the "t" and the extension and gives 121.5.
    // 0 stands for no tempo.
    panel->bpmForFile = [] (const juce::File& f, double)
    {
        const auto n = f.getFileName();
        return n.startsWith ("t") ? n.substring (1).dropLastCharacters (4).getDoubleValue() : 0.0;
    };
    panel->songTempo = [&tempo] { return tempo; };
    // "C maj" and "A min" both carry 0, like the song, while "E min" carries 7. An empty answer
    // means the file has no key.
    panel->keyForFile = [] (const juce::File& f) -> FileBrowserPanel::KeyInfo
    {
        const auto n = f.getFileNameWithoutExtension();
        if (n == "C maj") return { "C", 0 };
        if (n == "A min") return { "Am", 0 };
        if (n == "E min") return { "Em", 7 };
        return {};
    };
    panel->songKey = [] { return FileBrowserPanel::KeyInfo { "C", 0 }; };

    panel->tempoMatch = true;
    auto found = search ({});
    found.sort (false);
    // Half and double tempo count as matches: 60 and 240 fit a song at 120. 247 halves to 123.5,
    // about 2.9 % off, and passes; 116 is 3.3 % off and 125 is 4.2 % off, and both fail.
    EXPECT_EQ (found, juce::StringArray ({ "t119.wav", "t121.5.wav", "t240.wav", "t247.wav", "t60.wav" }));

    // Each chip is switched off before the next is tried, so the results show one filter at a
    // time.
    panel->tempoMatch = false;
    panel->loopsOnly = true;
    EXPECT_EQ (search ({}).size(), 7) << "LOOPS: every file with a tempo";

    panel->loopsOnly = false;
    panel->keyMatch = true;
    found = search ({});
    found.sort (false);
    EXPECT_EQ (found, juce::StringArray ({ "A min.wav", "C maj.wav" }));

    // Without the callbacks the chips let nothing pass.
    panel->keyForFile = nullptr;
    EXPECT_TRUE (search ({}).isEmpty());
}

TEST_F (AppBrowserSearch, GroupsCapsAndTheEntryLimit)
{
    makePanel();

    // 600 matching favourites fill one group of 500; nothing else gets room.
    panel->favorites.clear();
    // These files are never created; searchItems builds its rows from the lists it is given.
    for (int i = 0; i < 600; ++i)
        panel->favorites.add (song.getChildFile ("fav " + juce::String (i) + ".wav"));
    panel->recents = { song.getChildFile ("fav recent.wav") };
    std::vector<FileBrowserPanel::RootFiles> roots { { song, { { song.getChildFile ("fav root.wav"), 1, 10 } } } };
    const auto rows = panel->searchItems ("fav", roots, false);
    // One header and 500 files.
    ASSERT_EQ (rows.size(), 501u);
    EXPECT_EQ (rows[0].label, "FAVORITES" + dot() + "500");
    int headerCount = 0;
    for (auto& r : rows)
        headerCount += r.header ? 1 : 0;
    // The recent file and the root's file match "fav" too, but get neither a row nor a header once
    // the 500 are used up.
    EXPECT_EQ (headerCount, 1);
    EXPECT_TRUE (panel->searchItems ({}, roots, false).empty()) << "no query, no rows";
    // Removed so that the searches below find nothing among them.
    panel->favorites.clear();
    panel->recents.clear();
    settle();

    // A folder of 30 000 entries: the walk looks at 19999 of them.
    HugeBrowserFolder huge { folderInHome ("Huge") };
    std::vector<FileBrowserPanel::Hit> hits;
    bool partial = false;
    // Called directly with its own reader, so the walk runs here and the results are ready when it
    // returns.
    FileBrowserPanel::enumerateAudioUnder (huge.folder, song, hits, partial, huge.reader());
    EXPECT_TRUE (partial);
    EXPECT_EQ (hits.size(), 19999u);

    // From here on the panel's own searches go through the same reader.
    FileBrowserPanel::directoryReader() = huge.reader();
    file ("kick.wav");
    panel->places = { huge.folder };
    struct StatusCase { const char* text; bool withHuge; juce::String status; };
    const StatusCase statuses[] = {
        { "x1", true, "Showing partial matches" + narrow() },
        { "nothing", true, "No samples match in what was searched" + narrow() },
        { "nothing", false, "No samples match" },
        { "kick", false, "" },
    };
    for (const auto& c : statuses)
    {
        panel->places = c.withHuge ? juce::Array<juce::File> (huge.folder) : juce::Array<juce::File>();
        search (c.text);
        EXPECT_EQ (panel->statusLabel.getText(), c.status) << c.text;
        // Tells whether the walk was cut short, not whether anything matched: "nothing" in the
        // huge folder is partial with no rows at all.
        EXPECT_EQ (panel->searchPartial, c.withHuge) << c.text;
    }

    // An unmeasured file of known size shows its size.
    panel->places = { huge.folder };
    search ("x1");
    ASSERT_GE (panel->searchList.items.size(), 2u);
    // Row 0 is the header, so row 1 is the first file. The size is the 2048 bytes the reader
    // reported, as these files do not exist on disk.
    EXPECT_EQ (panel->searchList.items[1].detail, juce::File::descriptionOfSizeInBytes (2048));
    // The song's kick.wav does not match "x1", so all rows but the header belong to this one
    // group.
    EXPECT_EQ (panel->searchList.items[0].label, "HUGE" + dot() + juce::String ((int) panel->searchList.items.size() - 1));
}

TEST_F (AppBrowserSearch, TypingWaitsAndAStaleResultNeverLands)
{
    makePanel();
    const int before = panel->searchGeneration;
    juce::Array<double> changes;
    // The capture takes the panel's own handler before the assignment replaces it, so the wrapper
    // can note the time and then pass the change on.
    panel->searchBox.onTextChange = [this, &changes, typed = panel->searchBox.onTextChange]
    {
        changes.add (juce::Time::getMillisecondCounterHiRes());
        typed();
    };
    for (auto* text : { "k", "ki", "kic" })
    {
        const int seen = changes.size();
        panel->searchBox.setText (text, true);
        // The box announces a change through the message queue, so the next key waits until this
        // one has been handled.
        ASSERT_TRUE (qtest::pumpUntil ([&] { return changes.size() > seen; }, 5000));
        EXPECT_EQ (panel->searchGeneration, before) << text;
    }
    // Checks the test's own pace. Had the keys come further apart, the delay could have run out
    // between them and more than one search would be right.
    EXPECT_LT (changes[1] - changes[0], 180.0) << "the keys came within the delay of each other";
    EXPECT_LT (changes[2] - changes[1], 180.0);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return panel->searchGeneration != before; }, 5000));
    // Measured from the last key, which shows that each key starts the delay afresh. The limit
    // sits a little below 180 to allow for the timer's coarseness.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - changes.getLast(), 170.0);
    settle();
    EXPECT_EQ (panel->searchGeneration, before + 1) << "one search for three keys";
    EXPECT_FALSE (panel->isTimerRunning());

    // A search held in a huge place is overtaken by a newer one, whose rows stay.
    HugeBrowserFolder huge { folderInHome ("Slow"), "b" };
    // Arms the hold before the search starts, so the first walk stops on entering the folder,
    // before it delivers any entry.
    huge.holdFirst->store (true);
    huge.gate->reset();
    FileBrowserPanel::directoryReader() = huge.reader();
    panel->places = { huge.folder };
    panel->searchBox.setText ("a", false);
    panel->applySearch ("a");
    // Waits until the walk is truly inside the folder. A second search started earlier could take
    // the hold in its place.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return ! huge.holdFirst->load(); }, 20000)) << "the first walk is held in the place";
    panel->searchBox.setText ("b1", false);
    panel->applySearch ("b1");
    // The first walk is still held at this point, so the busy flag has to follow the newer search
    // and not wait for the old one.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return ! panel->searchBusy; }, 20000));
    const auto shown = files();
    ASSERT_FALSE (shown.isEmpty());

    huge.gate->signal();
    ASSERT_TRUE (qtest::sleepUntil ([&] { return huge.firstDelivered->load() >= 0; }, 20000));
    // Of 30000 entries, fewer than 100 get through, so the walk notices that it is outdated while
    // reading and not at the folder's end.
    EXPECT_LT (huge.firstDelivered->load(), 100) << "the superseded walk stops at its next entry";
    qtest::pumpFor (300);   // kept short: the superseded walk is to post nothing that changes the list
    EXPECT_EQ (files(), shown);
}

TEST_F (AppBrowserSearch, ScopeHousekeepingAndLinks)
{
    const auto place = folderInHome ("Place"), outside = folderInHome ("Elsewhere");
    file ("kick song.wav");
    file ("Rendered/kick rendered.wav");
    file ("kick p.wav", place);
    file ("Rendered/kick in place.wav", place);
    file ("Sub/kick inner.wav", place);
    const auto fav = file ("kick fav.wav", outside);
    makePanel();
    panel->places = { place };
    panel->favorites = { fav, place.getChildFile ("Sub"), outside };
    // Enters by hand that these favourites are folders, so the search roots do not depend on a
    // disk check having run.
    for (auto& f : { place.getChildFile ("Sub"), outside })
        panel->pathFacts[f.getFullPathName()].kind = FileBrowserPanel::PathKind::folder;

    EXPECT_EQ (panel->searchRoots(), juce::Array<juce::File> (song, place, outside)) << "a favourite folder inside a place is not walked twice";
    auto found = search ("kick");
    // PLACE counts 3: "kick p", the one in its Rendered folder and the one in Sub. "kick fav.wav"
    // is listed twice, as a favourite and under ELSEWHERE, whose folder is a favourite as well.
    EXPECT_EQ (headers(), juce::StringArray ("FAVORITES" + dot() + "1", "SONG" + dot() + "1", "PLACE" + dot() + "3", "ELSEWHERE" + dot() + "1"));
    EXPECT_FALSE (found.contains ("kick rendered.wav")) << "housekeeping folders hide inside the project";
    EXPECT_TRUE (found.contains ("kick in place.wav")) << "and are searched inside a place";

    // Narrows the search to the project, which drops the favourites' group as well as the places.
    panel->searchScopeProject (true);
    settle();
    EXPECT_EQ (panel->searchRoots(), juce::Array<juce::File> (song));
    EXPECT_EQ (headers(), juce::StringArray ("SONG" + dot() + "1"));
    EXPECT_EQ (files(), juce::StringArray ("kick song.wav"));

    // A link back to its own parent repeats the walk until the limit (Linux resolves at most
    // 40 links in one path, so the folder holds enough files to reach it before that).
    const auto loop = folderInHome ("Loop");
    // A pass through the link adds 1001 entries, so the limit of 19999 is reached in the 20th
    // pass, well before 40 links.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE (loop.getChildFile ("a" + juce::String (i) + ".wav").create());
    ASSERT_TRUE (loop.createSymbolicLink (loop.getChildFile ("again"), true));
    std::vector<FileBrowserPanel::Hit> hits;
    bool partial = false;
    FileBrowserPanel::enumerateAudioUnder (loop, song, hits, partial);
    EXPECT_TRUE (partial);
    // More than one pass's worth of files shows that the link was followed.
    EXPECT_GT (hits.size(), 1000u);
}

TEST_F (AppBrowserSearch, SessionFiltersAndLengthsRunTheQueryAgain)
{
    makePanel();
    double tempo = 120.0;
    juce::String key = "C";
    panel->songTempo = [&tempo] { return tempo; };
    panel->songKey = [&key] { return FileBrowserPanel::KeyInfo { key, 0 }; };
    // With an empty search box, the kind filter is what keeps a query active to be run again.
    panel->kindMask = 1;
    panel->refresh();
    settle();

    struct Case { int tab; double tempo; const char* key; bool again; };
    // The rows build on each other. From 120, a step to 120.4 is too small to matter, while 121.0
    // runs the query again, and so does the new key. Repeating the same values does nothing, nor
    // does a tempo change on the other tab.
    const Case cases[] = {
        { 0, 120.4, "C", false }, { 0, 121.0, "C", true }, { 0, 121.0, "Am", true }, { 0, 121.0, "Am", false },
        { 1, 130.0, "C", false },
    };
    for (const auto& c : cases)
    {
        if (panel->tab != c.tab)
            panel->showTab (c.tab);
        // Switching tabs can start work of its own, which has to be over before the generation is
        // read.
        settle();
        tempo = c.tempo;
        key = c.key;
        const int generation = panel->searchGeneration;
        // A planted text that a new run of the query overwrites, so a run can be seen even without
        // looking at the generation.
        panel->statusLabel.setText ("mark", juce::dontSendNotification);
        panel->refreshSessionFilters();
        EXPECT_EQ (panel->statusLabel.getText() != "mark", c.again) << c.tab << " " << c.tempo << " " << c.key;
        EXPECT_EQ (panel->searchGeneration != generation, c.again && c.tab == 0) << c.tab << " " << c.tempo;
        settle();
    }

    // A finished length job runs the active query again.
    const auto tone = song.getChildFile ("Tone.wav");
    // Real audio, since its length has to be measurable for the second search to happen.
    ASSERT_TRUE (qtest::audio::write (tone, qtest::audio::sine (220.0, 0.3f, 1.0, 44100.0), 44100.0, 16));
    panel->showTab (0);
    // Clears the kind filter, which "Tone" would not pass, and leaves the text as the query.
    panel->kindMask = 0;
    panel->searchBox.setText ("tone", false);
    const int first = panel->searchGeneration;
    panel->applySearch ("tone");
    settle();
    EXPECT_EQ (panel->searchGeneration, first + 2) << "the search, and once more when Tone.wav was measured";
    EXPECT_EQ (files(), juce::StringArray ("Tone.wav"));
    // The measured length has taken the place of the file size that an unmeasured file shows.
    EXPECT_EQ (panel->searchList.items[1].detail, "0:01");
}
