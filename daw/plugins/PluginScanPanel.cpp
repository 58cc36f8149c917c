// The plug-in scan window's panel: building it, its sources and folder lines, layout, the
// rows with their filter and sort, the mouse and the row menu.
#include "daw/plugins/PluginScanPanel.h"

#include "daw/look/Alerts.h"
#include "daw/look/Menus.h"
#include "daw/look/PelPalette.h"
#include "daw/platform/SystemOpen.h"
#include "daw/plugins/PluginGuard.h"

namespace
{
    const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
}

// Takes the first format whose name matches exactly. When no such format is registered the text is
// empty, and the source row simply shows no folders.
juce::String PluginScanPanel::defaultFoldersText (const juce::String& formatName, juce::AudioPluginFormatManager& formats)
{
    for (auto* format : formats.getFormats())
        if (format != nullptr && format->getName() == formatName)
            return format->getDefaultLocationsToSearch().toStringWithSeparator (dot);

    return {};
}

//==============================================================================
PluginScanPanel::SourceRow::SourceRow (const juce::String& t, const juce::String& d, bool startOn)
    : title (t), detail (d), on (startOn)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PluginScanPanel::SourceRow::mouseUp (const juce::MouseEvent& e)
{
    // A release outside the row does nothing, so a press can be called off by dragging away.
    if (! isEnabled() || ! getLocalBounds().contains (e.getPosition()))
        return;

    // The state flips before the callback runs, so the handler receives the new value.
    on = ! on;

    if (onToggle != nullptr)
        onToggle (on);

    repaint();
}

void PluginScanPanel::SourceRow::enablementChanged()
{
    setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

PluginScanPanel::FolderRow::FolderRow (const juce::String& p) : path (p) {}

void PluginScanPanel::FolderRow::setRemoveHot (bool hot)
{
    if (hot != removeHot)
    {
        removeHot = hot;
        repaint();
    }
}

void PluginScanPanel::FolderRow::mouseMove (const juce::MouseEvent& e)
{
    setRemoveHot (isEnabled() && e.x > getWidth() - 22);
}

void PluginScanPanel::FolderRow::mouseExit (const juce::MouseEvent&)
{
    setRemoveHot (false);
}

void PluginScanPanel::FolderRow::mouseUp (const juce::MouseEvent& e)
{
    // The action may delete this line: nothing of it is touched afterwards.
    if (isEnabled() && e.x > getWidth() - 22 && onRemove != nullptr)
    {
        // The panel's handler rebuilds the folder lines, which destroys this line and its onRemove
        // member. Running a local copy keeps the function and its captured folder alive until it
        // returns.
        auto remove = onRemove;
        remove();
    }
}

void PluginScanPanel::FolderRow::enablementChanged()
{
    // A disabled line must not keep showing its remove zone as hot, even if the mouse stays where
    // it is.
    if (! isEnabled())
        setRemoveHot (false);

    setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

//==============================================================================
PluginScanPanel::PluginScanPanel (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& list, const juce::File& pedal)
    : PluginScanPanel (std::make_unique<dawcore::PluginScan> (formats, list, pedal), nullptr)
{
}

// The panel only keeps a reference to this scan, so the scan must outlive the panel.
PluginScanPanel::PluginScanPanel (dawcore::PluginScan& sessionScan)
    : PluginScanPanel (nullptr, &sessionScan)
{
}

// Both public constructors end here, and exactly one of the two arguments is set. Members are
// initialised in the order they are declared, so ownScan must be declared before scan, and scan
// before the references taken from it.
PluginScanPanel::PluginScanPanel (std::unique_ptr<dawcore::PluginScan> own, dawcore::PluginScan* shared)
    : ownScan (std::move (own)),
      scan (shared != nullptr ? *shared : *ownScan),
      formatManager (scan.formatManager),
      knownList (scan.knownList),
      pedalFile (scan.pedalFile),
      auSource ("LV2" + juce::String::fromUTF8 (" \xc2\xb7 ") + "SYSTEM FOLDERS", defaultFoldersText ("LV2", formatManager),
                dawprefs::live().scanAudioUnits),
      vst3Source ("VST3" + juce::String::fromUTF8 (" \xc2\xb7 ") + "SYSTEM FOLDERS", defaultFoldersText ("VST3", formatManager),
                  dawprefs::live().scanVst3System),
      addFolderButton (juce::String::fromUTF8 ("Add VST3 folder\xe2\x80\xa6")),
      scanButton ("Scan"),
      rescanAllButton ("Rescan all"),
      cancelButton ("Cancel"),
      clearFailedButton ("Clear failed")
{
    // A crash of the whole program during an earlier scan left the file it scanned named.
    juce::PluginDirectoryScanner::applyBlacklistingsFromDeadMansPedal (knownList, pedalFile);
    scan.pruneSystemUnits();
    // The callback captures the bare panel pointer. A shared scan can live longer than the panel,
    // which is why the destructor clears this again.
    scan.onFinished = [this] { scanFinished(); };

    // The choice is saved first, because updateControls reads the live preferences to decide
    // whether Scan is enabled.
    auSource.onToggle = [this] (bool on)
    {
        editPrefsStatic ([on] (dawprefs::Prefs& p) { p.scanAudioUnits = on; });
        updateControls();
    };
    vst3Source.onToggle = [this] (bool on)
    {
        editPrefsStatic ([on] (dawprefs::Prefs& p) { p.scanVst3System = on; });
        updateControls();
    };
    addAndMakeVisible (auSource);
    addAndMakeVisible (vst3Source);

    addFolderButton.onClick = [this] { chooseExtraFolder(); };
    scanButton.setTooltip ("Scan the enabled sources for new or updated plug-ins");
    scanButton.onClick = [this] { startScan (false); };
    rescanAllButton.setTooltip ("Forget nothing-loads failures and re-test every plug-in from scratch");
    rescanAllButton.onClick = [this] { startScan (true); };
    cancelButton.onClick = [this] { cancelScan(); };
    clearFailedButton.setTooltip ("Forget the crash/failure blacklist so those files get one more try");
    clearFailedButton.onClick = [this]
    {
        // The button's visibility depends on both the list's blacklist and the scan's own failed
        // files, so both are emptied before the controls are updated.
        knownList.clearBlacklistedFiles();
        scan.failedFiles.clear();
        updateControls();
    };

    // The buttons are added hidden. The three that belong to the idle state are shown next, while
    // Cancel and Clear failed wait for updateControls.
    for (auto* button : { &addFolderButton, &scanButton, &rescanAllButton, &cancelButton, &clearFailedButton })
        addChildComponent (*button);
    addFolderButton.setVisible (true);
    scanButton.setVisible (true);
    rescanAllButton.setVisible (true);

    filterField.setTextToShowWhenEmpty (juce::String::fromUTF8 ("Filter\xe2\x80\xa6"), PelPalette::textFaint);
    filterField.setJustification (juce::Justification::centredLeft);
    filterField.setFont (juce::Font (12.0f));
    filterField.onTextChange = [this] { rebuildView(); };
    addAndMakeVisible (filterField);

    pluginList.setModel (this);
    pluginList.setRowHeight (23);
    pluginList.setColour (juce::ListBox::backgroundColourId, PelPalette::bg);
    // With true, events from the nested row components reach the panel too. Their positions are
    // relative to those components, so the mouse handlers must convert them or check where they
    // came from.
    pluginList.addMouseListener (this, true);
    addAndMakeVisible (pluginList);

    knownList.addChangeListener (this);
    rebuildFolderRows();
    rebuildRows();
    updateControls();
    setSize (780, 560);

    // A scan the session runs already is shown as it goes.
    if (scan.isScanning())
        startTimerHz (10);
}

PluginScanPanel::~PluginScanPanel()
{
    stopTimer();
    // Cleared before the scan is cancelled and stopped below, so that a finish reported during the
    // shutdown does not rebuild rows in a panel that is being destroyed.
    scan.onFinished = nullptr;
    knownList.removeChangeListener (this);
    pluginList.setModel (nullptr);

    // Closing the window ends its scan: only the blacklist change of the forgiving lasts.
    if (scan.isScanning())
    {
        cancelScan();
        scan.stop();
    }

    // Called on each close, whether or not a scan ran. With onFinished cleared above, scanFinished
    // can no longer report what an interrupted scan has changed.
    if (onListChanged != nullptr)
        onListChanged();
}

//==============================================================================
void PluginScanPanel::resized()
{
    auto area = getLocalBounds().reduced (14);
    // Cuts a strip off the top, but at most what is left: with 50 pixels remaining, asking for 96
    // gives 50 and later calls give empty strips. A window that is too small therefore yields no
    // negative sizes.
    auto take = [&area] (int height) { return area.removeFromTop (juce::jmin (height, juce::jmax (0, area.getHeight()))); };

    sourcesCaption = take (16);
    // 96 is the padding of 8 above and below, two source rows of 26 and the button slot of 28.
    // Each folder line adds its 24, so two folders give 144. Changing any of these heights below
    // means changing this sum.
    sourcesBox = take (96 + 24 * folderRows.size());

    {
        auto inner = sourcesBox.reduced (10, 8);
        auto right = inner.removeFromRight (juce::jmin (108, inner.getWidth()));
        inner.removeFromRight (juce::jmin (8, inner.getWidth()));

        auto takeIn = [] (juce::Rectangle<int>& r, int height) { return r.removeFromTop (juce::jmin (height, juce::jmax (0, r.getHeight()))); };
        auSource.setBounds (takeIn (inner, 26));
        vst3Source.setBounds (takeIn (inner, 26));
        for (auto* line : folderRows)
            line->setBounds (takeIn (inner, 24));
        auto slot = takeIn (inner, 28);
        slot.removeFromTop (juce::jmin (6, slot.getHeight()));
        addFolderButton.setBounds (slot.withWidth (juce::jmin (150, slot.getWidth())));

        auto scanPlace = takeIn (right, 30);
        // Scan and Cancel share one place; updateControls makes just one of them visible.
        scanButton.setBounds (scanPlace);
        cancelButton.setBounds (scanPlace);
        takeIn (right, 6);
        rescanAllButton.setBounds (takeIn (right, 24));
    }

    take (8);
    statusStrip = take (24);
    take (10);
    pluginsCaption = take (16);

    auto controls = take (24);
    controls.removeFromTop (juce::jmin (2, controls.getHeight()));
    clearFailedButton.setBounds (controls.removeFromRight (juce::jmin (100, controls.getWidth())));
    controls.removeFromRight (juce::jmin (8, controls.getWidth()));
    filterField.setBounds (controls.withWidth (juce::jmin (220, controls.getWidth())));

    take (6);
    tableHeader = take (18);
    pluginList.setBounds (area);
}

std::array<int, 3> PluginScanPanel::columnWidths (int width)
{
    // The manufacturer column takes 28 % within limits, the format column a fixed 64 and the name
    // the rest, so the three add up to the width. At 752 this gives 478, 64 and 210; at 300 the
    // lower limit gives 136, 64 and 100.
    const int manufacturer = juce::jlimit (100, 220, (int) (width * 0.28));
    return { width - manufacturer - 64, 64, manufacturer };
}

// Maps an x inside the header to 0 for name, 1 for format and 2 for manufacturer, or -1 outside
// it. With a width of 752, x = 477 is column 0, 478 is column 1 and 542 is column 2. The sort uses
// the same numbers.
int PluginScanPanel::columnAt (int x) const
{
    if (x < 0 || x >= tableHeader.getWidth())
        return -1;

    const auto widths = columnWidths (tableHeader.getWidth());
    if (x < widths[0])
        return 0;
    return x < widths[0] + widths[1] ? 1 : 2;
}

//==============================================================================
void PluginScanPanel::rebuildFolderRows()
{
    folderRows.clear();
    juce::WeakReference<PluginScanPanel> self (this);

    for (auto& folder : extraFolders())
    {
        auto* line = folderRows.add (new FolderRow (folder));
        // The folder is captured by value because the loop variable is gone when the line is
        // clicked, and the panel only weakly.
        line->onRemove = [self, folder]
        {
            auto* panel = self.get();

            if (panel == nullptr)
                return;

            // The list is read afresh from the preferences, so folders added or removed since this
            // line was built are kept as they are now. The comparison is case-sensitive.
            auto folders = extraFolders();
            folders.removeString (folder, false);
            editPrefsStatic ([&folders] (dawprefs::Prefs& p) { p.vst3ExtraFolders = folders.joinIntoString ("\n"); });
            // New lines start enabled, so the controls are updated after the rebuild. That also
            // disables Scan if the last source has just gone.
            panel->rebuildFolderRows();
            panel->updateControls();
        };
        addAndMakeVisible (*line);
    }

    resized();
    repaint();
}

void PluginScanPanel::chooseExtraFolder()
{
    juce::WeakReference<PluginScanPanel> self (this);
    // The callback holds only a weak reference, so a choice that arrives after the panel has gone
    // changes nothing.
    dawalerts::choose (folderChooser, "Add a VST3 folder to scan", juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                       {}, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                       [self] (const juce::File& chosen)
                       {
                           auto* panel = self.get();

                           if (panel == nullptr || ! chosen.isDirectory())
                               return;

                           auto folders = extraFolders();
                           // Choosing a folder that is already listed adds no second line. The
                           // folders are stored as one string with a newline between them.
                           folders.addIfNotAlreadyThere (chosen.getFullPathName());
                           editPrefsStatic ([&folders] (dawprefs::Prefs& p) { p.vst3ExtraFolders = folders.joinIntoString ("\n"); });
                           panel->rebuildFolderRows();
                           panel->updateControls();
                       });
}

// Derives the state of the controls from the scan, the preferences and the blacklists. It has to
// be called after a change to any of them, and after folder lines are rebuilt. While a scan runs,
// the sources are locked.
void PluginScanPanel::updateControls()
{
    const bool scanning = scan.isScanning();
    const auto& prefs = dawprefs::live();

    scanButton.setVisible (! scanning);
    cancelButton.setVisible (scanning);

    rescanAllButton.setEnabled (! scanning);
    addFolderButton.setEnabled (! scanning);
    auSource.setEnabled (! scanning);
    vst3Source.setEnabled (! scanning);
    for (auto* line : folderRows)
        line->setEnabled (! scanning);

    // Scan needs at least one source: with both system sources off, a single extra folder is
    // enough to enable it.
    scanButton.setEnabled (prefs.scanAudioUnits || prefs.scanVst3System || ! extraFolders().isEmpty());
    clearFailedButton.setVisible (! knownList.getBlacklistedFiles().isEmpty() || ! scan.failedFiles.isEmpty());
    repaint();
}

//==============================================================================
void PluginScanPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Additions and removals in the known list arrive here, so code that changes the list need not
    // rebuild the rows itself.
    rebuildRows();
}

void PluginScanPanel::rebuildRows()
{
    // The quarantine is read anew for each rebuild, so the marks follow what is stored. It is
    // matched by name, so two formats of one plug-in with the same name share the mark.
    const auto quarantined = dawguard::loadQuarantine (dawguard::defaultPaths());

    allRows.clear();
    // The last flag marks plug-ins that the scan added: with A and B known before and A, B and C
    // now, only C gets it. With no earlier keys nothing is marked, otherwise a first scan would
    // mark the whole list.
    for (auto& d : knownList.getTypes())
        allRows.push_back ({ d, quarantined.contains (d.name, true),
                             ! scan.keysBeforeScan.isEmpty() && ! scan.keysBeforeScan.contains (rowKey (d)) });

    rebuildView();
    updateControls();
}

void PluginScanPanel::rebuildView()
{
    // Text typed here is matched against name, manufacturer and format, so "vst3" keeps the rows
    // of that format. Spaces around it are ignored, and an empty filter keeps all rows.
    const auto filter = filterField.getText().trim();

    viewRows.clear();
    for (auto& row : allRows)
        if (filter.isEmpty() || row.description.name.containsIgnoreCase (filter)
            || row.description.manufacturerName.containsIgnoreCase (filter)
            || row.description.pluginFormatName.containsIgnoreCase (filter))
            viewRows.push_back (row);

    auto textOf = [column = sortColumn] (const Row& r) -> const juce::String&
    {
        return column == 1 ? r.description.pluginFormatName
             : column == 2 ? r.description.manufacturerName : r.description.name;
    };

    // Rows with equal text keep their order from allRows, in both directions. Descending tests for
    // > 0 rather than negating the ascending test, since the sort requires equal elements to
    // compare as false.
    std::stable_sort (viewRows.begin(), viewRows.end(), [&textOf, ascending = sortAscending] (const Row& a, const Row& b)
    {
        const auto order = textOf (a).compareIgnoreCase (textOf (b));
        return ascending ? order < 0 : order > 0;
    });

    // Must follow the refill of viewRows, because the list box asks getNumRows for the new count.
    // The selection is dropped since a row number may now stand for another plug-in.
    pluginList.updateContent();
    pluginList.deselectAllRows();
    repaint();
}

int PluginScanPanel::getNumRows()
{
    return (int) viewRows.size();
}

//==============================================================================
void PluginScanPanel::setHoverRow (int row)
{
    // Mouse moves come in quick succession, so the list is repainted only when the row really
    // changes.
    if (row != hoverRow)
    {
        hoverRow = row;
        pluginList.repaint();
    }
}

void PluginScanPanel::setHoverColumn (int column)
{
    if (column != hoverColumn)
    {
        hoverColumn = column;
        repaint (tableHeader);
    }
}

void PluginScanPanel::mouseMove (const juce::MouseEvent& event)
{
    // The event may come from a row inside the list, so its position is first made relative to the
    // panel. The list box then wants it relative to itself, and answers -1 below the last row.
    const auto e = event.getEventRelativeTo (this);
    const auto inList = pluginList.getBounds().contains (e.getPosition());
    setHoverRow (inList ? pluginList.getRowContainingPosition (e.x - pluginList.getX(), e.y - pluginList.getY()) : -1);

    if (tableHeader.contains (e.getPosition()))
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setHoverColumn (columnAt (e.x - tableHeader.getX()));
    }
    else
    {
        setMouseCursor (juce::MouseCursor::NormalCursor);
        setHoverColumn (-1);
    }
}

void PluginScanPanel::mouseExit (const juce::MouseEvent&)
{
    setHoverRow (-1);
    setHoverColumn (-1);
}

void PluginScanPanel::mouseUp (const juce::MouseEvent& e)
{
    // Releases on list rows arrive here as well through the mouse listener. Their positions are
    // relative to the row and could fall inside the header's rectangle by chance, so only the
    // panel's own events count.
    if (e.eventComponent != this || ! tableHeader.contains (e.getPosition()))
        return;

    const auto column = columnAt (e.x - tableHeader.getX());

    if (column < 0)
        return;

    // Clicking the manufacturer header twice sorts by it ascending, then descending. Moving to
    // another column starts ascending again.
    if (column == sortColumn)
        sortAscending = ! sortAscending;
    else
    {
        sortColumn = column;
        sortAscending = true;
    }

    rebuildView();
    repaint (tableHeader);
}

//==============================================================================
juce::PopupMenu PluginScanPanel::rowMenu (const Row& row) const
{
    juce::PopupMenu menu;
    // The item numbers are the ones rowMenuChosen acts on. 0 stays free, as the menu returns it
    // when dismissed.
    menu.addItem (1, row.quarantined ? "Trust (allow loading)" : "Quarantine (refuse loading)");
    menu.addItem (2, "Remove from list");

    const auto& where = row.description.fileOrIdentifier;
    // Some plug-ins are identified by something other than a path. The path test comes first
    // because juce::File asserts on a relative path in debug builds.
    if (juce::File::isAbsolutePath (where) && juce::File (where).exists())
        menu.addItem (3, "Reveal in File Manager");

    return menu;
}

void PluginScanPanel::rowMenuChosen (int result, const Row& row)
{
    if (result == 1)
    {
        // The handler receives the wanted state, the opposite of the present one. It must have
        // stored the change by the time it returns, since the rebuild below reads the quarantine
        // again.
        if (onQuarantineChange != nullptr)
            onQuarantineChange (row.description.name, ! row.quarantined);

        rebuildRows();
    }
    else if (result == 2)
    {
        // The list's change message leads to the rebuild of the rows.
        knownList.removeType (row.description);

        if (onListChanged != nullptr)
            onListChanged();
    }
    else if (result == 3)
    {
        const auto& where = row.description.fileOrIdentifier;

        // Tested again because the file may have disappeared while the menu was open.
        if (! juce::File::isAbsolutePath (where) || ! juce::File (where).exists())
            return;

        // A bundle is itself a folder: its parent is what the file manager shows.
        const auto folder = juce::File (where).getParentDirectory();

        // A handler set from outside replaces the system's file manager.
        if (revealFolder != nullptr)
            revealFolder (folder);
        else
            systemopen::reveal (folder);
    }
}

void PluginScanPanel::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    if (! juce::isPositiveAndBelow (row, (int) viewRows.size()) || ! (e.mods.isPopupMenu() || e.mods.isCtrlDown()))
        return;

    // The menu returns at once and the list may be filtered, sorted or rebuilt while it is open.
    // The row is therefore copied, as its index could by then mean another plug-in.
    const auto copied = viewRows[(size_t) row];
    juce::WeakReference<PluginScanPanel> self (this);
    rowMenu (copied).showMenuAsync (menus::atMouse(), [self, copied] (int result)
    {
        if (auto* panel = self.get(); panel != nullptr && result != 0)
            panel->rowMenuChosen (result, copied);
    });
}
