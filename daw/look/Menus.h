#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The options every popup menu of the interface is shown with, and the filling of long name
    lists that folds numbered names into submenus. Keep no state. */
namespace menus
{
    /** One column, items round (28 × text factor) high. */
    juce::PopupMenu::Options base();

    /** The base options aimed at a 1 × 1 area at the current mouse position. */
    juce::PopupMenu::Options atMouse();

    /** The base options aimed at an area in screen coordinates; an area less than 1 pixel wide
        or high gives `atMouse`. */
    juce::PopupMenu::Options under (juce::Rectangle<int> screenArea);

    /** A menu's answer that, for a chosen item, waits until the menu has gone and the windows
        under it are painted again before it runs: a choice whose work keeps the message
        thread busy would otherwise leave the menu's picture on a display that keeps no copy
        of what a closed window covered. A dismissal (0) answers at once. */
    std::function<void (int)> afterRepaint (std::function<void (int)> answer);

    /** The stem of a numbered name: "Kick 01" → "Kick", "Bass 2.5" → "Bass"; a name whose last
        word is no number stays whole (trimmed). */
    juce::String groupKey (const juce::String& name);

    /** Adds the items to the menu (item i gets the id firstId + i, ticked when it equals
        current). Up to flatUpTo items are listed flat; more are grouped by keyOf (empty:
        `groupKey`): groups of minGroup or more become submenus after the loose items and a
        separator. Answers the number of top-level entries added (separators not counted). */
    int addGrouped (juce::PopupMenu& menu, const juce::StringArray& items, int firstId, const juce::String& current,
                    std::function<juce::String (const juce::String&)> keyOf, int minGroup, int flatUpTo);
}
