// Catching up between the window and the brain: a stem's live strip, chain and sends told
// to the brain as co-edits (made from the edit by dawcore::resync), and the brain's whole
// state read back as a resync.

#include "daw/core/TrackCopyOps.h"
#include "daw/core/project/StripResync.h"
#include "daw/devices/ChainReplay.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/window/DawComponent.h"

namespace resync_detail
{
    tracktion::engine::DeviceChainPlugin* nodeOf (DawComponent& w, const juce::String& stem)
    {
        const auto found = w.trackedNodes.find (stem);
        return found != w.trackedNodes.end() ? found->second : nullptr;
    }
}

using namespace resync_detail;

//==============================================================================
void DawComponent::resyncStripStateToBrain (const juce::String& stem, bool withChain, bool reset)
{
    if (stem.isEmpty() || getEdit() == nullptr)
        return;

    juce::StringArray urls;
    {
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

        if (! mml.lockWasGained() || getEdit() == nullptr)
            return;

        urls = dawcore::resync::stripCoedits (*session, stem, nodeOf (*this, stem), withChain,
                                              reset || ! brainStems.contains (stem));

        if (urls.isEmpty())
            return;
    }

    {
        const juce::ScopedLock sl (coeditLock);
        coeditQueue.addArray (urls);
    }

    flushCoedits (30000);
}

juce::var DawComponent::liveStripVar (const juce::String& stem)
{
    return dawcore::trackcopies::stripOf (trackByExactName (stem), nodeOf (*this, stem));
}

void DawComponent::replayLaneDevicesToBrain (const juce::String& stem)
{
    if (stem.isEmpty() || getEdit() == nullptr)
        return;

    juce::StringArray urls;
    {
        const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());

        if (! mml.lockWasGained())
            return;

        if (auto* node = nodeOf (*this, stem))
            urls = didudad::chainReplayUrls (node->getChainVar(), stem);
    }

    if (urls.isEmpty())
        return;

    {
        const juce::ScopedLock sl (coeditLock);
        coeditQueue.addArray (urls);
    }

    flushCoedits (30000);
}

void DawComponent::resyncChainsFromBrain()
{
    flushCoedits (30000);
    chainsStale = false;
    const auto state = brain.request ("boot_sync", withEditRouting (juce::var (new juce::DynamicObject())), bootSyncWaitMs);

    if (! state.isObject())
        return;

    resyncNoticeArmed = true;
    applyChainsAndReadout (state, {}, true, false, 0, {});
}
