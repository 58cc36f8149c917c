// The reports of entries added to the chain shown: each device with its settings, then the order.
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/devices/ChainReplay.h"
#include "daw/devices/MonitorHost.h"

void DeviceChainView::reportAddedEntries (const std::vector<std::pair<int, int>>& placed,
                                          const juce::Array<juce::var>& entries)
{
    const auto prefix = reportPrefix();

    if (prefix.isEmpty())
        return;

    auto post = [this] (const juce::String& url) { host.post (url); };

    for (const auto& [index, occurrence] : placed)
    {
        const auto& entry = entries.getReference (index);
        const auto type = entry["type"].toString();

        // The strip's own width is the stem's width, not a device.
        if (type == "width" && stripWidthNode())
        {
            post (setStemWidthUrl (prefix, entry) + "&width_on=" + ((bool) entry.getProperty ("enabled", true) ? "1" : "0"));
            continue;
        }

        post (prefix + "/api/add_device?device_type=" + juce::URL::addEscapeChars (type, true, true));
        didudad::entryPersistUrls (prefix, type, occurrence, entry, post);
    }

    postOrder();
}
