// The chain view's selection at work: copying the selected built-in devices as chain entries,
// pasting such entries onto the chain shown, and deleting what is selected.
#include "daw/devices/DeviceChainView.h"

#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/MonitorChainPlugin.h"

#include <algorithm>
#include <map>

namespace device_chain_edits_detail
{
    /** The chain as set on the host: a deep copy of the bound plug-in's description (of its
        engine's chain when it holds none), else the host's stand-in chain. */
    juce::var chainAsSet (DawMonitorHost& host)
    {
        if (auto* plugin = host.getNode())
        {
            auto description = plugin->getChainVar();
            return description.isObject() ? description : plugin->getMonitor().getChain().clone();
        }

        return host.getMonitor().getChain().clone();
    }

    /** Commits an edited chain as one undo step (closing a live gesture that is open). */
    void commitChain (DawMonitorHost& host, const juce::var& chain)
    {
        if (auto* plugin = host.getNode())
            plugin->setChainStep (chain);
        else
            host.getMonitor().applyMonitorChain (chain, false);
    }

    /** Sets the chain without an undo step and opens a live gesture: the commitChain that
        ends it makes the one step. */
    void commitChainLive (DawMonitorHost& host, const juce::var& chain)
    {
        if (auto* plugin = host.getNode())
        {
            // Only the first call of a gesture syncs the property, and it does so before setChain,
            // so the sync comes ahead of all the gesture's changes.
            if (! plugin->liveStepOpen)
            {
                plugin->syncChainProperty();
                plugin->liveStepOpen = true;
            }

            plugin->setChain (chain);
        }
        else
        {
            host.getMonitor().applyMonitorChain (chain, false);
        }
    }

    /** The entries array of a description, made (as an object with an empty array) when
        the description is not an object or holds no array. */
    juce::Array<juce::var>& entriesOf (juce::var& chain)
    {
        // The returned reference points into the var passed in, so edits to the list are edits to
        // that chain. The var must outlive the reference and must not be reassigned meanwhile.
        if (! chain.isObject())
            chain = juce::var (new juce::DynamicObject());

        if (! chain["entries"].isArray())
            chain.getDynamicObject()->setProperty ("entries", juce::Array<juce::var>());

        return *chain["entries"].getArray();
    }

    bool covers (const DeviceChainView::SelKey& key, const juce::String& type, int occurrence)
    {
        // A negative occ stands for the whole type and matches each occurrence of it.
        return ! key.isPlugin() && key.type == type && (key.occ < 0 || key.occ == occurrence);
    }

    int countOfType (const juce::Array<juce::var>& entries, const juce::String& type)
    {
        // The count is also the occurrence number that an entry appended next will have: with two
        // present, numbered 0 and 1, the new one is 2.
        int n = 0;

        for (const auto& entry : entries)
            n += entry["type"].toString() == type ? 1 : 0;

        return n;
    }
}

// Copies come out in chain order, not in the order of selection, and a device covered by two keys
// is copied once. When given, occurrences runs parallel to the returned array.
juce::Array<juce::var> DeviceChainView::copySelectedDeviceEntries (std::vector<int>* occurrences) const
{
    using namespace device_chain_edits_detail;

    juce::Array<juce::var> copies;

    if (occurrences != nullptr)
        occurrences->clear();

    // Held for the whole loop because entries points into it.
    const auto chain = chainAsSet (host);
    const auto* entries = chain["entries"].getArray();

    if (entries == nullptr)
        return copies;

    std::map<juce::String, int> seen;

    for (const auto& entry : *entries)
    {
        const auto type = entry["type"].toString();

        // Gain entries are left out even when a key names them. Occurrences are counted per type,
        // so skipping them does not shift the numbers of other devices.
        if (type.isEmpty() || type == "gain")
            continue;

        // Counted before the selection test, so unselected devices use up numbers too: types A, B,
        // A get 0, 0 and 1.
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

// Appends the entries to the end of the chain in the order given and returns how many went in.
// Each pair in placed holds the index in the given array and the occurrence number the device
// received.
int DeviceChainView::pasteDeviceEntries (const juce::Array<juce::var>& entries, std::vector<std::pair<int, int>>* placed)
{
    using namespace device_chain_edits_detail;

    // Cleared before the early returns, so a note from an earlier paste cannot outlast this call.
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

    // A host bound to no channel shows a stand-in chain that nothing keeps.
    if (host.getNode() == nullptr)
        return 0;

    // The loop edits a copy; the host sees nothing until commitChain, which makes the whole paste
    // one undo step.
    auto chain = chainAsSet (host);
    auto& list = entriesOf (chain);
    const auto addable = addableTypesFor (nodeId);
    juce::StringArray unfit;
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
            // Listed once per label, however many entries of the type were pasted.
            unfit.addIfNotAlreadyThere (deviceLabel (type));
            continue;
        }

        // Taken before the add, and includes entries placed earlier in this loop. Pasting two of a
        // type that has one already yields occurrences 1 and 2.
        const int occurrence = countOfType (list, type);

        // The chain passed here already holds this paste's earlier additions, because list refers
        // into it, so they count towards the capacity as well.
        if (const auto refusal = capacityRefusal (chain, type, 1, nodeId); refusal.isNotEmpty())
        {
            if (refused++ == 0)
                firstRefusal = refusal;

            continue;
        }

        list.add (entry.clone());
        ++added;

        if (placed != nullptr)
            placed->push_back ({ i, occurrence });
    }

    // With nothing added there is no commit, and so no empty undo step.
    if (added > 0)
    {
        commitChain (host, chain);
        scheduleRebuild();
    }

    juce::StringArray notes;

    if (refused > 0)
        notes.add (juce::String (refused) + " already here (one per chain)");

    if (! unfit.isEmpty())
        notes.add (unfit.joinIntoString (", ") + juce::String::fromUTF8 (" can\xe2\x80\x99t live here"));

    if (! notes.isEmpty())
    {
        // A lone refusal with no unfit type keeps its own wording in the note; other cases get the
        // summary. The status line uses the summary either way, and a paste with nothing turned
        // away reports nothing.
        lastPasteNote = refused == 1 && unfit.isEmpty() ? firstRefusal : notes.joinIntoString ("; ");

        if (onStatus != nullptr)
            onStatus (juce::String (added) + juce::String::fromUTF8 (" pasted \xe2\x80\x94 ") + notes.joinIntoString ("; "));
    }

    return added;
}

// Plug-ins go first through onRemovePlugin, then the built-in devices through removeDevice. The
// result is true when at least one removal was requested, so a selection of instruments alone
// gives false.
bool DeviceChainView::deleteSelectedDevice()
{
    using namespace device_chain_edits_detail;

    if (selection.empty())
        return false;

    // Copied first because the next call clears the selection that both loops below still need.
    const auto keys = selection;
    clearDeviceSelection();

    std::vector<int> plugins;
    int keptInstruments = 0;

    for (const auto& key : keys)
    {
        if (! key.isPlugin() || key.pluginIndex < 0)
            continue;

        // Instruments are counted for the message and kept. Without the callback, no plug-in is
        // treated as an instrument.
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
        // Highest index first, so the indices still waiting stay valid: removing 1 before 3 would
        // make 3 name the plug-in that was at 4.
        for (auto it = plugins.rbegin(); it != plugins.rend(); ++it)
        {
            onRemovePlugin (*it, {});
            removedPlugin = true;
        }
    }

    // Built-in devices: each type from its highest occurrence down, so the occurrences
    // still to remove keep naming the same devices.
    const auto chain = chainAsSet (host);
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

        // A whole-type key is spread into single occurrences; with three devices it adds 2, 1 and
        // 0.
        const int count = entries != nullptr ? countOfType (*entries, key.type) : 0;

        for (int occurrence = count - 1; occurrence >= 0; --occurrence)
            removals.push_back ({ key.type, occurrence });
    }

    std::sort (removals.begin(), removals.end(), [] (const auto& a, const auto& b)
    {
        // Types are grouped and occurrences fall within each. Equal pairs end up adjacent, which
        // std::unique needs to drop a device named both singly and by a whole-type key.
        return a.first != b.first ? a.first.compare (b.first) < 0 : a.second > b.second;
    });
    removals.erase (std::unique (removals.begin(), removals.end()), removals.end());

    // Only the final call commits; the earlier ones set the chain live, so all the built-in
    // removals undo as one step.
    for (size_t i = 0; i < removals.size(); ++i)
        removeDevice (removals[i].first, removals[i].second, i + 1 == removals.size());

    return removedPlugin || ! removals.empty();
}

void DeviceChainView::removeDevice (const juce::String& type, int occurrence, bool last)
{
    using namespace device_chain_edits_detail;

    if (const auto refusal = addRefusal != nullptr ? addRefusal() : juce::String(); refusal.isNotEmpty())
    {
        if (onStatus != nullptr)
            onStatus (refusal);

        return;
    }

    // Read afresh on each call, so it already lacks what earlier calls of the same deletion took
    // out.
    auto chain = chainAsSet (host);
    auto& list = entriesOf (chain);
    // Past the refusal check the chain is set even when no entry matches, so a last call still
    // ends the gesture that earlier calls opened.
    bool removed = false;

    for (int i = 0, seen = 0; i < list.size() && ! removed; ++i)
    {
        // The short circuit advances seen only on entries of this type. For types A, B, A,
        // occurrence 1 of A is index 2.
        if (list.getReference (i)["type"].toString() == type && seen++ == occurrence)
        {
            list.remove (i);
            removed = true;
        }
    }

    // The chain's own structure hook tells the brain what left (and the new order).
    if (last)
        commitChain (host, chain);
    else
        commitChainLive (host, chain);

    // Told only when an entry really left, and after the shortened chain is set.
    if (removed && onDeviceRemoved != nullptr)
        onDeviceRemoved (type, occurrence);

    scheduleRebuild();
}
