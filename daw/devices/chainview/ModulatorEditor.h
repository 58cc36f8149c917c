#pragma once

#include "daw/devices/chainview/DeviceChainView.h"

/** The editor of one modulator of a live parameter target, shown in a call-out next to its
    device box: type (LFO, envelope, random, steps), rate or tempo-synced length, shape and
    phase, attack and release, smoothing and seed, the step grid, depth and centre, and a
    preview of the curve. Every change sends the whole record through the view's
    `onPushModifier` at once; the editor reads the record only when it opens. */
class DeviceChainView::ModifierEditor : public juce::Component,
                                        private juce::Timer
{
public:
    /** Beats per cycle of the synced lengths, in the order of their combo items "4/1" … "1/8T". */
    static constexpr double kBeatVals[8] { 16.0, 8.0, 4.0, 2.0, 1.0, 0.5, 0.25, 1.0 / 3.0 };

    /** The step values as bars; a drag sets them from the pointer's height. */
    class StepGrid : public juce::Component
    {
    public:
        std::vector<float>* steps = nullptr;
        /** Called after each change (false) and when a drag ends (true). */
        std::function<void (bool)> onChange;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent& e) override     { mouseDown (e); }
        void mouseUp (const juce::MouseEvent&) override;
    };

    ModifierEditor (DeviceChainView& view, const juce::String& target, double lo, double hi, const juce::var& record);
    ~ModifierEditor() override;

    juce::Component::SafePointer<DeviceChainView> view;
    juce::String target;
    double lo = 0.0, hi = 1.0;
    int type = 0;
    juce::Label titleLabel;
    juce::TextButton lfoButton { "LFO" }, envButton { "ENV" }, rndButton { "RND" }, stepButton { "STEP" };
    juce::TextButton syncButton { "Sync" };
    juce::Slider rateSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::ComboBox beatsBox;
    juce::Label rateLabel { {}, "Rate" };
    juce::ComboBox shapeBox;
    juce::Slider phaseSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::Slider attackSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::Slider releaseSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::TextButton smoothButton { "Smooth" };
    juce::TextButton rerollButton { "Reroll seed" };
    int seed = 1;
    juce::ComboBox stepCountBox;
    std::vector<float> steps { 1.0f, 0.0f, 1.0f, 0.0f };
    StepGrid stepGrid;
    juce::Slider depthSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::Slider centerSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::Label depthLabel { {}, "Depth" }, centerLabel { {}, "Center" };
    juce::TextButton removeButton { "Remove" };
    double openedAtMs = 0.0;
    bool gestureOpen = false, gestureContinues = false;

    /** Sets every control from a record (defaults and clamps applied), sending nothing. */
    void seedFrom (const juce::var& record);
    /** Selects the modulator type and shows its controls, sending nothing. */
    void setType (int newType);
    /** Shows the free rate or the synced length (neither for the envelope). */
    void updateRateVisibility();
    /** Sends the record the controls make. */
    void push();
    /** The record the controls make, in the order it is sent (without "same_gesture"). */
    juce::var record() const;
    /** The preview's value (nominally 0..1) at a time in seconds since the editor opened;
        a synced rate assumes 120 beats a minute. */
    double previewValue01 (double seconds) const;
    /** The beat combo index nearest to a length in beats (a tie goes to the longer note). */
    static int nearestBeatIndex (double beats);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void bracketDrags (juce::Slider&);
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModifierEditor)
};
