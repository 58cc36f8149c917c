// The rows every browser tab builds: devices, plug-ins with racks, pins and quarantine,
// grooves, the library's edits, peeked tracks and media, the Samples tree with its caps, and
// the drag descriptions they carry.
#include "daw/content/FileBrowserPanel.h"
#include "daw/look/PelPalette.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/X11.h"

#include <memory>

namespace
{
    using SectionRow = FileBrowserPanel::ItemList::Item;
    using SectionRows = std::vector<SectionRow>;

    // Gives every test a fresh panel on a "Song" folder in a temporary home. Tests write straight
    // into the panel's members (listings, pins, places, callbacks), call a row builder or
    // rebuildTree(), and then look rows up by label.
    class AppBrowserSections : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            // The base class goes first: folderInHome and the panel built on its result need the
            // home to be in place.
            TempHomeTest::SetUp();
            song = folderInHome ("Song");
            panel = std::make_unique<FileBrowserPanel> (song);
            panel->setBounds (0, 0, 260, 700);
        }

        // Joined with "|", these labels check content, order and the absence of extra rows in one
        // comparison, headers included.
        static juce::StringArray labels (const SectionRows& rows)
        {
            juce::StringArray out;
            for (auto& r : rows)
                out.add (r.label);
            return out;
        }

        // Returns the first match, header or not, as a pointer into the vector passed in. Look the
        // row up again after a rebuild when that vector is the panel's live list.
        static const SectionRow* find (const SectionRows& rows, const juce::String& label)
        {
            for (auto& r : rows)
                if (r.label == label)
                    return &r;
            return nullptr;
        }

        /** The label of the header that a row sits under. */
        static juce::String sectionOf (const SectionRows& rows, const juce::String& label)
        {
            // A row above the first header yields an empty string, which differs from the "(none)"
            // given for a label that is missing.
            juce::String header;
            for (auto& r : rows)
            {
                // Headers are tested first, so a header's own text is not taken for a row: asking
                // for it falls through to "(none)".
                if (r.header)
                    header = r.label;
                else if (r.label == label)
                    return header;
            }
            return "(none)";
        }

        // Section headers join title and count with this, so "OTHER" + dot() + "2" reads "OTHER ·
        // 2".
        static juce::String dot() { return juce::String::fromUTF8 (" \xc2\xb7 "); }

        /** Lists a folder in the listing cache. */
        void listed (const juce::File& folder, std::initializer_list<std::pair<const char*, bool>> entries)
        {
            // Indexing by full path creates the listing on first use. A second call for the same
            // folder appends to it and replaces nothing, and the entries need not exist on disk.
            auto& list = panel->dirListings[folder.getFullPathName()];
            for (auto [name, isFolder] : entries)
                list.push_back ({ folder.getChildFile (name), isFolder, isFolder ? 0 : 1000 });
        }

        juce::File song;
        std::unique_ptr<FileBrowserPanel> panel;
    };
}

TEST_F (AppBrowserSections, DevicesByFamilyAndSearch)
{
    // The exact match also shows that a device search returns bare rows with no family headers,
    // unlike the plug-in search, which keeps its section header.
    EXPECT_EQ (labels (panel->deviceItems ("rev")).joinIntoString ("|"), "IR Reverb|Reverb");
    EXPECT_EQ (labels (panel->deviceItems ("comp")).joinIntoString ("|"), "Compressor|Multiband Compressor");
    // Only labels and type keys are searched, not Duck's "SC" detail; the one match is the
    // synth, whose label "Synth (4OSC)" holds the letters.
    EXPECT_EQ (labels (panel->deviceItems ("sc")).joinIntoString ("|"), "Synth (4OSC)");

    panel->showTab (1);
    panel->toggleSection ("fam:DYNAMICS");
    // Copied, because the refresh() further down rebuilds the live list. Folding keeps the header
    // with its full count of 8 and drops the rows beneath it.
    const auto folded = panel->devicesList.items;
    EXPECT_NE (find (folded, "DYNAMICS" + dot() + "8"), nullptr);
    EXPECT_EQ (find (folded, "Gate"), nullptr);
    // The false suppresses the change message, so refresh() has to be called by hand. The search
    // then finds Gate although its family is still folded.
    panel->searchBox.setText ("gate", false);
    panel->refresh();
    EXPECT_NE (find (panel->devicesList.items, "Gate"), nullptr);
}

TEST_F (AppBrowserSections, PluginSections)
{
    panel->pluginPins = { "Pinned Verb" };
    // The values are name, format, maker and an instrument flag. An empty maker puts a plug-in
    // under OTHER, and a true flag puts "INST" before the format in the detail. The second list
    // names the quarantined ones.
    panel->setAvailablePlugins ({ { "Pinned Verb", "VST3", "Acme", false }, { "Acme Comp", "VST3", "Acme", false },
                                  { "Loose One", "LV2", "", false }, { "Loose Two", "VST3", "", true } },
                                { "Crashy" });
    const auto rows = panel->pluginItems ({});

    EXPECT_EQ (sectionOf (rows, "Pinned Verb"), juce::String::fromUTF8 ("\xe2\x98\x85 PINNED") + dot() + "1");
    EXPECT_EQ (sectionOf (rows, "Acme Comp"), "ACME" + dot() + "1") << "a pinned plug-in leaves its maker's group";
    EXPECT_EQ (sectionOf (rows, "Loose One"), "OTHER" + dot() + "2");
    EXPECT_EQ (sectionOf (rows, "Loose Two"), "OTHER" + dot() + "2");
    EXPECT_EQ (sectionOf (rows, "Crashy"), "QUARANTINED" + dot() + "1");
    EXPECT_EQ (sectionOf (rows, "Audio Effect Rack"), "RACKS" + dot() + "1");
    // Equal first and last positions mean one occurrence. Two misses would also be equal (-1 and
    // -1), but the section check above already proves the row is there.
    EXPECT_EQ (labels (rows).joinIntoString ("|").indexOf ("Crashy"), labels (rows).joinIntoString ("|").lastIndexOf ("Crashy"));

    const auto* crashy = find (rows, "Crashy");
    ASSERT_NE (crashy, nullptr);
    EXPECT_EQ (crashy->detail, juce::String::fromUTF8 ("right-click \xe2\x86\x92 trust"));
    EXPECT_TRUE (crashy->warn);
    // A quarantined row still shows, yet its drag description is empty, so it offers nothing to
    // drop.
    EXPECT_TRUE (crashy->drag.isEmpty());
    EXPECT_EQ (find (rows, "Loose Two")->detail, juce::String::fromUTF8 ("INST \xc2\xb7 VST3"));
    EXPECT_EQ (find (rows, "Loose One")->detail, "LV2");
    EXPECT_TRUE (find (rows, "Pinned Verb")->starred);
    EXPECT_EQ (find (rows, "Audio Effect Rack")->detail, "NEW");

    // A search that leaves the new rack out drops the RACKS section.
    const auto searched = panel->pluginItems ("loose");
    EXPECT_EQ (labels (searched).joinIntoString ("|"), "OTHER" + dot() + "2|Loose One|Loose Two");
}

TEST_F (AppBrowserSections, GroovesAndLibrary)
{
    panel->grooveNames = [] { return juce::StringArray { "Swing 16", "MPC 60", "Shuffle" }; };
    panel->groovesInSong = [] { return juce::StringArray { "MPC 60" }; };
    // "MPC 60" is in both lists and shows just under IN THIS SONG, which leaves POOL with two of
    // the three names.
    auto grooves = panel->grooveItems ({});
    EXPECT_EQ (sectionOf (grooves, "MPC 60"), "IN THIS SONG" + dot() + "1");
    EXPECT_EQ (sectionOf (grooves, "Swing 16"), "POOL" + dot() + "2");
    EXPECT_EQ (labels (grooves).joinIntoString ("|").indexOf ("MPC 60"), labels (grooves).joinIntoString ("|").lastIndexOf ("MPC 60"));

    FileBrowserPanel::LibraryItem longer { "m1", "Take", "wave", "recorded", "", 59.6, song.getChildFile ("take.wav") };
    FileBrowserPanel::LibraryItem empty { "m2", "Silence", "wave", "recorded", "", 0.0, song.getChildFile ("silence.wav") };
    FileBrowserPanel::LibraryItem half { "m3", "Half", "wave", "recorded", "", 2.5, song.getChildFile ("half.wav") };
    panel->libraryItems = { longer, empty, half };
    // The second argument is the id of the live edit: "e2" lights Alt and gives it the LIVE badge,
    // while Main keeps an empty one.
    panel->setLibraryEdits ({ { "e1", "Main", "" }, { "e2", "Alt", "" } }, "e2");
    panel->setPeekProject ("Other Song", juce::File ("/home/a/Song"), { { "Vox 2", "eq", juce::File ("/home/a/Song/Vox 2.wav") } });
    const auto rows = panel->libraryItemsAll ({});

    // Rounding to whole seconds comes before the split into minutes: 59.6 becomes 60 and reads
    // "1:00", not "0:60". A length of 0.0 adds no time at all, and 2.5 becomes 3.
    EXPECT_EQ (find (rows, "Take")->detail, "wave" + dot() + "1:00");
    EXPECT_EQ (find (rows, "Silence")->detail, "wave");
    EXPECT_EQ (find (rows, "Half")->detail, "wave" + dot() + "0:03") << "halves round away from zero";
    EXPECT_EQ (find (rows, "Alt")->badge, "LIVE");
    EXPECT_TRUE (find (rows, "Alt")->lit);
    EXPECT_TRUE (find (rows, "Main")->badge.isEmpty());
    EXPECT_TRUE (sectionOf (rows, "Vox 2").startsWith (juce::String::fromUTF8 ("PROJECT \xc2\xb7 Other Song")));
    // Keys start with the kind of row, so an edit, a media item and a peeked track stay distinct
    // even if their ids were equal. Edits and media use the id, peeked tracks the name.
    EXPECT_EQ (find (rows, "Alt")->key, "edit:e2");
    EXPECT_EQ (find (rows, "Vox 2")->key, "peek:Vox 2");
    EXPECT_EQ (find (rows, "Take")->key, "media:m1");
    EXPECT_TRUE (rows.front().header && rows.front().addable) << "EDITS has its add mark";
}

TEST_F (AppBrowserSections, DragDescriptions)
{
    auto kick = song.getChildFile ("kick.wav");
    listed (song, { { "kick.wav", false }, { "Loops", true } });
    panel->favorites = { song.getChildFile ("fav.wav") };
    panel->recents = { kick };
    panel->offlinePlaces = { juce::File ("/media/gone/Samples") };
    panel->rackPresetNames = [] { return juce::StringArray { "Bus Glue" }; };
    panel->grooveNames = [] { return juce::StringArray { "Swing 16" }; };
    panel->pluginPins = {};
    panel->setAvailablePlugins ({ { "Verb", "VST3", "Acme", false } }, { "Crashy" });
    panel->setLibraryEdits ({ { "e1", "Main", "" } }, "e1");
    panel->setPeekProject ("Other", juce::File ("/home/a/Song"), { { "Vox 2", "eq", {} } });
    panel->rebuildTree();

    SectionRows all = panel->treeList.items;
    // The tree's rows stay in front. As find() takes the first match, a label present in several
    // parts is judged by its earliest row.
    for (auto&& part : { panel->pluginItems ({}), panel->grooveItems ({}), panel->libraryItemsAll ({}), panel->deviceItems ({}) })
        all.insert (all.end(), part.begin(), part.end());

    struct Case { const char* label; juce::String drag; bool device; };
    // A drag reads "pelbrowser:", a kind, a colon and a payload: the full path for a file, the
    // type key for a device ("comp", not "Compressor"), the name for a plug-in or groove. The new
    // rack has nothing after its colon, which sets it apart from a preset such as "Bus Glue".
    // Headers, folders, offline places, edits and quarantined plug-ins carry an empty string.
    const Case cases[] = {
        { "kick.wav", "pelbrowser:file:" + kick.getFullPathName(), false },
        { "Compressor", "pelbrowser:device:comp", true },
        { "Drum Kit", "pelbrowser:instrument:drums", true },
        { "Verb", "pelbrowser:plugin:Verb", false },
        { "Audio Effect Rack", "pelbrowser:rack:", false },
        { "Bus Glue", "pelbrowser:rack:Bus Glue", false },
        { "Swing 16", "pelbrowser:groove:Swing 16", false },
        { "Vox 2", "pelbrowser:xtrack:/home/a/Song\nVox 2", false },
        { "PLACES", "", false },
        { "Loops", "", false },
        { "Favorites", "", false },
        { "Recent", "", false },
        { "Samples", "", false },
        { "Main", "", false },
        { "Crashy", "", false },
    };

    for (const auto& c : cases)
    {
        const auto* row = find (all, c.label);
        ASSERT_NE (row, nullptr) << c.label;
        EXPECT_EQ (row->drag, c.drag) << c.label;
    }

    // A newline parts the project folder from the track name, so the two can be split even though
    // "Vox 2" holds a space.
    const auto xtrack = find (all, "Vox 2")->drag.fromFirstOccurrenceOf ("pelbrowser:xtrack:", false, false);
    EXPECT_EQ (xtrack.upToFirstOccurrenceOf ("\n", false, false), "/home/a/Song");
    EXPECT_EQ (xtrack.fromFirstOccurrenceOf ("\n", false, false), "Vox 2");
}

TEST_F (AppBrowserSections, TreeDepthCapsPlacesAndQueues)
{
    // Ten levels under a place, every one unfolded and listed: rows stop at depth 8.
    auto place = folderInHome ("Place");
    panel->places = { place };
    panel->openFolders.add (place.getFullPathName());
    auto level = place;
    // Each pass lists one "sub" in the current folder and unfolds it, giving ten nested folders.
    // The data goes deeper than 8, so the depth limit is what ends the tree.
    for (int d = 0; d < 10; ++d)
    {
        listed (level, { { "sub", true } });
        level = level.getChildFile ("sub");
        panel->openFolders.add (level.getFullPathName());
    }
    listed (song, { { "Rendered", true }, { "chats", true }, { "Drums", true }, { "a.wav", false }, { "notes.txt", false } });
    panel->rebuildTree();
    auto rows = panel->treeList.items;

    int deepest = 0;
    for (auto& r : rows)
        deepest = juce::jmax (deepest, r.depth);
    EXPECT_EQ (deepest, 8);
    EXPECT_EQ (find (rows, "Rendered"), nullptr) << "housekeeping folders hide inside the project";
    EXPECT_EQ (find (rows, "chats"), nullptr);
    EXPECT_NE (find (rows, "Drums"), nullptr);
    EXPECT_NE (find (rows, "a.wav"), nullptr);
    // A file that is not audio gets no row, even though it is in the listing.
    EXPECT_EQ (find (rows, "notes.txt"), nullptr);

    // Inside a place a "Rendered" folder shows.
    panel->dirListings[place.getFullPathName()].push_back ({ place.getChildFile ("Rendered"), true, 0 });
    panel->rebuildTree();
    EXPECT_NE (find (panel->treeList.items, "Rendered"), nullptr);

    // An offline place is one row.
    panel->offlinePlaces = { juce::File ("/media/gone/Samples") };
    panel->rebuildTree();
    const auto* offline = find (panel->treeList.items, "Samples");
    ASSERT_NE (offline, nullptr);
    EXPECT_EQ (offline->detail, "offline");
    // Offline places come after everything else in the tree, including the open folders of the
    // places that are present.
    EXPECT_EQ (&panel->treeList.items.back(), offline);

    // While a listing job and a length job are out, an unlisted folder queues once and
    // lengths queue up to 128.
    panel->dirJobBusy = panel->durationJobBusy = true;
    // Clears whatever earlier rebuilds queued, so the check below sees this folder alone. The
    // second rebuild would add a duplicate if the queue did not look for one.
    panel->dirQueue.clear();
    panel->openFolders.add (song.getChildFile ("Drums").getFullPathName());
    panel->rebuildTree();
    panel->rebuildTree();
    EXPECT_EQ (panel->dirQueue.joinIntoString ("|"), song.getChildFile ("Drums").getFullPathName());

    auto many = folderInHome ("Many");
    panel->places.add (many);
    panel->openFolders.add (many.getFullPathName());
    auto& list = panel->dirListings[many.getFullPathName()];
    // The names all differ, so 300 separate lengths are wanted and the limit of 128 is what holds
    // the queue down.
    for (int i = 0; i < 300; ++i)
        list.push_back ({ many.getChildFile ("s" + juce::String (i) + ".wav"), false, 5 });
    panel->rebuildTree();
    EXPECT_EQ ((int) panel->lengthAsks.size(), 128);
}

TEST_F (AppBrowserSections, TreeStopsAtEightHundredRowsButKeepsItsAnchors)
{
    auto big = folderInHome ("Big");
    panel->openFolders.add (big.getFullPathName());
    auto& list = panel->dirListings[song.getFullPathName()];
    // The 900 files of the project folder use up the 800 rows before the places are reached, which
    // is why neither Big nor the offline X appears further down.
    for (int i = 0; i < 900; ++i)
        list.push_back ({ song.getChildFile ("t" + juce::String (i) + ".wav"), false, 1 });
    panel->favorites = { song.getChildFile ("fav.wav") };
    panel->recents = { song.getChildFile ("t1.wav") };
    panel->places = { big };
    panel->offlinePlaces = { juce::File ("/media/gone/X") };
    panel->rebuildTree();
    const auto& rows = panel->treeList.items;

    EXPECT_EQ ((int) rows.size(), 800 + 2) << "the Favorites and Recent rows come on top of the cap";
    EXPECT_EQ (rows[0].label, "PLACES");
    EXPECT_EQ (rows[1].badge, "PROJECT");
    EXPECT_NE (find (rows, "Favorites"), nullptr);
    EXPECT_NE (find (rows, "Recent"), nullptr);
    EXPECT_EQ (find (rows, "Big"), nullptr);
    EXPECT_EQ (find (rows, "X"), nullptr);

    // A length already known shows as the row's detail, with no new ask.
    panel->durationCache[FileBrowserPanel::lengthKey (song.getChildFile ("t0.wav"), 1)] = 65.0;
    // The cached key was made with 1, the same third value t0.wav has in the listing above. The 65
    // seconds then read "1:05".
    panel->rebuildTree();
    EXPECT_EQ (find (panel->treeList.items, "t0.wav")->detail, "1:05");
}

TEST_F (AppBrowserSections, AudioSubPartsAndHousekeepingNames)
{
    const juce::File f ("/x/Loop 120.wav");
    EXPECT_EQ (panel->audioSub (f, 65.0), "1:05");
    // A tempo of 120.5 shows as 120, so the half does not round up here as it does for lengths.
    panel->bpmForFile = [] (const juce::File&, double) { return 120.5; };
    EXPECT_EQ (panel->audioSub (f, 65.0), juce::String::fromUTF8 ("120 \xc2\xb7 1:05")) << "no tagging answer: no mark";
    panel->bpmIsTagged = [] (const juce::File&) { return false; };
    panel->keyForFile = [] (const juce::File&) { return FileBrowserPanel::KeyInfo { "Am", 0 }; };
    // An answer of "not tagged" puts the ≈ mark before the tempo. Once a key is known it takes the
    // place of the length, so the text still has two parts.
    EXPECT_EQ (panel->audioSub (f, 65.0), juce::String::fromUTF8 ("\xe2\x89\x88" "120 \xc2\xb7 Am"));
    // Both results are below zero and must not be read as lengths: a negative second argument
    // gives -2.0, a valid one with no cached length gives -1.0.
    EXPECT_EQ (panel->audioSecondsCached (f, -5), -2.0);
    EXPECT_EQ (panel->audioSecondsCached (f, 5), -1.0);

    // Case is ignored but the whole name must match: "IMPORTED" counts, while "Render", "chat" and
    // the empty name do not.
    for (auto* name : { "Archived", "exported", "IMPORTED", "Recorded", "Rendered", "chats", "runs" })
        EXPECT_TRUE (FileBrowserPanel::isHousekeepingName (name)) << name;
    for (auto* name : { "Render", "chat", "Drums", "" })
        EXPECT_FALSE (FileBrowserPanel::isHousekeepingName (name)) << name;
}

TEST_F (AppBrowserSections, DevicesAndPluginsTabsScreenshot)
{
    panel->pluginPins = { "Pinned Verb" };
    panel->rackPresetNames = [] { return juce::StringArray { "Bus Glue" }; };
    panel->setAvailablePlugins ({ { "Pinned Verb", "VST3", "Acme", false }, { "Acme Comp", "VST3", "Acme", false },
                                  { "Loose Synth", "LV2", "", true } },
                                { "Crashy" });

    for (int t : { 1, 2 })
    {
        panel->showTab (t);
        juce::Image img (juce::Image::ARGB, 260, 700, true);
        {
            // The inner scope ends the Graphics object, and with it any pending drawing, before
            // the image's pixels are read.
            juce::Graphics g (img);
            panel->paintEntireComponent (g, false);
        }
        // The image starts out fully transparent, so a panel that painted nothing would leave a
        // single colour in this top strip and fail.
        EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (img, { 0, 0, 260, 100 }));
        EXPECT_TRUE (qtest::x11::saveScreenshotImage (img, t == 1 ? "browser-devices.png" : "browser-plugins.png"));
    }
}
