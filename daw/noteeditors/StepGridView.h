#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tracktion::engine
{
class Edit;
class AudioTrack;
class StepClip;
class Selectable;
}

/** The editor of a step clip's first pattern in the session window's lower editor panel: one
    row per channel (its MIDI note), one column per step. Cell edits leave the view as
    `step.set_cell` argument objects through `onSetCell`; only the step count is written
    directly, as one undo step. It reads the clip afresh on every paint, mouse and timer
    event. Message thread only. */
class StepGridView : public juce::Component,
                     private juce::Timer
{
public:
    StepGridView (tracktion::engine::Edit&, tracktion::engine::AudioTrack&, tracktion::engine::StepClip&);
    ~StepGridView() override;

    /** Asks the owner to close the view. */
    std::function<void()> onClose;
    /** Hands one `step.set_cell` argument object to the owner. */
    std::function<void (const juce::var&)> onSetCell;

    tracktion::engine::Edit& edit;
    double lastPlayPos = -1.0;
    juce::WeakReference<tracktion::engine::Selectable> track;
    tracktion::engine::StepClip& clip;

    juce::TextButton closeButton { juce::String::fromUTF8 ("\xc3\x97") };
    juce::TextButton addChannelButton { "+ Channel" };
    juce::TextButton steps8Button { "8" }, steps16Button { "16" }, steps32Button { "32" };

    int pressRow = -1, pressStep = -1;
    int hoverRow = -1, hoverStep = -1;
    bool dragging = false;
    bool cellWasOn = false;
    bool gateDrag = false;
    bool gestureSent = false;
    int scrollY = 0;
    int shownSteps = -1, shownChannels = -1;
    juce::Point<float> downPos;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    /** Gives the step buttons the palette's accent when on (again at a theme change). */
    void applyColours();
    /** Ticks the step buttons whose count is the pattern's (none for other counts). */
    void refreshStepsToggle();
    /** Sets the step count (2..512) as the undo step "set step count". */
    void setNumSteps (int);
    /** Builds one `step.set_cell` object (-1 leaves velocity, gate or probability as they
        are) and hands it to `onSetCell`; nothing when the clip is no longer on its track. */
    void sendCell (int note, int step, bool on, int velocity, double gate, float probability, bool sameGesture);
    void showProbabilityMenu (int row, int step);
    /** What a choice of the probability menu (items 1..4: 100% to 25%) does; 0 (dismissed) nothing. */
    void chooseProbability (int note, int step, int itemId);
    void promptAddChannel();
    /** What the prompt's OK does with its text. */
    void addChannelFromText (const juce::String&);
    /** The open add-channel prompt, while one is open. */
    juce::Component::SafePointer<juce::AlertWindow> addChannelPrompt;
    juce::String rowLabel (int row) const;

    // Geometry.
    int numSteps() const;
    int numChannels() const;
    float stepWidth() const;
    int rowHeight() const;
    float rowTop (int row) const;
    juce::Rectangle<float> cellRect (int row, int step) const;
    int colAt (float x) const;
    int rowAt (float y) const;
    int maxScroll() const;
    /** The note of a row, or -1 when the row is not a channel. */
    int rowNote (int row) const;
    juce::Colour trackColour() const;

private:
    void updateHover (juce::Point<float>);

    JUCE_DECLARE_WEAK_REFERENCEABLE (StepGridView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepGridView)
};
