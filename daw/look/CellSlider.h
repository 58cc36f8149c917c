#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A small value cell: a lit number dragged up or down, with an optional caption under it.
    It replaces the slider's own mouse handling and drawing; the slider underneath supplies
    the range, interval, value text, double-click value and change notification. A colour
    under the component property "tint" (an ARGB integer) replaces the accent. With the
    property "typeIn" a double-click opens the type-in box and Alt-double-click resets. */
class CellSlider : public juce::Slider
{
public:
    CellSlider();

    float valueFontSize = 12.0f;
    float captionFontSize = 8.0f;
    juce::String caption;
    /** Transparent: the faint text colour. */
    juce::Colour captionColour { juce::Colours::transparentBlack };
    /** Value change per pixel of vertical drag. */
    double dragSensitivity = 0.1;
    /** Whether a value stands at its neutral point (drawn unlit); unset: none does. */
    std::function<bool (double)> isNeutral;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    bool isDragging() const noexcept  { return dragging; }

protected:
    /** Set while a drag of the cell is under way (also by cells with their own drag). */
    bool dragging = false;

private:
    double dragStartValue = 0.0;
};
