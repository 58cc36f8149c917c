#include "SimplerPlugin.h"

namespace tracktion::engine
{

SimplerPlugin::SimplerPlugin (PluginCreationInfo info) : Plugin (info) {}
SimplerPlugin::~SimplerPlugin() = default;

} // namespace tracktion::engine
