#pragma once

#include "daw/look/TextScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The options every popup menu of the interface is shown with. */
namespace menus
{
    /** The application's menu options: one column, items 28 px high times the text scale;
        callers aim them with withTargetComponent. */
    inline juce::PopupMenu::Options base()
    {
        return juce::PopupMenu::Options()
            .withMinimumNumColumns (1)
            .withMaximumNumColumns (1)
            .withStandardItemHeight (juce::roundToInt (28.0f * textscale::get()));
    }

    /** The base options aimed at a 1 × 1 area at the current mouse position. */
    inline juce::PopupMenu::Options atMouse()
    {
        const auto mouse = juce::Desktop::getMousePosition();
        return base().withTargetScreenArea ({ mouse.x, mouse.y, 1, 1 });
    }

    /** The base options placing the menu below an area given in screen coordinates. */
    inline juce::PopupMenu::Options under (juce::Rectangle<int> screenArea)
    {
        return base().withTargetScreenArea (screenArea).withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);
    }
}
