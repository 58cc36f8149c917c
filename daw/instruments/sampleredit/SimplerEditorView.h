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

    /** A numeric header value dragged up and down, with ⌥-click reset and a typed value. */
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

    /** The sample's picture; for now it only takes the voices' positions. */
    class WavePane : public juce::Component
    {
    public:
        std::vector<float> positions;
        void paint (juce::Graphics&) override;
    };

    /** The key strip under the wave; for now it holds the held key and the lit notes and, when a
        held audition key is let go, sets the view's release watch. */
    class KeyStrip : public juce::Component
    {
    public:
        explicit KeyStrip (SimplerEditorView& v) : view (v) {}
        SimplerEditorView& view;
        int heldKey = -1;
        std::vector<int> litNotes;
        /** The held audition key is let go: note-offs follow for 15 polls. */
        void releaseHeldKey();
        void paint (juce::Graphics&) override;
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
