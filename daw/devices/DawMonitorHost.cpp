#include "daw/devices/DawMonitorHost.h"

#include "daw/devices/ChainInsert.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "engine/model/Edit.h"

namespace te = tracktion::engine;

void DawMonitorHost::setNode (te::DeviceChainPlugin* plugin)
{
    node = plugin;
    bound = plugin;
    boundEdit = plugin != nullptr ? &plugin->edit : nullptr;
    checkedAtChange = -1;

    if (plugin == nullptr)
        fallbackChain.applyDeviceChain (juce::var(), false);
}

namespace
{
    // A plug-in whose track was deleted lives on in the undo history, under the track's tree
    // that left the edit: it no longer serves the host, which falls back as if it had been
    // released. (A plug-in made on its own and placed in no list serves as it is.) Kept out of
    // line: the reads that find the answer still standing stay a few instructions.
    [[gnu::noinline]] bool servesInItsEdit (const te::DeviceChainPlugin& plugin)
    {
        auto root = plugin.state;

        if (! root.getParent().isValid())
            return true;

        while (root.getParent().isValid())
            root = root.getParent();

        return root == plugin.edit.state;
    }
}

te::DeviceChainPlugin* DawMonitorHost::getNode() const
{
    // The weak reference says whether the bound plug-in still lives.
    if (node.get() == nullptr)
        return nullptr;

    // Every removal or addition in the edit's tree moves its change count: the answer of the
    // deleted-track check holds until the count moves.
    if (const int change = boundEdit->getChangeCount(); change != checkedAtChange)
    {
        checkedServes = servesInItsEdit (*bound);
        checkedAtChange = change;
    }

    return checkedServes ? bound : nullptr;
}

te::DeviceChainPlugin* DawMonitorHost::nodeOf (const MonitorHost& host)
{
    auto* own = dynamic_cast<const DawMonitorHost*> (&host);
    return own != nullptr ? own->getNode() : nullptr;
}

DeviceChain& DawMonitorHost::getMonitor()
{
    // The chain view reads its meters through here: the chain stays awake while it is shown.
    if (auto* plugin = getNode())
    {
        plugin->getMonitor().noteMeterRead();
        return plugin->getMonitor();
    }

    return fallbackChain;
}

// The plug-in's own report hooks stay silent around the view's commits: the view reports each
// of its edits once. Every commit ends with the chain engine taking the chain: a bound plug-in's
// engine takes it as the plug-in plays it (with the duck hits it holds and its eq law), so that
// the apply never drops what the plug-in adds to the description. A prepared plug-in's setChain
// made that apply as its last step already; the host makes it for one that is not.

void DawMonitorHost::play (const juce::var& chain)
{
    if (auto* plugin = getNode())
    {
        if (! plugin->isPrepared())
            plugin->getMonitor().applyDeviceChain (plugin->chainToPlay(), false);

        return;
    }

    fallbackChain.applyDeviceChain (chain, false);
}

void DawMonitorHost::commitChain (const juce::var& chain)
{
    if (auto* plugin = getNode())
    {
        const te::DeviceChainPlugin::ChainReportHold quiet (*plugin);
        plugin->setChainStep (chain);
    }

    play (chain);
}

void DawMonitorHost::commitChainLive (const juce::var& chain)
{
    if (auto* plugin = getNode())
    {
        const te::DeviceChainPlugin::ChainReportHold quiet (*plugin);

        if (! plugin->liveStepOpen)
        {
            plugin->syncChainProperty();
            plugin->liveStepOpen = true;
        }

        plugin->setChain (chain);
    }

    play (chain);
}

void DawMonitorHost::commitChainMonitorOnly (const juce::var& chain)
{
    if (auto* plugin = getNode())
    {
        const te::DeviceChainPlugin::ChainReportHold quiet (*plugin);
        plugin->setChain (chain);
    }

    play (chain);
}

juce::var DawMonitorHost::chainAsSet()
{
    if (auto* plugin = getNode())
    {
        // getChainVar answers a deep copy of the description (of the engine's chain without one).
        return plugin->getChainVar();
    }

    return fallbackChain.getChain();
}

void DawMonitorHost::handOnParam (const juce::String& deviceType, int occurrence, const juce::String& param,
                                  double value, bool commit)
{
    if (auto* plugin = getNode())
        plugin->handOnParam (deviceType, occurrence, param, value, commit);
}

const LiveMeters::Snapshot& DawMonitorHost::meterSnapshot() const
{
    // The chain view draws the snapshot's spectra: the meters work them out while it reads.
    if (auto* plugin = getNode())
    {
        plugin->feed.meters.noteSpectraRead();
        return plugin->getMeterSnapshot();
    }

    static const LiveMeters::Snapshot none;
    return none;
}

bool DawMonitorHost::metersActive() const
{
    auto* plugin = getNode();
    return plugin != nullptr && plugin->metersActive();
}

namespace
{
    /** The meters a read-out of the host comes from: the main ones below tap 0, a spectrogram
        tap's while it exists; null for anything else. */
    const LiveMeters* monitorHostMetersFor (te::DeviceChainPlugin* plugin, int tap)
    {
        if (plugin == nullptr || tap >= te::ChainMeterFeed::kTaps)
            return nullptr;

        return plugin->metersOfTap (tap);
    }
}

std::int64_t DawMonitorHost::readSpectrogram (int tap, std::int64_t firstColumn, std::vector<std::uint8_t>& columns,
                                              bool secondRing, std::vector<double>* columnTimes) const
{
    if (auto* meters = monitorHostMetersFor (getNode(), tap))
        return meters->readSpectrogram (firstColumn, columns, secondRing, columnTimes);

    columns.clear();

    if (columnTimes != nullptr)
        columnTimes->clear();

    return 0;
}

int DawMonitorHost::readBandHistory (int tap, std::vector<float>& rows, std::vector<float>& secondRows) const
{
    if (auto* meters = monitorHostMetersFor (getNode(), tap))
        return (int) meters->readBandHistory (rows, secondRows);

    rows.clear();
    secondRows.clear();
    return 0;
}

juce::String DawMonitorHost::withStem (const juce::String& url) const
{
    return chaininsert::withStem (url, stem);
}
