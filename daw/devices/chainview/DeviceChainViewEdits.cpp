// The reports of entries added to the chain shown: each device with its settings, then the order.
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/devices/ChainInsert.h"
#include "daw/devices/MonitorHost.h"

// Each pair indexes the same entries array that was pasted: { 2, 1 } reports entries[2] as the
// second device of its type in the chain. A wrong array would report the wrong settings.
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

    // Sent once, after the last device, so the order can cover all the added ones.
    postOrder();
}

void DeviceChainView::reportAddedEntry (const juce::String& prefix, const juce::String& type, int occurrence, const juce::var& entry)
{
    chaininsert::reportAddedEntry ([this] (const juce::String& url) { host.post (url); }, nodeId, prefix, type, occurrence, entry);
}
