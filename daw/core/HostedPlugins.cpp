// The hosted plug-ins a command may host: a known type by its exact name, the crash guard's
// quarantine, and the room a track has for one more device.
#include "daw/core/HostedPlugins.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/snapshot/SnapshotDevices.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"

namespace dawcore::hostedplugins
{
std::optional<juce::PluginDescription> hostableNamed (tracktion::engine::Engine& engine, const juce::String& name)
{
    for (auto& d : editsnapshot::hostablePluginTypes (engine.getPluginManager().knownPluginList.getTypes()))
        if (d.name == name)
            return d;

    return std::nullopt;
}

juce::String quarantinedRefusal (const juce::String& pluginName)
{
    if (pluginName.isEmpty())
        return {};

    // Read afresh on every call: a plug-in trusted a moment ago is no longer refused.
    for (auto& name : dawguard::loadQuarantine (dawguard::defaultPaths()))
        if (name.equalsIgnoreCase (pluginName))
            return "'" + pluginName + juce::String::fromUTF8 ("' is quarantined after a crash \xe2\x80\x94 use plugin.trust to re-enable");

    return {};
}

juce::String deviceRoomRefusal (tracktion::engine::AudioTrack& track)
{
    return track.getName() + " already holds the " + juce::String (track.pluginList.size())
         + " devices a track can carry - remove one, or put this inside an existing rack";
}
}
