#pragma once

#include "daw/instruments/editkit/EditKit.h"
#include "daw/look/PelPalette.h"
#include "daw/window/TipWindow.h"

#include "engine/model/Selectable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tracktion::engine { class AudioTrack; class Edit; class SimplerPlugin; }

/** The editor panel of one sampler, a track's own or a drum pad's, shown in the session
    window's lower band: a header (power, title, mode chips, LOOP, WARP and the warp tempo
    cells), the wave pane and key strip on the left above a well of eight global cells, and on
    the right the amp envelope, filter and LFO cards with their graphs, rows and knobs.

    A gesture writes the sampler live (without undo) and, when it ends, hands the final value
    to `onCommit`, which the window runs as a command in its own undo step. The view holds only
    weak references and closes itself through `onClose` on the tick after the sampler or its
    track has left the edit. Message thread only. */
class SimplerEditorView : public juce::Component,
                          private juce::Timer
{
public:
    //==============================================================================
    /** A labelled click chip; it calls `onClick` on a release inside its bounds. */
    class Chip : public editkit::Chip
    {
    public:
        juce::Colour litColour = PelPalette::accent;
        void paint (juce::Graphics&) override;
    };

    /** A row of segments; the owner's handler selects. */
    class SegRow : public editkit::SegRow
    {
    public:
        juce::Colour selColour = PelPalette::accent;
        void paint (juce::Graphics&) override;
    };

    /** A numeric header value dragged up and down, with Alt-click reset and a typed value. */
    class HeaderCell : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit HeaderCell (SimplerEditorView& ownerView) : owner (ownerView) {}

        SimplerEditorView& owner;
        juce::String caption;
        double minimum = 0.0, maximum = 1.0, step = 0.01, resetValue = 0.0, value = 0.0, dragStartValue = 0.0;
        int decimals = 1;
        float dragStartY = 0.0f;
        bool dragging = false;
        std::function<juce::String (double)> format;
        std::function<double (const juce::String&)> parse;
        std::function<void (double)> onCommit;

        /** Clamped to the range and rounded to the cell's decimals. */
        double tidy (double v) const;
        juce::String text() const;
        /** What a typed entry does: parse, clamp, round, store and commit. */
        void enter (const juce::String& typed);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        juce::MouseCursor getMouseCursor() override   { return juce::MouseCursor::UpDownResizeCursor; }
        void paint (juce::Graphics&) override;
    };

    /** The one-line entry of a type-in call-out box. */
    class TypeInContent : public juce::Component
    {
    public:
        TypeInContent (const juce::String& initial, std::function<void (const juce::String&)> callback);
        juce::TextEditor editor;
        void resized() override;
        void visibilityChanged() override;

    private:
        std::function<void (const juce::String&)> onEntry;
    };

    /** A knob with its caption and the sampler parameter it edits. */
    struct Knob : editkit::KnobRecord
    {
        juce::String param;
    };

    /** The 30 Hz voice poll. */
    class VoicePoller : public juce::Timer
    {
    public:
        explicit VoicePoller (SimplerEditorView& v) : view (v) {}
        void timerCallback() override   { view.pollVoiceUi(); }
        SimplerEditorView& view;
    };

    /** The sample's picture: the peaks, the region and loop flags, the slice markers and the
        voices' play positions. Drags move the flags and markers live; a release commits. It
        zooms and pans, auditions slices, takes dropped samples and has the sample menu. */
    class WavePane : public juce::Component,
                     public juce::DragAndDropTarget,
                     public juce::FileDragAndDropTarget,
                     public juce::TooltipClient
    {
    public:
        explicit WavePane (SimplerEditorView& v) : owner (v) {}

        SimplerEditorView& owner;
        /** Empty, or exactly peakPoints points of the sample's left channel, normalised. */
        std::vector<float> peakCache;
        juce::String peakCachePath;
        /** -1 nothing; 0 START, 1 END, 2 loop start, 3 loop end; 100 + i slice marker i. */
        int dragKind = -1;
        bool dragOver = false;
        double viewStart = 0.0, viewSpan = 1.0;
        std::vector<float> voicePositions;

        static constexpr int peakPoints = 16384;

        int hitFlag (float x) const;
        int hitSlice (float x) const;
        void applyDrag (const juce::MouseEvent&);
        void commitSlices (const juce::Array<double>&);
        void auditionSliceAt (float x);
        void showMenu (const juce::MouseEvent&);
        /** What a menu item does; the menu's callback runs it. */
        void menuAction (int id, double pressFraction, int marker);
        void ensurePeaks();
        void drawFlag (juce::Graphics&, float x, const juce::String& label, int labelY);
        static bool isAudioPath (const juce::String& path);
        juce::String tooltipAt (juce::Point<int>) const;
        /** The lines the pane shows in place of the picture: the missing file's two, or the
            empty pane's hint; none while a sample shows (or something is dragged over). */
        juce::StringArray screenTexts() const;
        /** The pane x of a sample fraction, and the fraction under a pane x. */
        float xOf (double fraction) const;
        double fractionAt (float x) const;
        /** The menu built for a press: its items with their ids, texts and states. */
        juce::PopupMenu buildMenu (double pressFraction, int marker) const;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void mouseMagnify (const juce::MouseEvent&, float scale) override;
        juce::MouseCursor getMouseCursor() override;
        void paint (juce::Graphics&) override;
        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDragEnter (const SourceDetails&) override;
        void itemDragExit (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;
        bool isInterestedInFileDrag (const juce::StringArray&) override;
        void fileDragEnter (const juce::StringArray&, int, int) override;
        void fileDragExit (const juce::StringArray&) override;
        void filesDropped (const juce::StringArray&, int, int) override;
        juce::String getTooltip() override;

    private:
        /** The slice list as it stood when a marker drag began. */
        juce::Array<double> slicesAtPress;
        bool pressWasPopup = false, pressMoved = false;
        juce::Point<int> pressAt;
        void dragEntered();
        void dragExited();
        /** Writes a list live and commits it as one command from the list before the gesture. */
        void commitSlicesFrom (const juce::Array<double>& before);
        JUCE_DECLARE_WEAK_REFERENCEABLE (WavePane)
    };

    /** The keys from C1 up: auditions (click, glissando), the root (Alt-click), the layers'
        bands with draggable edges, file drops that add a layer and a menu per key. */
    class KeyStrip : public juce::Component,
                     public juce::TooltipClient,
                     public juce::FileDragAndDropTarget,
                     public juce::DragAndDropTarget
    {
    public:
        explicit KeyStrip (SimplerEditorView& v) : owner (v) {}
        ~KeyStrip() override;

        SimplerEditorView& owner;
        int auditionKey = -1, hoverKey = -1;
        bool rootPress = false;
        juce::Array<int> soundingNotes;
        int dropKey = -1, draggedBand = -1;
        bool highEdge = false;

        int keyCount() const;
        int keyAt (int x) const;
        juce::Rectangle<int> bandRect (const juce::var& layer) const;
        int hitBandEdge (juce::Point<int>, bool& high) const;
        void setRoot (int note);
        void showMenu (int note);
        /** The menu for a key; the ids are acted on by menuAction. */
        juce::PopupMenu buildMenu (int note) const;
        void menuAction (int id, int note);
        void layerCommand (const juce::String& verb, int index, std::initializer_list<std::pair<const char*, int>> pairs);
        juce::String tooltipAt (juce::Point<int>) const;
        static juce::Colour layerColour (int index);
        /** The held audition key is let go: note-offs follow for 15 polls. */
        void releaseHeldKey();

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        juce::MouseCursor getMouseCursor() override;
        void paint (juce::Graphics&) override;
        bool isInterestedInFileDrag (const juce::StringArray&) override;
        void fileDragEnter (const juce::StringArray&, int x, int y) override;
        void fileDragMove (const juce::StringArray&, int x, int y) override;
        void fileDragExit (const juce::StringArray&) override;
        void filesDropped (const juce::StringArray&, int x, int y) override;
        bool isInterestedInDragSource (const SourceDetails&) override;
        void itemDragEnter (const SourceDetails&) override;
        void itemDragMove (const SourceDetails&) override;
        void itemDragExit (const SourceDetails&) override;
        void itemDropped (const SourceDetails&) override;
        juce::String getTooltip() override;

    private:
        juce::Rectangle<int> bandRectFor (const juce::var& layer, int keys) const;
        /** The dragged band's edges when its drag began. */
        int bandLoAtPress = 0, bandHiAtPress = 127;
        void audition (int key);
        void setDropKey (int key);
        JUCE_DECLARE_WEAK_REFERENCEABLE (KeyStrip)
    };

    /** The strip of eight global cells TRANSP … FADE. */
    class GlobalWell : public juce::Component, public juce::TooltipClient
    {
    public:
        struct Cell
        {
            juce::String label, key, tip;
            double minValue = 0.0, maxValue = 1.0, defaultValue = 0.0, value = 0.0, skew = 1.0;
            bool percent = false;
            std::function<juce::String (double)> textFor;
        };

        explicit GlobalWell (SimplerEditorView&);

        SimplerEditorView& owner;
        std::vector<Cell> cells;
        int dragIndex = -1;
        double dragStartNorm = 0.0, dragStartValue = 0.0;
        float dragStartY = 0.0f;
        bool loopActive = false;

        int cellAt (int x) const;
        static double normOf (const Cell&, double v);
        static double valueOf (const Cell&, double norm);
        void setCell (Cell&, double v);
        static double parseCell (const Cell&, const juce::String& typed);
        void refresh (const juce::var& state);
        juce::String tooltipAt (juce::Point<int>) const;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        juce::MouseCursor getMouseCursor() override   { return juce::MouseCursor::UpDownResizeCursor; }
        void paint (juce::Graphics&) override;
        juce::String getTooltip() override;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (GlobalWell)
    };

    /** The graph handle a drag holds. */
    enum Drag
    {
        dragNone = 0, dragAttack, dragDecay, dragRelease, dragFAttack, dragFDecay, dragFRelease, dragFilter, dragLfo
    };

    /** One envelope: times in ms and the sustain level. */
    struct EnvParams
    {
        double attack = 3.0, decay = 500.0, sustain = 1.0, release = 120.0;
    };

    //==============================================================================
    SimplerEditorView (tracktion::engine::Edit&, tracktion::engine::AudioTrack&, tracktion::engine::SimplerPlugin&);
    ~SimplerEditorView() override;

    std::function<void()> onClose;
    std::function<void (const juce::String&, const juce::var&)> onCommit;
    std::function<void (const juce::String&)> onLoadSample;
    std::function<void()> onSlice;
    std::function<void (const juce::var&)> onSliceWith;
    std::function<void()> onSlicesToMidi;
    std::function<void()> onChooseSample;
    std::function<void()> onCrop;
    std::function<void (const juce::String&, int)> onAddLayer;
    std::function<void (const juce::String&, const juce::var&)> onLayerEdit;
    std::function<void (bool)> onPower;

    void refreshFromPlugin();
    /** Writes one value straight into the sampler, outside the undo history, and repaints. */
    void liveSet (const juce::String& name, const juce::var& value);
    /** Hands one finished edit to `onCommit`, after putting back the value the gesture started from. */
    void commit (const juce::String& name, const juce::var& value);
    /** A gesture that ended where it started: its live writes left the sampler as it was. */
    void forgetLiveStart (const juce::String& name)   { liveStart.erase (name); }
    void syncFilterState();
    void syncRateKnob();
    void pollVoiceUi();

    /** The sampler, or null once it or its track has left the edit. */
    tracktion::engine::SimplerPlugin* getSampler() const;
    tracktion::engine::AudioTrack* getTrack() const;

    static std::function<juce::String (double)> knobTextFor (const juce::String& name);
    /** Opens a type-in box over an area of the anchor; nothing without a top-level window. */
    static void launchTypeIn (juce::Component& anchor, juce::Rectangle<int> area, const juce::String& initial,
                              std::function<void (const juce::String&)> callback);
    /** The header's title zone for a title this wide in a panel this wide. */
    static int titleZoneFor (float titleWidth, int panelWidth);
    int titleZoneWidth() const;
    /** The font the title is measured and drawn in. */
    static juce::Font titleFont();
    /** The rate value a synced LFO is stored with. */
    static double snapBeats (double beats);

    // Graphs.
    static EnvParams ampEnv (const juce::var& state);
    static EnvParams filtEnv (const juce::var& state);
    /** The three nodes of an envelope laid out in a rectangle: attack, decay, release. */
    static std::array<juce::Point<float>, 3> envNodes (juce::Rectangle<float>, const EnvParams&);
    static juce::Rectangle<float> plotOf (juce::Rectangle<int> card);
    juce::Rectangle<float> insetArea() const;
    Drag hitGraph (juce::Point<float>) const;
    void applyGraphDrag (const juce::MouseEvent&);
    void drawAmpEnv (juce::Graphics&);
    void drawFilterShape (juce::Graphics&);
    void drawLfoWave (juce::Graphics&);
    static void drawAdsr (juce::Graphics&, juce::Rectangle<float>, const EnvParams&, juce::Colour, int mode, float alpha);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    //==============================================================================
    // Read by the window and the tests.
    uint32_t lastSeenGeneration = 0;
    Drag graphDrag = dragNone;
    juce::StringArray touched;
    juce::String title;
    bool refreshing = false;
    juce::OwnedArray<Chip> modeChips;
    Chip loopChip, warpChip, lfoTarget, halveChip, doubleChip, toMidiChip;
    juce::TextButton closeButton, powerButton;
    bool filterOff = true;
    juce::String mode { "classic" };
    int titleZone = 152;
    SegRow filterType, lfoShape, lfoClock;
    juce::OwnedArray<Knob> envKnobs, filterKnobs, lfoKnobs;
    juce::Rectangle<int> ampArea, filterArea, lfoArea;
    std::unique_ptr<WavePane> wavePane;
    std::unique_ptr<GlobalWell> globalWell;
    std::unique_ptr<KeyStrip> keyStrip;
    std::unique_ptr<HeaderCell> bpmCell, sensCell;
    int auditionNote = -1, auditionCountdown = 0;
    VoicePoller voicePoller { *this };

    void timerTick()   { timerCallback(); }

private:
    tracktion::engine::Selectable::WeakRef trackRef, pluginRef;
    /** The values the sampler held before the live writes of the gesture in hand, per key. */
    std::map<juce::String, juce::var> liveStart;
    dawtips::TipWindow tips { this, 500 };

    Chip& addChip (Chip&, const juce::String& label, const juce::String& tip);
    Knob& addKnob (juce::OwnedArray<Knob>&, const juce::String& label, const juce::String& param,
                   double lo, double hi, double skew, const char* tipUtf8);
    void modeChipClicked (const juce::String& m);
    void filterTypePicked (int);
    void lfoShapePicked (int);
    void lfoClockPicked (int);
    void lfoTargetClicked();
    void halveOrDouble (double factor);

    JUCE_DECLARE_WEAK_REFERENCEABLE (SimplerEditorView)
    JUCE_DECLARE_NON_COPYABLE (SimplerEditorView)
};
