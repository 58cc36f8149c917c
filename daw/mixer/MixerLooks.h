#pragma once

#include "daw/look/PelvaronLookAndFeel.h"

/** The hardware looks of the mixer's sliders. They read the slider's properties "tint" (an
    ARGB colour; the accent when missing), "bipolar" and "flatValue". Message thread. */
namespace mixerlooks
{
    /** The dB position of a level on the mixer's scale: -60 dB is 0, +6 dB is 1. */
    float dbPosition (double db);

    /** A fader level as the faders' read-outs write it: one decimal, a "+" before a level
        above 0 dB ("+3.0", "0.0", "-12.5"). */
    juce::String levelText (double db);

    /** The slider's "tint" property, or the accent colour. */
    juce::Colour tintOf (const juce::Component&);
}

/** The strip's fader (a classic fader, or a level line with a value cap while it lies over
    the meter) and its horizontal pan ribbon. The layout writes the flags on every layout. */
class FaderLookAndFeel : public PelvaronLookAndFeel
{
public:
    /** The fader covers the meter and is drawn as a cap with its value on it. */
    bool faderOnMeter = false;
    /** The width of the column the cap sits in. */
    int capWidth = 32;
    /** The fader is a VCA's. */
    bool vca = false;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;

    /** The row of the value cap's top in fader-on-meter mode, for a slider of that height. */
    static float capTop (double db, int sliderHeight);
    /** The classic fader's thumb row for a slider of that height. */
    static int thumbRow (double db, int sliderHeight);
};

/** A mixer knob on the hardware knob painter; the arc starts at the middle when bipolar. */
class MixKnobLookAndFeel : public PelvaronLookAndFeel
{
public:
    bool bipolar = false;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};

/** The flat knob of the send knobs and of the track heads' knobs. */
class FlatKnobLookAndFeel : public PelvaronLookAndFeel
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
