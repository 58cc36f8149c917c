// The session's share of a rescue save: the live state kept outside the edit's tree written
// into it, and when a hosted plug-in may flush its state again.
#include "daw/session/RescueState.h"

#include "engine/io/PluginMarks.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackTypeList.h"

bool dawsession::isHostedPlugin (const tracktion::engine::Plugin& plugin)
{
    return dynamic_cast<const tracktion::engine::PluginMarks*> (&plugin) != nullptr;
}

juce::uint32 dawsession::nextHostedFlushTime (juce::uint32 now, double tookMs)
{
    const auto wait = (juce::uint32) juce::jlimit (500.0, 60000.0, 100.0 * tookMs);
    const auto next = now + wait;
    return next == 0 ? 1u : next;
}

void dawsession::flushOwnStateForRescue (tracktion::engine::Edit& edit)
{
    namespace te = tracktion::engine;

    // The racks' plug-ins are not on any track's list.
    te::Plugin::Array plugins = edit.getAllPlugins();
    auto& racks = edit.getRackList();

    for (int i = 0; i < racks.size(); ++i)
        if (auto rack = racks.getRackType (i))
            for (auto* p : rack->getPlugins())
                plugins.addIfNotAlreadyThere (p);

    for (auto* plugin : plugins)
        if (plugin != nullptr && ! isHostedPlugin (*plugin))
            plugin->flushPluginStateToValueTree();

    for (auto* track : te::getAudioTracks (edit))
        track->getOutput().flushStateToValueTree();
}
