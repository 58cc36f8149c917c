#include "MonitorChainPlugin.h"

#include "MonitorChain.h"

namespace tracktion::engine
{

MonitorChainPlugin::MonitorChainPlugin (PluginCreationInfo info) : Plugin (info) {}
MonitorChainPlugin::~MonitorChainPlugin() = default;

AutomatableParameter::Ptr MonitorChainPlugin::scalarParamFor (const juce::String& target)
{
    if (! MonitorChain::isLiveParamTarget (target))
        return {};

    if (auto existing = getAutomatableParameterByID (target))
        return existing;

    // The parameter is named by its target, so its full name is the track, the chain's
    // name and the target: what a controller mapping stores.
    return addParam (target, target, { 0.0f, 1.0f });
}

} // namespace tracktion::engine
