// The reports of entries added to the chain shown: each device with its settings, then the order.
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/devices/MonitorHost.h"

void DeviceChainView::reportAddedEntries (const std::vector<std::pair<int, int>>& placed,
                                          const juce::Array<juce::var>& entries)
{
    const auto prefix = reportPrefix();

    if (prefix.isEmpty())
        return;

    for (const auto& [index, occurrence] : placed)
    {
        const auto& entry = entries.getReference (index);
        reportAddedEntry (prefix, entry["type"].toString(), occurrence, entry);
    }

    postOrder();
}

void DeviceChainView::reportAddedEntry (const juce::String& prefix, const juce::String& type, int occurrence, const juce::var& entry)
{
    // The strip's own width is the stem's width, not a device.
    if (type == "width" && stripWidthNode())
    {
        host.post (setStemWidthUrl (prefix, entry) + "&width_on=" + ((bool) entry.getProperty ("enabled", true) ? "1" : "0"));
        return;
    }

    host.post (prefix + "/api/add_device?device_type=" + juce::URL::addEscapeChars (type, true, true));
    persistEntryParams (prefix, type, occurrence, entry);
}
