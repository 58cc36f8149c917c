#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A small value cell: a lit number dragged up or down, with an optional caption under it.
    The slider underneath supplies the range, interval, value text, double-click value and
    value-change notification; the mouse handling and the drawing are the cell's own. */
class CellSlider : public juce::Slider
{
public:
    CellSlider();

    float valueFontSize = 12.0f;
    float captionFontSize = 8.0f;
    juce::String caption;
    /** Transparent stands for the palette's faint text. */
    juce::Colour captionColour { juce::Colours::transparentBlack };
    /** Value change per pixel of vertical drag. */
    double dragSensitivity = 0.1;
    /** Answers whether a value stands at its neutral point (drawn unlit); unset: none is. */
    std::function<bool (double)> isNeutral;

    double dragStartValue = 0.0;
    bool dragging = false;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override   { repaint(); }
    void mouseExit (const juce::MouseEvent&) override    { repaint(); }
};
