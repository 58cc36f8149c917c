// The callbacks commands hand to work that runs later or elsewhere: resolving tracks, visiting
// hosted plug-ins, naming sound kinds, hearing a sound render's end, counting a chain's
// devices and keeping plug-ins in their track order.
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/core/SoundJobs.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/ExternalPlugin.h"

namespace te = tracktion::engine;

std::function<te::AudioTrack* (const juce::String&)> DawComponent::CommandCall::trackResolver() const
{
    return [&window = window] (const juce::String& id) { return window.trackById (id); };
}

std::function<juce::String (const juce::String&)> DawComponent::CommandCall::soundKindNamer()
{
    return dawcore::soundjobs::kindNamer();
}

std::function<void (const juce::var&)> DawComponent::CommandCall::soundRenderDone (int ticket, bool play) const
{
    return window.soundRenderCompletion (ticket, play);
}

int DawComponent::CommandCall::deviceTypeCount (const juce::var& chain, const juce::String& type)
{
    int count = 0;

    if (auto* entries = chain.getProperty ("entries", {}).getArray())
        for (const auto& entry : *entries)
            count += entry.getProperty ("type", {}).toString() == type ? 1 : 0;

    return count;
}

std::function<bool (te::Plugin*, te::Plugin*)> DawComponent::CommandCall::trackPluginOrder (te::AudioTrack& track)
{
    return [&list = track.pluginList] (te::Plugin* a, te::Plugin* b) { return list.indexOf (a) < list.indexOf (b); };
}
