#pragma once

#include "daw/instruments/SynthRoutes.h"
#include "daw/instruments/editkit/EditKit.h"
#include "daw/look/InlineRename.h"
#include "daw/window/TipWindow.h"

#include "engine/model/AutomatableParameter.h"
#include "engine/model/Selectable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace tracktion::engine { class AudioTrack; class FourOscPlugin; }
namespace vessompresets { struct Ref; }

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

    /** The preset name display with its step and open callbacks. */
    class PresetBar : public juce::Component
    {
    public:
        void setName (const juce::String&);
        juce::String getName() const     { return shownName; }
        bool edited = false;
        bool open = false;
        std::function<void (int)> onStep;
        std::function<void()> onOpen;
        std::function<bool()> hidesName;
        void paint (juce::Graphics&) override;

    private:
        juce::String shownName { "INIT" };
    };

    /** The preset browser over the oscillator row. */
    class PresetPane : public juce::Component
    {
    public:
        std::function<void (const vessompresets::Ref&)> onLoad;
        std::function<void()> onClose;
        std::function<juce::String()> currentStamp;
        std::function<void()> onChanged;
        void rebuild() {}
    };

    /** The modulation matrix: its copy of the synth's routes. */
    class MatrixScreen : public juce::Component
    {
    public:
        std::function<tracktion::engine::FourOscPlugin*()> pluginGetter;
        std::function<juce::UndoManager*()> undoGetter;
        std::function<void()> onChange;
        std::vector<dawsession::SynthModRoute> routes;
        void refresh();
        int getNumRoutes() const    { return (int) routes.size(); }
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
    void stepPreset (int) {}
    void setPaneOpen (bool) {}
    void loadPreset (const vessompresets::Ref&) {}
    void saveClicked (bool) {}
    void restampAfterMove() {}
    juce::String stampNow() const;
    void applyTooltips() {}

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
