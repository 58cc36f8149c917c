// The plug-in scan window's panel: opening, layout, the sources and folders, the table's
// filter, sort, marks and counts, the status strip and the row menu.
#include "tests/app/AppScanWindowFixture.h"

#include "daw/look/Alerts.h"
#include "daw/plugins/PluginGuard.h"
#include "engine/model/AudioTrack.h"
#include "engine/plugins/ExternalPlugin.h"
#include "tests/support/X11.h"

namespace scan_panel_tests
{
    namespace te = tracktion::engine;

    // Makes a description from plain values, so nothing has to exist at the given path. Both ids
    // come from the name's hash, which is case-sensitive, so "Alpha" and "alpha" get different ids
    // as well as different files and the known list keeps them as two entries.
    juce::PluginDescription described (const juce::String& name, const juce::String& format, const juce::String& maker,
                                       const juce::String& file)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = format;
        d.manufacturerName = maker;
        d.fileOrIdentifier = file;
        d.uniqueId = name.hashCode();
        d.deprecatedUid = d.uniqueId;
        return d;
    }

    // Reads viewRows, the rows left after filter and sort in the order shown. rowNamed below
    // searches allRows instead, so a filter can't hide a row from it.
    juce::StringArray viewNames (const PluginScanPanel& p)
    {
        juce::StringArray names;
        for (auto& r : p.viewRows)
            names.add (r.description.name);
        return names;
    }

    class AppScanPanel : public scan_window_fixture::ScanWindowTest
    {
    protected:
        // Both hooks are static and would outlive the test. The reveal hook set in the row menu
        // test captures a local array by reference, so it has to go before another test can reach
        // it. This also runs after a failed ASSERT, which is why the tests don't clear the hooks
        // themselves.
        void TearDown() override
        {
            dawalerts::setResponder ({});
            PluginScanPanel::revealFolder = nullptr;
            ScanWindowTest::TearDown();
        }

        /** The known list's real test plug-ins, as a scan would have found them. */
        void knowTestPlugins (std::initializer_list<const char*> names)
        {
            for (auto* name : names)
            {
                // The description comes from the plug-in itself, so it matches what a scan of the
                // same file yields. A failed ASSERT in this loop leaves only this helper; the
                // calling test goes on with a shorter list.
                auto d = hosted_test::describeTestPlugin (w->getEngine(), name);
                ASSERT_TRUE (d.has_value()) << name;
                known().addType (*d);
            }
        }

        // The panel returned here sits in the window that w opened, so the reference holds until
        // the base TearDown deletes that window. makePanel gives a panel with no window, owned by
        // the test and without the window's wiring.
        PluginScanPanel& openPanel()
        {
            w->openPluginScanDialog();
            EXPECT_NE (w->pluginScanPanel(), nullptr);
            return *w->pluginScanPanel();
        }

        // The name must match exactly, case included. The pointer goes into allRows, so it is good
        // only until the rows are rebuilt; that is why the tests look a row up again after each
        // action instead of keeping the pointer.
        const PluginScanPanel::Row* rowNamed (PluginScanPanel& p, const juce::String& name)
        {
            for (auto& r : p.allRows)
                if (r.description.name == name)
                    return &r;
            return nullptr;
        }
    };
}

using namespace scan_panel_tests;

TEST_F (AppScanPanel, OpensOnceWithItsLayout)
{
    auto& panel = openPanel();
    auto* window = w->pluginScanWindow.getComponent();
    w->openPluginScanDialog();
    // A second open must reuse the window. Comparing the component pointers shows that no new one
    // was made.
    EXPECT_EQ (w->pluginScanWindow.getComponent(), window) << "the first window comes to the front";
    EXPECT_EQ (window->getName(), juce::String::fromUTF8 ("Plug-ins \xe2\x80\x94 scan & manage"));
    EXPECT_EQ (panel.getWidth(), 780);
    EXPECT_EQ (panel.getHeight(), 560);

    // Each extra folder adds one line of 24 pixels to the sources box, and everything below moves
    // down by that much. The list absorbs it: with no folder it runs from 232 for 314 pixels, with
    // one from 256 for 290, and both end at 546, 14 above the panel's bottom edge. Scan and cancel
    // share one place because they are never shown together.
    struct Case { const char* what; juce::Rectangle<int> at, expected; };
    auto check = [&] (int shift)
    {
        const Case cases[] = {
            { "sources box", panel.sourcesBox, { 14, 30, 752, 96 + shift } },
            { "scan", panel.scanButton.getBounds(), { 648, 38, 108, 30 } },
            { "cancel", panel.cancelButton.getBounds(), { 648, 38, 108, 30 } },
            { "rescan all", panel.rescanAllButton.getBounds(), { 648, 74, 108, 24 } },
            { "add folder", panel.addFolderButton.getBounds(), { 24, 96 + shift, 150, 22 } },
            { "status strip", panel.statusStrip, { 14, 134 + shift, 752, 24 } },
            { "filter", panel.filterField.getBounds(), { 14, 186 + shift, 220, 22 } },
            { "clear failed", panel.clearFailedButton.getBounds(), { 666, 186 + shift, 100, 22 } },
            { "table header", panel.tableHeader, { 14, 214 + shift, 752, 18 } },
            { "list", panel.pluginList.getBounds(), { 14, 232 + shift, 752, 314 - shift } },
        };
        for (auto& c : cases)
            EXPECT_EQ (c.at, c.expected) << c.what << " with a shift of " << shift;
    };

    check (0);
    // The three widths add up to the table's 752, which puts the column edges at 478 and 542. The
    // header clicks in the sorting test rely on the first edge.
    EXPECT_EQ (PluginScanPanel::columnWidths (752), (std::array<int, 3> { 478, 64, 210 }));

    // The scan button follows the sources; a folder is added through the chooser.
    EXPECT_FALSE (panel.scanButton.isEnabled());
    auto folder = folderInHome ("Extra");
    // Answers the folder chooser in place of a user and leaves other alerts unanswered. The folder
    // is captured by value because the responder stays installed until TearDown, after this test's
    // locals are gone.
    dawalerts::setResponder ([folder] (const dawalerts::Shown& shown, std::function<void (int)>)
    {
        if (shown.chooser)
            shown.pick (folder);
    });
    panel.addFolderButton.triggerClick();
    // triggerClick only posts a message, so the click and the chooser's answer need the message
    // loop to run before the row can appear.
    ASSERT_TRUE (qtest::pumpUntil ([&] { return panel.folderRows.size() == 1; }, 3000));
    EXPECT_TRUE (panel.scanButton.isEnabled());
    EXPECT_EQ (dawprefs::live().vst3ExtraFolders, folder.getFullPathName());
    check (24);

    // The click lands 5 pixels inside the line's right end, where its remove control is. The
    // handler is called directly and takes the line out of the panel, so this reference must not
    // be used afterwards.
    auto& line = *panel.folderRows[0];
    line.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { (float) line.getWidth() - 5.0f, 5.0f },
                                    {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &line, &line, juce::Time::getCurrentTime(),
                                    { (float) line.getWidth() - 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false));
    // No pumping is needed here: the removal, the scan button and the preference change within the
    // mouseUp call.
    EXPECT_EQ (panel.folderRows.size(), 0);
    EXPECT_FALSE (panel.scanButton.isEnabled());
    EXPECT_TRUE (dawprefs::live().vst3ExtraFolders.isEmpty());
    check (0);

    // A source's toggle is saved.
    panel.vst3Source.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0.0f, 0.0f,
                                                0.0f, 0.0f, 0.0f, &panel.vst3Source, &panel.vst3Source,
                                                juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false));
    EXPECT_TRUE (panel.scanButton.isEnabled());
    // Reads the preferences file and not the live copy, so this proves that the toggle reached the
    // disk.
    EXPECT_TRUE ((bool) juce::JSON::parse (dawprefs::defaultPrefsFile())["scanVst3System"]);
    panel.vst3Source.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f }, {}, 0.0f, 0.0f,
                                                0.0f, 0.0f, 0.0f, &panel.vst3Source, &panel.vst3Source,
                                                juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false));
    auto stored = juce::JSON::parse (dawprefs::defaultPrefsFile());
    // A missing key would also convert to false, so the key's presence is checked before its
    // value.
    ASSERT_TRUE (stored.hasProperty ("scanVst3System"));
    EXPECT_FALSE ((bool) stored["scanVst3System"]);
    EXPECT_EQ (panel.vst3Source.title, juce::String::fromUTF8 ("VST3 \xc2\xb7 SYSTEM FOLDERS"));
    // Despite its name, auSource is the LV2 row here; the title and the detail text both say so.
    EXPECT_EQ (panel.auSource.title, juce::String::fromUTF8 ("LV2 \xc2\xb7 SYSTEM FOLDERS"));
    EXPECT_TRUE (panel.vst3Source.detail.contains ("vst3")) << panel.vst3Source.detail;
    EXPECT_TRUE (panel.auSource.detail.contains ("lv2")) << panel.auSource.detail;
}

TEST_F (AppScanPanel, TheTableFiltersSortsAndMarks)
{
    // The adding order matters: the list puts new entries first, so it ends up as Mid, Alpha,
    // alpha, Zeta. "alpha" and "Alpha" compare equal when sorted by name, which leaves list order
    // to decide between them.
    known().addType (described ("Zeta", "VST3", "Acme", "/x/zeta.vst3"));
    known().addType (described ("alpha", "LV2", "Bob", "urn:alpha"));
    known().addType (described ("Alpha", "VST3", "Carl", "/x/Alpha.vst3"));
    known().addType (described ("Mid", "VST3", "Dora", "/x/mid.vst3"));
    auto panel = makePanel();

    // The known list puts each new description first.
    juce::StringArray listed;
    for (auto& d : known().getTypes())
        listed.add (d.name);
    // The tie checks below are derived from this order, so the test stops here if it differs.
    ASSERT_EQ (listed, juce::StringArray ({ "Mid", "Alpha", "alpha", "Zeta" }));

    EXPECT_EQ (viewNames (*panel), juce::StringArray ({ "Alpha", "alpha", "Mid", "Zeta" }))
        << "by name, equal names in list order: " << viewNames (*panel).joinIntoString (",");

    // x counts from the header's left edge and is turned into panel coordinates, because the panel
    // itself handles header clicks.
    auto clickHeader = [&] (int x)
    {
        juce::Point<float> at ((float) (panel->tableHeader.getX() + x), (float) panel->tableHeader.getCentreY());
        panel->mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                          panel.get(), panel.get(), juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false));
    };

    // Name is already the sort column, so clicking it flips the direction. The pair of equal names
    // doesn't flip: reversing the ascending rows would give alpha before Alpha, while a stable
    // descending sort keeps Alpha first.
    clickHeader (20);
    EXPECT_FALSE (panel->sortAscending);
    EXPECT_EQ (viewNames (*panel), juce::StringArray ({ "Zeta", "Mid", "Alpha", "alpha" })) << "equal names keep list order";
    // 480 is just past the first column's edge at 478, so this picks the format column. A newly
    // picked column starts ascending even though the last sort was descending.
    clickHeader (480);
    EXPECT_EQ (panel->sortColumn, 1);
    EXPECT_TRUE (panel->sortAscending);
    // LV2 sorts before VST3, so alpha leads. The three VST3 rows are equal in this column and
    // follow list order, not name order.
    EXPECT_EQ (viewNames (*panel), juce::StringArray ({ "alpha", "Mid", "Alpha", "Zeta" }));

    // The format name matches too.
    panel->filterField.setText ("vst3", false);
    // setText was told not to send a change message, so the view is rebuilt by hand. The format
    // sort is still in force, and the three VST3 rows tie in it.
    panel->rebuildView();
    EXPECT_EQ (viewNames (*panel), juce::StringArray ({ "Mid", "Alpha", "Zeta" }));
    panel->filterField.setText ("  nothing matches  ", false);
    panel->rebuildView();
    EXPECT_TRUE (panel->viewRows.empty());
    EXPECT_EQ (panel->emptyTableText(), "No plug-ins match the filter");

    known().clear();
    // The list announces its change through the message loop, so the panel's rows empty a little
    // later than the list does.
    qtest::pumpUntil ([&] { return panel->allRows.empty(); }, 3000);
    // The filter text is still set, yet the message is the one for an empty list: having nothing
    // known goes before having nothing matched.
    EXPECT_EQ (panel->emptyTableText(), juce::String::fromUTF8 ("No plug-ins scanned yet \xe2\x80\x94 choose sources and press Scan"));
    EXPECT_EQ (panel->countsText(), "0 KNOWN");
    EXPECT_EQ (panel->statusStripText(), "READY");
}

TEST_F (AppScanPanel, QuarantinedRowsAreRedAndCounted)
{
    known().addType (described ("Good", "VST3", "Acme", "/x/good.vst3"));
    known().addType (described ("Bad", "VST3", "Acme", "/x/bad.vst3"));
    // Added in lower case while the plug-in is called "Bad", so the row's mark also shows that
    // names match without regard to case.
    dawguard::quarantineAdd (dawguard::defaultPaths(), "bad");
    known().addToBlacklist ("/x/crashed.vst3");
    auto panel = makePanel();
    // Keys are the format, a colon and the name. Good was known before the scan and Bad was not,
    // so rebuilding the rows marks Bad as new.
    panel->scan.keysBeforeScan = { "VST3:Good" };
    panel->rebuildRows();

    // The blacklisted file adds to FAILED but has no description, so KNOWN stays at 2.
    EXPECT_EQ (panel->countsText(), juce::String::fromUTF8 ("2 KNOWN  \xc2\xb7  1 QUARANTINED  \xc2\xb7  1 FAILED"));
    auto* bad = rowNamed (*panel, "Bad");
    ASSERT_NE (bad, nullptr);
    EXPECT_TRUE (bad->quarantined);
    EXPECT_TRUE (bad->isNew);

    // Painted: the quarantined row carries the muted red, the other none.
    auto paintRow = [&] (const juce::String& name)
    {
        juce::Image image (juce::Image::RGB, 752, 23, true);
        juce::Graphics g (image);
        // paintListBoxItem takes an index into the sorted view, so the row is found by name first.
        // Each row gets its own black image, which keeps one row's colours out of the other's
        // check.
        for (int i = 0; i < (int) panel->viewRows.size(); ++i)
            if (panel->viewRows[(size_t) i].description.name == name)
                panel->paintListBoxItem (i, g, 752, 23, false);
        return image;
    };
    // Red has to lead green by more than 40 and exceed 120. A light grey text pixel such as 200,
    // 200, 200 has no lead and doesn't count, while 160, 60, 60 does.
    auto holdsRed = [] (const juce::Image& image)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (auto c = image.getPixelAt (x, y); c.getRed() > c.getGreen() + 40 && c.getRed() > 120)
                    return true;
        return false;
    };
    EXPECT_TRUE (holdsRed (paintRow ("Bad")));
    EXPECT_FALSE (holdsRed (paintRow ("Good")));
}

TEST_F (AppScanPanel, TheStatusStripShowsTheFileInHand)
{
    auto hanging = folderWith ("Hanging", { "QTestCrash" });
    setExtraFolders ({ hanging.getFullPathName() });
    // Set before the scan starts so that the scanner child inherits it. The plug-in then hangs
    // while loading, which keeps one file in hand long enough to look at the strip.
    qtest::ScopedEnv env ("QTEST_CRASH_ON_LOAD", "hang");
    auto panel = makePanel();
    // This panel was made without the window, so the test connects cancelling to the plug-in
    // manager's abort hook itself. It also gives the panel a size, since the strip's rectangle
    // comes from the layout.
    panel->onCancelScan = [this] { manager().scanAbortHook(); };
    panel->setBounds (0, 0, 780, 560);
    EXPECT_EQ (panel->statusStripText(), "READY");

    panel->startScan (false);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return panel->statusStripText() == "SCANNING  QTestCrash.vst3"; }, 60000))
        << panel->statusStripText();
    EXPECT_TRUE (panel->cancelButton.isVisible());
    EXPECT_FALSE (panel->scanButton.isVisible());
    EXPECT_FALSE (panel->rescanAllButton.isEnabled());
    EXPECT_FALSE (panel->vst3Source.isEnabled());

    // The image is as large as the panel because the strip paints at its place in the panel. The
    // checked area is taken in by 4 pixels so that a border can't pass for the text.
    juce::Image strip (juce::Image::RGB, 780, 560, true);
    {
        juce::Graphics g (strip);
        panel->paintStatusStrip (g);
    }
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (strip, panel->statusStrip.reduced (4)));

    panel->cancelScan();
    // The scan ends in the panel's poll, not inside cancelScan, so the loop has to run until then.
    ASSERT_TRUE (waitForScanEnd (*panel, 20000));
}

TEST_F (AppScanPanel, TheRowMenuQuarantinesTrustsRemovesAndReveals)
{
    knowTestPlugins ({ "QTestGain", "QTestSynth" });
    auto& bass = plugin_guard_tests::trackOf (*w->getEdit(), 0, "Bass");
    auto* gain = plugin_guard_tests::hostTestPlugin (*w->getEdit(), bass, "QTestGain");
    ASSERT_NE (gain, nullptr);
    // Switched off by the user, as it were, before the quarantine. The checks below depend on it:
    // neither quarantining nor trusting may change a state that the quarantine didn't cause.
    gain->setEnabled (false);
    auto& panel = openPanel();

    auto* row = rowNamed (panel, "QTestGain");
    ASSERT_NE (row, nullptr);
    auto menu = panel.rowMenu (*row);
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text);
    EXPECT_EQ (items, juce::StringArray ({ "Quarantine (refuse loading)", "Remove from list", "Reveal in File Manager" }));

    // A dismissed menu changes nothing.
    auto copy = *row;
    // A popup menu reports 0 when dismissed. The other results are 1 for quarantine or trust, 2
    // for remove and 3 for reveal. The row is passed as a copy because the action may rebuild the
    // rows that the pointer leads into.
    panel.rowMenuChosen (0, copy);
    EXPECT_TRUE (dawguard::loadQuarantine (dawguard::defaultPaths()).isEmpty());

    // Quarantine: the list holds it, the switched-off instance gets no mark.
    panel.rowMenuChosen (1, copy);
    EXPECT_TRUE (dawguard::loadQuarantine (dawguard::defaultPaths()).contains ("QTestGain", true));
    EXPECT_TRUE (rowNamed (panel, "QTestGain")->quarantined);
    // The mark belongs to instances that the quarantine itself switched off. This one was off
    // already and so carries none, and trusting the plug-in later leaves it off.
    EXPECT_FALSE (gain->state.hasProperty (DawComponent::kQuarantineOff));
    const auto trustMenu = panel.rowMenu (*rowNamed (panel, "QTestGain"));
    juce::PopupMenu::MenuItemIterator trustItems (trustMenu);
    ASSERT_TRUE (trustItems.next());
    EXPECT_EQ (trustItems.getItem().text, "Trust (allow loading)");

    // Trust: reinitialised, still off; the list is empty again.
    const auto serialBefore = gain->getInstanceSerial();
    panel.rowMenuChosen (1, *rowNamed (panel, "QTestGain"));
    EXPECT_TRUE (dawguard::loadQuarantine (dawguard::defaultPaths()).isEmpty());
    EXPECT_FALSE (rowNamed (panel, "QTestGain")->quarantined);
    // A new serial shows that the plug-in was instantiated again, and a value other than 0 that an
    // instance exists.
    EXPECT_NE (gain->getInstanceSerial(), serialBefore);
    EXPECT_NE (gain->getInstanceSerial(), 0u);
    EXPECT_FALSE (gain->isEnabled());

    // Trusting a plug-in with no instance in the edit changes only the list.
    dawguard::quarantineAdd (dawguard::defaultPaths(), "QTestSynth");
    // The quarantine was changed behind the panel's back, so the rows are rebuilt before the menu
    // reads their marks.
    panel.rebuildRows();
    const auto gainSerial = gain->getInstanceSerial();
    panel.rowMenuChosen (1, *rowNamed (panel, "QTestSynth"));
    EXPECT_TRUE (dawguard::loadQuarantine (dawguard::defaultPaths()).isEmpty());
    EXPECT_EQ (gain->getInstanceSerial(), gainSerial);

    // Reveal hands the bundle's folder over; an LV2 row has no reveal.
    juce::Array<juce::File> revealed;
    PluginScanPanel::revealFolder = [&] (const juce::File& f) { revealed.add (f); return true; };
    panel.rowMenuChosen (3, *rowNamed (panel, "QTestGain"));
    ASSERT_EQ (revealed.size(), 1);
    EXPECT_EQ (revealed[0], hosted_test::testPluginFile ("QTestGain").getParentDirectory());
    auto lv2 = described ("Amp", "LV2", "Someone", "http://example.org/amp");
    PluginScanPanel::Row lv2Row { lv2, false, false };
    // Quarantine and remove are left. An LV2 plug-in is identified by a URI, so there is no bundle
    // path to show.
    EXPECT_EQ (panel.rowMenu (lv2Row).getNumItems(), 2);

    // Remove: gone from the list, not blacklisted; the next scan brings it back new.
    int listChanges = 0;
    auto before = panel.onListChanged;
    // Counts the call and passes it on to the window's own handler, so the rest of the removal
    // runs as usual.
    panel.onListChanged = [&] { ++listChanges; before(); };
    panel.rowMenuChosen (2, *rowNamed (panel, "QTestGain"));
    EXPECT_EQ (listChanges, 1);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return rowNamed (panel, "QTestGain") == nullptr; }, 3000));
    EXPECT_TRUE (known().getBlacklistedFiles().isEmpty());

    auto folder = folderWith ("Plugs", { "QTestGain" });
    setExtraFolders ({ folder.getFullPathName() });
    panel.startScan (false);
    ASSERT_TRUE (waitForScanEnd (panel));
    ASSERT_NE (rowNamed (panel, "QTestGain"), nullptr);
    // Removed before this scan, QTestGain wasn't among the keys known at its start and returns as
    // new. QTestSynth stayed in the list throughout, though the scanned folder doesn't hold it.
    EXPECT_TRUE (rowNamed (panel, "QTestGain")->isNew);
    EXPECT_FALSE (rowNamed (panel, "QTestSynth")->isNew);
    // The counting handler refers to this test's locals, while the panel lives on until TearDown.
    panel.onListChanged = before;
}

TEST_F (AppScanPanel, ScreenshotOfTheScanWindowBesideAnEditor)
{
    auto folder = folderWith ("Plugs", { "QTestGain", "QTestSynth" });
    setExtraFolders ({ folder.getFullPathName() });
    auto& panel = openPanel();
    // Known before the scan starts, so the picture holds an older row beside a new one and a
    // quarantined one.
    known().addType (described ("Older", "VST3", "Acme", "/x/older.vst3"));
    panel.startScan (false);
    ASSERT_TRUE (waitForScanEnd (panel));
    ASSERT_NE (rowNamed (panel, "QTestSynth"), nullptr);
    panel.rowMenuChosen (1, *rowNamed (panel, "QTestSynth"));
    ASSERT_TRUE (rowNamed (panel, "QTestSynth")->quarantined);
    ASSERT_TRUE (rowNamed (panel, "QTestGain")->isNew);

    auto& bass = plugin_guard_tests::trackOf (*w->getEdit(), 0, "Bass");
    auto* gain = plugin_guard_tests::hostTestPlugin (*w->getEdit(), bass, "QTestGain");
    ASSERT_NE (gain, nullptr);
    w->openExternalPluginWindow (gain);
    ASSERT_EQ (w->editorWindows.size(), 1u);

    auto* scanWindow = w->pluginScanWindow.getComponent();
    ASSERT_NE (scanWindow, nullptr);
    scanWindow->setTopLeftPosition (20, 20);
    // Placed 20 pixels to the right of the scan window so that neither covers the other in the
    // screenshot.
    w->editorWindows.front()->window->setTopLeftPosition (scanWindow->getRight() + 20, 20);
    auto drawn = [] (juce::Component& window)
    {
        auto* peer = window.getPeer();
        if (peer == nullptr)
            return false;
        // On X11 the native handle is the window's id carried in a pointer, hence the cast through
        // an integer of pointer size.
        auto shot = qtest::x11::captureWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
        return shot.isValid() && qtest::x11::holdsMoreThanOneColour (shot, shot.getBounds());
    };
    // The plug-in paints its editor in its own time: its blue band shows once it has.
    auto pluginPainted = [&]
    {
        auto* peer = w->editorWindows.front()->window->getPeer();
        if (peer == nullptr)
            return false;
        auto shot = qtest::x11::captureWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
        // Makes sure that the pixel at 10, 10 lies inside the picture and that a window still
        // without its real size isn't judged.
        if (! shot.isValid() || shot.getWidth() < 20 || shot.getHeight() < 20)
            return false;
        // White fails on its red and black on its blue, so an unpainted background isn't taken for
        // the band.
        const auto c = shot.getPixelAt (10, 10);
        return c.getBlue() > 150 && c.getRed() < 80;
    };
    ASSERT_TRUE (qtest::pumpUntil ([&] { return drawn (*scanWindow) && pluginPainted(); }, 10000));

    auto screen = qtest::x11::saveScreenshot ({}, "plugin-scan-window.png");
    ASSERT_TRUE (screen.isValid());
    EXPECT_TRUE (qtest::x11::holdsMoreThanOneColour (screen, scanWindow->getScreenBounds()));
}
