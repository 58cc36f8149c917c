#include "MonitorChainTailPlugin.h"

namespace tracktion::engine
{

MonitorChainTailPlugin::MonitorChainTailPlugin (PluginCreationInfo info) : Plugin (info) {}
MonitorChainTailPlugin::~MonitorChainTailPlugin() = default;

const juce::Identifier& MonitorChainTailPlugin::followsProp()
{
    static const juce::Identifier id ("pelvaronFollows");
    return id;
}

} // namespace tracktion::engine
