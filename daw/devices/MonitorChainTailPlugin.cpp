/*
 * Runs a later part of a device chain from the place where this plug-in stands. initialise looks
 * up the chain plug-in and publishes it in an atomic pointer, which applyToBuffer and
 * getLatencySeconds load on each call. While that pointer is null the buffer is left untouched and
 * the latency is zero.
 */
#include "MonitorChainTailPlugin.h"

#include "MonitorChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/Track.h"

namespace tracktion::engine
{

MonitorChainTailPlugin::MonitorChainTailPlugin (PluginCreationInfo info) : Plugin (info) {}

MonitorChainTailPlugin::~MonitorChainTailPlugin()
{
    headChain.store (nullptr);
    head = nullptr;
}

const juce::Identifier& MonitorChainTailPlugin::followsProp()
{
    static const juce::Identifier id ("pelvaronFollows");
    return id;
}

namespace
{
    MonitorChainPlugin* firstChainIn (PluginList& list)
    {
        for (auto* p : list)
            if (auto* chain = dynamic_cast<MonitorChainPlugin*> (p))
                return chain;

        return nullptr;
    }
}

void MonitorChainTailPlugin::initialise (const PluginInitialisationInfo&)
{
    head = nullptr;
    MonitorChainPlugin* found = nullptr;

    if (auto* track = getOwnerTrack())
        found = firstChainIn (track->pluginList);

    // The master list is searched only when this plug-in is in it, so a tail on a track without a
    // chain does not pick up the master's.
    if (found == nullptr && edit.getMasterPluginList().contains (this))
        found = firstChainIn (edit.getMasterPluginList());

    head = found;

    if (found == nullptr)
    {
        headChain.store (nullptr);
        return;
    }

    // Parts count from 1 because 0 stands for none: a match at index 0 is stored as part 1.
    if (const int index = found->getChainParts().indexOf (getFollows()); index >= 0 && getFollows().isNotEmpty())
        partIndex.store (index + 1);

    // Stored after partIndex, so a reader that acquires this pointer also sees the part number set
    // above.
    headChain.store (found);
}

void MonitorChainTailPlugin::deinitialise()
{
    headChain.store (nullptr);
    head = nullptr;
}

void MonitorChainTailPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    if (auto* chain = headChain.load (std::memory_order_acquire))
        chain->processTail (rc, partIndex.load (std::memory_order_relaxed));
}

double MonitorChainTailPlugin::getLatencySeconds()
{
    auto* chain = headChain.load();

    if (chain == nullptr)
        return 0.0;

    auto& engine = chain->getMonitor();
    // Samples become seconds, so 480 samples at 48000 Hz give 0.01. A rate of zero gives no
    // latency instead of a division by zero.
    return engine.sampleRate > 0.0 ? engine.getLatencySamplesFor (partIndex.load()) / engine.sampleRate : 0.0;
}

} // namespace tracktion::engine
