#pragma once

#include "daw/content/FileBrowserButtons.h"
#include "daw/content/FileBrowserItemList.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

/** The session window's side panel from which the user finds samples, built-in devices,
    plug-ins, library items and grooves and drags or adds them into the project: a search box
    with a cue toggle, five tabs, filter chips on the Samples tab and one list of rows per tab.
    It knows nothing of the project: the window answers its questions and carries out its
    requests through the callback members, and hands it whole lists through the setters. */
class FileBrowserPanel : public juce::Component, public juce::Timer, private juce::ChangeListener
{
public:
    using TabButton = filebrowser::TabButton;
    using WordToggle = filebrowser::WordToggle;
    using ClearButton = filebrowser::ClearButton;
    using ActionRow = filebrowser::ActionRow;
    using ItemList = filebrowser::ItemList;

    /** The cue toggle beside the search box. */
    class CueButton : public juce::ToggleButton
    {
    public:
        CueButton() { setName ("cue"); }
    };

    /** The strip under the Samples list that shows the file last previewed. */
    class PreviewStrip : public juce::Component
    {
    };

    /** One stem of another project the user peeks into: its id, its device types joined
        by " · " (or "no devices") and its WAV file. */
    struct PeekTrack
    {
        juce::String stem, devices;
        juce::File file;
    };

    /** A hostable plug-in as the browser lists it. */
    struct PluginInfo
    {
        juce::String name, format, manufacturer;
        bool isInstrument = false;
    };

    /** One edit of the project's library. */
    struct LibraryEdit
    {
        juce::String id, name, description;
    };

    /** One other item of the project's library. */
    struct LibraryItem
    {
        juce::String id, name, type, category, description;
        double length = 0.0;
        juce::File file;
    };

    /** A musical key: its label ("Am") and the pitch class of its relative major's tonic,
        -1 for none, so that a key and its relative minor compare equal. */
    struct KeyInfo
    {
        juce::String label;
        int index = -1;
    };

    /** One entry of a folder listing. */
    struct Listed
    {
        juce::File file;
        bool isFolder = false;
        juce::int64 modified = 0;
    };

    /** An audio file whose length is wanted, with the modification time its row knew. */
    struct LengthAsk
    {
        juce::File file;
        juce::int64 modified = 0;
    };

    enum class PathKind : int { unknown = 0, missing, file, folder };

    struct PathFact
    {
        PathKind kind = PathKind::unknown;
    };

    struct FileStat
    {
        juce::int64 modified = -1, size = -1;
    };

    explicit FileBrowserPanel (const juce::File& projectFolder);
    ~FileBrowserPanel() override;

    // The window's side: questions it answers and requests it carries out. Unset ones make
    // their action do nothing and their question count as unanswered.
    std::function<void (const juce::File&)> onSourceAdopted, onAddFileAsTrack, onSetReference;
    std::function<void (const juce::String&)> onAddDevice, onAddInstrument, onAddPlugin;
    std::function<void()> onScanPlugins;
    std::function<juce::StringArray()> rackPresetNames;
    std::function<void (const juce::File&)> onAddToLibrary, onAddSampler;
    std::function<void (const juce::String&)> onApplyGroove, onExportGroove, onDeleteGroove;
    std::function<juce::StringArray()> grooveNames, groovesInSong;
    std::function<juce::String (const juce::String&)> grooveDetail;
    std::function<void (const juce::String&)> onImportMedia, onRemoveMedia;
    std::function<double (const juce::File&, double)> bpmForFile;
    std::function<bool (const juce::File&)> bpmIsTagged;
    std::function<KeyInfo (const juce::File&)> keyForFile;
    std::function<KeyInfo()> songKey;
    std::function<std::unique_ptr<juce::AudioBuffer<float>> (const juce::File&, double, double, double, double)> renderPreview;
    std::function<double()> songTempo;
    std::function<void (const juce::String&)> onOpenEdit;
    std::function<void (const juce::String&, const juce::String&)> onRenameEdit;
    std::function<void (const juce::String&)> onDuplicateEdit, onDeleteEdit;
    std::function<void()> onNewEdit;
    std::function<void (const juce::String&)> onTrustPlugin;
    std::function<void()> onPeekProject;
    std::function<void (const juce::File&, const juce::String&)> onImportPeekTrack;

    /** Shows tab i (0 Samples, 1 Devices, 2 Plug-Ins, 3 Library, 4 Grooves; values outside
        clamp) and clears the search text. */
    void showTab (int i);
    /** Searches this project only, or every place. */
    void searchScopeProject (bool project);
    /** Brings the chips to the song's tempo and key and to the filter flags. */
    void syncFilterChips (bool show);
    /** Re-applies the palette's colours to the widgets that keep them. */
    void applyColours();
    /** Makes the tab's list visible and refills it, then lays the panel out. */
    void refresh();
    /** Whether the Samples tab shows a search or a filter. */
    bool isSearching() const;

    /** Takes the hostable plug-ins and the quarantined names; refreshes on the Plug-Ins tab. */
    void setAvailablePlugins (std::vector<PluginInfo> plugins, const juce::StringArray& quarantined);
    /** Takes the library's edits and the open one's id; refreshes on the Library tab. */
    void setLibraryEdits (std::vector<LibraryEdit> edits, const juce::String& currentEditId);
    /** Lists another project's stems under its name; refreshes on the Library tab. */
    void setPeekProject (const juce::String& name, const juce::File& dir, std::vector<PeekTrack> tracks);

    // Rows of each tab.
    void rebuildTree();
    std::vector<ItemList::Item> treeItems();
    std::vector<ItemList::Item> deviceItems (const juce::String& text) const;
    std::vector<ItemList::Item> pluginItems (const juce::String& text) const;
    std::vector<ItemList::Item> grooveItems (const juce::String& text) const;
    std::vector<ItemList::Item> libraryItemsAll (const juce::String& text) const;
    std::vector<ItemList::Item> libraryEditItems (const juce::String& text) const;
    std::vector<ItemList::Item> libraryProjectItems (const juce::String& text) const;
    std::vector<ItemList::Item> libraryMediaItems (const juce::String& text) const;
    void toggleSection (const juce::String& key);

    /** The program's settings folder, where the browser keeps its list files. */
    static juce::File dataDir();

    /** Folder names that the tree and search hide directly inside the project folder. */
    static bool isHousekeepingName (const juce::String& name);
    /** Cached seconds of a file with that modification time; -1 unknown, -2 for a negative time. */
    double audioSecondsCached (const juce::File& file, juce::int64 modified) const;
    /** The detail text of an audio row: tempo, key and, when room, the length. */
    juce::String audioSub (const juce::File& file, double seconds) const;
    /** The key of a file in the length cache: its path, "|" and its modification time. */
    static juce::String lengthKey (const juce::File& file, juce::int64 modified);

    // The disk side and the searches, started by the background jobs of the browser.
    void loadFavorites() {}
    void loadRecents() {}
    void loadFolds() {}
    void saveFolds() {}
    void loadPluginPins() {}
    void loadPlaces() {}
    void fillDirsAsync() {}
    void fillDurationsAsync() {}
    void pollTreeAsync() {}
    void abandonHungDirJob() {}
    void applySearch (const juce::String&) { stopTimer(); }
    void reQuery() { refresh(); }
    void refreshSessionFilters() {}

    // The preview.
    /** Binds the preview player to a device manager; bound to another one, it stops its
        preview and detaches from that one first. */
    void bindPreviewTo (juce::AudioDeviceManager& manager);
    /** Stops the preview and leaves the device manager it was bound to. */
    void unbindPreview()                                { stopPreview(); previewDevices = nullptr; }
    /** Stops the preview that is playing. */
    void stopPreview()                                  { playingFile = juce::File(); setPlayingRows ({}); }
    /** Auditions a file (play off stops), transposed, at a gain, from a fraction of its length. */
    void preview (const juce::File& file, bool play, double /*semitones*/, float gain, double startFraction)
    {
        stripFile = file;
        playingFile = play ? file : juce::File();
        previewGain = gain;
        previewStartFraction = juce::jlimit (0.0, 1.0, startFraction);
        rawOnce = false;
    }
    /** The next preview plays the file as it is, without tempo matching (one preview only). */
    void playPlainOnce()                                { rawOnce = true; }
    /** The linear gain and the start (a fraction of the length) of the last preview asked for. */
    float previewGain = 1.0f;
    double previewStartFraction = 0.0;
    /** The file being auditioned while a preview plays; empty otherwise. */
    juce::File auditioningFile() const                  { return playingFile; }
    /** Marks the playing file in the lists of audio files. */
    void setPlayingRows (const juce::File&) {}
    juce::AudioDeviceManager* previewDeviceManager() const noexcept { return previewDevices; }

    const juce::File& getProjectFolder() const noexcept { return projectFolder; }
    const std::vector<PluginInfo>& getAvailablePlugins() const noexcept { return plugins; }
    const juce::StringArray& getQuarantined() const noexcept { return quarantined; }
    const std::vector<LibraryEdit>& getLibraryEdits() const noexcept { return libraryEdits; }
    const juce::String& getCurrentEditId() const noexcept { return liveEditId; }

    /** Records a used audio file: an existing file with an audio extension moves to the
        front of the recent files (once), which keep the 20 newest. Anything else is ignored. */
    void noteRecent (const juce::File& file);
    static constexpr int maxRecents = 20;

    void paint (juce::Graphics&) override;
    void resized() override;
    void layoutTabs (juce::Rectangle<int> area);
    void layoutChipFlow (juce::Rectangle<int>& area, const std::vector<std::vector<WordToggle*>>& groups, int lastIndex);

    // Widgets.
    juce::TextEditor searchBox;
    CueButton cueButton;
    juce::OwnedArray<TabButton> tabButtons;
    WordToggle allPlacesToggle { "ALL PLACES" }, thisProjectToggle { "THIS PROJECT" };
    WordToggle drumsChip { "DRUMS" }, bassChip { "BASS" }, voxChip { "VOX" }, fxChip { "FX" }, loopsChip { "LOOPS" };
    WordToggle tempoChip { juce::String() }, keyChip { "KEY" };
    ClearButton clearButton;
    ActionRow scanRow, browseRow;
    ItemList searchList, devicesList, pluginsList, groovesList, libraryList, treeList;
    juce::Label statusLabel;
    PreviewStrip previewStrip;

    // View state.
    int tab = 0;
    bool projectScope = false;
    int kindMask = 0;
    bool loopsOnly = false, tempoMatch = false, keyMatch = false;
    int chipTempo = -1;
    juce::String chipKey;
    juce::File projectFolder;
    bool ready = false;
    juce::Rectangle<int> pluginsEmptyArea, libraryEmptyArea;

    // List files, places and favourites.
    juce::Array<juce::File> places, offlinePlaces, favorites;
    juce::StringArray offlineFavorites;
    /** The recent audio files, newest first. */
    juce::Array<juce::File> recents;
    juce::StringArray offlineRecents, placePaths, favoritePaths, recentPaths, pluginPins;
    juce::StringArray closedSections, openFolders;
    juce::StringArray offeredSources, pendingSources;
    std::map<juce::String, PathFact> pathFacts;
    std::map<juce::String, FileStat> fileStats;
    juce::StringArray askQueue;
    bool askBusy = false;
    std::unique_ptr<juce::FileChooser> folderChooser;

    // Section inputs.
    std::vector<PluginInfo> plugins;
    juce::StringArray quarantined;
    /** The library's items other than edits; replaced whole by the window. */
    std::vector<LibraryItem> libraryItems;
    std::vector<LibraryEdit> libraryEdits;
    juce::String liveEditId;
    /** The project peeked into last: its name, folder and stems. */
    juce::String peekName;
    juce::File peekDir;
    std::vector<PeekTrack> peekTracks;
    bool pluginsEmpty = false, libraryEmpty = false;

    // Listing and lengths.
    std::map<juce::String, std::vector<Listed>> dirListings;
    juce::StringArray dirQueue, dirsInFlight, hungDirs;
    bool dirJobBusy = false;
    int dirJobGeneration = 0;
    std::shared_ptr<std::atomic<int>> dirJobProgress;
    int dirJobStartMs = 0, dirJobHangMs = 8000;
    bool treePollBusy = false;
    juce::int64 treeSignature = 0;
    bool treeSignatureKnown = false;
    std::map<juce::String, double> durationCache;
    std::deque<juce::String> durationOrder;
    std::vector<LengthAsk> lengthAsks;
    bool durationJobBusy = false;

    // Search.
    bool searchBusy = false;
    int searchGeneration = 0;
    bool searchPartial = false;

    // Preview.
    juce::File stripFile, playingFile, pendingFile;
    int previewToken = 0;
    double pendingStart = -1.0;
    bool cueOn = true, rawPreview = false, rawOnce = false, playerAttached = false;
    juce::AudioDeviceManager* previewDevices = nullptr;
    juce::AudioSourcePlayer previewPlayer;
    juce::AudioTransportSource previewTransport;
    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::AudioFormatReaderSource> rawSource;
    std::shared_ptr<juce::AudioBuffer<float>> renderedBuffer;
    std::unique_ptr<juce::PositionableAudioSource> memorySource;
    std::unique_ptr<juce::AudioThumbnailCache> thumbnailCache;
    std::unique_ptr<juce::AudioThumbnail> thumbnail;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void chipClicked (WordToggle& chip);
    void pushFolderRow (std::vector<ItemList::Item>& rows, const juce::File& folder, int depth,
                        const juce::String& badge, const juce::String& detail) const;
    void walkPlace (std::vector<ItemList::Item>& rows, const juce::File& folder, int depth);
    void pushVirtualPlace (std::vector<ItemList::Item>& rows, const juce::String& key, const juce::String& label, int count) const;
    void pushAudioRow (std::vector<ItemList::Item>& rows, const juce::File& file, int depth, int icon, juce::int64 modified);

    JUCE_DECLARE_WEAK_REFERENCEABLE (FileBrowserPanel)
    JUCE_DECLARE_NON_COPYABLE (FileBrowserPanel)
};
