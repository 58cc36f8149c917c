// A co-edit checked against the session before it waits for the brain.
#include "daw/core/brain/CoeditQueue.h"

#include "daw/core/Session.h"
#include "daw/core/brain/MixApply.h"
#include "daw/session/DawTurnState.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawSaving.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

#include <juce_events/juce_events.h>

namespace dawcore::coedits
{
// The brain-stem check returns before anything else happens, so a dropped co-edit leaves the duck
// hits, the strip copy and the queue untouched.
void queue (Session& session, const juce::String& url)
{
    // A co-edit carrying "excluded=" skips the drop check, so it is queued even for a track the
    // brain has no stem of.
    if (! url.contains ("excluded="))
    {
        // A routing change is judged by its source track, any other co-edit by its "stem". An
        // empty name passes the check below.
        const auto change = dawsession::routingChangeOf (url);
        const auto about = change.isObject() ? change["source"].toString() : BrainLink::coeditParam (url, "stem");

        if (trackHasNoBrainStem (session, about))
            return;
    }

    // Runs before the enqueue, so a channel that needs new hits is already listed when the change
    // that made them stale joins the queue.
    noteDuckTriggerMoved (session, url);

    // The user's own strip change is what the brain holds next: keep its strip copy in step
    // (the copies live on the message thread).
    if (url.contains ("/api/set_stem?") && juce::MessageManager::existsAndIsCurrentThread())
    {
        auto& strips = session.mixResults().brainStrips;

        // Only a strip already in the copy is updated; an unknown stem adds no entry.
        if (auto known = strips.find (BrainLink::coeditParam (url, "stem")); known != strips.end())
        {
            // Each field changes only when the URL names it:
            // "stem=Bass&muted=false&excluded=false" sets both flags and leaves the pan alone. Any
            // value other than "true" reads as false.
            if (url.contains ("&muted="))
                known->second.muted = BrainLink::coeditParam (url, "muted") == "true";
            if (url.contains ("&excluded="))
                known->second.excluded = BrainLink::coeditParam (url, "excluded") == "true";
            if (url.contains ("&pan="))
                known->second.pan = BrainLink::coeditParam (url, "pan").getDoubleValue();
        }
    }

    session.brain().enqueue (url);
}

void user (Session& session, const juce::String& url)
{
    ++dawsession::userEditCount();

    // Comes before the queueing because flushWanted and parkUnheard both pass over the queued
    // co-edits of a scratch folder.
    if (session.isScratch())
        session.becomeProject ("a co-edit");

    queue (session, url);
    // The user's change keeps the edit marked as changed until it is saved.
    keepchanged::userChanged (session);
    // The flag tells the host whose change it was: true here, false from `carried`.
    session.host().coeditQueued (url, true);
}

void user (const tracktion::engine::Edit& edit, SessionHost& host, const juce::String& url)
{
    // With a session found, the host told is the session's own; the `host` argument serves only
    // the fallback, so the change is announced once.
    if (auto* session = Session::holding (edit))
        user (*session, url);
    else
        host.coeditQueued (url, true);
}

// Unlike `user`, this leaves the edit count, the scratch state and the changed mark as they are.
void carried (Session& session, const juce::String& url)
{
    queue (session, url);
    session.host().coeditQueued (url, false);
}

bool flushWanted (Session& session)
{
    if (! session.brain().isUp())
        return false;

    // Tested before the scratch check, because stale chains call for a flush even in a scratch
    // folder.
    if (session.mixResults().chainsStale.load())
        return true;

    return ! session.isScratch() && (session.brain().helloOwed.load() || ! session.brain().queued().isEmpty());
}

bool trackHasNoBrainStem (Session& session, const juce::String& trackId)
{
    auto* edit = session.edit();

    // False lets the co-edit through. The colon test covers names such as "bus:Drums" and
    // "return:Verb".
    if (edit == nullptr || trackId.isEmpty() || trackId == "master" || trackId.containsChar (':'))
        return false;

    for (auto* track : edit->getTrackList().getAllTracks())
    {
        auto* audio = dynamic_cast<tracktion::engine::AudioTrack*> (track);

        // The first audio track with the name decides; folders and other track kinds fail the cast
        // and are skipped.
        if (audio == nullptr || audio->getName() != trackId)
            continue;

        // A MIDI track answers true whatever clips it has. An audio track "Vox" with no clips,
        // absent from the brain's stem names, is true as well; with one clip it is false and its
        // co-edits are queued.
        return dawsession::isMidiTrack (*audio)
            || (audio->getNumClips() == 0 && ! session.brainLink().brainStemNames.contains (trackId));
    }

    return false;
}

void noteDuckTriggerMoved (Session& session, const juce::String& url)
{
    // Duck hits are the trigger times the brain computed from another track's audio: a
    // change of that track or of the tempo map makes them stale until the brain sends new
    // ones for the tracks listed in the next batch's "duck_hits_for".
    const bool tempo = url.contains ("/api/set_tempo_map");
    const auto stem = BrainLink::coeditParam (url, "stem");

    // A tempo map change needs no stem; any other co-edit without one cannot name a trigger.
    if ((! tempo && stem.isEmpty()) || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    auto& link = session.brain();

    for (auto& [id, chain] : mixapply::chainNodes (session))
    {
        // The key is the trigger's name. If the chain of "Bass" ducks from "Kick", a co-edit of
        // "Kick" drops its hits and one of "Bass" does not; a tempo change drops them on each
        // chain that has a key.
        if (chain == nullptr || ! chain->holdsDuckHits() || chain->duckHitsKey().isEmpty()
            || ! (tempo || chain->duckHitsKey() == stem))
            continue;

        chain->dropDuckHits();
        // The list shares the co-edit queue's lock. It takes the ducked channel's id, not the
        // trigger's, and holds it once however often the trigger moves.
        const juce::ScopedLock sl (link.coeditLock);
        session.brainLink().duckHitsFor.addIfNotAlreadyThere (id);
    }
}

juce::String muteCoedit (Session& session, const juce::String& stem, bool muted)
{
    // Unmuting a stem the brain holds out of the mix also brings it back.
    const auto& strips = session.mixResults().brainStrips;
    const auto known = strips.find (stem);
    // A stem without a strip copy counts as not excluded, so its unmute carries no "excluded"
    // part.
    const bool excluded = known != strips.end() && known->second.excluded;
    // Escaping keeps an "&" in a stem's name from starting a new parameter.
    return "/api/set_stem?stem=" + juce::URL::addEscapeChars (stem, true) + "&muted=" + (muted ? "true" : "false")
         + (! muted && excluded ? "&excluded=false" : "");
}

void applyDuckHits (Session& session, const juce::var& hits)
{
    auto* entries = hits.getDynamicObject();

    if (entries == nullptr)
        return;

    auto& nodes = mixapply::chainNodes (session);

    for (const auto& p : entries->getProperties())
    {
        const auto found = nodes.find (p.name.toString());

        if (found == nodes.end() || found->second == nullptr)
            continue;

        // The trigger moved again while the brain worked: these hits are for the old one.
        const auto key = p.value.getProperty ("key", {}).toString();

        // Hits without a key are set unchecked. Hits keyed "Kick" are skipped once the chain's
        // trigger is "Snare".
        if (key.isNotEmpty() && key != found->second->trackDuckTrigger())
            continue;

        found->second->setDuckHits (key, p.value.getProperty ("hits_s", {}), p.value.getProperty ("hits_q", {}));
    }
}
//==============================================================================
void flushNow (Session& session, int budgetMs)
{
    auto& link = session.brain();
    auto& queues = session.errandQueues();
    int queued = 0, renames = 0;
    {
        // The two locks are taken one after the other, never nested, and are released before any
        // brain call.
        const juce::ScopedLock sl (link.coeditLock);
        queued = link.coeditQueue.size();
    }
    {
        const juce::ScopedLock sl (queues.renameLock);
        renames = queues.pendingRenames.size();
    }

    auto& brain = link.client();

    // Leaving here keeps both queues as they are for a later flush.
    if ((queued == 0 && renames == 0) || session.errands().isRunning() || ! brain.isConnected() || brain.hasDied())
        return;

    // Renames go first because co-edits name stems by track name: one queued after a rename
    // carries a name the brain must already know. Each step gets the full budget, so 200 ms can
    // become 400 ms in all.
    if (renames > 0)
        session.errands().drainPendingRenames (budgetMs);

    link.flush (budgetMs);
}

void parkUnheard (Session& session, const juce::File& brainFolder)
{
    if (session.isScratch())
        return;

    auto& queues = session.errandQueues();
    {
        // Held through the write, so the list cannot change while it is being read.
        const juce::ScopedLock sl (queues.renameLock);

        if (! queues.pendingRenames.isEmpty())
            dawsession::parkPendingRenames (brainFolder, queues.pendingRenames);
    }

    session.brain().parkQueued (brainFolder);
}
}
