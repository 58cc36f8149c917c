#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The workstation's look-and-feel. This form carries the palette's colours into the
    framework's colour ids; the drawing of the console's own widgets comes with the rest of
    the look. */
class PelvaronLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PelvaronLookAndFeel();

    /** Sets the framework colour ids from the current palette (again after each theme
        change); does not repaint. */
    void applyPalette();

    /** Rotary knobs in the hardware look; a slider whose component property "bipolar" is
        true draws its value arc from the middle of its travel. */
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** Where a slider's value arc starts, 0 to 1 of its travel: 0.5 for a bipolar one, else 0. */
    static float arcOrigin (const juce::Slider&);
};
