#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine
{
class Plugin;
}

namespace juce
{
class AudioPluginInstance;
}

/** What the crash guard found of hosted plug-ins that lost a file they had mapped. */
namespace dawguard
{
    /** One plug-in instance that lost mapped files. The plug-in and its instance are kept
        only for comparison, never followed. */
    struct PluginFilesLost
    {
        const tracktion::engine::Plugin* plugin = nullptr;
        const juce::AudioPluginInstance* instance = nullptr;
        juce::StringArray paths;
        /** The file could not be pinned on this plug-in for certain (code shared by several). */
        bool shared = false;
    };

    /** The records of this run, oldest first. Message thread. */
    extern std::vector<PluginFilesLost> g_pluginFilesLost;

    /** The first record of this plug-in and its current instance; null when none. */
    const PluginFilesLost* filesLostBy (const tracktion::engine::Plugin&, const juce::AudioPluginInstance*);
}
