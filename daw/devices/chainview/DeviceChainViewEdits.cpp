// The chain view's selection at work: copying the selected built-in devices as chain entries,
// pasting such entries onto the chain shown, and deleting what is selected.
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/devices/ChainReplay.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/DeviceChainViewDetail.h"

#include <algorithm>
#include <map>

namespace device_chain_edits_detail
{
    using namespace device_chain_view_detail;

    bool covers (const DeviceChainView::SelKey& key, const juce::String& type, int occurrence)
    {
        return ! key.isPlugin() && key.type == type && (key.occ < 0 || key.occ == occurrence);
    }

}

juce::Array<juce::var> DeviceChainView::copySelectedDeviceEntries (std::vector<int>* occurrences) const
{
    using namespace device_chain_edits_detail;

    juce::Array<juce::var> copies;

    if (occurrences != nullptr)
        occurrences->clear();

    const auto chain = host.chainAsSet();
    const auto* entries = chain["entries"].getArray();

    if (entries == nullptr)
        return copies;

    std::map<juce::String, int> seen;

    for (const auto& entry : *entries)
    {
        const auto type = entry["type"].toString();

        if (type.isEmpty() || type == "gain")
            continue;

        const int occurrence = seen[type]++;
        const bool selected = std::any_of (selection.begin(), selection.end(),
                                           [&] (const SelKey& key) { return covers (key, type, occurrence); });

        if (! selected)
            continue;

        copies.add (entry.clone());

        if (occurrences != nullptr)
            occurrences->push_back (occurrence);
    }

    return copies;
}

int DeviceChainView::pasteDeviceEntries (const juce::Array<juce::var>& entries, std::vector<std::pair<int, int>>* placed)
{
    using namespace device_chain_edits_detail;

    lastPasteNote = {};

    if (placed != nullptr)
        placed->clear();

    if (entries.isEmpty())
        return 0;

    if (const auto refusal = addRefusal != nullptr ? addRefusal() : juce::String(); refusal.isNotEmpty())
    {
        if (onStatus != nullptr)
            onStatus (refusal);

        return 0;
    }

    auto chain = host.chainAsSet();
    auto& list = entriesOf (chain);
    const auto addable = addableTypesFor (nodeId);
    juce::StringArray unfit;
    std::vector<std::pair<int, int>> placedHere;
    juce::String firstRefusal;
    int refused = 0, added = 0;

    for (int i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries.getReference (i);
        const auto type = entry["type"].toString();

        if (type.isEmpty())
            continue;

        if (! addable.contains (type))
        {
            unfit.addIfNotAlreadyThere (deviceLabel (type));
            continue;
        }

        const int occurrence = countOfType (list, type);

        if (const auto refusal = capacityRefusal (chain, type, 1, nodeId); refusal.isNotEmpty())
        {
            if (refused++ == 0)
                firstRefusal = refusal;

            continue;
        }

        list.add (entry.clone());
        ++added;

        placedHere.push_back ({ i, occurrence });

        if (placed != nullptr)
            placed->push_back ({ i, occurrence });
    }

    if (added > 0)
    {
        host.commitChain (chain);
        reportAddedEntries (placedHere, entries);
        scheduleRebuild();
    }

    juce::StringArray notes;

    if (refused > 0)
        notes.add (juce::String (refused) + " already here (one per chain)");

    if (! unfit.isEmpty())
        notes.add (unfit.joinIntoString (", ") + juce::String::fromUTF8 (" can\xe2\x80\x99t live here"));

    if (! notes.isEmpty())
    {
        lastPasteNote = refused == 1 && unfit.isEmpty() ? firstRefusal : notes.joinIntoString ("; ");

        if (onStatus != nullptr)
            onStatus (juce::String (added) + juce::String::fromUTF8 (" pasted \xe2\x80\x94 ") + notes.joinIntoString ("; "));
    }

    return added;
}

bool DeviceChainView::deleteSelectedDevice()
{
    using namespace device_chain_edits_detail;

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

        if (isInstrumentPlugin != nullptr && isInstrumentPlugin (key.pluginIndex))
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
    bool removedPlugin = false;

    if (onRemovePlugin != nullptr)
    {
        for (auto it = plugins.rbegin(); it != plugins.rend(); ++it)
        {
            onRemovePlugin (*it, {});
            removedPlugin = true;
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

        const int count = entries != nullptr ? countOfType (*entries, key.type) : 0;

        for (int occurrence = count - 1; occurrence >= 0; --occurrence)
            removals.push_back ({ key.type, occurrence });
    }

    std::sort (removals.begin(), removals.end(), [] (const auto& a, const auto& b)
    {
        return a.first != b.first ? a.first.compare (b.first) < 0 : a.second > b.second;
    });
    removals.erase (std::unique (removals.begin(), removals.end()), removals.end());

    for (size_t i = 0; i < removals.size(); ++i)
        removeDevice (removals[i].first, removals[i].second, i + 1 == removals.size());

    return removedPlugin || ! removals.empty();
}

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
        post (prefix + "/api/add_device?device_type=" + juce::URL::addEscapeChars (type, true, true));
        didudad::entryPersistUrls (prefix, type, occurrence, entry, post);
    }

    postOrder();
}
