// Catching up between the window and the brain: a stem's live strip, chain and sends told
// to the brain as co-edits, and the brain's whole state read back as a resync.

#include "daw/session/DawRoutingRead.h"
#include "daw/devices/ChainReplay.h"
#include "daw/core/TrackCopyOps.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/window/DawComponent.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace resync_detail
{
    juce::String esc (const juce::String& text)    { return juce::URL::addEscapeChars (text, true); }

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

        auto* track = trackByExactName (stem);

        if (track == nullptr)
            return;

        const auto head = "/api/set_stem?stem=" + esc (stem);
        juce::var chain;

        if (auto* node = nodeOf (*this, stem))
        {
            urls.add (head + "&gain_db=" + juce::String (node->getStemGainDb(), 2));
            chain = node->getChainVar();
        }

        if (auto* volume = track->getVolumePlugin())
            urls.add (head + "&pan=" + juce::String (volume->getPan(), 3));

        urls.add (head + "&muted=" + (track->isMuted (false) ? "true" : "false"));

        const bool isNew = reset || ! brainStems.contains (stem);

        if (withChain && isNew)
            urls.addArray (didudad::chainReplayUrls (chain, stem));

        if (isNew)
            for (const auto& [returnId, db] : dawsession::trackSendsDb (dawsession::returnIdsByBus (*getEdit()), *track))
                urls.add (dawsession::coeditText (dawsession::sendCoedit (stem, returnId, db)));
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
