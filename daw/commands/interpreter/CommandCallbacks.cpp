// The callbacks commands hand to work that runs later or elsewhere: resolving tracks, visiting
// hosted plug-ins, naming sound kinds, finishing a sound render, counting a chain's devices
// and keeping plug-ins in their track order.
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/content/SampleMultisample.h"
#include "daw/content/SamplePackAdd.h"
#include "daw/content/SamplePacks.h"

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
    return [] (const juce::String& text)
    {
        const auto* kind = samplepacks::kindNamed (text);
        return kind != nullptr ? juce::String (kind->word) : juce::String();
    };
}

std::function<void (const juce::var&)> DawComponent::CommandCall::soundRenderDone (int ticket, bool play) const
{
    return [weak = juce::WeakReference<DawComponent> (&window), ticket, play] (const juce::var& result)
    {
        if (auto* w = weak.get())
            w->soundRenderFinished (ticket, result, play);
    };
}

std::function<juce::var (const std::vector<soundfactory::Plan>&, const std::vector<soundfactory::Rendered>&, int,
                         const std::atomic<bool>&)>
    DawComponent::CommandCall::multisampleFinisher (std::shared_ptr<samplepacks::MultiJob> job)
{
    return [job = std::move (job)] (const std::vector<soundfactory::Plan>& plans,
                                    const std::vector<soundfactory::Rendered>& rendered, int renderMs,
                                    const std::atomic<bool>& cancel)
    {
        return samplepacks::finishMultisample (job, plans, rendered, renderMs, cancel);
    };
}

std::function<juce::var (const std::vector<soundfactory::Plan>&, const std::vector<soundfactory::Rendered>&, int,
                         const std::atomic<bool>&)>
    DawComponent::CommandCall::addFinisher (std::shared_ptr<samplepacks::AddJob> job)
{
    return [job = std::move (job)] (const std::vector<soundfactory::Plan>& plans,
                                    const std::vector<soundfactory::Rendered>& rendered, int renderMs,
                                    const std::atomic<bool>& cancel)
    {
        return samplepacks::finishAdd (job, plans, rendered, renderMs, cancel);
    };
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
