#pragma once

#include "daw/look/InlineRename.h"
#include "daw/look/SpokenZones.h"
#include "daw/look/TimerPace.h"
#include "daw/core/DeckSelection.h"

#include "engine/model/EditItemID.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tracktion::engine
{
class AudioClipBase;
class AudioTrack;
class Clip;
class Edit;
class DeviceChainPlugin;
class SmartThumbnail;
}

/** The Rizu Vuva: the session window's side panel with one row per launcher channel (a
    large pad for the channel's active slot, a tune and a gain knob and a level meter, and
    pills for its other filled slots), a title band with four master keys, the loop-length
    display and the back-to-arrangement key, and a row of deck snapshot keys.

    The panel keeps no model: it reads the edit on every paint, mouse and timer event. It
    changes the edit only through commands sent with `dispatch`, apart from the live knob
    edits and the channel's remembered active pad, which it writes itself right before it
    launches a slot. The window installs the function members after construction; every
    caller tests them for emptiness first. Message thread only. */
class LauncherPanel : public juce::Component,
                      public juce::FileDragAndDropTarget,
                      public juce::DragAndDropTarget,
                      public juce::TooltipClient,
                      private juce::Timer
{
public:
    /** What lies under a point. */
    struct HitKind
    {
        enum Value : int
        {
            none = 0,
            stopAll = 1,
            playAll = 2,
            backToArrangement = 3,
            loopLength = 4,
            capture = 5,
            snapshotKey = 6,
            saveSnapshot = 7,
            pad = 8,
            emptyDeck = 10,
            knob = 11,
            hoverAudition = 14,
            hoverToArrangement = 15,
            hoverClear = 16,
            slotPill = 17,
            regionStart = 18,
            regionEnd = 19,
            loopChip = 20,
            matchKey = 22
        };
    };

    /** The answer of hit testing: for pad targets the channel and the pad's rectangle, for
        knobs and pills the channel; `index` is the slot, snapshot or knob number (-1 none). */
    struct Hit
    {
        int kind = HitKind::none;
        juce::String channel;
        int index = -1;
        juce::Rectangle<int> rect;
    };

    /** A cell a drag hovers over: a channel and its slot, or the add-channel zone. */
    struct DropCell
    {
        juce::String channel;
        int slot = -1;
        bool newChannel = false;
    };

    /** The pad a slot or loop menu was built for: the channel, the slot index then and the
        scene that had that index (invalid when there was none), by which a late choice finds
        the pad's row again. */
    struct SlotMenuTarget
    {
        juce::String trackName;
        int sceneIndex = -1;
        juce::ValueTree sceneState;
    };

    /** A panel of the edit's deck; its pad selection is `sharedSelection` when given (the
        session's, so that commands reach it without the panel), else its own. */
    explicit LauncherPanel (tracktion::engine::Edit&, dawcore::DeckSelection* sharedSelection = nullptr);
    ~LauncherPanel() override;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray&) override;
    void fileDragEnter (const juce::StringArray&, int x, int y) override;
    void fileDragMove (const juce::StringArray&, int x, int y) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray&, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    juce::String getTooltip() override;

    //==============================================================================
    // Members and geometry (LauncherPanel.cpp)
    tracktion::engine::Edit& edit;
    int vScroll = 0;
    bool dropNewChannel = false;
    /** The pad selection: the session's when the panel was given it, else its own. */
    dawcore::DeckSelection ownKeySelection;
    dawcore::DeckSelection& keySelection;
    juce::String& keySelChannel = keySelection.channel;
    int& keySelSlot = keySelection.slot;
    tracktion::engine::EditItemID& keySelClip = keySelection.clip;
    /** The window's selected track names and its focused track (painting reads them). */
    juce::StringArray selectedTracks;
    juce::String focusedTrack;
    std::unique_ptr<juce::FileChooser> chooser;
    bool slotDragStarted = false;
    juce::String dropHoverChannel;
    int dropHoverSlot = -1;
    bool scrollDragging = false;
    int scrollGrab = 0;
    std::map<tracktion::engine::EditItemID, std::unique_ptr<tracktion::engine::SmartThumbnail>> thumbnails;
    dawui::SpokenZoneLayer spokenZones;
    int spokenTick = 0;
    juce::int64 lastSignature = -1;
    /** 20 Hz, or 10 once nothing animated nor changed for a second. */
    TimerPace pace { *this, 20, 10, 1000 };
    Hit pressHit;
    int knobKind = -1;
    juce::String knobChannel;
    int knobSlot = -1;
    tracktion::engine::EditItemID knobClip;
    bool knobIsMidi = false;
    double knobStart = 0.0;
    double knobValue = 0.0;
    float knobStartY = 0.0f;
    int regionEdge = -1;
    juce::String regionChannel;
    int regionSlot = -1;
    tracktion::engine::EditItemID regionClip;
    double regionStart = 0.0;
    double regionEnd = 0.0;
    double regionLen = 0.0;
    juce::String hoverPad;
    InlineRename rename;

    // The window's hooks (installed by the window right after construction).
    std::function<juce::var (int commandId, const juce::var& args)> dispatch;
    std::function<void (const juce::String& track)> onSelectTrack;
    std::function<void (const juce::String& text)> say;
    std::function<bool()> isCapturing;
    std::function<juce::StringArray()> foldedGroups;
    std::function<juce::File()> previewFile;
    std::function<void()> stopPreview;
    std::function<tracktion::engine::DeviceChainPlugin* (const juce::String& track)> nodeForTrack;
    std::function<bool()> metersActive;

    /** The launcher channels in display order: every audio track that is not a bus, a return
        or the sink, in the arrangement's row order with every group unfolded. */
    juce::Array<tracktion::engine::AudioTrack*> gridTracks() const;
    /** The first audio track with exactly that name, or null. */
    tracktion::engine::AudioTrack* trackByName (const juce::String&) const;
    /** The slots of the track that hold a clip, ascending; empty for null. */
    juce::Array<int> filledSlots (tracktion::engine::AudioTrack*) const;
    tracktion::engine::EditItemID clipIdAt (const juce::String& channel, int slot) const;
    /** The channel's first slot holding the clip with that identity, else -1. */
    int sceneOfClip (const juce::String& channel, tracktion::engine::EditItemID) const;
    static tracktion::engine::Clip* slotClipAt (tracktion::engine::AudioTrack*, int slot);
    /** The channel's row (x 0, full width); empty when the name is not a channel. */
    juce::Rectangle<int> chanRowRect (const juce::String& channel) const;
    int stackContentH() const;
    int loopsBandH() const;
    int loopsBottom() const;
    void clampVScroll();
    juce::Rectangle<int> scrollBarRect() const;
    juce::Rectangle<int> scrollThumbRect() const;
    void applyScrollBar (int y);
    /** 0 play all, 1 stop all, 2 snapshot, 3 capture; -1 none. */
    int masterKeyAt (juce::Point<int>) const;
    juce::Rectangle<int> backToArrRect() const;
    static juce::Rectangle<int> hoverKeyRect (juce::Rectangle<int> pad, int key);
    /** The clip's loop region as fractions of the clip (the drag's values while one runs). */
    std::pair<float, float> regionFracs (tracktion::engine::Clip&, const juce::String& channel, int slot) const;
    int snapKeyW (int i) const;
    juce::String snapName (int i) const;
    juce::var snapFollow (int i) const;
    juce::String snapFollowMark (int i) const;
    juce::var invoke (int commandId, const juce::var& args);
    static juce::var slotArgs (const juce::String& channel, int slot, const juce::String& source);

    /** The top of the channel area: 34, or 66 with stored snapshots. */
    int channelsTop() const;
    /** The panel carries the knob column (W > 360). */
    bool isWide() const;
    /** The title shows (W >= 396). */
    bool titleShows() const;
    /** The width of a channel's pad. */
    int padWidth() const;
    /** The number of master keys that fit, and their origin x. */
    int masterKeyCount() const;
    int masterKeysX() const;
    /** The loop-length display's box; empty when it does not fit. */
    juce::Rectangle<int> loopLenRect() const;
    /** The x of snapshot key i. */
    int snapKeyX (int i) const;
    /** The number of stored snapshots. */
    int snapshotCount() const;
    /** The stored snapshot list, read afresh (or once per paint or tick, see FrameCache). */
    juce::var snapshotList() const;

    /** What one paint or one timer tick reads many times over, read once for that paint or
        tick only: the geometry reads the edit afresh on every other call. */
    struct FrameCache
    {
        bool active = false;
        std::optional<juce::var> snapshots;
        std::optional<juce::Array<tracktion::engine::AudioTrack*>> grid;
        std::map<const tracktion::engine::AudioTrack*, juce::Array<int>> filled;
        std::map<int, int> snapWidths;
    };

    /** Holds the cache for the scope of one paint or tick (nested scopes share it). */
    struct ScopedFrameCache
    {
        explicit ScopedFrameCache (const LauncherPanel&);
        ~ScopedFrameCache();
        const LauncherPanel& panel;
        const bool outer;
    };

    //==============================================================================
    // Hit testing and mouse gestures (LauncherPanelMouse.cpp)
    Hit hitTest (juce::Point<int>) const;
    void beginKnobDrag (const juce::String& channel, int kind, float y);
    void applyKnobDragLive();
    std::pair<int, juce::var> takeKnobCommit();
    void beginRegionDrag (const juce::String& channel, int slot, bool endEdge);
    std::pair<int, juce::var> takeRegionCommit();
    static juce::Image makeDragImage (const juce::String& text, juce::Colour);

    /** Opens a file chooser (asynchronously), kept in `chooser`; its result goes to `done`
        while the panel exists. */
    void openChooser (const juce::String& title, std::function<void (const juce::File&)> done);
    /** Tests take the place of the desktop dialog: they get the title and patterns and
        may call the completion themselves. */
    std::function<void (const juce::String& title, const juce::String& patterns, std::function<void (const juce::File&)> done)>
        chooserSeam;
    static constexpr const char* loopFilePatterns = "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg";

    //==============================================================================
    // Keyboard selection, timer and tooltip (LauncherPanelKeys.cpp)
    void clearKeySelection();
    void selectSlot (const juce::String& channel, int slot);
    void setKeySelection (const juce::String& channel, int slot);
    /** Walks the keyboard selection (DeckSelection::step over the panel's rows), selects its
        track and scrolls its row into view; false when nothing is selected to walk. */
    bool moveKeySelection (int channelStep, int slotStep);
    /** Scrolls the selected channel's row into view and repaints. */
    void revealKeySelection();
    juce::var launchKeySelection (bool* wasSounding);
    /** Keeps the selection on its clip; true when the slot changed. */
    bool reseatKeySelection();
    /** The signature of what painting shows that the panel is not told about. */
    juce::int64 stateSignature();
    void timerCallback() override;

    /** Repaints the panel; counted, so tests see what the timer decided. */
    void repaintPanel();
    int repaintsAsked = 0;
    /** The pointer relative to the panel (tests may set it in place of the mouse). */
    juce::Point<int> pointer() const;
    std::optional<juce::Point<int>> pointerOverride;
    /** The millisecond counter the animations read (tests may set their own). */
    juce::uint32 nowMs() const;
    std::function<juce::uint32()> clock;

    //==============================================================================
    // Painting (LauncherPanelPaint.cpp)
    void paintChannel (juce::Graphics&, tracktion::engine::AudioTrack*, juce::Rectangle<int>);
    static void paintSocket (juce::Graphics&, juce::Rectangle<int>, float opacity);
    tracktion::engine::SmartThumbnail& thumbFor (tracktion::engine::AudioClipBase&);
    float launchProgress (tracktion::engine::Clip&) const;
    juce::String channelLoopLabel (tracktion::engine::Clip&) const;
    juce::Colour displayColour (tracktion::engine::AudioTrack*) const;
    int liveSlotCount() const;
    bool snapMatchesLive (int) const;

    /** The launcher loop length in bars (0 when the edit stores none). */
    double loopLenBars() const;
    /** "Free", "1/2 Bar" or a bar count ("4 Bars"), after "LOOP " when asked. */
    juce::String loopLenLabel (bool withPrefix) const;
    /** A length in beats as whole bars when it is whole bars ("2 BARS"), else in beats. */
    juce::String beatsLabel (double beats) const;

    //==============================================================================
    // Menus, drops and spoken zones (altDropSlot in LauncherPanel.cpp)
    /** The channel's first empty slot (one past the last when all hold a clip); 0 for an
        unknown channel. */
    int altDropSlot (const juce::String& channel) const;

    // The slot, snapshot and loop-length menus and the snapshot rename (LauncherPanelMenus.cpp).
    // Every item ends in one command sent through `dispatch`; the menus are built afresh from
    // the edit on every opening and their actions find their target again when chosen.
    void showSlotMenu (const juce::String& channel, int slot);
    juce::PopupMenu slotMenu (const juce::String& channel, int slot);
    SlotMenuTarget slotMenuTargetFor (const juce::String& channel, int slot) const;
    /** The target's scene index now; -1 (said in the status line) when its scene is gone. */
    int slotMenuSceneOrSay (const SlotMenuTarget&);
    juce::var slotMenuInvoke (int commandId, const SlotMenuTarget&, const juce::String& source,
                              std::function<void (juce::DynamicObject&)> addArgs);
    void showSnapMenu (int snapshot);
    juce::PopupMenu snapMenu (int snapshot);
    /** The snapshot's index now: the given one when it still has that name, else the first
        with the name; -1 when none has it. */
    int snapIndexFor (int snapshot, const juce::String& name) const;
    void renameSnapshot (int snapshot);
    void showQuantiseMenu();
    juce::PopupMenu quantiseMenu();
    void showChannelLoopMenu (const juce::String& channel, int slot);
    /** The pad's loop menu; empty when the channel, slot or clip is missing. */
    juce::PopupMenu channelLoopMenu (const juce::String& channel, int slot);
    /** Shows a menu at the mouse (tests may take it in place of the desktop popup). */
    void showMenuAtMouse (juce::PopupMenu);
    std::function<void (juce::PopupMenu&)> menuSeam;

    // Drops (LauncherPanelDrops.cpp).
    DropCell dropCellAt (juce::Point<int>) const;
    bool fileDropValid (const DropCell&) const;
    bool slotDropValid (const juce::String& srcChannel, int srcSlot, const DropCell&) const;
    /** Reads "pelclip:<channel>:<slot>" (split at the last ':'); true when it names a channel. */
    static bool parsePelClip (const juce::String& description, juce::String& channel, int& slot);
    /** An existing file with a loop extension and a positive audio length. */
    static bool isUsableLoopFile (const juce::File&);
    void applyDropFile (DropCell, const juce::String& path, bool launch);
    /** Stops the browser's preview and loads the files in turn: into the cell's first empty
        slot after each earlier load, or one new channel each; a live deck launches the
        first file on a channel and every new channel. */
    void loadDroppedFiles (DropCell, const juce::StringArray& paths);
    void dropSlotClip (const juce::String& srcChannel, int srcSlot, DropCell, bool copy);
    /** Runs the work later on the message thread with a copy of `dispatch`, holding no
        reference to the panel; dropped when `dispatch` is empty. */
    void deferDispatch (std::function<void (std::function<juce::var (int, const juce::var&)>)> work);
    static bool trackHasPlayingSlot (tracktion::engine::AudioTrack*);
    /** The transport plays and some slot clip plays. */
    bool deckIsLive() const;
    /** Sets the hovered cell and the add-channel flag, repainting when either changed. */
    void setDropHover (const juce::String& channel, int slot, bool newChannel);
    /** A file chosen for "Load a loop into <channel>". */
    void loopChosenFor (const juce::String& channel, const juce::File&);
    /** A file chosen for "Add a loop to the stack". */
    void stackLoopChosen (const juce::File&);
    static constexpr int maxFilesPerDrop = 32;

    // Spoken zones (LauncherPanelZones.cpp).
    void syncSpokenZones();
    /** How many times the spoken zones were synchronised. */
    int spokenSyncs = 0;

private:
    mutable FrameCache frame;

    JUCE_DECLARE_WEAK_REFERENCEABLE (LauncherPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LauncherPanel)
};
