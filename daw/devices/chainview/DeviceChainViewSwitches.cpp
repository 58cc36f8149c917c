// Whole-device edits of the chain view: power switches (one device, a bank, the selection),
// channels, and removal, each reported once.
#include "daw/devices/chainview/DeviceChainView.h"

#include "daw/devices/ChainInsert.h"
#include "daw/devices/ChainOrder.h"
#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/DeviceChainViewDetail.h"

#include <algorithm>

namespace device_chain_view_switches_detail
{
    using namespace device_chain_view_detail;

    juce::String escaped (const juce::String& text)
    {
        return juce::URL::addEscapeChars (text, true, true);
    }
}

bool DeviceChainView::stripWidthNode() const
{
    return chaininsert::stripWidthChain (nodeId);
}

// Four decimals are written, so a width of 1 is sent as 1.0000.
juce::String DeviceChainView::setStemWidthUrl (const juce::String& prefix, double width)
{
    return prefix + "/api/set_stem?width=" + juce::String (width, 4);
}

// Switches one box, or the whole selection when the clicked box belongs to a selection of several.
// All of them take the state on; they are not toggled one by one.
void DeviceChainView::powerFromBox (const juce::String& type, int occurrence, int pluginIndex, bool on)
{
    const bool plugin = pluginIndex >= 0;
    const SelKey item = plugin ? SelKey { "plugin", -1, pluginIndex } : SelKey { type, occurrence, -1 };

    const bool selected = std::any_of (selection.begin(), selection.end(), [&] (const SelKey& key)
    {
        if (plugin)
            return key.isPlugin() && key.pluginIndex == pluginIndex;

        // A negative occurrence stands for a whole bank, so a bank key matches any device of its
        // type, and the other way round.
        return ! key.isPlugin() && key.type == item.type && (key.occ == item.occ || key.occ < 0 || item.occ < 0);
    });

    auto switchOne = [this, on] (const SelKey& key, bool group)
    {
        if (key.isPlugin())
        {
            if (onPluginPower != nullptr)
                onPluginPower (key.pluginIndex, on, group);
        }
        else if (key.occ < 0)
        {
            setBankEnabled (key.type, on);
        }
        else
        {
            setEnabled (key.type, key.occ, on);
        }
    };

    if (selected && selection.size() > 1)
    {
        // A copy is walked, so the loop holds even if a callback changes the selection. The undo
        // step is opened once before it, and plug-ins are told they are part of a group.
        const auto keys = selection;

        if (onBeginUndo != nullptr)
            onBeginUndo (on ? "devices on" : "devices off");

        for (const auto& key : keys)
            switchOne (key, true);

        syncFromChain();
        return;
    }

    switchOne (item, false);
}

// Switching a bank off remembers which of its devices were on; switching it on brings that pattern
// back. On, off, on goes to all off, then returns as on, off, on.
void DeviceChainView::setBankEnabled (const juce::String& type, bool on)
{
    const auto chain = host.chainAsSet();
    juce::Array<bool> flags;

    if (const auto* entries = chain.getProperty ("entries", {}).getArray())
        for (const auto& entry : *entries)
            if (entry.getProperty ("type", {}).toString() == type)
                flags.add ((bool) entry.getProperty ("enabled", true));

    const int n = flags.size();
    const auto bankKey = nodeId + "|" + type;

    if (on)
    {
        juce::Array<bool> pattern;
        pattern.insertMultiple (0, true, n);

        if (auto saved = bankEnabled.find (bankKey); saved != bankEnabled.end())
        {
            // The saved pattern is used only if the bank still has as many devices and all are
            // off; otherwise every device goes on. It is erased either way, so it serves once.
            if (saved->second.size() == n && ! flags.contains (true))
                pattern = saved->second;

            bankEnabled.erase (saved);
        }

        for (int j = 0; j < n; ++j)
            if (pattern[j])
                setEnabled (type, j, true);

        return;
    }

    // A bank that is already all off does not overwrite the pattern saved earlier.
    if (flags.contains (true))
        bankEnabled[bankKey] = flags;

    for (int j = 0; j < n; ++j)
        setEnabled (type, j, false);
}

void DeviceChainView::setEnabled (const juce::String& type, int occurrence, bool on)
{
    using namespace device_chain_view_switches_detail;

    auto chain = host.chainAsSet();
    const auto entry = topLevelEntry (chain, type, occurrence);

    // The entry shares its object with chain, so setting the property here edits the chain
    // committed below.
    if (auto* object = entry.getDynamicObject())
        object->setProperty ("enabled", on);

    if (chain.getProperty ("entries", {}).isArray())
        commitEdited (chain, true);

    if (const auto prefix = reportPrefix(); prefix.isNotEmpty() && entry.isObject())
    {
        if (type == "width" && stripWidthNode())
            host.post (prefix + "/api/set_stem?width_on=" + (on ? "1" : "0"));
        else
            host.post (prefix + "/api/device_enabled?device_type=" + escaped (type) + "&occurrence="
                       + juce::String (occurrence) + "&enabled=" + (on ? "true" : "false"));
    }

    repaint();
}

// front() is valid because removeDevices returns one flag per occurrence asked for, even when it
// refuses.
bool DeviceChainView::removeDevice (const juce::String& type, int occurrence, bool commit)
{
    return removeDevices (type, { occurrence }, commit).front();
}

// Removes several devices of one type with a single commit, then reports each in turn. The flags
// returned line up with occurrences and are false where no such device was found.
std::vector<bool> DeviceChainView::removeDevices (const juce::String& type, const std::vector<int>& occurrences, bool commit)
{
    using namespace device_chain_view_switches_detail;

    std::vector<bool> removed (occurrences.size(), false);

    if (occurrences.empty())
        return removed;

    if (const auto refusal = addRefusal != nullptr ? addRefusal() : juce::String(); refusal.isNotEmpty())
    {
        // Said for every removal asked, as each would have said it.
        if (onStatus != nullptr)
            for (size_t i = 0; i < occurrences.size(); ++i)
                onStatus (refusal);

        return removed;
    }

    auto chain = host.chainAsSet();
    const bool hasEntries = chain.getProperty ("entries", {}).isArray();

    // The device order each removal but the last reports: the chain as that removal left it
    // (the last one reports the chain as committed).
    std::vector<juce::String> ordersBetween;

    // Each occurrence is looked up in the chain as the earlier removals left it. Asking for 0 and
    // 0 removes the first two devices, while 2 and 0 removes the first and third.
    for (size_t i = 0; i < occurrences.size(); ++i)
    {
        const int index = indexOfOccurrence (chain, type, occurrences[i]);
        removed[i] = index >= 0;

        if (removed[i])
        {
            chain.getProperty ("entries", {}).getArray()->remove (index);

            if (hasEntries)
            {
                removalPending = true;
                removedType = type;
                removedOccurrence = occurrences[i];
            }
        }

        // Pushed even when nothing was removed, so that index i still fits in the reporting loop.
        // The order has to be taken now, as the next pass changes the chain.
        if (commit && i + 1 < occurrences.size())
            ordersBetween.push_back (didudad::orderQuery (chain));
    }

    if (hasEntries)
        commitEdited (chain, commit);

    for (size_t i = 0; i < occurrences.size(); ++i)
    {
        // A device that is not there is not reported as removed; the order still tells the chain as it is.
        if (const auto prefix = reportPrefix(); prefix.isNotEmpty() && removed[i])
        {
            // On a chain with a strip width, that device is not reported as removed: its width is
            // sent as 1 and stereoize as 0.
            if (type == "width" && stripWidthNode())
                host.post (setStemWidthUrl (prefix, 1.0) + "&stereoize=0");
            else
                host.post (prefix + "/api/remove_device?device_type=" + escaped (type) + "&occurrence="
                           + juce::String (occurrences[i]));
        }

        if (commit && i + 1 < occurrences.size())
            postOrder (ordersBetween[i]);
        else if (commit)
            postOrder();

        // Called after the commit and this removal's posts, so a listener finds the chain already
        // without the device.
        if (removed[i] && onDeviceRemoved != nullptr)
            onDeviceRemoved (type, occurrences[i]);
    }

    scheduleRebuild();
    return removed;
}

void DeviceChainView::postOrder()
{
    if (host.getPort() >= 1)
        postOrder (didudad::orderQuery (host.chainAsSet()));
}

void DeviceChainView::postOrder (const juce::String& orderQuery)
{
    if (host.getPort() >= 1)
        host.post (reportPrefix() + "/api/device_order?" + orderQuery);
}

juce::var DeviceChainView::findEntry (const juce::String& type, int occurrence) const
{
    // Reads the monitor's chain, while the edits here start from chainAsSet.
    return findChainEntry (host.getMonitor().getChain(), type, occurrence);
}

void DeviceChainView::setDeviceChannel (const juce::String& type, int occurrence, const juce::String& channel)
{
    using namespace device_chain_view_switches_detail;

    const auto report = "http://127.0.0.1:" + juce::String (host.getPort()) + "/api/device_channel?device_type="
                      + escaped (type) + "&occurrence=" + juce::String (occurrence) + "&channel=" + escaped (channel);

    // Choosing mid or side on a comp may first need its halves seeded. If seedCompMsHalves reports
    // that it did so, the whole chain is committed and the report carries seed=1. Otherwise this
    // falls through to the plain parameter edit below.
    if (type == "comp" && (channel == "mid" || channel == "side"))
    {
        auto chain = host.chainAsSet();
        const auto entry = findChainEntry (chain, "comp", occurrence);

        if (entry.isObject() && seedCompMsHalves (entry, channel))
        {
            commitEdited (chain, true);

            if (host.getPort() > 0)
                host.post (report + "&seed=1");

            return;
        }
    }

    editParamString (type, occurrence, "channel", channel, report);
}
