#include "ArpPlugin.h"

namespace tracktion::engine
{

ArpPlugin::ArpPlugin (PluginCreationInfo info) : Plugin (info) {}
ArpPlugin::~ArpPlugin() = default;

} // namespace tracktion::engine
