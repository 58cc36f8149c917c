// The device clipboard's store, which a copied clip empties too; filling it from a chain view
// and pasting it into one is the view's (chainview/DeviceClipboardView.cpp).
#include "daw/devices/DeviceClipboard.h"

DeviceClipboard& DeviceClipboard::instance()
{
    static DeviceClipboard clipboard;
    return clipboard;
}

void DeviceClipboard::clear()
{
    items.clear();
    fromCut = false;
}

void DeviceClipboard::fill (std::vector<Item> newItems, bool cut)
{
    items = std::move (newItems);
    fromCut = cut;
}

juce::Array<juce::var> DeviceClipboard::entries() const
{
    juce::Array<juce::var> list;

    for (const auto& item : items)
        list.add (item.entry);

    return list;
}
