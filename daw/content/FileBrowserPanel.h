#pragma once

#include "daw/content/FileBrowserButtons.h"
#include "daw/content/FileBrowserItemList.h"
#include "daw/content/FileBrowserPreviewStrip.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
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

    /** The cue toggle beside the search box, drawn as a headphones key. */
    class CueButton : public juce::ToggleButton
    {
    public:
        CueButton() { setName ("cue"); }

        void paintButton (juce::Graphics&, bool hovered, bool pressed) override;
    };

    using PreviewZone = filebrowser::PreviewZone;
    using PreviewStrip = filebrowser::PreviewStrip;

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

    /** What the disk last said of a path; unasked until an answer came. */
    enum class PathKind : int { unasked = 0, folder = 1, file = 2, offline = 3, missing = 4 };

    /** One answer of the disk: the kind, and for a file its time (ms since 1970) and size. */
    struct PathAnswer
    {
        PathKind kind = PathKind::unasked;
        juce::int64 modified = -1, size = -1;
    };

    struct PathFact
    {
        PathKind kind = PathKind::unasked;
    };

    struct FileStat
    {
        juce::int64 modified = -1, size = -1;
    };

    /** One of the browser's list files (one entry a line), with the baseline that tells
        this panel's own removals apart from what other windows added to the file. The only
        reader and the only writer of these files. */
    class ListFile
    {
    public:
        /** Reads the file's distinct trimmed lines in order; they become the baseline. */
        juce::StringArray load (const juce::File& file);
        /** Merges the wanted entries with the file as it is now, caps the result (0 = no cap)
            and writes it whole; the result becomes the baseline, also when the write failed. */
        juce::StringArray save (const juce::File& file, const juce::StringArray& wanted, bool wantedFirst, int cap);
        /** The distinct trimmed non-empty lines of a file; none when it cannot be read. */
        static juce::StringArray readLines (const juce::File& file);

        juce::StringArray baseline;
    };

    /** An audio file the search walk found. */
    struct Hit
    {
        juce::File file;
        juce::int64 modified = 0, size = 0;
    };

    /** What the walk found under one searched folder, in walk order. */
    struct RootFiles
    {
        juce::File root;
        std::vector<Hit> hits;
    };

    /** One entry of a folder as the browser's directory reader hands it over. Links are
        followed; the time (ms since 1970) and size are read for folders and audio files. */
    struct DirEntry
    {
        juce::File file;
        bool isFolder = false, isHidden = false;
        juce::int64 modified = 0, size = 0;
    };

    /** Reads one folder (not recursively), calling the visitor for each entry in the order
        the file system gives them, until it answers false. */
    using DirReader = std::function<void (const juce::File& folder, const std::function<bool (const DirEntry&)>& visit)>;
    /** The reader every listing, tree poll and search walk uses; replaced by tests. An empty
        one reads the disk. Jobs take a copy when they start. */
    static DirReader& directoryReader();
    /** The reader a job takes with it: the tests' one when set, else the disk's. */
    static DirReader jobReader();
    /** The disk's own reader. */
    static void readDirectory (const juce::File& folder, const std::function<bool (const DirEntry&)>& visit);

    /** A place where removable volumes are mounted; with `perUser` one more path component
        (the user) comes before the volume's name. */
    struct VolumeRoot
    {
        juce::String prefix;
        bool perUser = false;
    };
    /** The roots `onAbsentVolume` knows; replaced by tests. */
    static std::vector<VolumeRoot>& volumeRoots();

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
    /** The preview renderer: (file, source tempo, song tempo, semitones, sample rate out, asked
        between blocks whether the render is still wanted) to a 2-channel buffer or none. */
    std::function<std::unique_ptr<juce::AudioBuffer<float>> (const juce::File&, double, double, double, double&,
                                                             const std::function<bool()>&)> renderPreview;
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

    // The list files, places and favourites.
    void loadFavorites();
    void loadRecents();
    void loadFolds();
    void loadPluginPins();
    void loadPlaces();
    void saveRecents();
    void savePlaces();
    void saveFavorites();
    void saveFolds();
    void applyRecents();
    void applyPlaces();
    void applyFavorites();
    /** Rebuilds both fold sets from list-file lines ("open:" and a key unfolds a tree row). */
    void setFoldsFrom (const juce::StringArray& lines);
    void addPlace (const juce::File& folder);
    void removePlace (const juce::File& folder);
    /** Lets the user choose a folder for PLACES ("Add a sample folder"). */
    void addFolderPlace();
    void toggleFavorite (const juce::File& target);
    void togglePluginPin (const juce::String& key);
    /** Asks the disk about the paths on a background thread, one batch at a time. */
    void askPaths (const juce::StringArray& paths);
    /** One synchronous answer of the disk about a path. */
    static PathAnswer askDisk (const juce::String& path);
    /** Whether the path lies on a removable volume that is not mounted. */
    static bool onAbsentVolume (const juce::String& path);
    void offerSampleSources();
    void adoptFoundSources();
    /** The folders of an outside sample service that are adopted into PLACES once found. */
    static juce::StringArray sampleSourceCandidates();
    static juce::File listFilePath (const char* name)  { return dataDir().getChildFile (name); }

    /** Answers the folder chooser of `addFolderPlace`: the chosen folder, or none when it
        was cancelled. Replaced by tests; empty, the system's folder dialog asks. */
    std::function<void (std::function<void (const juce::File&)>)> chooseFolder;
    /** Asks for a folder through `chooseFolder`, or else the system's folder dialog with that
        title, kept alive by the keeper until it answers. */
    void askForFolder (const juce::String& title, const juce::File& start, std::function<void (const juce::File&)> answer,
                       std::unique_ptr<juce::FileChooser>& keeper);
    /** The title of the folder question asked last. */
    juce::String lastFolderTitle;

    // Listing and lengths.
    void fillDirsAsync();
    void abandonHungDirJob();
    void pollTreeAsync();
    /** What the poll thread adds up: the seed, the project folder's signature and every
        other path's modification time. */
    static juce::int64 treePollSum (const juce::StringArray& paths, juce::int64 seed, const juce::File& projectFolder,
                                    const DirReader& reader = {});
    /** Takes a poll's sum: the first primes, a changed one lists every cached folder again. */
    void treePollAnswered (juce::int64 signature);
    /** 64-bit signature of a folder's visible entries (names and times). */
    static juce::int64 visibleListingSig (const juce::File& folder, const DirReader& reader = {});
    /** A "samples" folder that holds only the sampler's crop files (or nothing visible). */
    static bool isAppOnlySamplesDir (const juce::File& folder, const DirReader& reader = {});
    /** A sampler crop file name: "Pad crop.wav" or "Pad crop 12.wav". */
    static bool isSamplerCropName (const juce::String& name);
    void fillDurationsAsync();
    /** Seconds of an audio file, from the cache or read now; the one read on this thread. */
    double audioSeconds (const juce::File& file);
    void trimDurationCache();
    /** The most lengths the cache keeps (16384). */
    static int durationCacheMax();
    /** The millisecond counter of the hang rule; replaced by tests. */
    std::function<int()> millisecondCounter;
    /** Whether the Samples tree shows (the Samples tab without a query). */
    bool treeShown() const  { return tab == 0 && ! isSearching(); }

    // Search.
    void applySearch (const juce::String& text);
    juce::Array<juce::File> searchRoots() const;
    /** Walks one searched folder depth first, at most 19999 entries; stops early once the
        latest search is no longer this one. */
    static void enumerateAudioUnder (const juce::File& root, const juce::File& projectFolder, std::vector<Hit>& hits,
                                     bool& partial, const DirReader& reader = {},
                                     const std::atomic<int>* latestSearch = nullptr, int generation = 0);
    std::vector<ItemList::Item> searchItems (const juce::String& text, const std::vector<RootFiles>& roots, bool partial);
    void pushSearchHit (std::vector<ItemList::Item>& rows, const juce::File& file, juce::int64 modified, juce::int64 size);
    void pushGroupHeader (std::vector<ItemList::Item>& rows, const juce::String& label, int count);
    bool passesFilters (const juce::File& file, juce::int64 modified);
    /** Kind bits of a file by its name and its two parent folders: DRUMS 1, BASS 2, VOX 4, FX 8. */
    static int fileKind (const juce::File& file);
    double durationForFilter (const juce::File& file, juce::int64 modified);
    void reQuery();
    void refreshSessionFilters();

    // The preview.
    /** Binds the preview player to a device manager; bound to another one, it stops its
        preview and detaches from that one first. */
    void bindPreviewTo (juce::AudioDeviceManager& manager);
    /** Stops the preview and leaves the device manager it was bound to. */
    void unbindPreview();
    /** Stops and forgets the preview: a render under way becomes stale. */
    void stopPreview();
    /** Shows the file in the strip and plays it when play or the cue is on, transposed, at a
        linear gain, from a fraction of its length (-1 = the beginning); a second call for the
        file that plays or renders stops it. */
    void preview (const juce::File& file, bool play, double semitones, float gain, double startFraction);
    /** Plays the file as it is. */
    void startRawPreview (const juce::File& file);
    /** Moves the strip's file to a fraction of its length, or starts it there. */
    void seekPreview (double fraction);
    /** The next preview plays the file as it is, without tempo matching (one preview only). */
    void playPlainOnce()                                { rawOnce = true; }
    /** The transposition, linear gain and start (a fraction, -1 = the beginning) of the last
        preview asked for. */
    double previewSemitones = 0.0;
    float previewGain = 1.0f;
    double previewStartFraction = -1.0;
    /** The file being auditioned while the transport plays; empty otherwise. */
    juce::File auditioningFile() const;
    /** Whether that file's render is under way. */
    bool auditionPending (const juce::File& file) const;
    /** Marks the playing file in the lists of audio files (empty = none). */
    void setPlayingRows (const juce::File& file);
    /** Sets the cue toggle: off stops a preview; the audio lists follow. */
    void setCueOn (bool on);
    /** How many preview renders were started (they run on their own threads). */
    int previewRendersStarted = 0;
    juce::AudioDeviceManager* previewDeviceManager() const noexcept { return previewDevices; }

    // Row actions and menus.
    /** A context menu and what choosing one of its ids does; the choice holds copies of what
        it acts on and does nothing once the panel is gone. An empty menu is not shown. */
    struct RowMenu
    {
        juce::PopupMenu menu;
        std::function<void (int)> choose;
    };
    /** Installs the gesture actions of every row list (once, by the constructor). */
    void installRowActions();
    /** Opens a closed tree folder, or closes an open one, and keeps the folds. */
    void toggleFold (const juce::String& key);
    RowMenu folderMenu (const ItemList::Item& row);
    RowMenu fileMenu (const juce::File& file);
    RowMenu editMenu (const juce::String& editId);
    RowMenu mediaMenu (const juce::String& itemId);
    RowMenu peekMenu (const juce::String& stem);
    RowMenu grooveMenu (const juce::String& name);
    RowMenu trustMenu (const juce::String& pluginName);
    void showFolderMenu (const ItemList::Item& row, juce::Point<int> screenPoint);
    void showFileMenu (const juce::File& file, juce::Point<int> screenPoint);
    void showEditMenu (const juce::String& editId, juce::Point<int> screenPoint);
    void showLibraryMediaMenu (const juce::String& itemId, juce::Point<int> screenPoint);
    void showPeekTrackMenu (const juce::String& stem);
    /** Shows a menu asynchronously (nothing for an empty one). */
    void showRowMenu (RowMenu m, const juce::PopupMenu::Options& options);
    /** The menus shown so far and the last one, for the tests. */
    int menusShown = 0;
    juce::PopupMenu lastShownMenu;

    const juce::File& getProjectFolder() const noexcept { return projectFolder; }
    const std::vector<PluginInfo>& getAvailablePlugins() const noexcept { return plugins; }
    const juce::StringArray& getQuarantined() const noexcept { return quarantined; }
    const std::vector<LibraryEdit>& getLibraryEdits() const noexcept { return libraryEdits; }
    const juce::String& getCurrentEditId() const noexcept { return liveEditId; }

    /** Records a used audio file: an existing file with an audio extension moves to the
        front of the recent files (once), which keep the 20 newest, and the list file is
        saved. Anything else is ignored. */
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
    PreviewStrip previewStrip { *this };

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
    ListFile recentFile, placesFile, favoritesFile, foldsFile, pinsFile, offeredFile;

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
    /** The latest search's number, shared with the walks so that a superseded one stops. */
    std::shared_ptr<std::atomic<int>> latestSearch = std::make_shared<std::atomic<int>> (0);

    // Preview.
    juce::File stripFile, playingFile, pendingFile;
    /** Shared with the render threads, so that a stale render stops feeding. */
    std::shared_ptr<std::atomic<int>> previewToken = std::make_shared<std::atomic<int>> (0);
    double pendingStart = -1.0;
    bool cueOn = true, rawPreview = false, rawOnce = false, playerAttached = false;
    juce::AudioDeviceManager* previewDevices = nullptr;
    juce::AudioSourcePlayer previewPlayer;
    juce::AudioTransportSource previewTransport;
    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::AudioFormatReaderSource> rawSource;
    std::shared_ptr<juce::AudioBuffer<float>> renderedBuffer;
    std::unique_ptr<juce::PositionableAudioSource> memorySource;
    void commonStart (const juce::File& file);
    void previewRendered (std::shared_ptr<juce::AudioBuffer<float>> buffer, double rate, const juce::File& file, int token);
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
