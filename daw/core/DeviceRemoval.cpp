// Built-in devices taken off a chain: the change committed once, reported as a chain view
// reports it, and the macro rows and rides of the later devices moved down with them.
#include "daw/core/DeviceRemoval.h"
#include "daw/core/brain/CoeditQueue.h"

#include "daw/devices/ChainInsert.h"
#include "daw/devices/ChainOrder.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackChains.h"
#include "daw/session/DawRackRides.h"

#include "engine/io/SafeParse.h"
#include "engine/model/Edit.h"
#include "engine/model/racks/RackType.h"
#include "engine/model/racks/RackTypeList.h"

#include <map>

namespace te = tracktion::engine;

namespace device_removal_detail
{
    /** Commits the chain as one undo step with the node's own reports held (the removal
        reports itself), played at once by a node the engine has not prepared. */
    void commit (te::DeviceChainPlugin& node, const juce::var& chain)
    {
        {
            const te::DeviceChainPlugin::ChainReportHold quiet (node);
            node.setChainStep (chain);
        }

        if (! node.isPrepared())
            node.getMonitor().applyDeviceChain (node.chainToPlay(), false);
    }

    /** Tells the host one report of the chain, under the channel's stem. */
    void post (te::DeviceChainPlugin& node, dawcore::SessionHost& host, const juce::String& channel, const juce::String& path)
    {
        dawcore::coedits::user (node.edit, host, chaininsert::withStem (chaininsert::reportPrefix() + path, channel));
    }

    /** The report of one removed device: a strip-width chain's Width is the stem's width back
        at 1, anything else a removed device. */
    juce::String removalReport (const juce::String& channel, const juce::String& type, int occurrence)
    {
        if (type == "width" && chaininsert::stripWidthChain (channel))
            return "/api/set_stem?width=" + juce::String (1.0, 4) + "&stereoize=0";

        return "/api/remove_device?device_type=" + juce::URL::addEscapeChars (type, true) + "&occurrence=" + juce::String (occurrence);
    }

    juce::String orderReport (const juce::var& chain)
    {
        return "/api/device_order?" + didudad::orderQuery (chain);
    }
}

namespace dawcore::devices
{
juce::StringArray deviceRefs (const te::DeviceChainPlugin& node)
{
    // The stored description when there is one, else the chain in force.
    const auto stored = node.state.getProperty ("pelChain").toString();
    const auto description = stored.isNotEmpty() ? te::safeParseJson (stored) : node.getChainVar();

    juce::StringArray refs;
    std::map<juce::String, int> seen;

    if (auto* entries = description.getProperty ("entries", {}).getArray())
        for (const auto& entry : *entries)
        {
            const auto type = entry.getProperty ("type", {}).toString();

            if (type.isEmpty())
                continue;

            const int occurrence = seen[type]++;
            refs.add (occurrence == 0 ? type : type + "#" + juce::String (occurrence));
        }

    return refs;
}

juce::ReferenceCountedObjectPtr<te::RackType> rackOwning (te::Edit& edit, te::DeviceChainPlugin& node)
{
    for (auto* rack : edit.getRackList().getTypes())
        for (const auto& chain : *dawrack::sharedChains (*rack))
            if (dawrack::chainNativeNode (chain) == &node)
                return rack;

    return {};
}

void followRemoval (te::Edit& edit, te::DeviceChainPlugin& node, const juce::String& channel, const juce::String& type,
                    int occurrence, SessionHost& host, bool rekeyRides)
{
    if (const auto rack = rackOwning (edit, node); rack != nullptr)
    {
        auto rows = dawsession::takeNativeMacroRows (*rack, node, type, occurrence);
        rows.erase (occurrence);
        dawsession::putNativeMacroRows (*rack, node, type, rows, -1);
    }

    if (const int n = rekeyRides ? dawsession::rekeyNativeRidesAfterRemoval (node, type, occurrence) : 0; n > 0)
        host.statusNow (juce::String (n) + (n == 1 ? " ride" : " rides") + " re-keyed after removing " + type);

    host.deviceRemoved (channel, type, occurrence);
}

std::vector<bool> removeDevices (te::Edit& edit, te::DeviceChainPlugin& node, const juce::String& channel, const juce::String& type,
                                 const std::vector<int>& occurrences, SessionHost& host, bool rekeyRides)
{
    using namespace device_removal_detail;

    std::vector<bool> removed (occurrences.size(), false);

    if (occurrences.empty())
        return removed;

    auto chain = node.getChainVar();

    if (! chain.getProperty ("entries", {}).isArray())
        return removed;

    // The device order each removal but the last reports: the chain as that removal left it
    // (the last one reports the chain as committed).
    std::vector<juce::String> orders;

    for (size_t i = 0; i < occurrences.size(); ++i)
    {
        const int index = chaininsert::indexOfOccurrence (chain, type, occurrences[i]);
        removed[i] = index >= 0;

        if (removed[i])
            chain.getProperty ("entries", {}).getArray()->remove (index);

        orders.push_back (i + 1 < occurrences.size() ? orderReport (chain) : juce::String());
    }

    commit (node, chain);

    for (size_t i = 0; i < occurrences.size(); ++i)
    {
        // A device that is not there is not reported as removed; the order still tells the chain as it is.
        if (removed[i])
            post (node, host, channel, removalReport (channel, type, occurrences[i]));

        post (node, host, channel, i + 1 < occurrences.size() ? orders[i] : orderReport (node.getChainVar()));

        if (removed[i])
            followRemoval (edit, node, channel, type, occurrences[i], host, rekeyRides);
    }

    return removed;
}

int removeBank (te::Edit& edit, te::DeviceChainPlugin& node, const juce::String& channel, const juce::String& type,
                SessionHost& host)
{
    using namespace device_removal_detail;

    auto chain = node.getChainVar();
    auto& list = chaininsert::entriesOf (chain);
    const int n = chaininsert::countOfType (list, type);

    for (int i = list.size(); --i >= 0;)
        if (list.getReference (i)["type"].toString() == type)
            list.remove (i);

    commit (node, chain);

    for (int k = n; --k >= 0;)
        post (node, host, channel, "/api/remove_device?device_type=" + type + "&occurrence=" + juce::String (k));

    post (node, host, channel, orderReport (node.getChainVar()));

    for (int k = n; --k >= 0;)
        followRemoval (edit, node, channel, type, k, host, true);

    return n;
}
}
