#include "MainWindowPlacement.h"

#include <cstdlib>

namespace windowplacement
{

Placement clampToUserArea (juce::Rectangle<int> saved, juce::Rectangle<int> area)
{
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return { saved, false };

    auto w = saved.getWidth() < minWidth ? minWidth : std::min (saved.getWidth(), std::max (area.getWidth(), minWidth));
    auto h = saved.getHeight() < minHeight ? minHeight : std::min (saved.getHeight(), std::max (area.getHeight(), minHeight));
    auto x = std::min (std::max (saved.getX(), area.getX()), std::max (area.getX(), area.getRight() - w));
    auto y = std::min (std::max (saved.getY(), area.getY()), std::max (area.getY(), area.getBottom() - h));

    const bool fill = w >= area.getWidth() - 40 && h >= area.getHeight() - 80;
    return { { x, y, w, h }, fill };
}

Placement clampToUserArea (juce::Rectangle<int> saved, juce::Rectangle<int> area, juce::BorderSize<int> frame)
{
    if (area.getWidth() < 1 || area.getHeight() < 1)
        return { saved, false };

    return clampToUserArea (saved, frame.subtractedFrom (area));
}

bool looksMaximised (juce::Rectangle<int> framed, juce::Rectangle<int> area)
{
    constexpr int slack = 8;

    return area.getWidth() >= 1 && area.getHeight() >= 1
        && std::abs (framed.getX() - area.getX()) <= slack && std::abs (framed.getY() - area.getY()) <= slack
        && std::abs (framed.getRight() - area.getRight()) <= slack && std::abs (framed.getBottom() - area.getBottom()) <= slack;
}

} // namespace windowplacement
