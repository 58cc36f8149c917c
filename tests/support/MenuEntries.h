#pragma once

// The items of a popup menu as plain records, for tests that read a menu's entries, ids and
// ticks without showing it.
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace appmenu
{
    struct Entry { int id; juce::String text; bool ticked, header, separator; };

    inline std::vector<Entry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<Entry> all;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            all.push_back ({ item.itemID, item.text, item.isTicked, item.isSectionHeader, item.isSeparator });
        }

        return all;
    }
}
