#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A strip key: the mute, solo, freeze and arm keys of the mixer strips and the track heads.
    It shows a caption, or the record dot, and lights in its colour while on. */
class RibbonButton : public juce::Button
{
public:
    enum class Mark { none = 0, record = 1 };

    RibbonButton (const juce::String& glyph, Mark mark);

    /** The caption ("M", "S", "❄") and whether the key shows the record dot instead. */
    juce::String glyph;
    Mark mark = Mark::none;
    /** The colour of the lit key. */
    juce::Colour colour;
    float glyphSize = 11.0f;
    /** While on, the key is drawn as a hint (outlined, subdued) instead of lit. */
    bool hint = false;
    /** Glass style instead of plate style. */
    bool glass = false;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** A lamp-style toggle: the power lamp of strips and track heads. */
class LampButton : public juce::Button
{
public:
    explicit LampButton (const juce::String& glyph);

    juce::String glyph;
    juce::Colour colour;
    /** The glyph's ink while off and while on; transparent picks the automatic ink. */
    juce::Colour offInk, onInk;
    float glyphSize = 10.0f;
    /** A faint plate behind the lamp while hovered or pressed. */
    bool plate = false;
    /** The alpha the owner draws the lamp with; the off ink is strengthened by its inverse. */
    float stripAlpha = 1.0f;
    /** Derive the on ink from a brighter colour. */
    bool brightInk = false;

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

/** The look of the small flat knobs (send knobs): a thin arc from the knob's start, tinted
    by the slider's "tint" property (an ARGB integer) when it has one. */
class FlatKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
};

namespace dawsession
{
    /** The tooltip of a control locked by a freeze: "Frozen — " + what + " is locked", then
        which track's freeze file plays and how to unfreeze it. */
    juce::String frozenTip (const juce::String& frozenTrackName, const juce::String& what);
}
