#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A small value cell: a number drawn in a lit colour that is dragged up or down, with an
    optional caption under it. The slider underneath gives the range, interval, value text,
    double-click value and change notification; the cell does its own mouse and drawing. */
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
    /** Whether a value stands at its neutral point (drawn dim); unset: none is. */
    std::function<bool (double)> isNeutral;

    double dragStartValue = 0.0;
    bool dragging = false;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
};
