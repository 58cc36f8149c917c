// Putting new built-in devices into the shown chain: one device of a type (the add menu, a
// browser drop, the window's menus and commands), ready entries of one type at an index
// (commands, devices moved from another channel: the shared insertion of ChainInsert.h), and a
// saturation's switch between one band and three. Each passes the window's refusal and the
// chain's limits, commits once, reports what it did and asks for a rebuild.
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/devices/ChainInsert.h"
#include "daw/devices/ChainOrder.h"
#include "daw/devices/ChainParams.h"
#include "daw/devices/ChainReplay.h"
#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/DeviceChainViewDetail.h"

#include <map>

namespace chain_view_add_detail
{
    using namespace device_chain_view_detail;

    // The status callback is optional; without one the message is dropped.
    void tell (const DeviceChainView& view, const juce::String& text)
    {
        if (view.onStatus != nullptr)
            view.onStatus (text);
    }

    using chaininsert::firstIndexOf;

    // Names the types that addDeviceEntry starts at full mix when the chain is a return.
    bool isReturnDevice (const juce::String& type)
    {
        return type == "return_reverb" || type == "return_delay" || type == "return_convolution";
    }

    juce::String rightQuote()   { return juce::String::fromUTF8 ("\xe2\x80\x99"); }
}

// A missing addRefusal or an empty text from it means the change may go ahead. Asking also shows
// the refusal through onStatus, so callers just return and must not report it again.
bool DeviceChainView::refusesChange() const
{
    const auto refusal = addRefusal != nullptr ? addRefusal() : juce::String();

    if (refusal.isNotEmpty())
        chain_view_add_detail::tell (*this, refusal);

    return refusal.isNotEmpty();
}

// addDeviceEntry returns nothing and may stop at several points, so success is read from the count
// of the type before and after. With two saturations present and one added, the counts are 2 and
// 3, and onDeviceAdded gets "saturation" with 2. The two equaliser types pass -1, which stands for
// the whole bank instead of one occurrence.
void DeviceChainView::addDevice (const juce::String& type)
{
    using namespace chain_view_add_detail;

    const auto effective = type == "mb_sat" ? juce::String ("saturation") : type;
    // Reads the chain afresh at each call, because the add in between commits a changed one. A
    // chain without an entries array counts as 0.
    auto countNow = [this, &effective]
    {
        const auto chain = host.chainAsSet();
        const auto* list = chain["entries"].getArray();
        return list != nullptr ? countOfType (*list, effective) : 0;
    };

    const int before = countNow();
    addDeviceEntry (type);
    const int after = countNow();

    if (after > before && onDeviceAdded != nullptr)
        onDeviceAdded (effective, effective == "eq" || effective == "dynamic_eq" ? -1 : after - 1);
}

// Each early return comes before commitChain, so a refused device leaves the chain, the reports
// and the boxes as they were.
void DeviceChainView::addDeviceEntry (const juce::String& type)
{
    using namespace chain_view_add_detail;

    if (refusesChange())
        return;

    // An arp is handed to the window and never becomes an entry here, so it has to leave before
    // the addable test.
    if (type == "arp")
    {
        if (onAddArp != nullptr)
            onAddArp (type);

        return;
    }

    // "mb_sat" is not stored as a type of its own: the entry is a saturation, and the requested
    // type is looked at again further down to switch the bands on.
    const auto effective = type == "mb_sat" ? juce::String ("saturation") : type;

    if (! addableTypesFor (nodeId).contains (effective))
    {
        tell (*this, deviceLabel (effective) + " can" + rightQuote() + "t be added to " + nodeId);
        return;
    }

    // An eq leaves through eqAdd, ahead of the capacity test, commit, report and rebuild below.
    if (effective == "eq")
    {
        eqAdd (1000.0, 0.0, 1.0);
        return;
    }

    auto chain = host.chainAsSet();

    if (const auto refusal = capacityRefusal (chain, effective, 1, nodeId); refusal.isNotEmpty())
    {
        tell (*this, refusal);
        return;
    }

    const bool isStripWidth = effective == "width" && stripWidthNode();
    auto& list = entriesOf (chain);
    auto entry = defaultDeviceEntry (effective);

    // "after" holds the itemId of the hosted effect the device follows. An empty place leaves the
    // property out, and a strip's width never gets one.
    if (! isStripWidth)
        if (const auto place = placeForNewDevice(); place.isNotEmpty())
            entry.getDynamicObject()->setProperty ("after", place);

    // A new ducker or auto filter listens to the source the first keyed one listens to.
    if (effective == "duck" || effective == "auto_filter")
        for (const auto& other : list)
        {
            const auto otherType = other["type"].toString();
            const auto key = other["key_stem_id"].toString();

            // Keyed types without a source are passed over, so the first one that has a source
            // decides. If none has, the default entry stays as it is.
            if ((otherType == "duck" || otherType == "auto_filter") && key.isNotEmpty())
            {
                entry.getDynamicObject()->setProperty ("key_stem_id", key);
                break;
            }
        }

    if (nodeId.startsWith ("return:") && isReturnDevice (effective))
        writeParam (entry, "mix", 1.0);

    int at = list.size();

    // The strip's width keeps its place behind the new device: with [saturation, width] the width
    // is at 1, so a ducker goes in at 1 and the result is [saturation, duck, width].
    if (stripWidthNode() && effective != "width")
        if (const int width = firstIndexOf (list, "width"); width >= 0)
            at = width;

    list.insert (at, entry);
    host.commitChain (chain);

    // An empty prefix means there is nowhere to report to; the local commit stands either way. The
    // add request names a type but no position, which is why postOrder follows it.
    if (const auto prefix = reportPrefix(); prefix.isNotEmpty())
        host.post (isStripWidth ? setStemWidthUrl (prefix, 1.0) + "&stereoize=0"
                                : prefix + "/api/add_device?device_type=" + juce::URL::addEscapeChars (effective, true, true));

    postOrder();
    host.syncChainTails();

    // Has to come after the commit, since setSatMultiband looks up an existing entry by
    // occurrence. Three saturations give occurrence 2; jmax keeps the number at 0 when none is
    // found.
    if (type == "mb_sat")
    {
        int saturations = 0;

        if (const auto* playing = host.getMonitor().getChain()["entries"].getArray())
            saturations = countOfType (*playing, "saturation");

        setSatMultiband (juce::jmax (0, saturations - 1), true);
    }

    scheduleRebuild();
}

// The limits, the commit and the reports run inside the shared insertion, which answers with a
// refusal text, empty on success. False means no entries, a refusal by the window or a refusal by
// the chain; a rebuild is asked for only on success.
bool DeviceChainView::insertDeviceEntries (const juce::String& type, const juce::Array<juce::var>& entries, bool masterGuard,
                                           int* occurrenceOut, int position)
{
    using namespace chain_view_add_detail;

    if (entries.isEmpty() || refusesChange())
        return false;

    // These callbacks hold this view, so the target must not outlive it.
    chaininsert::Target target;
    target.chainAsSet = [this] { return host.chainAsSet(); };
    target.commit = [this] (const juce::var& chain) { host.commitChain (chain); };
    target.prefix = reportPrefix();

    if (target.prefix.isNotEmpty())
        target.post = [this] (const juce::String& url) { host.post (url); };

    if (const auto refusal = chaininsert::insertEntries (target, nodeId, type, entries, masterGuard, occurrenceOut, position);
        refusal.isNotEmpty())
    {
        tell (*this, refusal);
        return false;
    }

    scheduleRebuild();
    return true;
}

// topLevelEntry shares its object with the chain, so writing to the entry changes the chain
// committed below. The entry's own drive_db is left alone both ways, so it is still there after
// switching back to one band.
void DeviceChainView::setSatMultiband (int occurrence, bool on)
{
    auto chain = host.chainAsSet();

    if (auto entry = device_chain_view_detail::topLevelEntry (chain, "saturation", occurrence); entry.isObject())
    {
        auto* object = entry.getDynamicObject();

        if (on)
        {
            // The single drive seeds all three bands. A missing value counts as 3 dB, and a stored
            // 30 becomes 24.
            const double drive = juce::jlimit (0.0, 24.0, entry.hasProperty ("drive_db") ? (double) entry["drive_db"] : 3.0);

            for (const char* band : { "low", "mid", "high" })
            {
                // Each band needs an object of its own; a shared one would make an edit to one
                // band change the others.
                auto* b = new juce::DynamicObject();
                b->setProperty ("drive_db", drive);
                b->setProperty ("output_db", 0.0);
                b->setProperty ("mix", 1.0);
                object->setProperty (band, juce::var (b));
            }

            object->setProperty ("crossover_lo_hz", 150.0);
            object->setProperty ("crossover_hi_hz", 2000.0);
            object->setProperty ("mix", 1.0);
        }
        else
        {
            for (const char* key : { "low", "mid", "high", "crossover_lo_hz", "crossover_hi_hz", "mix" })
                object->removeProperty (key);
        }
    }

    host.commitChain (chain);

    if (const auto prefix = reportPrefix(); prefix.isNotEmpty())
        host.post (prefix + "/api/sat_multiband?occurrence=" + juce::String (occurrence) + "&on=" + (on ? "true" : "false"));

    scheduleRebuild();
}

void DeviceChainView::persistEntryParams (const juce::String& base, const juce::String& type, int occurrence, const juce::var& entry)
{
    didudad::entryPersistUrls (base, type, occurrence, entry, [this] (const juce::String& url) { host.post (url); });
}

juce::String DeviceChainView::placeForNewDevice() const
{
    // The flag is tested, not the text, because a drop to the left of all hosted effects gives a
    // valid empty place. Testing for empty text would send that device behind the last effect.
    if (dropPlacementSet)
        return dropPlacement;

    // Without a drop the device goes behind the last hosted effect; boxes that are not effects are
    // skipped.
    for (int i = pluginBoxes.size(); --i >= 0;)
        if (pluginBoxes[i]->isEffect())
            return pluginBoxes[i]->itemId;

    return {};
}
