// Deleting from the chain view: the selection (hosted plug-ins through the window, an
// instrument kept, built-in devices from the highest occurrence of each type down as one
// undo step), a whole bank by type, and the stem width report of a width entry.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/ChainReplay.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/DeviceChainViewDetail.h"

#include <algorithm>

namespace chain_view_delete_detail
{
    /** The hosted plug-in at that index is an instrument: its box says so, or the window does. */
    bool keptInstrument (const DeviceChainView& view, int index)
    {
        for (auto* box : view.pluginBoxes)
            if (box->index == index && (box->kind == "instrument" || box->isInstrument))
                return true;

        return view.isInstrumentPlugin != nullptr && view.isInstrumentPlugin (index);
    }
}

juce::String DeviceChainView::setStemWidthUrl (const juce::String& prefix, const juce::var& entry)
{
    return setStemWidthUrl (prefix, (double) entry.getProperty ("width", 1.0)) + stereoizeQuery (entry);
}

bool DeviceChainView::deleteSelectedDevice()
{
    using namespace chain_view_delete_detail;

    if (selection.empty())
        return false;

    const auto keys = selection;
    clearDeviceSelection();

    std::vector<int> plugins;
    int keptInstruments = 0;

    for (const auto& key : keys)
    {
        if (! key.isPlugin() || key.pluginIndex < 0)
            continue;

        if (keptInstrument (*this, key.pluginIndex))
            ++keptInstruments;
        else if (std::find (plugins.begin(), plugins.end(), key.pluginIndex) == plugins.end())
            plugins.push_back (key.pluginIndex);
    }

    if (keptInstruments > 0 && onStatus != nullptr)
        onStatus (keptInstruments == 1
                      ? juce::String::fromUTF8 ("an instrument is swapped, not deleted \xe2\x80\x94 use its box menu")
                      : juce::String (keptInstruments)
                            + juce::String::fromUTF8 (" instruments kept \xe2\x80\x94 an instrument is swapped, not deleted"));

    std::sort (plugins.begin(), plugins.end());
    bool removedAny = false;

    if (onRemovePlugin != nullptr)
    {
        for (auto it = plugins.rbegin(); it != plugins.rend(); ++it)
        {
            onRemovePlugin (*it, {});
            removedAny = true;
        }
    }

    // Built-in devices: each type from its highest occurrence down, so the occurrences
    // still to remove keep naming the same devices.
    const auto chain = host.chainAsSet();
    const auto* entries = chain["entries"].getArray();
    std::vector<std::pair<juce::String, int>> removals;

    for (const auto& key : keys)
    {
        if (key.isPlugin())
            continue;

        if (key.occ >= 0)
        {
            removals.push_back ({ key.type, key.occ });
            continue;
        }

        const int count = entries != nullptr ? device_chain_view_detail::countOfType (*entries, key.type) : 0;

        for (int occurrence = count - 1; occurrence >= 0; --occurrence)
            removals.push_back ({ key.type, occurrence });
    }

    std::sort (removals.begin(), removals.end(), [] (const auto& a, const auto& b)
    {
        return a.first != b.first ? a.first.compare (b.first) < 0 : a.second > b.second;
    });
    removals.erase (std::unique (removals.begin(), removals.end()), removals.end());

    // A removal the chain refused, or of a device it does not hold, deleted nothing.
    for (size_t i = 0; i < removals.size(); ++i)
        removedAny = removeDevice (removals[i].first, removals[i].second, i + 1 == removals.size()) || removedAny;

    return removedAny;
}

bool DeviceChainView::removeWholeBandDevice (const juce::String& type)
{
    if (const auto refusal = addRefusal != nullptr ? addRefusal() : juce::String(); refusal.isNotEmpty())
    {
        if (onStatus != nullptr)
            onStatus (refusal);

        return false;
    }

    if (type == "eq")
        removeAllEq();
    else if (type == "dynamic_eq")
        removeAllDynEq();
    else
        return false;

    return true;
}
