#include "PluginManager.h"
#include "PluginScanChild.h"

namespace tracktion::engine
{

bool PluginManager::startChildProcessPluginScan (const juce::String& commandLine)
{
    return pluginscan::startChild (commandLine);
}

} // namespace tracktion::engine
