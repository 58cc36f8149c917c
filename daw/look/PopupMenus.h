#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The options every popup menu of the interface is shown with. */
namespace menus
{
    /** The application's menu options; callers aim them with withTargetComponent. */
    inline juce::PopupMenu::Options base()                    { return juce::PopupMenu::Options(); }

    /** The base options placed at the current mouse position. */
    inline juce::PopupMenu::Options atMouse()                 { return base().withMousePosition(); }

    /** The base options placing the menu below an area given in screen coordinates. */
    inline juce::PopupMenu::Options under (juce::Rectangle<int> screenArea)
    {
        return base().withTargetScreenArea (screenArea).withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);
    }
}
