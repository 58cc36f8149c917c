#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the main window goes on the screen. */
namespace windowplacement
{
    inline constexpr int minWidth = 420, minHeight = 280, maxSize = 4000;

    struct Placement
    {
        juce::Rectangle<int> bounds;
        bool fill = false;   // make the window fill the usable area of its screen
    };

    /** Saved bounds clamped into a display's user area (the area without menu bar and
        panels): at least the minimum size, at most the area, moved back onto it. A user
        area of width or height below 1 leaves the bounds as they are. The window fills
        the area when the result is within 40 × 80 of it. */
    Placement clampToUserArea (juce::Rectangle<int> saved, juce::Rectangle<int> userArea);

    /** The same for a window whose frame (title bar and borders, drawn by the window
        manager around the bounds) must fit the user area too: the bounds go where the
        framed window lies wholly inside it. */
    Placement clampToUserArea (juce::Rectangle<int> saved, juce::Rectangle<int> userArea, juce::BorderSize<int> frame);

    /** Whether a window whose bounds with their frame are `framed` was maximised on a display
        with this user area: it covers the area to within a few pixels on every side. */
    bool looksMaximised (juce::Rectangle<int> framed, juce::Rectangle<int> userArea);
}
