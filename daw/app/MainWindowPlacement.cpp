#include "MainWindowPlacement.h"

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

} // namespace windowplacement
