#include "daw/session/DawRoutingRead.h"
#include "daw/window/DawComponent.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"

//==============================================================================
// Co-edit queue

void DawComponent::queueCoedit (const juce::String& url, bool fromUser)
{
    if (fromUser)
    {
        ++dawsession::userEditCount();
        if (isScratch())
            becomeProject ("a co-edit");
        keepEditChanged = true;
    }

    if (! url.contains ("excluded="))
    {
        const auto change = dawsession::routingChangeOf (url);
        const auto about = change.isObject() ? change["source"].toString() : coeditParam (url, "stem");
        if (trackHasNoBrainStem (about))
            return;
    }

    noteDuckTriggerMoved (url);

    // The user's own strip change is what the brain holds next: keep its strip copy in step
    // (the copies live on the message thread).
    if (url.contains ("/api/set_stem?") && juce::MessageManager::existsAndIsCurrentThread())
    {
        if (auto known = brainStrips.find (coeditParam (url, "stem")); known != brainStrips.end())
        {
            if (url.contains ("&muted="))
                known->second.muted = coeditParam (url, "muted") == "true";
            if (url.contains ("&excluded="))
                known->second.excluded = coeditParam (url, "excluded") == "true";
            if (url.contains ("&pan="))
                known->second.pan = coeditParam (url, "pan").getDoubleValue();
        }
    }

    session->brain().enqueue (url);
}

juce::String DawComponent::coeditParam (const juce::String& url, const juce::String& key)
{
    return dawcore::BrainLink::coeditParam (url, key);
}

bool DawComponent::trackHasNoBrainStem (const juce::String& trackId)
{
    if (edit == nullptr || trackId.isEmpty() || trackId == "master" || trackId.containsChar (':'))
        return false;

    for (auto* track : edit->getTrackList().getAllTracks())
    {
        auto* audio = dynamic_cast<tracktion::engine::AudioTrack*> (track);
        if (audio == nullptr || audio->getName() != trackId)
            continue;
        return dawsession::isMidiTrack (*audio)
            || (audio->getNumClips() == 0 && ! brainStemNames.contains (trackId));
    }
    return false;
}

void DawComponent::noteDuckTriggerMoved (const juce::String& url)
{
    // Duck hits are the trigger times the brain computed from another track's audio: a
    // change of that track or of the tempo map makes them stale until the brain sends new
    // ones for the tracks listed in the next batch's "duck_hits_for".
    const bool tempo = url.contains ("/api/set_tempo_map");
    const auto stem = coeditParam (url, "stem");

    if ((! tempo && stem.isEmpty()) || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    for (auto& [id, chain] : trackedNodes)
    {
        if (chain == nullptr || ! chain->holdsDuckHits() || chain->duckHitsKey().isEmpty()
            || ! (tempo || chain->duckHitsKey() == stem))
            continue;

        chain->dropDuckHits();
        const juce::ScopedLock sl (coeditLock);
        duckHitsFor.addIfNotAlreadyThere (id);
    }
}

juce::String DawComponent::muteCoedit (const juce::String& stem, bool muted)
{
    // Unmuting a stem the brain holds out of the mix also brings it back.
    const auto known = brainStrips.find (stem);
    const bool excluded = known != brainStrips.end() && known->second.excluded;
    return "/api/set_stem?stem=" + juce::URL::addEscapeChars (stem, true) + "&muted=" + (muted ? "true" : "false")
         + (! muted && excluded ? "&excluded=false" : "");
}

bool DawComponent::coeditIsFactReport (const juce::String& url)
{
    return dawcore::BrainLink::coeditIsFactReport (url);
}

juce::StringArray DawComponent::queuedCoedits()
{
    return session->brain().queued();
}

void DawComponent::flushCoedits (int limitMs)
{
    session->brain().flush (limitMs);
}

void DawComponent::putCoeditsBackInFront (juce::StringArray strings, std::vector<dawsession::CoeditSent> records)
{
    session->brain().putBackInFront (std::move (strings), std::move (records));
}

void DawComponent::applyDuckHits (const juce::var& hits)
{
    auto* entries = hits.getDynamicObject();

    if (entries == nullptr)
        return;

    for (const auto& p : entries->getProperties())
    {
        const auto found = trackedNodes.find (p.name.toString());

        if (found == trackedNodes.end() || found->second == nullptr)
            continue;

        // The trigger moved again while the brain worked: these hits are for the old one.
        const auto key = p.value.getProperty ("key", {}).toString();

        if (key.isNotEmpty() && key != found->second->trackDuckTrigger())
            continue;

        found->second->setDuckHits (key, p.value.getProperty ("hits_s", {}), p.value.getProperty ("hits_q", {}));
    }
}

//==============================================================================
// The edit snapshot

void DawComponent::storeEditSnapshot (const juce::var& snapshot)
{
    session->brain().storeSnapshot (snapshot);
}

void DawComponent::pushEditSnapshot (bool reliable)
{
    session->brain().pushSnapshot (reliable);
}

void DawComponent::flushCoeditsNow (int budgetMs)
{
    int queued = 0, renames = 0;
    {
        const juce::ScopedLock sl (coeditLock);
        queued = coeditQueue.size();
    }
    {
        const juce::ScopedLock sl (renameLock);
        renames = pendingRenames.size();
    }

    // Only the thread allowed to wait reads the socket: here the message thread, and only
    // while no errand runs.
    if ((queued == 0 && renames == 0) || runThread.isThreadRunning() || ! brain.isConnected() || brain.hasDied())
        return;

    if (renames > 0)
        drainPendingRenames (budgetMs);
    flushCoedits (budgetMs);
}

void DawComponent::parkUnheardCoedits()
{
    // Nothing is written into a scratch folder.
    if (isScratch())
        return;

    {
        const juce::ScopedLock sl (renameLock);

        if (! pendingRenames.isEmpty())
            dawsession::parkPendingRenames (getBrainFolder(), pendingRenames);
    }

    session->brain().parkQueued (getBrainFolder());
}
