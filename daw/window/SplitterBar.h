#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A thin draggable bar between two panels. It knows nothing of the panels: it reports
    each drag step in screen pixels along its axis (right and down positive). */
class SplitterBar : public juce::Component
{
public:
    enum class Orient
    {
        leftRight = 0,   // between columns, dragged left and right
        upDown = 1       // between rows, dragged up and down
    };

    SplitterBar (Orient orientation, std::function<void (int)> onDrag, std::function<void()> onPress,
                 std::function<void()> onRelease);

    Orient getOrientation() const noexcept  { return orientation; }

    std::function<void (int)> onDrag;
    std::function<void()> onPress, onRelease;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    Orient orientation;
    int lastPosition = 0;
    bool hovered = false;

    int axisOf (const juce::MouseEvent&) const;

    JUCE_DECLARE_NON_COPYABLE (SplitterBar)
};
