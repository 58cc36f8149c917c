// The chain view's entries as data: those of one type (captured for a move), those the
// selected devices cover (copy), such entries put onto the chain shown with the refusals of
// adding (paste), and the selected boxes named as a command's arguments.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/DeviceLabels.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/DeviceChainViewDetail.h"

#include <algorithm>
#include <map>

namespace chain_view_clipboard_detail
{
    /** A selected key takes in the entry: the same type, and its occurrence or the whole bank. */
    bool covers (const DeviceChainView::SelKey& key, const juce::String& type, int occurrence)
    {
        return ! key.isPlugin() && key.type == type && (key.occ < 0 || key.occ == occurrence);
    }
}

juce::Array<juce::var> DeviceChainView::captureDeviceEntries (const juce::String& type, int occurrence) const
{
    return chaininsert::copiesOf (host.chainAsSet(), type, occurrence);
}

// Copies come in chain order, not in the order of selection. The optional occurrences run parallel
// to them and are cleared first, so an early return leaves no old numbers behind.
juce::Array<juce::var> DeviceChainView::copySelectedDeviceEntries (std::vector<int>* occurrences) const
{
    using namespace chain_view_clipboard_detail;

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

        // Counts are kept per type, so leaving these entries out shifts no other type's
        // occurrence.
        if (type.isEmpty() || type == "gain")
            continue;

        // Unselected entries must be counted too, so this stays ahead of the selection test. In
        // [saturation, duck, saturation] the last entry is occurrence 1, even if the first is not
        // selected.
        const int occurrence = seen[type]++;
        const bool selected = std::any_of (selection.begin(), selection.end(),
                                           [&] (const SelKey& key) { return covers (key, type, occurrence); });

        if (! selected)
            continue;

        // A deep copy, so later edits to the chain's own entry do not reach it.
        copies.add (entry.clone());

        if (occurrences != nullptr)
            occurrences->push_back (occurrence);
    }

    return copies;
}

// A paste may succeed in part: entries that don't fit are left out and noted, the others go in.
// The result is the number added, and placed receives pairs of the index in entries and the
// occurrence in the chain.
int DeviceChainView::pasteDeviceEntries (const juce::Array<juce::var>& entries, std::vector<std::pair<int, int>>* placed)
{
    using namespace device_chain_view_detail;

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
    // A reference into chain, so entries added to it are seen by the next capacity test and by the
    // commit.
    auto& list = entriesOf (chain);
    const auto addable = addableTypesFor (nodeId);
    juce::StringArray unfit;
    std::vector<std::pair<int, int>> placedHere;
    juce::String firstRefusal;
    int refused = 0;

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

        // The copy is appended last, so the count before adding is its zero-based occurrence. With
        // two saturations present, the first pasted one gets 2 and the next gets 3.
        const int occurrence = countOfType (list, type);

        if (const auto refusal = capacityRefusal (chain, type, 1, nodeId); refusal.isNotEmpty())
        {
            if (refused++ == 0)
                firstRefusal = refusal;

            continue;
        }

        // A copy goes at the very end, behind a track's strip width too.
        list.add (entry.clone());
        placedHere.push_back ({ i, occurrence });
    }

    const int added = (int) placedHere.size();

    // All accepted entries share one commit and one rebuild, and the commit comes ahead of their
    // reports. When nothing fits, the chain is not committed at all.
    if (added > 0)
    {
        host.commitChain (chain);
        reportAddedEntries (placedHere, entries);
        scheduleRebuild();
    }

    if (placed != nullptr)
        *placed = placedHere;

    juce::StringArray notes;

    if (refused > 0)
        notes.add (juce::String (refused) + " already here (one per chain)");

    if (! unfit.isEmpty())
        notes.add (unfit.joinIntoString (", ") + " can't live here");

    if (! notes.isEmpty())
    {
        // A single refusal with nothing unfit keeps the chain's own wording in lastPasteNote.
        // Otherwise the note holds the joined summary, as the status line does in both cases.
        lastPasteNote = refused == 1 && unfit.isEmpty() ? firstRefusal : notes.joinIntoString ("; ");

        if (onStatus != nullptr)
            onStatus (juce::String (added) + juce::String::fromUTF8 (" pasted \xe2\x80\x94 ") + notes.joinIntoString ("; "));
    }

    return added;
}

// Devices are listed in strip order, whatever the order of selection. A plug-in reads "plugin:2",
// one occurrence "saturation#1", and a whole bank just its type, such as "eq".
juce::var DeviceChainView::selectionAsCommandArgs() const
{
    juce::Array<juce::var> devices;

    for (auto* box : stripOrder)
    {
        SelKey key;

        if (! keyForBox (box, key))
            continue;

        const bool selected = std::any_of (selection.begin(), selection.end(), [&key] (const SelKey& s)
        {
            if (key.isPlugin())
                return s.isPlugin() && s.pluginIndex == key.pluginIndex;

            // A negative occurrence on either side matches the whole type, so a selected single
            // band also selects the box that stands for its bank.
            return ! s.isPlugin() && s.type == key.type && (s.occ == key.occ || s.occ < 0 || key.occ < 0);
        });

        if (! selected)
            continue;

        if (key.isPlugin())
            devices.add ("plugin:" + juce::String (key.pluginIndex));
        else if (key.occ < 0)
            devices.add (key.type);
        else
            devices.add (key.type + "#" + juce::String (key.occ));
    }

    // The returned var takes shared ownership of this object, so nobody deletes it by hand.
    auto* args = new juce::DynamicObject();
    args->setProperty ("track", nodeId);
    args->setProperty ("devices", devices);
    return juce::var (args);
}
