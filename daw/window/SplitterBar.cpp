/*
 * Turns mouse drags into steps along one axis and hands them to callbacks, any of which may be
 * null. A press sets the starting position, and each drag event reports the distance since the one
 * before: 100, 104, 101 gives 4, then -3.
 */
#include "SplitterBar.h"

#include "daw/look/PelPalette.h"

SplitterBar::SplitterBar (Orient o, std::function<void (int)> drag, std::function<void()> press, std::function<void()> release)
    : onDrag (std::move (drag)), onPress (std::move (press)), onRelease (std::move (release)), orientation (o)
{
    setMouseCursor (orientation == Orient::leftRight ? juce::MouseCursor::LeftRightResizeCursor
                                                     : juce::MouseCursor::UpDownResizeCursor);
}

int SplitterBar::axisOf (const juce::MouseEvent& e) const
{
    // Screen coordinates, because the bar itself moves as the panels resize; positions relative to
    // it would shift under the pointer.
    const auto screen = e.getScreenPosition();
    return orientation == Orient::leftRight ? screen.x : screen.y;
}

void SplitterBar::paint (juce::Graphics& g)
{
    // The button test keeps the bar lit when a drag runs ahead and the pointer leaves it.
    g.fillAll (hovered || isMouseButtonDown() ? PelPalette::accent.withAlpha (0.6f) : PelPalette::border);
}

void SplitterBar::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void SplitterBar::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void SplitterBar::mouseDown (const juce::MouseEvent& e)
{
    lastPosition = axisOf (e);

    if (onPress != nullptr)
        onPress();
}

void SplitterBar::mouseDrag (const juce::MouseEvent& e)
{
    const int now = axisOf (e);

    if (onDrag != nullptr)
        onDrag (now - lastPosition);

    lastPosition = now;
}

void SplitterBar::mouseUp (const juce::MouseEvent&)
{
    if (onRelease != nullptr)
        onRelease();
}
