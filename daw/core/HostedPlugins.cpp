// The hosted plug-ins a command may host: a known type by its exact name, the crash guard's
// quarantine and what the edit does when a plug-in joins or leaves it, and the room a track
// has for one more device.
#include "daw/core/HostedPlugins.h"
#include "daw/app/StoredIds.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawHealing.h"
#include "daw/snapshot/SnapshotDevices.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/plugins/ExternalPlugin.h"

namespace dawcore::hostedplugins
{
std::optional<juce::PluginDescription> hostableNamed (tracktion::engine::Engine& engine, const juce::String& name)
{
    // Returning `d` copies the description into the optional, so the result does not depend on the
    // list that ends with this loop.
    for (auto& d : editsnapshot::hostablePluginTypes (engine.getPluginManager().knownPluginList.getTypes()))
        if (d.name == name)
            return d;

    return std::nullopt;
}

juce::String quarantinedRefusal (const juce::String& pluginName)
{
    // Leaves before the quarantine file is read, as an empty name has nothing to look up.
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
    // Only words the refusal: the plug-in count is reported as the limit, so the caller must have
    // found the track full before asking.
    return track.getName() + " already holds the " + juce::String (track.pluginList.size())
         + " devices a track can carry - remove one, or put this inside an existing rack";
}

std::function<bool (tracktion::engine::Plugin*, tracktion::engine::Plugin*)> trackOrder (tracktion::engine::AudioTrack& track)
{
    // The comparator refers to the track's live list, so it must not outlive the track, and the
    // list must not change during a sort. Each comparison searches the list twice.
    return [&list = track.pluginList] (tracktion::engine::Plugin* a, tracktion::engine::Plugin* b)
    {
        return list.indexOf (a) < list.indexOf (b);
    };
}

bool isNamedPlugin (tracktion::engine::Engine& engine, tracktion::engine::Edit* edit, const juce::String& name)
{
    // The engine's known types are asked first; the edit's plug-ins are walked only when none of
    // them matches, which covers a plug-in the edit uses but the engine has not listed.
    for (auto& d : engine.getPluginManager().knownPluginList.getTypes())
        if (d.name.equalsIgnoreCase (name))
            return true;

    bool found = false;

    if (edit != nullptr)
        dawsession::forEachHostedPlugin (*edit, [&] (tracktion::engine::Plugin& plugin)
        {
            // The walk cannot be stopped from inside the callback, so `found` skips the remaining
            // comparisons and keeps a later plug-in from overwriting a match.
            if (! found && dynamic_cast<tracktion::engine::ExternalPlugin*> (&plugin) != nullptr)
                found = plugin.getName().equalsIgnoreCase (name);
        });

    return found;
}

void refreshEngineQuarantine (tracktion::engine::Engine& engine)
{
    // An engine with another behaviour class keeps no such list, so nothing happens.
    if (auto* behaviour = dynamic_cast<dawsession::DawEngineBehaviour*> (&engine.getEngineBehaviour()))
        behaviour->refreshQuarantine (dawguard::defaultPaths());
}

void quarantineInEdit (tracktion::engine::Edit& edit, const juce::String& pluginName, juce::UndoManager* um)
{
    namespace te = tracktion::engine;

    dawsession::forEachHostedPlugin (edit, [&] (te::Plugin& plugin)
    {
        // A plug-in that is already off gets no mark. That is how trustInEdit later tells it from
        // one the quarantine switched off, and leaves it off.
        if (dynamic_cast<te::ExternalPlugin*> (&plugin) == nullptr || ! plugin.isEnabled()
            || ! plugin.getName().equalsIgnoreCase (pluginName))
            return;

        plugin.state.setProperty (storedids::quarantineOff, true, um);

        // setEnabled takes no undo manager. Without one, the property is written directly with a
        // null manager, so that the change leaves no undo step.
        if (um != nullptr)
            plugin.setEnabled (false);
        else
            plugin.state.setProperty (te::IDs::enabled, false, nullptr);
    });
}

void trustInEdit (tracktion::engine::Edit& edit, const juce::String& pluginName, juce::UndoManager* um)
{
    namespace te = tracktion::engine;

    dawsession::forEachHostedPlugin (edit, [&] (te::Plugin& plugin)
    {
        auto* hosted = dynamic_cast<te::ExternalPlugin*> (&plugin);

        if (hosted == nullptr || ! plugin.getName().equalsIgnoreCase (pluginName))
            return;

        // The engine's behaviour refused it while it was listed; it is made again from its state.
        hosted->forceFullReinitialise();

        // No mark means the quarantine did not switch this one off: it has been made again above,
        // but its switch stays as it was.
        if (! plugin.state.hasProperty (storedids::quarantineOff))
            return;

        // The mark goes together with the switch-on; if it stayed, a later trust would turn on a
        // plug-in that had been switched off by hand since.
        plugin.state.removeProperty (storedids::quarantineOff, um);

        if (um != nullptr)
            plugin.setEnabled (true);
        else
            plugin.state.setProperty (te::IDs::enabled, true, nullptr);
    });
}
}
