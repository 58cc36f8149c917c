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
