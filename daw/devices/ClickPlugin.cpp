#include "ClickPlugin.h"

namespace tracktion::engine
{

ClickPlugin::ClickPlugin (PluginCreationInfo info) : Plugin (info) {}
ClickPlugin::~ClickPlugin() = default;

} // namespace tracktion::engine
