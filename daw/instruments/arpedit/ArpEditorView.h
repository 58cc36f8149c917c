#pragma once

#include "daw/instruments/editkit/EditKit.h"
#include "daw/window/TipWindow.h"

#include "engine/model/Selectable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tracktion::engine { class AudioTrack; class ArpPlugin; }

/** The arpeggiator's editor: a header with power, HOLD and retrigger; the lane picture of
    what will sound with its meta line; the style rail; a deck of rate rows, seven knobs and
    the scale and key cells. Every change is one named undo step written straight to the
    device; it holds only weak references and closes on the tick after its device goes. */
class ArpEditorView : public juce::Component,
                      private juce::Timer,
                      private juce::ValueTree::Listener
{
public:
    using Power = editkit::Power;
    using Chip = editkit::Chip;
    using SegRow = editkit::SegRow;
    using CycleCell = editkit::CycleCell;

    /** A knob, its caption, its deck cell and its value text. */
    struct Knob : editkit::KnobRecord
    {
        juce::Rectangle<int> cell;
        std::function<juce::String (double)> valueText;
    };

    ArpEditorView (tracktion::engine::AudioTrack&, tracktion::engine::ArpPlugin&);
    ~ArpEditorView() override;

    /** Closes the window the editor is shown in; set by the owner. */
    std::function<void()> closeCallback;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** The one write path: a named user step unless asked not to, then the device's setter. */
    void setParam (const juce::String& name, const juce::var& value, bool newTransaction);
    void refreshFromPlugin();
    int currentDiv() const;
    int currentMod() const;

    /** The meta line's caption and value pairs. */
    juce::StringArray metaPairs() const;
    /** The meta line's font, and where each caption and value goes on the line: a caption
        takes its text width + 6, a value its text width + 16, each cut to what is left. */
    static juce::Font metaFont();
    static juce::Array<juce::Rectangle<int>> metaCells (const juce::StringArray& pairs, juce::Rectangle<int> line);
    /** The line the meta texts sit on, inside the lane. */
    juce::Rectangle<int> metaLine() const;
    /** "PREVIEW · NOT LIVE NOTES" while no notes are held, else empty. */
    juce::String previewNote() const;

    // The value texts of the knobs.
    static juce::String percentText (double);
    static juce::String integerText (double);
    static juce::String signedIntegerText (double);
    static juce::String signedPercentText (double);

    static juce::String keyTip (bool scaleActive);

    // Parts, public for the window's wiring and the tests.
    juce::Rectangle<int> headerArea, laneArea, deckArea, retrigCaptionArea;
    juce::Array<int> heldNotes;
    int64_t playingStep = -1;
    Power power;
    Chip hold;
    SegRow retrigRow { -1 }, styleRail { -1 }, rateDivRow { -1 }, rateFeelRow { -1 };
    CycleCell scaleCell, keyCell;
    juce::OwnedArray<Knob> knobs;

    tracktion::engine::ArpPlugin* getArp() const;

private:
    tracktion::engine::Selectable::WeakRef trackRef, arpRef;
    bool refreshing = false;
    bool stateChanged = false;
    dawtips::TipWindow tips { this, 500 };

    void buildHeader();
    void buildStyleRail();
    void buildRate();
    void buildKnobs();
    void buildScaleKey();
    void paintHeader (juce::Graphics&);
    void paintLaneMeta (juce::Graphics&);
    void paintDeck (juce::Graphics&);
    bool pollDevice();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override   { stateChanged = true; }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override              { stateChanged = true; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override       { stateChanged = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override               { stateChanged = true; }
    void valueTreeParentChanged (juce::ValueTree&) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArpEditorView)
};
