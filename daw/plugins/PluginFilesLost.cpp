#include "daw/plugins/PluginFilesLost.h"

namespace dawguard
{
    std::vector<PluginFilesLost> g_pluginFilesLost;

    const PluginFilesLost* filesLostBy (const tracktion::engine::Plugin& plugin, const juce::AudioPluginInstance* instance)
    {
        for (auto& record : g_pluginFilesLost)
            if (record.plugin == &plugin && record.instance == instance)
                return &record;

        return nullptr;
    }
}
