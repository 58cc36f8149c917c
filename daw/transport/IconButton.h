#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A button of the transport bar: one of eight vector icons drawn straight onto the LCD strip,
    its colour telling the state. The metronome button shows a beat counter instead of its
    icon once the bar's timer has run. */
class IconButton : public juce::Button
{
public:
    enum class Icon { returnToStart = 0, play, pause, stop, record, loop, punch, metronome };

    explicit IconButton (Icon icon);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Draws the current icon in the current colour inside the rectangle. */
    void drawIcon (juce::Graphics&, juce::Rectangle<float> r) const;
    /** Draws the beat counter, one dot per beat of the bar. */
    void drawSegmentCounter (juce::Graphics&, juce::Rectangle<float> r, juce::Colour c, bool highlighted) const;

    /** The colour the icon is drawn in for these pointer states. */
    juce::Colour inkFor (bool highlighted, bool down) const;
    /** The rectangle the icon goes into, in the button's coordinates. */
    juce::Rectangle<float> iconArea() const;

    /** Called instead of pressing on a popup-menu click. */
    std::function<void()> onRightClick;
    Icon icon;
    /** Metronome only: the beat's flash phase, and whether the click plays. */
    bool flash = false, pulse = false;
    /** Metronome only: the current beat from 1 (0 before the first timer tick) and the dots. */
    int counterBeat = 0, counterBeats = 4;

    /** The red of the record icon. */
    static constexpr juce::uint32 recordRed = 0xffd24b4b;
};
