#include "MonitorChainPlugin.h"

namespace tracktion::engine
{

MonitorChainPlugin::MonitorChainPlugin (PluginCreationInfo info) : Plugin (info) {}
MonitorChainPlugin::~MonitorChainPlugin() = default;

} // namespace tracktion::engine
