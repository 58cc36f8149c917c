#pragma once

#include "daw/app/Prefs.h"
#include "daw/core/PluginScan.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/** The content of the window "Plug-ins — scan & manage": the two plug-in sources (LV2 and
    the VST3 system folders) with the extra VST3 folders, the scan with its status strip,
    and the table of known plug-ins with its filter, sort and row menu (quarantine, trust,
    remove, reveal). The scan itself is a `dawcore::PluginScan` (the session's, or the
    panel's own); the panel starts and cancels it, repaints its strip at 10 Hz while it runs,
    and stops it when it closes. */
class PluginScanPanel : public juce::Component,
                        public juce::ListBoxModel,
                        public juce::ChangeListener,
                        public juce::Timer
{
public:
    /** A panel with a scan of its own over the list and its formats. */
    PluginScanPanel (juce::AudioPluginFormatManager&, juce::KnownPluginList&, const juce::File& pedalFile);
    /** A panel showing a session's scan. */
    explicit PluginScanPanel (dawcore::PluginScan& sessionScan);
    ~PluginScanPanel() override;

    /** One line of the table: a copy of the known list's description and its marks. */
    struct Row
    {
        juce::PluginDescription description;
        bool quarantined = false;
        bool isNew = false;
    };

    /** A source of plug-ins, switched by a click. */
    class SourceRow : public juce::Component
    {
    public:
        SourceRow (const juce::String& title, const juce::String& detail, bool on);
        void mouseUp (const juce::MouseEvent&) override;
        void enablementChanged() override;
        void paint (juce::Graphics&) override;

        juce::String title, detail;
        bool on = true;
        std::function<void (bool)> onToggle;
    };

    /** An extra VST3 folder with its remove cross. */
    class FolderRow : public juce::Component
    {
    public:
        explicit FolderRow (const juce::String& path);
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void enablementChanged() override;
        void paint (juce::Graphics&) override;

        juce::String path;
        std::function<void()> onRemove;
        bool removeHot = false;

    private:
        void setRemoveHot (bool);
    };

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    //==============================================================================
    /** Rebuilds allRows from the known list and the quarantine file, then the view. */
    void rebuildRows();
    /** Rebuilds viewRows: filtered, stably sorted by the sort column. */
    void rebuildView();
    void rebuildFolderRows();
    void updateControls();
    void chooseExtraFolder();
    /** "N KNOWN", then the quarantined and failed counts when there are any. */
    juce::String countsText() const;
    void paintStatusStrip (juce::Graphics&);
    /** The strip's left text: "SCANNING  " and the file's name while scanning, else the
        result line or "READY". */
    juce::String statusStripText() const;
    /** What the empty table says; empty while it shows rows. */
    juce::String emptyTableText() const;
    void paintTableHeader (juce::Graphics&);

    /** The row menu of a row, and what its chosen item does (0 is a dismissed menu). */
    juce::PopupMenu rowMenu (const Row&) const;
    void rowMenuChosen (int result, const Row&);

    /** The header's column widths for a width W: name, format (64) and manufacturer. */
    static std::array<int, 3> columnWidths (int width);
    /** The header column at x within the header, -1 outside. */
    int columnAt (int x) const;

    //==============================================================================
    // The scan's controls (daw/plugins/PluginScanControls.cpp)
    /** Starts the scan (`dawcore::PluginScan::start`) and the strip's 10 Hz repaint; nothing
        while one runs or when no source gives a job. */
    void startScan (bool rescanAll);
    /** The "Cancel" button: the thread stops after the file in hand, which is forgiven;
        `onCancelScan` runs. */
    void cancelScan();
    /** A scan ended: the rows and controls follow, and `onListChanged` runs. */
    void scanFinished();
    static juce::String failedNamesText (const juce::StringArray& failed) { return dawcore::PluginScan::failedNamesText (failed); }
    static juce::String scanStatusText (bool cancelled, int plugins, int newCount, int failed, int skipped)
    {
        return dawcore::PluginScan::statusTextFor (cancelled, plugins, newCount, failed, skipped);
    }
    int pruneSystemUnits()                                              { return scan.pruneSystemUnits(); }
    static juce::String rowKey (const juce::PluginDescription& d)        { return dawcore::PluginScan::rowKey (d); }
    static juce::StringArray extraFolders()                             { return dawcore::PluginScan::extraFolders(); }
    /** Changes the live preferences and saves them. */
    static void editPrefsStatic (const std::function<void (dawprefs::Prefs&)>& edit);
    /** The LV2 and VST3 formats' default folders, as the source lines show them. */
    static juce::String defaultFoldersText (const juce::String& formatName, juce::AudioPluginFormatManager&);
    bool isScanning() const noexcept        { return scan.isScanning(); }

    /** Shows a file's folder in the file manager (tests record it instead). */
    static inline std::function<bool (const juce::File&)> revealFolder;

    //==============================================================================
    std::function<void (const juce::String&, bool)> onQuarantineChange;
    std::function<void()> onListChanged;
    std::function<void()> onCancelScan;

private:
    PluginScanPanel (std::unique_ptr<dawcore::PluginScan> own, dawcore::PluginScan* shared);
    std::unique_ptr<dawcore::PluginScan> ownScan;

public:
    /** The scan shown: the session's, or the panel's own. */
    dawcore::PluginScan& scan;
    juce::AudioPluginFormatManager& formatManager;
    juce::KnownPluginList& knownList;
    const juce::File pedalFile;

    std::vector<Row> allRows, viewRows;
    SourceRow auSource, vst3Source;
    juce::OwnedArray<FolderRow> folderRows;
    juce::TextButton addFolderButton, scanButton, rescanAllButton, cancelButton, clearFailedButton;
    juce::TextEditor filterField;
    juce::ListBox pluginList;
    std::unique_ptr<juce::FileChooser> folderChooser;
    juce::Rectangle<int> sourcesCaption, sourcesBox, statusStrip, pluginsCaption, tableHeader;
    int hoverColumn = -1;
    int hoverRow = -1;
    int sortColumn = 0;
    bool sortAscending = true;

private:
    void setHoverRow (int);
    void setHoverColumn (int);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginScanPanel)
    JUCE_DECLARE_NON_COPYABLE (PluginScanPanel)
};
