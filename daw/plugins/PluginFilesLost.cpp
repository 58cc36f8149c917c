/*
 * Keeps one list of the mapped files that plug-in instances lost: noteFilesLost finds or starts
 * the record of a plug-in and instance, and filesLostBy looks it up by the same pair.
 */
#include "daw/plugins/PluginFilesLost.h"

namespace dawguard
{
    std::vector<PluginFilesLost> g_pluginFilesLost;

    void noteFilesLost (const void* owner, const tracktion::engine::Plugin* plugin,
                        const juce::AudioPluginInstance* instance, const juce::String& lost, bool sharedCode,
                        std::uint64_t instanceSerial)
    {
        for (auto& record : g_pluginFilesLost)
        {
            if (record.plugin != plugin || record.instance != instance)
                continue;

            if (lost.isNotEmpty() && ! record.lost.contains (lost))
                record.lost.add (lost);

            // One report that pins the plug-in down settles it: a later true cannot undo a false.
            record.sharedCode = record.sharedCode && sharedCode;
            return;
        }

        PluginFilesLost record { owner, plugin, instance, {}, sharedCode };
        record.instanceSerial = instanceSerial;

        if (lost.isNotEmpty())
            record.lost.add (lost);

        g_pluginFilesLost.push_back (std::move (record));
    }

    // The pointer leads into the vector, so it holds only until noteFilesLost next adds a record.
    const PluginFilesLost* filesLostBy (const tracktion::engine::Plugin& plugin, const juce::AudioPluginInstance* instance)
    {
        for (auto& record : g_pluginFilesLost)
            if (record.plugin == &plugin && record.instance == instance)
                return &record;

        return nullptr;
    }
}
