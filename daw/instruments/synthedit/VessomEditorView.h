#pragma once

#include "daw/instruments/SynthRoutes.h"
#include "daw/instruments/editkit/EditKit.h"
#include "daw/instruments/SynthPresets.h"
#include "daw/look/InlineRename.h"
#include "daw/look/SpokenZones.h"
#include "daw/window/TipWindow.h"

#include "engine/model/AutomatableParameter.h"
#include "engine/model/Selectable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tracktion::engine { class AudioTrack; class FourOscPlugin; }

/** The four-oscillator synth's editor (1240 × 894): a header (power, preset bar, voice
    controls, glide and master) and four rows of modules: oscillators; filter and the two
    envelopes; LFOs, modulation envelopes and the matrix; the effects. It holds only weak
    references, follows the synth's state on its 30 Hz timer (never while a mouse button is
    down) and closes its window on the tick after the synth or its track is gone. Builds
    without a window or a peer, for preview pictures. */
class VessomEditorView : public juce::Component,
                         public juce::FileDragAndDropTarget,
                         public juce::TooltipClient,
                         private juce::Timer,
                         private juce::ValueTree::Listener
{
public:
    using Power = editkit::Power;
    using Chip = editkit::Chip;
    using SegRow = editkit::SegRow;
    using Stepper = editkit::Stepper;

    /** A knob with its caption; a side-cell knob shows its caption and readout to its right. */
    struct Knob : editkit::KnobRecord
    {
        bool sideCell = false;
    };

    struct OscUI
    {
        Power power;
        SegRow wave;
        Stepper unison;
        juce::OwnedArray<Knob> knobs;
        int lastShape = 3;
    };

    struct LfoUI
    {
        Power power;
        int lastShape = 1;
        Chip sync;
        SegRow shape;
        juce::OwnedArray<Knob> knobs;
        juce::Rectangle<int> beatCell;
    };

    struct MEnvUI
    {
        juce::OwnedArray<Knob> knobs;
    };

    struct FxUI
    {
        Power power;
        juce::OwnedArray<Knob> knobs;
    };

    /** The preset name on an LCD strip: the outer halves step back and forward, the middle
        opens the preset pane. */
    class PresetBar : public juce::Component, public juce::TooltipClient
    {
    public:
        juce::String name { "INIT" };
        bool edited = false;
        bool open = false;
        std::function<void (int)> onStep;
        std::function<void()> onOpen;
        std::function<bool()> hidesName;
        int hoverHalf = 0;
        bool hoverName = false;

        ~PresetBar() override = default;
        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        /** Stores the name shown; repaints only when it changed. */
        void setName (const juce::String&);
        juce::String getName() const     { return name; }
        void paint (juce::Graphics&) override;
        juce::String getTooltip() override;

        /** -1 over the previous half, +1 over the next half, else 0. */
        int halfAt (juce::Point<int>) const;
        /** x from 30 to w - 30; empty below 60 pixels wide. */
        juce::Rectangle<int> nameArea() const;
        /** Where the edited dot goes for a name (its 4 × 4 box). */
        juce::Rectangle<float> dotArea (const juce::String& shown) const;
        static juce::Font nameFont();
        /** The tip over a half (-1, +1) or elsewhere (0). */
        static juce::String tipFor (int half);

    private:
        void hoverAt (juce::Point<int>);
    };

    /** The preset browser over the oscillator row: banks and categories on the left, a search
        box, a grid of presets four columns wide, a menu for the user's presets and a footer. */
    class PresetPane : public juce::Component, public juce::TooltipClient
    {
    public:
        struct CatRow
        {
            juce::String key, label;
            int count = 0;
            bool sub = false;
        };

        PresetPane();
        ~PresetPane() override;

        std::function<void (const vessompresets::Ref&)> onLoad;
        std::function<void()> onClose;
        std::function<juce::String()> currentStamp;
        std::function<void()> onChanged;
        juce::String selected { "factory" };
        juce::String search;
        juce::String status;
        juce::Array<vessompresets::Ref> rows;
        std::vector<CatRow> cats;
        int hoverCat = -1, hoverRow = -1, scroll = 0;
        bool closeHover = false;
        juce::TextEditor searchBox;
        InlineRename field;
        dawui::SpokenZoneLayer spoken;
        std::pair<vessompresets::Ref, vessompresets::Ref> lastMove;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        juce::String getTooltip() override;

        void rebuild();
        void syncSpoken();
        int catAt (juce::Point<int>) const;
        int rowAt (juce::Point<int>) const;
        /** The menu of a user preset; `targets` gets the categories of "Move to" (ids from 100). */
        juce::PopupMenu rowMenu (const vessompresets::Ref&, juce::StringArray& targets) const;
        void showRowMenu (const vessompresets::Ref&, int index);
        void beginRename (const vessompresets::Ref&, int index);
        void beginNewCategory();
        void addCategory (const juce::String& name);
        void deletePreset (const vessompresets::Ref&);
        void movePreset (const vessompresets::Ref&, const juce::String& category);
        void renamePreset (const vessompresets::Ref&, const juce::String& name);
        juce::String tooltipAt (juce::Point<int>) const;
        /** Selects the view for a preset stamp, scrolls to the top and rebuilds. */
        void selectFor (const juce::String& stamp);
        /** Sets the footer's line; repaints only when it changed. */
        void setStatus (const juce::String&);

        // Geometry.
        juce::Rectangle<int> closeBox() const;
        juce::Rectangle<int> searchArea() const;
        juce::Rectangle<int> listWell() const;
        juce::Rectangle<int> gridWell() const;
        juce::Rectangle<int> catRowArea (int j) const;
        juce::Rectangle<int> cellArea (int k) const;
        int columnWidth() const;
        int visibleGridRows() const;
        int scrollLimit() const;
        juce::String idleFooter() const;
        juce::String emptyText() const;

    private:
        bool searching() const      { return search.isNotEmpty(); }
        bool fieldCovers (juce::Rectangle<int>) const;

    };

    /** The modulation matrix: one row per route (source, target, depth), "+ ADD ROUTE" and
        the scroll indicators. Clicks step, drags scrub, the wheel nudges; every change is one
        named undo step. */
    class MatrixScreen : public juce::Component, public juce::TooltipClient
    {
    public:
        enum class Zone { Source, Target, Depth, Remove, AddRoute, None };

        struct Pref
        {
            const char* source;
            const char* target;
            float depth;
        };

        static const juce::StringArray& sourceList();
        static const std::array<Pref, 8>& prefs();

        std::function<tracktion::engine::FourOscPlugin*()> pluginGetter;
        std::function<juce::UndoManager*()> undoGetter;
        std::function<void()> onChange;
        std::vector<dawsession::SynthModRoute> routes;
        int scroll = 0;
        int hoveredRow = -1;
        Zone hoveredZone = Zone::None;
        Zone pressedZone = Zone::None;
        juce::String pressedSource, pressedTarget;
        float pressedDepth = 0.0f;
        bool dragging = false;
        int stepsApplied = 0;

        int getNumRoutes() const    { return (int) routes.size(); }

        Zone zoneAt (juce::Point<int>, int& row) const;
        int findRow (const juce::String& source, const juce::String& target) const;
        juce::StringArray sources() const;
        void setDepth (int row, float depth, bool commit);
        void step (int row, Zone, int direction);
        void rewire (int row, const juce::String& source, const juce::String& target);
        void removeRoute (int row);
        void addRoute();
        void refresh();
        void commitLostDrag();
        juce::String getTooltip() override;
        static juce::String tipFor (Zone);
        static juce::String depthText (float depth);
        juce::String scrollText() const;

        // Geometry (local coordinates).
        int visibleRows() const;
        int largestScroll() const;
        juce::Rectangle<int> headerLine() const;
        juce::Rectangle<int> rowArea (int j) const;
        juce::Rectangle<int> bottomLine() const;
        juce::Rectangle<int> addRouteArea() const;
        /** A column of a row (Source, Target, Depth or Remove) in local coordinates. */
        juce::Rectangle<int> cellIn (juce::Rectangle<int> rowBox, Zone) const;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        void paint (juce::Graphics&) override;

    private:
        void beginStep (const char* name);
        void hoverAt (juce::Point<int>);
        dawsession::SynthParam paramFor (tracktion::engine::FourOscPlugin&, const juce::String& id) const;
        void paintCell (juce::Graphics&, juce::Rectangle<int> rowBox, bool rowHovered, Zone, const juce::String&,
                        juce::Justification, bool accent);
    };

    VessomEditorView (tracktion::engine::AudioTrack& track, tracktion::engine::FourOscPlugin& synth);
    ~VessomEditorView() override;

    std::function<void()> closeWindow;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    juce::String getTooltip() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void timerCallback() override;

    void refreshFromPlugin();

    // Preset actions (the preset bar and pane's).
    juce::Array<vessompresets::Ref> stepList() const;
    void stepPreset (int direction);
    void setPaneOpen (bool open);
    void loadPreset (const vessompresets::Ref&);
    void saveClicked (bool asNew);
    void finishSave (const juce::String& category, const juce::String& name, bool overwrite);
    void restampAfterMove();
    juce::String stampNow() const;
    void applyTooltips();
    /** The save chip's tip, with the Alt key's name from the key-name helper. */
    static juce::String saveTip();

    // Formatters.
    static juce::String fmtMs (double);
    static juce::String fmtDb (double);
    static juce::String fmtSt (double);
    static juce::String fmtCt (double);
    static juce::String fmtPan (double);
    static juce::String fmtPct01 (double);
    static juce::String fmtPct100 (double);
    static juce::String fmtCutoff (double);
    static juce::String fmtBipPct01 (double);
    static juce::String fmtHz (double);
    static juce::String fmtSecs (double);
    static juce::String fmtBeats (double);
    static juce::String fmtDetune (double);
    static juce::String fmtSpread (double);

    // What the painters draw, as pure functions.
    static juce::String oscTag (int shape, int voices);
    static juce::Path oscWavePath (int shape, int voices, float pulseWidth, juce::Rectangle<float>);
    /** The filter picture's height fraction (0 top, 1 bottom) at L = position − cutoff. */
    static float filterFraction (int type, int slope, float resonance, float L);
    static float filterMarkerFraction (float cutoff);
    static juce::Path filterPath (int type, int slope, float cutoff, float resonance, juce::Rectangle<float> plot);
    static juce::String filterTag (int type, int slope);
    static juce::String headerSubtitle();
    static juce::String filterSubtitle();
    static juce::String envTag();
    static juce::String matrixSubtitle (int routes);
    static juce::String beatTip();
    static float nextBeat (float beat);
    /** The union of the knobs' cells, empty for none (what a knob deck's plate covers). */
    static juce::Rectangle<int> knobDeckCells (const juce::OwnedArray<Knob>&, int first, int count, const juce::Slider* extra);
    /** Where the header's title "VESSOM" and its subtitle go in a header box. */
    static std::pair<juce::Rectangle<int>, juce::Rectangle<int>> headerTextAreas (juce::Rectangle<int> header);
    static juce::Font headerTitleFont();
    static juce::Font headerSubtitleFont();

    //==============================================================================
    tracktion::engine::FourOscPlugin* getSynth() const;
    tracktion::engine::AudioTrack* getTrack() const;

    tracktion::engine::Selectable::WeakRef trackRef, synthRef;
    bool updating = false;
    bool dirty = false;
    Power power;
    Knob glide, master;
    PresetBar presetBar;
    Chip saveChip;
    PresetPane presetPane;
    InlineRename rename;
    juce::Rectangle<int> paneArea;
    int seenGeneration = -1;
    juce::String pendingOverwrite;
    SegRow voiceMode;
    Stepper voices;
    Chip retrig, smooth;
    std::array<OscUI, 4> osc;
    std::array<juce::Rectangle<int>, 4> oscArea, oscScreen;
    SegRow filterType, filterSlope;
    Power filterPower;
    int lastFilterType = 1;
    juce::OwnedArray<Knob> filterKnobs, filterEnvKnobs, ampEnvKnobs;
    juce::Rectangle<int> filterArea, filterEnvArea, ampEnvArea, filterScreen, filterEnvScreen, ampEnvScreen;
    Power filterEnvPower;
    float lastEnvAmount = 0.5f;
    Chip analog;
    std::array<LfoUI, 2> lfo;
    std::array<juce::Rectangle<int>, 2> lfoArea, lfoScreen;
    std::array<MEnvUI, 2> modEnv;
    std::array<juce::Rectangle<int>, 2> modEnvArea, modEnvGraph;
    MatrixScreen matrix;
    juce::Rectangle<int> matrixArea;
    std::array<FxUI, 4> fx;
    std::array<juce::Rectangle<int>, 4> fxArea;
    Knob delayTime;
    int matrixSettle = 0;
    juce::Rectangle<int> headerArea;

private:
    dawtips::TipWindow tips { this, 500 };

    // Sections and bindings.
    void bindParamKnob (Knob&, tracktion::engine::AutomatableParameter::Ptr, double skew, bool bipolar);
    void wirePower (Power&, const juce::String& tip, std::function<void()> action);
    Knob& addKnob (juce::OwnedArray<Knob>&, const juce::String& caption, tracktion::engine::AutomatableParameter::Ptr,
                   double skew, bool bipolar, juce::String (*text) (double));
    /** Opens the unnamed undo step of a switch write (unless an agent turn is open). */
    void openSwitchStep();
    template <typename T> void writeField (juce::CachedValue<T>&, T value);
    void buildHeader();
    void buildOsc (int index);
    void buildFilter();
    void buildEnvs();
    void buildLfo (int index);
    void buildModEnv (int index);
    void buildFx();

    // Painters.
    void paintModuleFrame (juce::Graphics&, juce::Rectangle<int> box, const juce::String& title, const juce::String& subtitle,
                           bool hasPower);
    void paintScreen (juce::Graphics&, juce::Rectangle<int> screen);
    void paintScreenGrid (juce::Graphics&, juce::Rectangle<float>);
    void paintScreenTag (juce::Graphics&, juce::Rectangle<int> screen, const juce::String&, bool lit);
    void paintLcdBox (juce::Graphics&, juce::Rectangle<int>, const juce::String&, bool lit);
    void paintKnobCell (juce::Graphics&, const juce::Slider&, const juce::String& caption, bool lit);
    void paintKnobCells (juce::Graphics&, const juce::OwnedArray<Knob>&, bool lit);
    void paintSideCell (juce::Graphics&, const Knob&);
    void paintKnobDeck (juce::Graphics&, const juce::OwnedArray<Knob>&, int first, int count, const juce::Slider* extra);
    void paintPlate (juce::Graphics&, juce::Rectangle<float>);
    void paintHeader (juce::Graphics&);
    void paintOsc (juce::Graphics&, int index);
    void paintFilter (juce::Graphics&);
    void paintEnvModule (juce::Graphics&, juce::Rectangle<int> box, const juce::String& title, const juce::OwnedArray<Knob>* knobs,
                         bool lit);
    void paintLfo (juce::Graphics&, int index);
    void paintModEnv (juce::Graphics&, int index);
    void paintMatrix (juce::Graphics&);
    void paintFx (juce::Graphics&);

    // Layout.
    void placePower (Power&, juce::Rectangle<int> box);
    void layoutOsc (int index);
    void layoutFilter();
    void layoutEnv (juce::OwnedArray<Knob>&, juce::Rectangle<int> box);
    void layoutLfo (int index);
    void layoutFx();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VessomEditorView)
};
