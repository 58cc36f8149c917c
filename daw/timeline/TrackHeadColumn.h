#pragma once

#include "daw/look/CellSlider.h"
#include "daw/look/InlineRename.h"
#include "daw/look/TimerPace.h"
#include "daw/mixer/LiveMeters.h"
#include "daw/mixer/MixerLooks.h"
#include "daw/mixer/StripWidgets.h"
#include "daw/timeline/LaneLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tracktion::engine
{
class Track;
class DeviceChainPlugin;
class VolumeAndPanPlugin;
}

/** The column of track heads beside the arrangement: one row per lane (tracks, group buses
    with their members, returns) with its keys, output route key, automation chooser, pan,
    level and width cells, one send knob per return and a level meter; the master row below
    the lanes and a footer with the grid cell and the fit buttons. Its rows line up with the
    lanes because both read the window's LaneLayout. It owns no edit state: it reads the
    edit's tracks and plug-ins on a 60 Hz timer and hands every action to the window through
    the callbacks the window installs. The window hands it new rows whenever tracks,
    groups, folds or names change. Message thread only. */
/** A value-cell tray: a dark gradient with an outline and a lit top edge. */
void drawCellTray (juce::Graphics&, juce::Rectangle<int> area, float cornerSize);

class TrackHeadColumn : public juce::Component,
                        public juce::TooltipClient,
                        private juce::Timer,
                        private LiveMeters::WakeListener
{
public:
    /** One header row as the window hands it over. */
    struct Spec
    {
        tracktion::engine::Track* track = nullptr;
        tracktion::engine::DeviceChainPlugin* chain = nullptr;
        /** The track's name as the edit knows it ("bus:" + group, "return:" + name). */
        juce::String id;
        /** The text of the name bar. */
        juce::String name;
        juce::Colour colour;
        /** The row is a group's bus (the head of a group). */
        bool isGroup = false;
        /** 1 for a member row of a group, 0 otherwise. */
        int depth = 0;
        /** "A" to "Z" for return rows. */
        juce::String letter;
        /** The number of member tracks of a group row. */
        int childCount = 0;

        bool operator== (const Spec&) const;
    };

    /** The width cell: a click switches between mono and 100 %, a drag moves it finely. */
    class WidthCell : public CellSlider
    {
    public:
        double startValue = 0.0;
        bool moved = false;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

    private:
        bool popupPress = false;
    };

    /** A send knob; dragging with shift moves it at a fifth of the speed. */
    class SendKnob : public juce::Slider
    {
    public:
        /** A rotary knob that never makes a text box. */
        SendKnob() : juce::Slider (RotaryHorizontalVerticalDrag, NoTextBox) {}

        /** The return's letter. */
        juce::String label;
        juce::Point<float> pressPoint;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
    };

    /** One meter's smoothed levels, peak hold and clip latch (dB and millisecond times,
        0 = none). */
    struct MeterState
    {
        float peakL = -100.0f, peakR = -100.0f;
        float heldPeak = -100.0f;
        int heldAt = 0, clipAt = 0, lastTick = 0;
        float rmsL = -100.0f, rmsR = -100.0f;
    };

    /** One row: the button itself is the output route key. */
    class Row : public juce::TextButton, public MeterState
    {
    public:
        Row();

        juce::TextButton autoTarget { "Volume" };
        RibbonButton mute { "M", RibbonButton::Mark::none };
        RibbonButton solo { "S", RibbonButton::Mark::none };
        RibbonButton arm { {}, RibbonButton::Mark::record };
        RibbonButton freeze { juce::String::fromUTF8 ("\xe2\x9d\x84"), RibbonButton::Mark::none };
        LampButton power { juce::String::fromUTF8 ("\xe2\x8f\xbb") };
        CellSlider pan;
        CellSlider gain;
        WidthCell width;
        juce::OwnedArray<SendKnob> sends;
        juce::StringArray sendIds;

        /** Written by relayout, read by the painter (column coordinates, empty = not shown). */
        juce::Rectangle<int> faderLineRect, buttonLineRect, sendsCardRect, overflowRect;
        int sendsOverflow = 0;
        int routeKeyY = -1;
        int routeKeyAreaWidth = 0;
        /** y of a divider line inside the button well, -1 for none. */
        int wellDivider = -1;
    };

    TrackHeadColumn (juce::Array<Spec> specs, LaneLayout& layout);
    ~TrackHeadColumn() override;

    //==============================================================================
    // The window's callbacks; each is optional.
    std::function<void (const juce::String& id, juce::ModifierKeys)> onSelect;
    std::function<void (const juce::String& id)> onMenu;
    std::function<void()> onLayoutChanged;
    std::function<void (const juce::String& movedId, const juce::String& belowId)> onMoveRow;
    std::function<void (const juce::String&)> onCoedit;
    std::function<juce::String (const juce::String& id)> outputLabelOf;
    std::function<juce::StringArray (const juce::String& id)> routeTargetsOf;
    std::function<void (const juce::String& id, const juce::String& target)> onRoute;
    std::function<void (const juce::String& id, const juce::String& returnId, float dB)> onSendLevel;
    std::function<float (const juce::String& id, const juce::String& returnId)> sendLevelOf;
    std::function<void (const juce::String& id, bool on)> onFreeze;
    std::function<void (const juce::String& id, float dB)> onRideGain;
    std::function<void (const juce::String& id, bool down)> onRideHold;
    std::function<void (const juce::String& id, bool on)> onMute;
    std::function<void (const juce::String& id, bool on)> onSolo;
    std::function<void (const juce::String& id)> onArm;
    std::function<bool (const juce::String& id)> isArmed;
    std::function<bool (const juce::String& id)> isReceivingMidi;
    std::function<void (const juce::String& id, juce::Rectangle<int> screenBounds)> onChooseAutoTarget;
    std::function<juce::String (const juce::String& id)> autoTargetLabelOf;
    std::function<bool (const juce::String& id)> isFrozen;
    std::function<bool (const juce::String& id)> canFreeze;
    /** A group to fold or unfold: its name (the text after "bus:"). */
    std::function<void (const juce::String& group)> onFoldGroup;
    std::function<void (const juce::String& group)> onFocusGroup;
    std::function<bool()> isPlaying;
    std::function<bool()> isLauncherPlayback;
    std::function<juce::String()> gridLabel;
    std::function<bool()> isSnapOn;
    std::function<void()> onGridMenu;
    std::function<void()> onFitWidth;
    std::function<void()> onFitHeight;
    std::function<bool()> isFitWidth;
    std::function<bool()> isFitHeight;
    std::function<void()> onAddAudioTrack;
    std::function<void()> onAddMidiTrack;
    std::function<void()> onAddReturnTrack;
    std::function<void (const juce::String& id, const juce::String& newName)> onRename;

    //==============================================================================
    /** Binds the master row (the volume plug-in is held by the caller for the call). */
    void setMasterRow (tracktion::engine::DeviceChainPlugin* chain, tracktion::engine::VolumeAndPanPlugin* volume,
                       tracktion::engine::Track* track);
    /** Shows these rows instead, with the send knobs of setSendTargets: a row whose spec
        is unchanged is kept (its widgets and fold memory), the others are made anew or
        dropped. */
    void takeSpecs (juce::Array<Spec>, const juce::StringArray& returnIds, const juce::StringArray& returnNames);
    /** Makes every row's send knobs: name i labels return i (the id when names run out);
        a row's knob for a return it had stays. */
    void setSendTargets (const juce::StringArray& returnIds, const juce::StringArray& returnNames);

    /** Reports one edit as a co-edit: "/api/set_stem?stem=" + the escaped id + "&" + keyValue. */
    void pushEdit (const juce::String& id, const juce::String& keyValue);

    /** The output route menu of a row: 1 "Master", then target j as 100 + j in upper case;
        `targets` receives what the result numbers refer to. */
    juce::PopupMenu routeMenu (const juce::String& id, juce::StringArray& targets) const;
    /** Acts on a route menu result (onRoute; nothing for other results or when unset). */
    void routeMenuResult (const juce::String& id, const juce::StringArray& targets, int result);
    /** Opens the route menu under a row's route key. */
    void showRouteMenu (Row& row, const juce::String& id);
    /** The menu of a popup click below the rows: insert an audio, MIDI or return track. */
    static juce::PopupMenu insertTrackMenu();
    void insertTrackMenuResult (int result);
    void showInsertTrackMenu();

    /** The level a row's level cell shows: the chain's played "gain.gain_db" lane value, else
        its stem level; without a chain the track volume plug-in's level (0 without one). */
    static double gainOf (const Spec&);
    /** The frozen track that locks a row's level and width, empty when none. */
    static juce::String frozenBy (const Spec&);
    /** One tick of one meter's ballistics at `nowMs`; `wasLive` tells whether the previous
        tick had live meters. */
    static void meterTick (MeterState&, const LiveMeters::Snapshot&, int nowMs, bool wasLive);
    /** Pan text ("C", "12L", "50R") and its typed form; width text ("mono", "100"). */
    static juce::String panText (double value);
    static double panFromText (const juce::String&);
    static juce::String widthText (double value);
    static double widthFromText (const juce::String&);

    //==============================================================================
    // The lay-out pass and the layout's lookups.
    /** Places every row's controls, the send knobs and the master row from the layout. */
    void relayout();
    /** The width the route key needs for its text, at most `available`. */
    int routeKeyWidth (juce::TextButton& key, int available) const;
    /** The row ids in display order. */
    juce::StringArray orderedIds() const;
    /** Reads which rows' levels are held by hand over their volume lanes, and repaints when
        that changed (the window's timer calls it). */
    void refreshHandHeld();
    /** The rows whose level a fader move holds over the volume lane: they read HAND. */
    juce::StringArray handHeldIds;

    //==============================================================================
    // Folding and renaming.
    /** Folds or unfolds what the row heads: a group (through onFoldGroup) or a lane. */
    void foldHead (int row);
    /** foldHead of the first row with the id; false when no row has it. */
    bool foldHeadById (const juce::String& id);
    /** The group names to fold together with the group bus at `row`. */
    juce::StringArray groupsToFoldWith (int row) const;
    /** Folds or unfolds a track row's lane, and the other selected tracks' with it. */
    void toggleFold (int row);
    /** Folds (to 24 px) or unfolds (to the remembered height, else 120) one lane. */
    void setLaneFolded (int row, bool fold);
    /** A lane counts as folded at 26 px or less. */
    bool isLaneFolded (int row) const;
    /** The row's name bar, in column coordinates. */
    juce::Rectangle<int> nameBarRect (int row) const;
    /** Opens the inline name field over the row's name bar, scrolling the row into view
        first; false for no row, "master" or a row that cannot be shown. */
    bool startRename (const juce::String& id);
    /** Scrolls the lanes (or the pinned band) so the row's name bar shows whole; false when
        the column has no room to show it. */
    bool revealRow (int row);

    //==============================================================================
    // Geometry and hit testing (column coordinates).
    juce::Rectangle<int> rowBand (int row) const;
    int cardBottom (int row) const;
    juce::Rectangle<int> cardRect (int row) const;
    /** The painted name bar's height: the card's, at most 19. */
    int nameBarHeight (int row) const                { return std::min (cardRect (row).getHeight(), 19); }
    juce::Rectangle<int> meterRectFor (int row) const;
    juce::Rectangle<int> masterMeterRect() const;
    /** The footer's cell size d: the grid cell's height and each fit button's size. */
    int footerCellSize() const;
    int footerTop() const;
    juce::Rectangle<int> cornerCell() const;
    juce::Rectangle<int> fitWidthButton() const;
    juce::Rectangle<int> fitHeightButton() const;
    juce::String trackBelowLine (int row) const;
    int railRowAt (juce::Point<int>) const;
    void refreshCursorAt (juce::Point<int>);
    /** -10 when any spec is a group row (the rails' gutter), else 0. */
    int groupInset() const;

    //==============================================================================
    // Tooltips, spoken names and dimming.
    juce::String tooltipAt (juce::Point<int>) const;
    juce::String getTooltip() override;
    void nameForSpeech();
    /** Every row's widgets at the alpha of the layout's focus group and their processing. */
    void applyRowAlpha();

    //==============================================================================
    juce::String renamingId;
    juce::Array<Spec> specs;
    LaneLayout& layout;
    /** The arrangement's automation edit mode: rows show their chooser while it is on. */
    bool automationMode = false;
    FlatKnobLookAndFeel knobLook;
    juce::OwnedArray<Row> rows;
    InlineRename renameField;
    juce::Component scrollArea, pinnedArea;
    /** Shown at the right edge of the scrolling rows while they do not all fit above the
        pinned rows and the master: it says that the column scrolls, and scrolls it. */
    juce::ScrollBar rowScrollBar { true };
    struct RowScrollListener : juce::ScrollBar::Listener
    {
        explicit RowScrollListener (TrackHeadColumn& c) : column (c) {}
        void scrollBarMoved (juce::ScrollBar*, double start) override;
        TrackHeadColumn& column;
    };
    RowScrollListener rowScrollListener { *this };
    /** Places the row scroll bar from the layout. */
    void layoutRowScrollBar();
    int hoverLane = -1;
    int valuesHash = 0;
    juce::int64 processingHash = 0;
    /** What the meter strip showed at its last repaint (meterPictureHash); -1 owes one. */
    juce::int64 meterStripHash = -1;
    juce::int64 meterPictureHash() const;
    /** Per row: the lane height before it was folded (0 = never folded in this column). */
    juce::Array<int> unfoldHeights;

    // Gesture state.
    int dragBoundary = -1, dragBoundaryBottom = 0;
    bool draggingMaster = false;
    int masterDragOrigin = 0;
    bool groupFocusActive = false, railHover = false, swallowDoubleClick = false;
    int dragRow = -1, dropIndex = -1, dragStartY = 0;
    bool rowDragMoving = false;
    juce::String draggedId;

    bool metersLive = false;
    int tick = 0;
    /** 60 Hz, or 10 once the ticks found nothing moving for half a second (see timerCallback). */
    TimerPace pace { *this, 60, 10, 500 };
    void refreshOnce();
    void meterWoke() override;
    /** 0 none, 1 fit width, 2 fit height, 3 grid cell. */
    int cornerHover = 0;
    /** -1 none, 0 add audio, 1 add MIDI. */
    int promptHover = -1;
    juce::String cornerLabel;
    /** Bit 0 snap on, bit 1 fit width, bit 2 fit height. */
    int cornerFlags = 0;
    /** Ticks left in which the value cells follow the model on every tick. */
    int fastRefresh = 0;

    // The master row.
    tracktion::engine::DeviceChainPlugin* masterChain = nullptr;
    tracktion::engine::VolumeAndPanPlugin* masterVolume = nullptr;
    tracktion::engine::Track* masterTrack = nullptr;
    juce::TextButton masterAutoTarget { "Volume" };
    CellSlider masterPan, masterGain;
    /** The master's value-cell line (empty when hidden). */
    juce::Rectangle<int> masterFaderRect;
    MeterState masterMeter;
    float& masterPeakL = masterMeter.peakL;
    float& masterPeakR = masterMeter.peakR;
    float& masterHeldPeak = masterMeter.heldPeak;
    int& masterHeldAt = masterMeter.heldAt;
    int& masterClipAt = masterMeter.clipAt;
    int& masterLastTick = masterMeter.lastTick;
    float& masterRmsL = masterMeter.rmsL;
    float& masterRmsR = masterMeter.rmsR;

    /** The primary selected row and every selected row (set by the window's focus). */
    juce::String focusId;
    juce::StringArray selectedIds;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    /** The assistant's glow over the rows it touched. */
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // Painting.
    /** The colour a row is painted in (its track's, its group's, its spec's; faded while the
        track is off). */
    juce::Colour rowColour (int row) const;
    /** Dark ink (0xFF141618) on colours where it reads at least as well as white, else white. */
    static juce::Colour inkOn (juce::Colour);
    /** The prompt of an empty column: add an audio or a MIDI track. */
    void drawAddTrackPrompt (juce::Graphics&);
    /** The 60 Hz refresh (public so that tests can drive it tick by tick). Once nothing it
        shows has moved for half a second (stopped, meters not live, no fast refresh, no
        rename, the pointer elsewhere) it runs ten times a second, each tick doing what the
        sixth tick does, until something moves or a meter wakes. */
    void timerCallback() override;
    /** False while the refresh runs at its slow rate. */
    bool refreshRunsFast() const noexcept               { return ! pace.isSlow(); }

private:
    /** The pan and level cells' ranges, steps, texts and captions, and a chooser's look. */
    static void setUpPanCell (CellSlider&);
    static void setUpGainCell (CellSlider&);
    static void setUpChooser (juce::TextButton&);
    /** A chain's level: its played "gain.gain_db" lane, else its stem level. */
    static double chainLevel (tracktion::engine::DeviceChainPlugin&);
    /** Writes a pan into a volume plug-in without an undo step, the parameter at once. */
    static void writePan (tracktion::engine::VolumeAndPanPlugin&, double value);

    /** A row's widgets and their actions for one spec, as children of the column. */
    Row* makeRow (const Spec&);
    /** setSendTargets without the layout and the spoken names. */
    void placeSendKnobs (const juce::StringArray& returnIds, const juce::StringArray& returnNames);
    void paintRow (juce::Graphics&, int index, const tracktion::engine::Track* group, int cardWidth);
    void paintGroupRails (juce::Graphics&);
    void paintMasterRow (juce::Graphics&);
    void paintFooter (juce::Graphics&);
    /** Writes the row colour into a row's widgets, each only when it differs. */
    void tintRowWidgets (Row&, const Spec&, juce::Colour, bool selected);
    void refreshRowKeys (Row&, const Spec&);
    bool refreshRowValues (Row&, const Spec&);
    bool rowMeters (const Spec&, bool playing) const;
    void refreshGroupHover();
    void refreshRename();
    void layoutRow (int index);
    void layoutMaster();
    bool anyGroup() const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TrackHeadColumn)
    JUCE_DECLARE_NON_COPYABLE (TrackHeadColumn)
};
