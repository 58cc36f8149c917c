/*
 * Runs a later part of a track's device chain by handing each block to the chain plug-in found at
 * initialise. A counted reference keeps that plug-in alive, while the audio callback reads just an
 * atomic raw pointer and a part number, so it needs no lookup. A null pointer means there is no
 * chain: the block is left unchanged and the latency is zero.
 */
#include "DeviceChainTailPlugin.h"

#include "DeviceChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/Track.h"

namespace tracktion::engine
{

DeviceChainTailPlugin::DeviceChainTailPlugin (PluginCreationInfo info) : Plugin (info) {}

DeviceChainTailPlugin::~DeviceChainTailPlugin()
{
    headChain.store (nullptr);
    head = nullptr;
}

const juce::Identifier& DeviceChainTailPlugin::followsProp()
{
    static const juce::Identifier id ("pelvaronFollows");
    return id;
}

namespace
{
    DeviceChainPlugin* firstChainIn (PluginList& list)
    {
        for (auto* p : list)
            if (auto* chain = dynamic_cast<DeviceChainPlugin*> (p))
                return chain;

        return nullptr;
    }
}

void DeviceChainTailPlugin::initialise (const PluginInitialisationInfo&)
{
    head = nullptr;
    DeviceChainPlugin* found = nullptr;

    if (auto* track = getOwnerTrack())
        found = firstChainIn (track->pluginList);

    if (found == nullptr && edit.getMasterPluginList().contains (this))
        found = firstChainIn (edit.getMasterPluginList());

    head = found;

    if (found == nullptr)
    {
        headChain.store (nullptr);
        return;
    }

    // Parts count from one, so index 0 gives part 1; an empty id or no match keeps the number
    // already set.
    if (const int index = found->getChainParts().indexOf (getFollows()); index >= 0 && getFollows().isNotEmpty())
        partIndex.store (index + 1);

    // Stored last, so that a callback that sees the chain also sees the part number chosen above.
    headChain.store (found);
}

void DeviceChainTailPlugin::deinitialise()
{
    headChain.store (nullptr);
    head = nullptr;
}

void DeviceChainTailPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    if (auto* chain = headChain.load (std::memory_order_acquire))
        chain->processTail (rc, partIndex.load (std::memory_order_relaxed));
}

double DeviceChainTailPlugin::getLatencySeconds()
{
    auto* chain = headChain.load();

    if (chain == nullptr)
        return 0.0;

    auto& engine = chain->getMonitor();
    return engine.sampleRate > 0.0 ? engine.getLatencySamplesFor (partIndex.load()) / engine.sampleRate : 0.0;
}

} // namespace tracktion::engine
