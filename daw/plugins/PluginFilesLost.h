#pragma once

#include <cstdint>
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

/** What hosted plug-ins lost: per session and plug-in instance, the files a plug-in was
    reading from a file map when its file went away (daw/core/PluginFilesWatch.h). The edit
    snapshot reports them. */
namespace dawguard
{
    /** One plug-in instance of one session that lost mapped files. The owner, the plug-in and
        its instance are kept only for comparison, never followed. */
    struct PluginFilesLost
    {
        const void* owner = nullptr;                               // the session (dawcore::Session)
        const tracktion::engine::Plugin* plugin = nullptr;
        const juce::AudioPluginInstance* instance = nullptr;       // its live instance when recorded
        juce::StringArray lost;                                    // short texts: file names, drives
        /** The plug-in was not pinned down: it is one of several sharing the code that read. */
        bool sharedCode = false;
        /** The serial of the instance when recorded (0: not a hosted plug-in's). */
        std::uint64_t instanceSerial = 0;
    };

    /** The records of this run, oldest first. Message thread. */
    extern std::vector<PluginFilesLost> g_pluginFilesLost;

    /** Appends what a plug-in instance lost to its record (any owner's), once per text and
        anding the shared flag, or starts a record for it. A hosted plug-in's instance also
        goes by its serial: a reloaded plug-in's new instance may be made at the old one's
        address. */
    void noteFilesLost (const void* owner, const tracktion::engine::Plugin* plugin,
                        const juce::AudioPluginInstance* instance, const juce::String& lost, bool sharedCode,
                        std::uint64_t instanceSerial = 0);

    /** The first record of this plug-in and its current instance; null when none. */
    const PluginFilesLost* filesLostBy (const tracktion::engine::Plugin&, const juce::AudioPluginInstance*);
}
