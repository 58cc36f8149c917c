#pragma once

#include "daw/app/Prefs.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

/** The content of the window "Plug-ins — scan & manage": the two plug-in sources (LV2 and
    the VST3 system folders) with the extra VST3 folders, the scan with its status strip,
    and the table of known plug-ins with its filter, sort and row menu (quarantine, trust,
    remove, reveal). The scan runs on a thread of its own, "plugin scan", which this panel
    owns and polls at 10 Hz; everything else runs on the message thread. */
class PluginScanPanel : public juce::Component,
                        public juce::ListBoxModel,
                        public juce::ChangeListener,
                        public juce::Timer
{
public:
    PluginScanPanel (juce::AudioPluginFormatManager&, juce::KnownPluginList&, const juce::File& pedalFile);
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

    class ScanThread;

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
    // The scan (daw/plugins/PluginScanThread.cpp)
    /** Builds the jobs from the sources and starts the thread; nothing while one runs or when
        no source gives a job. With rescanAll the blacklist is cleared first. */
    void startScan (bool rescanAll);
    /** The "Cancel" button: the thread stops after the file in hand, which is forgiven. */
    void cancelScan();
    /** The status line after a scan: its end, the counts, and the built-ins it left out. */
    static juce::String scanStatusText (bool cancelled, int plugins, int newCount, int failed, int skippedBuiltins);
    /** What follows the status line when files failed: " (failed: " and the first five file
        names, then how many more, and ")"; empty when none failed. */
    static juce::String failedNamesText (const juce::StringArray& failedFiles);
    /** Ends a scan whose thread stopped and words statusText. */
    void finishScan();
    /** Takes the cancelled file off the blacklist and out of `failed`. */
    void forgiveCancelledFile (juce::StringArray& failed);
    /** Removes the system's own Audio Units from the known list; their count. */
    int pruneSystemUnits();
    juce::AudioPluginFormat* findFormat (const juce::String& name) const;
    /** The format name, ":" and the plug-in name. */
    static juce::String rowKey (const juce::PluginDescription&);
    /** The lines of vst3ExtraFolders that are not blank. */
    static juce::StringArray extraFolders();
    /** Changes the live preferences and saves them. */
    static void editPrefsStatic (const std::function<void (dawprefs::Prefs&)>& edit);
    /** The LV2 and VST3 formats' default folders, as the source lines show them. */
    static juce::String defaultFoldersText (const juce::String& formatName, juce::AudioPluginFormatManager&);
    bool isScanning() const noexcept        { return scanThread != nullptr; }

    /** Shows a file's folder in the file manager (tests record it instead). */
    static inline std::function<bool (const juce::File&)> revealFolder;

    //==============================================================================
    std::function<void (const juce::String&, bool)> onQuarantineChange;
    std::function<void()> onListChanged;
    std::function<void()> onCancelScan;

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

    std::unique_ptr<ScanThread> scanThread;
    std::atomic<float> progress { 0.0f };
    juce::CriticalSection scanLock;
    juce::String currentFile;
    juce::StringArray failedFiles;
    juce::String statusText;
    juce::StringArray keysBeforeScan;
    /** The blacklist as the scan found it: what it adds failed in this scan. */
    juce::StringArray blacklistBeforeScan;
    int skippedBuiltins = 0;
    juce::String cancelledFile;

private:
    void setHoverRow (int);
    void setHoverColumn (int);

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginScanPanel)
    JUCE_DECLARE_NON_COPYABLE (PluginScanPanel)
};

/** The scan's worker: the jobs (LV2 first, VST3 second) run one after the other through the
    framework's directory scanner, which keeps the pedal file around each file's scan. */
class PluginScanPanel::ScanThread : public juce::Thread
{
public:
    struct Job
    {
        juce::AudioPluginFormat* format = nullptr;
        juce::FileSearchPath paths;
    };

    ScanThread (PluginScanPanel& owner, bool rescanAll);
    ~ScanThread() override;
    void run() override;

    PluginScanPanel* owner;
    std::vector<Job> jobs;
    bool rescanAll = false;
    juce::StringArray failedFiles;
};
