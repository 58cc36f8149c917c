#include "KeyFilterPlugin.h"

namespace tracktion::engine
{

KeyFilterPlugin::KeyFilterPlugin (PluginCreationInfo info) : Plugin (info) {}
KeyFilterPlugin::~KeyFilterPlugin() = default;

} // namespace tracktion::engine
