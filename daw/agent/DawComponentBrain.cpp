#include "daw/session/DawRoutingRead.h"
#include "daw/window/DawComponent.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "engine/model/AudioTrack.h"
#include "engine/io/CheckedNumbers.h"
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

    const juce::ScopedLock sl (coeditLock);
    coeditQueue.add (url);
}

juce::String DawComponent::coeditParam (const juce::String& url, const juce::String& key)
{
    int at = url.indexOf ("?" + key + "=");
    if (at < 0)
        at = url.indexOf ("&" + key + "=");
    if (at < 0)
        return {};

    const int from = at + key.length() + 2;
    int to = url.indexOfChar (from, '&');
    if (to < 0)
        to = url.length();
    return juce::URL::removeEscapeChars (url.substring (from, to));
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
    if (url.startsWith ("/api/set_tempo_map?") || url.startsWith ("/api/set_master_loudness?"))
        return true;
    if (! url.startsWith ("/api/set_stem?"))
        return false;

    static const juce::StringArray factKeys { "stem", "vca_db", "delay_ms", "output", "clip_at_s",
                                              "clip_from_s", "clip_for_s", "frozen", "clips" };
    for (auto& pair : juce::StringArray::fromTokens (url.fromFirstOccurrenceOf ("?", false, false), "&", {}))
        if (! factKeys.contains (pair.upToFirstOccurrenceOf ("=", false, false)))
            return false;
    return true;
}

juce::StringArray DawComponent::queuedCoedits()
{
    const juce::ScopedLock sl (coeditLock);
    return coeditQueue;
}

void DawComponent::flushCoedits (int limitMs)
{
    // A scratch folder's co-edits wait until it becomes a project.
    if (isScratch())
        return;

    juce::StringArray taken;
    std::vector<dawsession::CoeditSent> records;
    juce::StringArray duckIds;
    {
        const juce::ScopedLock sl (coeditLock);
        taken.swapWith (coeditQueue);
        records.swap (coeditSent);
        duckIds = duckHitsFor;
    }
    if (taken.isEmpty())
        return;

    int alreadySent = 0;
    for (auto& r : records)
        alreadySent += r.count;

    const auto batch = juce::Uuid().toDashedString();
    auto* params = new juce::DynamicObject();
    params->setProperty ("urls", dawsession::coeditEntries (taken, records));
    params->setProperty ("batch", batch);
    if (! duckIds.isEmpty())
    {
        juce::Array<juce::var> ids;
        for (auto& id : duckIds)
            ids.add (id);
        params->setProperty ("duck_hits_for", ids);
    }

    coeditFlushInFlight = true;
    const auto result = brain.request ("coedit", juce::var (params), limitMs);

    if (result.isObject())
    {
        if (result["duck_hits"].isObject())
            juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<DawComponent> (this), hits = result["duck_hits"]]
                                             { if (weak != nullptr) weak->applyDuckHits (hits); });
        // Co-edits that changed the routing plan (an undo's restores and removals) answer
        // the plan, so the next undo compares the edit with what the brain now holds.
        if (const auto routing = result["routing"]; routing.isObject())
            juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<DawComponent> (this), routing]
            {
                if (weak == nullptr)
                    return;

                weak->noteBrainRouting ({ { "buses", routing["buses"] }, { "bus_outputs", routing["bus_outputs"] },
                                          { "send_returns", routing["send_returns"] } });
                weak->routingUndoSignature.clear();
            });
        {
            const juce::ScopedLock sl (coeditLock);
            for (auto& id : duckIds)
                duckHitsFor.removeString (id);
        }
        const int failed = tracktion::engine::checked::toInt (result.getProperty ("failed", 0));
        if (failed > 0)
        {
            auto text = juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + juce::String (failed)
                      + " control change(s) were refused by the mix engine";
            const auto& errors = result["errors"];
            if (errors.isArray() && errors.size() > 0)
                text << ": " << errors[0].toString();
            setStatus (text);
        }
    }

    if (brain.lastError.isNotEmpty())
    {
        // Unanswered: everything goes back in front, the never-sent strings under this
        // flush's batch id, so that a re-send carries the id the brain may have seen.
        const int neverSent = taken.size() - alreadySent;
        if (neverSent > 0)
            records.push_back ({ batch, neverSent });
        putCoeditsBackInFront (std::move (taken), std::move (records));
    }

    coeditFlushInFlight = false;
    if (checkpointOwed.exchange (false))
    {
        if (juce::MessageManager::getInstance()->isThisTheMessageThread())
            markSavedCheckpoint();
        else
            juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<DawComponent> (this)]
                                             { if (weak != nullptr) weak->markSavedCheckpoint(); });
    }
}

void DawComponent::putCoeditsBackInFront (juce::StringArray strings, std::vector<dawsession::CoeditSent> records)
{
    const juce::ScopedLock sl (coeditLock);
    strings.addArray (coeditQueue);
    coeditQueue.swapWith (strings);
    coeditSent.swap (records);

    while (coeditQueue.size() > coeditCap)
    {
        coeditQueue.remove (0);
        if (! coeditSent.empty() && --coeditSent.front().count <= 0)
            coeditSent.erase (coeditSent.begin());
    }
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
    const juce::ScopedLock sl (snapshotLock);
    storedEditSnapshot = snapshot;
}

void DawComponent::pushEditSnapshot (bool reliable)
{
    juce::var snapshot;
    {
        const juce::ScopedLock sl (snapshotLock);
        snapshot = storedEditSnapshot;
    }
    if (snapshot.isVoid())
        return;

    if (reliable)
    {
        brain.notify ("edit_state", snapshot, BrainClient::Push::reliable);
        return;
    }

    const bool sent = brain.notify ("edit_state", snapshot, BrainClient::Push::droppable);
    editStateOwed = ! sent && brainUp.load();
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

    juce::StringArray queue;
    std::vector<dawsession::CoeditSent> sent;
    {
        const juce::ScopedLock sl (coeditLock);
        queue.swapWith (coeditQueue);
        sent.swap (coeditSent);
    }

    if (queue.isEmpty() || dawsession::parkOwedCoedits (getBrainFolder(), dawsession::coeditEntries (queue, sent)))
        return;

    // Not parked: they go back in front of whatever was queued meanwhile.
    putCoeditsBackInFront (std::move (queue), std::move (sent));
}
