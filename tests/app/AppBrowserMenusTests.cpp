// What the browser's rows do: the five context menus and the trust menu (their items, enabled
// states and separators, and what a choice does), the gesture actions of every list and the
// inline rename of a library edit.
#include "daw/content/FileBrowserPanel.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

#include <memory>

namespace browser_menus_tests
{
    using Item = FileBrowserPanel::ItemList::Item;

    // Text with an ellipsis, curly quotes or a dash is given as UTF-8 bytes, which juce::String's
    // plain char constructor does not accept.
    juce::String u8 (const char* s) { return juce::String::fromUTF8 (s); }

    /** The menu's items in order: "---" for a separator, "!" before a disabled item's text. */
    juce::StringArray menuLines (const juce::PopupMenu& menu)
    {
        juce::StringArray out;

        // The iterator does not enter submenus unless asked to, so the lines are those of the top
        // level only.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            out.add (item.isSeparator ? juce::String ("---") : (item.isEnabled ? juce::String() : juce::String ("!")) + item.text);
        }

        return out;
    }

    // Holds one panel on a Song folder. Its folder chooser is replaced, and the tests call the
    // lists' gesture callbacks and the menus' choose directly instead of sending mouse events.
    class AppBrowserMenus : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            song = folderInHome ("Song");
            p = std::make_unique<FileBrowserPanel> (song);
            p->setBounds (0, 0, 260, 700);
            // Stands in for the folder dialog, which would wait for a user. It counts the request
            // and answers at once with an empty file, so a test can see that a folder was asked
            // for.
            p->chooseFolder = [this] (std::function<void (const juce::File&)> done)
            {
                ++choosersAsked;
                done ({});
            };
        }

        // Writes a real audio file into the song folder. A failed write is recorded as a test
        // failure, but the file is still returned, so the test goes on.
        juce::File wav (const juce::String& name)
        {
            auto f = song.getChildFile (name);
            EXPECT_TRUE (qtest::audio::write (f, qtest::audio::sine (300.0, 0.4f, 0.5, 44100.0), 44100.0, 16));
            return f;
        }

        // Finds the first row with this label. When there is none, the failure lists all the
        // labels and an empty row comes back, so the caller keeps running on a row without key or
        // file.
        static Item rowOf (const std::vector<Item>& rows, const juce::String& label)
        {
            for (const auto& r : rows)
                if (r.label == label)
                    return r;

            juce::StringArray all;
            for (const auto& r : rows)
                all.add (r.label);
            ADD_FAILURE() << "no row " << label << " among " << all.joinIntoString ("|");
            return {};
        }

        // Looks by key, not label, and a missing row is a plain answer here, as a test may expect
        // the row to be gone.
        static bool hasRow (const std::vector<Item>& rows, const juce::String& key)
        {
            for (const auto& r : rows)
                if (r.key == key)
                    return true;

            return false;
        }

        juce::File song;
        // Held by pointer so that a test can destroy the panel halfway and then use a menu it
        // made.
        std::unique_ptr<FileBrowserPanel> p;
        int choosersAsked = 0;
    };
}

using namespace browser_menus_tests;

TEST_F (AppBrowserMenus, EveryMenuOffersItsItems)
{
    const auto place = folderInHome ("Samples");
    const auto other = folderInHome ("Elsewhere");
    // No such folder is created. The menu must offer a place whose drive is gone the same items as
    // one that is there, so that it can still be removed.
    const auto offline = juce::File ("/media/quorvel-test/Gone Drive/Kits");
    p->places.add (place);
    p->offlinePlaces.add (offline);
    const auto file = wav ("Kick.wav");

    Item recent;
    // Recent and Favorites are known by these reserved keys, where an ordinary folder row carries
    // its full path as the key.
    recent.key = "::recent";
    recent.folder = true;
    Item favouritesRow = recent;
    favouritesRow.key = "::favorites";
    auto folderRow = [] (const juce::File& f)
    {
        Item r;
        r.key = f.getFullPathName();
        r.file = f;
        r.folder = true;
        return r;
    };

    const auto reveal = juce::String ("Reveal in File Manager");
    const auto addFolder = u8 ("Add Folder\xe2\x80\xa6");

    // Each menu is built by a function, called only when its case is reached. The cases share one
    // panel and change it as they go, so their order matters: an empty Recent has to come before
    // the one with a file.
    struct Case { const char* name; std::function<FileBrowserPanel::RowMenu()> build; juce::StringArray lines; };
    const Case cases[] = {
        { "Recent, empty", [&] { return p->folderMenu (recent); }, { "!Clear Recent", "---", addFolder } },
        { "Recent, one file", [&] { p->noteRecent (file); return p->folderMenu (recent); }, { "Clear Recent", "---", addFolder } },
        { "Favorites, empty", [&] { return p->folderMenu (favouritesRow); }, { "!Clear Favorites", "---", addFolder } },
        { "a place", [&] { return p->folderMenu (folderRow (place)); },
          { "Add Folder to Favorites", reveal, "---", "Remove from Places", "---", addFolder } },
        { "an offline place", [&] { return p->folderMenu (folderRow (offline)); },
          { "Add Folder to Favorites", reveal, "---", "Remove from Places", "---", addFolder } },
        { "a favourite folder that is not a place", [&] { p->toggleFavorite (other); return p->folderMenu (folderRow (other)); },
          { "Remove Folder from Favorites", reveal, "---", addFolder } },
        { "a file, no callbacks", [&] { return p->fileMenu (file); },
          { "Add as Track", "!Set as Reference", "---", "Add to Favorites", reveal, "!Add to Library", "!Add as Sampler Instrument" } },
        { "a favourite file with the callbacks", [&]
          {
              // These three callbacks enable the three items that were disabled in the case
              // before. "Add as Track" is enabled in both cases, although its callback is never
              // set in this test.
              p->onSetReference = p->onAddToLibrary = p->onAddSampler = [] (const juce::File&) {};
              p->toggleFavorite (file);
              return p->fileMenu (file);
          },
          { "Add as Track", "Set as Reference", "---", "Remove from Favorites", reveal, "Add to Library", "Add as Sampler Instrument" } },
        { "a file that is gone", [&] { return p->fileMenu (song.getChildFile ("gone.wav")); }, {} },
        { "an edit", [&] { return p->editMenu ("e1"); }, { "Open", u8 ("Rename\xe2\x80\xa6"), "Duplicate", "Delete" } },
        { "a media item", [&] { return p->mediaMenu ("m1"); }, { "Import as Track", "Remove from Library" } },
        { "a peeked track", [&] { return p->peekMenu ("Vox"); }, { "Import into this project", "---", "Close project view" } },
        { "a groove", [&] { return p->grooveMenu ("MPC 60"); }, { "Apply to selected clip", u8 ("Export\xe2\x80\xa6"), "Delete from pool" } },
        { "a quarantined plug-in", [&] { return p->trustMenu ("Crashy"); },
          { u8 ("Trust \xe2\x80\x9c" "Crashy\xe2\x80\x9d \xe2\x80\x94 re-enable it") } },
    };

    // The lines are joined into one string so that a failure prints both menus whole. The file
    // that is gone must give an empty menu, which joins to an empty string.
    for (const auto& c : cases)
        EXPECT_EQ (menuLines (c.build().menu).joinIntoString ("|"), c.lines.joinIntoString ("|")) << c.name;
}

TEST_F (AppBrowserMenus, ChoicesActOnTheirCopiesAndNothingOnceThePanelIsGone)
{
    const auto file = wav ("Snare.wav");
    const auto place = folderInHome ("Loops");
    p->addPlace (place);
    p->noteRecent (file);
    juce::StringArray calls;
    // The callbacks append to one shared list, so the single comparison further down checks the
    // arguments, the order and that nothing was called twice.
    p->onAddFileAsTrack = [&] (const juce::File& f) { calls.add ("track " + f.getFileName()); };
    p->onAddSampler = [&] (const juce::File& f) { calls.add ("sampler " + f.getFileName()); };
    p->onDeleteEdit = [&] (const juce::String& id) { calls.add ("delete " + id); };
    p->onImportPeekTrack = [&] (const juce::File& dir, const juce::String& stem) { calls.add ("peek " + dir.getFileName() + "/" + stem); };
    p->onTrustPlugin = [&] (const juce::String& name) { calls.add ("trust " + name); };
    p->onExportGroove = [&] (const juce::String& name) { calls.add ("export " + name); };

    // "Add as Track" hands the file over without noting it as recent.
    const auto other = wav ("Hat.wav");
    // choose takes the id of an item, as if the user had picked it, without a popup being opened.
    p->fileMenu (other).choose (1);
    EXPECT_EQ (p->recents.indexOf (other), -1);
    p->fileMenu (other).choose (6);
    p->editMenu ("e7").choose (4);
    p->trustMenu ("Crashy").choose (1);
    p->grooveMenu ("Swing").choose (2);

    // The peek folder is read when the item is chosen.
    auto peek = p->peekMenu ("Bass");
    p->setPeekProject ("Other", folderInHome ("Other Song"), { { "Bass", "eq", {} } });
    peek.choose (1);
    EXPECT_EQ (calls.joinIntoString ("|"), "track Hat.wav|sampler Hat.wav|delete e7|trust Crashy|export Swing|peek Other Song/Bass");

    // "Close project view" empties the PROJECT section.
    p->showTab (3);
    ASSERT_TRUE (hasRow (p->libraryList.items, "peek:Bass"));
    // The menu made earlier is used a second time. The row has to leave the list that is showing,
    // and the stored tracks have to go with it.
    peek.choose (2);
    EXPECT_FALSE (hasRow (p->libraryList.items, "peek:Bass"));
    EXPECT_TRUE (p->peekTracks.empty());

    // "Clear Recent" and "Remove from Places" change the list files.
    Item recent;
    recent.key = "::recent";
    p->folderMenu (recent).choose (1);
    EXPECT_TRUE (p->recents.isEmpty());
    // Reads the file back from disk, since clearing only the list in memory would let the entries
    // return with the next panel.
    EXPECT_TRUE (FileBrowserPanel::ListFile::readLines (FileBrowserPanel::listFilePath ("browser_recent.txt")).isEmpty());
    Item placeRow;
    placeRow.key = place.getFullPathName();
    placeRow.file = place;
    placeRow.folder = true;
    // The ids are fixed and are not positions: "Remove from Places" is the third item that can be
    // chosen but has id 5, and "Add Folder" is the fourth with id 6.
    p->folderMenu (placeRow).choose (5);
    EXPECT_FALSE (p->places.contains (place));
    p->folderMenu (placeRow).choose (6);
    EXPECT_EQ (choosersAsked, 1);
    EXPECT_EQ (p->lastFolderTitle, "Add a sample folder");

    // A menu closing after its panel went does nothing.
    bool called = false;
    p->onAddFileAsTrack = [&called] (const juce::File&) { called = true; };
    // The menu has to be made while the panel exists. It outlives the panel, so choosing must
    // notice that the panel is gone before reaching for its callbacks.
    auto late = p->fileMenu (other);
    p.reset();
    late.choose (1);
    EXPECT_FALSE (called);
}

TEST_F (AppBrowserMenus, TreeAndSearchGestures)
{
    const auto kit = song.getChildFile ("Kit");
    ASSERT_TRUE (kit.createDirectory());
    const auto kick = wav ("Kick.wav");
    // Puts another file at the front of the recent list, so that Kick.wav can reach the front only
    // by being noted.
    p->noteRecent (wav ("Old.wav"));

    auto kitRow = [&] { Item r; r.key = kit.getFullPathName(); r.file = kit; r.folder = true; return r; };

    // A click opens a closed folder, a second closes it; a double-click leaves an open one open.
    ASSERT_FALSE (p->openFolders.contains (kit.getFullPathName()));
    p->treeList.onClick (kitRow());
    EXPECT_TRUE (p->openFolders.contains (kit.getFullPathName()));
    p->treeList.onClick (kitRow());
    EXPECT_FALSE (p->openFolders.contains (kit.getFullPathName()));
    p->treeList.onActivate (kitRow());
    // Activating twice tells opening from toggling: a toggle would leave the folder closed after
    // the second call.
    p->treeList.onActivate (kitRow());
    EXPECT_TRUE (p->openFolders.contains (kit.getFullPathName()));
    {
        // A second panel on the same song takes its folds from disk, so this shows that the change
        // was saved at once and not when the first panel closes.
        FileBrowserPanel again (song);
        EXPECT_TRUE (again.openFolders.contains (kit.getFullPathName())) << "kept in browser_folds.txt";
    }
    // The folder is open here, so this click closes it, and the closing must reach the file as
    // well.
    p->treeList.onClick (kitRow());
    {
        FileBrowserPanel again (song);
        EXPECT_FALSE (again.openFolders.contains (kit.getFullPathName()));
    }

    // A double-click on an audio row notes the file as recent first, then adds it.
    juce::Array<juce::File> frontAtCall;
    Item kickRow;
    kickRow.key = kickRow.label = "Kick.wav";
    kickRow.file = kick;

    for (auto* list : { &p->treeList, &p->searchList })
    {
        list->onActivate (kickRow);   // not set yet: nothing, not even noted
        EXPECT_NE (p->recents.getFirst(), kick);
    }

    // Records the file only if it already heads the recent list at the moment of the call, and an
    // empty file otherwise. That turns the order of noting and adding into something that can be
    // compared.
    p->onAddFileAsTrack = [&] (const juce::File& f) { frontAtCall.add (p->recents.getFirst() == f ? f : juce::File()); };

    for (auto* list : { &p->treeList, &p->searchList })
    {
        // Old.wav goes back to the front before each pass. Without this, the second list would
        // pass on the note left by the first.
        p->noteRecent (song.getChildFile ("Old.wav"));
        list->onActivate (kickRow);
    }

    // Asserted, since the two elements are read by index below.
    ASSERT_EQ (frontAtCall.size(), 2);
    EXPECT_EQ (frontAtCall[0], kick);
    EXPECT_EQ (frontAtCall[1], kick);

    // The "＋" of PLACES asks for a folder with its title.
    const auto& rows = p->treeList.items;
    // The PLACES header is itself a row, marked as both header and addable; activating it is what
    // its plus sign does.
    ASSERT_TRUE (rows.front().header && rows.front().addable);
    p->treeList.onActivate (rows.front());
    EXPECT_EQ (choosersAsked, 1);
    EXPECT_EQ (p->lastFolderTitle, "Add a sample folder");

    // A single click on an audio row previews it (the strip shows it).
    p->setCueOn (false);
    p->searchList.onClick (kickRow);
    EXPECT_EQ (p->stripFile, kick);
}

TEST_F (AppBrowserMenus, DevicesPluginsLibraryAndGroovesGestures)
{
    juce::StringArray calls;
    p->onAddInstrument = [&] (const juce::String& k) { calls.add ("instrument " + k); };
    p->onAddDevice = [&] (const juce::String& k) { calls.add ("device " + k); };
    p->onAddPlugin = [&] (const juce::String& k) { calls.add ("plugin " + k); };
    p->onNewEdit = [&] { calls.add ("new edit"); };
    p->onOpenEdit = [&] (const juce::String& id) { calls.add ("open " + id); };
    p->onImportMedia = [&] (const juce::String& id) { calls.add ("import " + id); };
    p->onApplyGroove = [&] (const juce::String& n) { calls.add ("groove " + n); };
    p->rackPresetNames = [] { return juce::StringArray { "Wide Verb Rack" }; };

    // Devices: instruments and devices by their key (rows as the Devices tab makes them).
    struct DeviceCase { const char* label; const char* key; const char* drag; const char* call; };
    // The drag text carries the kind. Rows marked instrument go to onAddInstrument and the one
    // marked device goes to onAddDevice, each with the bare key: "comp" gives "device comp", not
    // the label "Compressor".
    const DeviceCase deviceCases[] = {
        { "Drum Kit", "drums", "pelbrowser:instrument:drums", "instrument drums" },
        { "Sampler", "sampler", "pelbrowser:instrument:sampler", "instrument sampler" },
        { "Synth (4OSC)", "synth", "pelbrowser:instrument:synth", "instrument synth" },
        { "Compressor", "comp", "pelbrowser:device:comp", "device comp" },
    };

    for (const auto& c : deviceCases)
    {
        calls.clear();
        Item row;
        row.label = c.label;
        row.key = c.key;
        row.drag = c.drag;
        row.addable = true;
        p->devicesList.onActivate (row);
        EXPECT_EQ (calls.joinIntoString ("|"), c.call) << c.label;
    }

    // Plug-ins: nothing on a rack, a rack preset or a quarantined one; no menu but the trust one.
    p->setAvailablePlugins ({ { "Good Comp", "VST3", "Acme", false } }, { "Crashy" });
    const auto plugs = p->pluginItems ({});

    for (const auto* label : { "Audio Effect Rack", "Wide Verb Rack", "Crashy" })
    {
        calls.clear();
        const auto row = rowOf (plugs, label);
        p->pluginsList.onActivate (row);
        // The star must do nothing on these rows either, so the pins are checked along with the
        // calls.
        p->pluginsList.onStar (row);
        EXPECT_TRUE (calls.isEmpty()) << label;
        EXPECT_TRUE (p->pluginPins.isEmpty()) << label;
    }

    // Menus are counted from this point, so the checks do not rely on how many were shown earlier.
    const int shown = p->menusShown;
    p->pluginsList.onMenu (rowOf (plugs, "Good Comp"), {});
    EXPECT_EQ (p->menusShown, shown) << "no menu on an ordinary plug-in";
    p->pluginsList.onMenu (rowOf (plugs, "Crashy"), {});
    EXPECT_EQ (p->menusShown, shown + 1);
    EXPECT_EQ (menuLines (p->lastShownMenu).size(), 1);
    // Closes the popup of the trust menu, so that it does not stay open into the rest of the run.
    juce::PopupMenu::dismissAllActiveMenus();

    calls.clear();
    p->pluginsList.onActivate (rowOf (plugs, "Good Comp"));
    p->pluginsList.onStar (rowOf (plugs, "Good Comp"));
    EXPECT_EQ (calls.joinIntoString ("|"), "plugin Good Comp");
    EXPECT_TRUE (p->pluginPins.contains ("Good Comp"));

    // Library: the EDITS "＋", an edit, a media row; a click previews media and peeked tracks only.
    const auto take = wav ("Take.wav");
    const auto vox = wav ("Vox.wav");
    // One media item, one edit and one peeked track give the library a row of each kind. The two
    // with files point to different ones, so the strip shows which row was clicked.
    p->libraryItems = { { "m1", "Take", "wave", "recorded", "", 0.5, take } };
    p->setLibraryEdits ({ { "e1", "Main", "" } }, "e1");
    p->setPeekProject ("Other", song, { { "Vox", "eq", vox } });
    const auto lib = p->libraryItemsAll ({});

    calls.clear();
    // The first row is the EDITS header, and activating it asks for a new edit.
    p->libraryList.onActivate (lib.front());
    p->libraryList.onActivate (rowOf (lib, "Main"));
    p->libraryList.onActivate (rowOf (lib, "Take"));
    EXPECT_EQ (calls.joinIntoString ("|"), "new edit|open e1|import m1");

    p->setCueOn (false);
    p->libraryList.onClick (rowOf (lib, "Main"));
    // This has to come before the clicks on media: the strip is still empty here, so a preview
    // started by the edit row would show.
    EXPECT_EQ (p->stripFile, juce::File()) << "an edit row has no file";
    p->libraryList.onClick (rowOf (lib, "Take"));
    EXPECT_EQ (p->stripFile, take);
    p->libraryList.onClick (rowOf (lib, "Vox"));
    EXPECT_EQ (p->stripFile, vox);

    // Grooves: activation applies it.
    p->grooveNames = [] { return juce::StringArray { "MPC 60" }; };
    calls.clear();
    p->groovesList.onActivate (rowOf (p->grooveItems ({}), "MPC 60"));
    EXPECT_EQ (calls.joinIntoString ("|"), "groove MPC 60");
}

TEST_F (AppBrowserMenus, RenameCommitsEveryNameThatIsNotEmpty)
{
    p->setLibraryEdits ({ { "e1", "Main", "" }, { "e2", "Alt", "" } }, "e1");
    p->showTab (3);
    juce::StringArray renamed;
    p->onRenameEdit = [&] (const juce::String& id, const juce::String& name) { renamed.add (id + "=" + name); };

    struct Case { const char* typed; const char* result; };
    // An unchanged name is still reported, even though it is the same as before. Outer spaces are
    // trimmed, so "  Bridge  " arrives as "Bridge", and a name of spaces only trims to nothing and
    // is not reported.
    const Case cases[] = { { "Alt", "e2=Alt" }, { "  Bridge  ", "e2=Bridge" }, { "   ", "" } };

    for (const auto& c : cases)
    {
        renamed.clear();
        // Id 2 is the Rename item; choosing it opens the editor in the row of the library list.
        p->editMenu ("e2").choose (2);
        auto& editor = p->libraryList.renameEditor;
        ASSERT_TRUE (editor.isVisible()) << c.typed;
        // The editor starts with "Alt" in each pass, because the callback only records the new
        // name and the panel's list of edits stays as it was.
        EXPECT_EQ (editor.getText(), "Alt");
        // Rows of edits have the id with "edit:" in front as their key, so edit e2 is found as
        // "edit:e2".
        EXPECT_EQ (p->libraryList.items[(size_t) p->libraryList.renameRow].key, "edit:e2");
        editor.setText (c.typed, false);
        editor.commit();
        EXPECT_EQ (renamed.joinIntoString ("|"), c.result) << c.typed;
        // Committing closes the editor in every case, including the blank name that reports
        // nothing.
        EXPECT_FALSE (editor.isVisible());
    }

    // A key no longer listed opens nothing.
    p->libraryList.startRename ("edit:gone", [&] (const juce::String&) { renamed.add ("gone"); });
    EXPECT_FALSE (p->libraryList.renameEditor.isVisible());
}
