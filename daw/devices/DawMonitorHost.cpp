#include "daw/devices/DawMonitorHost.h"

#include "daw/devices/MonitorChainPlugin.h"

namespace te = tracktion::engine;

void DawMonitorHost::setNode (te::MonitorChainPlugin* plugin)
{
    node = plugin;

    if (plugin == nullptr)
        fallbackChain.applyMonitorChain (juce::var(), false);
}

te::MonitorChainPlugin* DawMonitorHost::getNode() const
{
    return dynamic_cast<te::MonitorChainPlugin*> (node.get());
}

te::MonitorChainPlugin* DawMonitorHost::nodeOf (const MonitorHost& host)
{
    auto* own = dynamic_cast<const DawMonitorHost*> (&host);
    return own != nullptr ? own->getNode() : nullptr;
}

MonitorChain& DawMonitorHost::getMonitor()
{
    if (auto* plugin = getNode())
        return plugin->getMonitor();

    return fallbackChain;
}

// A bound plug-in hands the chain to its engine itself (with its own duck hits and eq law),
// so the apply of an unbound host goes to the fallback chain only. The plug-in's own report
// hooks stay silent around the view's commits: the view reports each of its edits once.

void DawMonitorHost::commitChain (const juce::var& chain)
{
    if (auto* plugin = getNode())
    {
        const te::MonitorChainPlugin::ChainReportHold quiet (*plugin);
        plugin->setChainStep (chain);
        return;
    }

    fallbackChain.applyMonitorChain (chain, false);
}

void DawMonitorHost::commitChainLive (const juce::var& chain)
{
    if (auto* plugin = getNode())
    {
        const te::MonitorChainPlugin::ChainReportHold quiet (*plugin);

        if (! plugin->liveStepOpen)
        {
            plugin->syncChainProperty();
            plugin->liveStepOpen = true;
        }

        plugin->setChain (chain);
        return;
    }

    fallbackChain.applyMonitorChain (chain, false);
}

void DawMonitorHost::commitChainMonitorOnly (const juce::var& chain)
{
    if (auto* plugin = getNode())
    {
        const te::MonitorChainPlugin::ChainReportHold quiet (*plugin);
        plugin->setChain (chain);
        return;
    }

    fallbackChain.applyMonitorChain (chain, false);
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
    static const LiveMeters::Snapshot none;
    return none;
}

std::int64_t DawMonitorHost::readSpectrogram (int, std::int64_t, std::vector<std::uint8_t>& columns, bool,
                                              std::vector<double>* columnTimes) const
{
    columns.clear();

    if (columnTimes != nullptr)
        columnTimes->clear();

    return 0;
}

int DawMonitorHost::readBandHistory (int, std::vector<float>& rows, std::vector<float>& secondRows) const
{
    rows.clear();
    secondRows.clear();
    return 0;
}

juce::String DawMonitorHost::withStem (const juce::String& url) const
{
    auto text = url.contains ("&stem=") ? url.upToFirstOccurrenceOf ("&stem=", false, false) : url;

    if (stem.isNotEmpty() && stem != "master")
        text << "&stem=" << juce::URL::addEscapeChars (stem, true, true);

    return text;
}
