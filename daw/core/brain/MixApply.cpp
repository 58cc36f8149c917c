// Taking the brain's mix result into the session: the errand-thread half settles the co-edit
// bookkeeping, fetches fresher chains and composes the summary; the message-thread half
// changes the edit and tells the host what the user sees of it.

#include "daw/core/brain/MixApply.h"

#include "daw/agent/MixResultRead.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/Session.h"
#include "daw/core/brain/EngineFacts.h"
#include "daw/core/brain/MixResults.h"
#include "daw/core/brain/Readout.h"
#include "daw/core/brain/StemRegistry.h"
#include "daw/session/DawChainApply.h"
#include "daw/session/DawEngineFacts.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTurnState.h"

#include "engine/io/JsonWriter.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

namespace dawcore::mixapply
{
namespace
{
    namespace te = tracktion::engine;

    // Both separators are a middle dot written as UTF-8 bytes. `dot` has two spaces on each side
    // and joins parts of the status line; `footerDot` has one and joins parts of the run's footer.
    const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  "), footerDot = juce::String::fromUTF8 (" \xc2\xb7 ");

    // Asks for a DynamicObject, not isObject, because the callers must tell a plan or a set of
    // chains from a list: an array has no DynamicObject and so answers false.
    bool isDynamicObject (const juce::var& v)        { return v.getDynamicObject() != nullptr; }

    /** A shallow copy whose members can be replaced without touching the caller's result. */
    juce::var shallowCopy (const juce::var& result)
    {
        // Only the top level is new: nested objects are still shared with the caller's result, so
        // a member may be replaced in the copy but must not be edited in place. The var returned
        // takes ownership of the object.
        auto* copy = new juce::DynamicObject();

        if (auto* o = result.getDynamicObject())
            for (const auto& p : o->getProperties())
                copy->setProperty (p.name, p.value);

        return juce::var (copy);
    }

    // No edit counts as 0 tracks, so the counts before and after a result are equal and `apply`
    // sees no change of tracks.
    int audioTrackCount (te::Edit* edit)
    {
        return edit != nullptr ? te::getAudioTracks (*edit).size() : 0;
    }

    juce::String spend (double cost, bool estimate)
    {
        return mixresults::spendText (cost, cost < 0.1 ? 4 : 2, estimate);
    }

    /** The chain tails follow their heads (the host's own way when it has one), and the
        duckers are wired to their triggers. */
    void settleChains (Session& session, bool rewrite)
    {
        if (session.host().chainsSet (rewrite))
            return;

        // As the session window's own way does: a rewritten chain tells the brain its order.
        if (auto* edit = session.edit())
            dawcore::devices::syncAllChainTails (*edit, rewrite, session.host());

        // All the nodes are gone through, not just those the result named, because a track that
        // has just come may be the trigger an older chain was waiting for.
        wireDuckSidechains (chainNodes (session));
    }

    /** The line of the run's end in the feed: the moves, how the loudness moved, the footer
        of passes and spend, the gesture. */
    juce::var runEnd (Session& session, const dawagent::MixResultTaken& t)
    {
        auto* run = new juce::DynamicObject();
        const bool cancelled = t.stopReason == "cancelled";
        juce::String fromText, toText, footer;
        const auto after = t.readout["lufs_i"];

        // The texts show one decimal, so a move under 0.05 is left out: -14.20 to -14.23 leaves
        // both empty, while -16.2 to -14.0 gives "LUFS -16.2" and "-14.0". A side that was not
        // measured is void and leaves them empty too.
        if (! t.lufsBefore.isVoid() && ! after.isVoid() && std::abs ((double) t.lufsBefore - (double) after) >= 0.05)
        {
            fromText = "LUFS " + juce::String ((double) t.lufsBefore, 1);
            toText = juce::String ((double) after, 1);
        }

        if (cancelled)
            footer = "stopped";

        // Each part puts the separator in front of itself only when something is already there, so
        // a cancelled run of two passes reads "stopped · 2 passes" and a finished one just "2
        // passes".
        if (t.passes >= 1)
            footer += (footer.isNotEmpty() ? footerDot : juce::String()) + juce::String (t.passes)
                      + (t.passes == 1 ? " pass" : " passes");

        if (t.costUsd > 0)
            footer += (footer.isNotEmpty() ? footerDot : juce::String()) + spend (t.costUsd, session.brainLink().spendIsEstimate.load());

        run->setProperty ("moves", t.moves);
        run->setProperty ("cancelled", cancelled);
        run->setProperty ("from", fromText);
        run->setProperty ("to", toText);
        run->setProperty ("footer", footer);
        run->setProperty ("gesture", t.gesture);
        return juce::var (run);
    }
}

//==============================================================================
void takeBackUnmirrored (Session& session, const juce::var& unmirrored)
{
    auto* items = unmirrored.getArray();

    if (items == nullptr || items->isEmpty())
        return;

    auto& link = session.brain();
    // Held to the end of the function: the insert position comes from the sent records, so the
    // queue and those records must not change between the sum and the trimming.
    const juce::ScopedLock sl (link.coeditLock);
    int sent = 0;

    for (const auto& record : link.coeditSent)
        sent += record.count;

    // The records count the entries at the front of the queue that were already sent; the returned
    // ones go in right behind them, in their own order. With a queue a b c d and records of 2 and
    // 1, items x and y land at 3 and 4: a b c x y d. The jmin keeps the position inside a queue
    // shorter than the records say.
    auto at = juce::jmin (link.coeditQueue.size(), sent);

    for (const auto& item : *items)
        link.coeditQueue.insert (at++, item.toString());

    // Over the cap the oldest entries go first. Each one dropped is also taken off the front
    // record, which is erased at zero, so that the counts still describe the front of the queue.
    while (link.coeditQueue.size() > BrainLinkState::coeditCap)
    {
        link.coeditQueue.remove (0);

        if (! link.coeditSent.empty() && --link.coeditSent.front().count <= 0)
            link.coeditSent.erase (link.coeditSent.begin());
    }
}

//==============================================================================
void arrived (Session& session, const juce::var& result, const juce::String& summary, const juce::String& label)
{
    // `take` only posts the change of the edit, so the host must not count on the edit already
    // holding the result when it hears mixResultArrived.
    take (session, result, summary, false, false, 0, label);
    session.host().mixResultArrived (result, summary, label);
}

void take (Session& session, const juce::var& result, const juce::String& summary, bool resync, bool commandRequest,
           int turn, const juce::String& label)
{
    auto& state = session.mixResults();
    auto& link = session.brain();
    auto& brain = link.client();
    bool showNotice = false;

    // Read and disarmed in one atomic step, so one arming shows the notice for one resync at most.
    if (resync)
        showNotice = state.resyncNoticeArmed.exchange (false);

    if (! result.isObject())
    {
        // The error is copied now because the lambda runs later, when another request may have
        // replaced lastError. On this path `apply` does not run: the host gets an object with only
        // "failed", and the edit and the kept state stay as they were.
        const auto error = brain.lastError.isNotEmpty() ? brain.lastError : juce::String ("brain request failed");
        link.later ([error] (BrainLink& l)
        {
            auto* failed = new juce::DynamicObject();
            failed->setProperty ("failed", error);
            l.owner().host().mixApplied (juce::var (failed));
        });
        return;
    }

    auto taken = result;

    if (! resync)
    {
        takeBackUnmirrored (session, result["coedits_unmirrored"]);

        // The status gives the number refused but only the first refusal's reason, if the brain
        // sent one.
        if (const int refused = result.getProperty ("coedit_refused", 0); refused > 0)
        {
            const auto* refusals = result["coedit_refusals"].getArray();
            const auto detail = refusals != nullptr && ! refusals->isEmpty() ? (*refusals)[0].toString() : juce::String();
            session.host().status (juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + juce::String (refused)
                                   + " control change(s) were refused by the mix engine"
                                   + (detail.isNotEmpty() ? ": " + detail : juce::String()));
        }

        if (result.hasProperty ("chains"))
        {
            int queued = 0;
            {
                // The lock covers just the reading of the size; the flush and the requests below
                // can wait long for the brain and run without it.
                const juce::ScopedLock sl (link.coeditLock);
                queued = link.coeditQueue.size();
            }

            // Only the errand thread may wait for the brain here. On another thread the chains are
            // used as they came, and chainsStale records that queued co-edits may be newer than
            // them.
            if (juce::Thread::getCurrentThread() == &session.errands().thread())
            {
                // The chains may predate the user's own queued edits: send those, then
                // read the chains (and strips) as the brain holds them now.
                if (queued != 0)
                    link.flush (30000);

                if (brain.lastError.isEmpty())
                {
                    // The fresh answers go into a copy because `result` still belongs to the
                    // caller: `arrived` hands the same object to the host afterwards. An answer
                    // that is no object leaves the member that came with the result.
                    taken = shallowCopy (result);
                    const auto chains = brain.request ("get_chains", juce::var (new juce::DynamicObject()), 60000);

                    if (chains.isObject())
                        taken.getDynamicObject()->setProperty ("chains", chains);

                    if (brain.lastError.isEmpty() && result.hasProperty ("strip"))
                    {
                        const auto strip = brain.request ("get_strip", juce::var (new juce::DynamicObject()), 30000);

                        if (strip.isObject())
                            taken.getDynamicObject()->setProperty ("strip", strip);
                    }
                }

                state.chainsStale = false;
            }
            else if (queued != 0)
            {
                state.chainsStale = true;
            }
        }
    }

    auto t = dawagent::readMixResult (taken);
    t.summary = mixresults::summary (taken, summary, session.brainLink().spendIsEstimate.load());
    t.showNotice = showNotice;
    t.resync = resync;
    t.commandRequest = commandRequest;
    t.turn = turn;
    t.label = label;

    // The lambda owns the whole reading, so nothing in it refers to the arguments of this call,
    // which are gone when the message thread runs it.
    link.later ([t = std::move (t)] (BrainLink& l) { apply (l.owner(), t); });
}

//==============================================================================
std::map<juce::String, te::DeviceChainPlugin*>& chainNodes (Session& session)
{
    auto& nodes = session.mixResults().chainNodes;

    // While a window holds the session the map is returned as it stands. Otherwise it is emptied
    // and filled again at each call, so it keeps no pointer to the chain of a track deleted since;
    // callers should not hold entries across a change of tracks.
    if (! session.isHeldByWindow())
    {
        // A session nothing shows keeps no nodes of its own: its chains are the edit's.
        nodes.clear();

        if (auto* edit = session.edit())
        {
            juce::StringArray names ("master");

            for (auto* track : te::getAudioTracks (*edit))
                names.addIfNotAlreadyThere (track->getName());

            // A name without a chain gets no entry. Entries are keyed by name, so tracks that
            // share a name share one entry.
            for (const auto& name : names)
                if (auto* chain = devices::chainNode (session.tracks(), name))
                    nodes[name] = chain;
        }
    }

    return nodes;
}

void wireDuckSidechains (const std::map<juce::String, te::DeviceChainPlugin*>& nodes)
{
    for (auto& [key, chain] : nodes)
    {
        if (key == "master" || chain == nullptr)
            continue;

        const auto trigger = chain->getTriggerStemId();
        te::Track* source = nullptr;

        // A chain cannot trigger itself. If "bass" names "kick", the source is the track that owns
        // kick's chain; if no node is called "kick", the source stays null and an earlier wiring
        // is undone below.
        if (trigger.isNotEmpty() && trigger != key)
            if (auto found = nodes.find (trigger); found != nodes.end() && found->second != nullptr)
                source = found->second->getOwnerTrack();

        if (source != nullptr)
            chain->setSidechainSource (source);
        else if (chain->hasSidechainSource())
            chain->setSidechainSource (nullptr);
    }
}

//==============================================================================
void apply (Session& session, const dawagent::MixResultTaken& t)
{
    auto& state = session.mixResults();
    auto& host = session.host();
    auto* edit = session.edit();
    state.lastMixResult = t.whole;
    ++state.mixResultsApplied;

    // juce::var compares objects by identity, and two answers of the brain are always different
    // objects, so plans are compared by their JSON text.
    const auto jsonOf = [] (const juce::var& v) { return te::json::toString (v, true, 15); };

    // A changed routing plan makes the next reconciliation after undo run in full.
    if (t.sendReturns.isObject() && jsonOf (t.sendReturns) != jsonOf (state.brainRouting["send_returns"]))
        state.routingUndoSignature.clear();
    else if (t.buses.isObject() && jsonOf (t.buses) != jsonOf (state.brainRouting["buses"]))
        state.routingUndoSignature.clear();

    // Must follow the comparison above, which needs the plans held until now.
    noteBrainRouting (session, { { "send_returns", t.sendReturns }, { "buses", t.buses }, { "bus_outputs", t.busOutputs },
                                 { "routing_uids", t.routingUids } });

    if (t.readout.isObject() && ! (bool) t.readout.getProperty ("silent", false))
        readout::apply (session, t.readout);

    // Counted before the routing is made real, since that can add and remove tracks; the count is
    // compared again near the end.
    const int tracksBefore = audioTrackCount (edit);

    if (isDynamicObject (t.chains))
    {
        auto& link = session.brainLink();
        state.brainChainsSeen = link.stemFactsReported = true;

        for (const auto& p : t.chains.getDynamicObject()->getProperties())
        {
            const auto stem = p.name.toString();
            state.brainStems.addIfNotAlreadyThere (stem);
            enginefacts::follow (session, stem);

            // A colon marks a bus, return or rack, so "kick" goes into both lists, while
            // "bus:Drums" and "master" go only into brainStems.
            if (stem != "master" && ! stem.containsChar (':'))
                link.brainStemNames.addIfNotAlreadyThere (stem);
        }
    }

    // The routing plans are realised only as plans: an empty list in their place (which
    // a brain without a plan may send) would otherwise delete every bus or return track.
    const bool busesPlanned = isDynamicObject (t.buses), returnsPlanned = isDynamicObject (t.sendReturns);
    const auto removed = (busesPlanned || returnsPlanned) && edit != nullptr ? realizeRouting (session, t, *edit, tracksBefore)
                                                                             : juce::StringArray();

    // Set ahead of the glow, so that a resync compares the chains with themselves and nothing
    // lights up. For other results brainChains still holds the previous chains until the glow has
    // taken them.
    if (t.resync)
        state.brainChains = t.chains;

    auto* told = new juce::DynamicObject();
    juce::var summaryOut (told);

    // The devices the brain changed glow on their tracks: the host compares the chains.
    if (t.chains.getDynamicObject() != nullptr)
    {
        auto* glow = new juce::DynamicObject();
        glow->setProperty ("before", state.brainChains);
        glow->setProperty ("after", t.chains);
        told->setProperty ("glow", juce::var (glow));
    }

    if (t.chains.isObject())
    {
        state.brainChains = t.chains;
        // Comes after realizeRouting, so that nodes gathered from the edit include the bus and
        // return tracks just made.
        dawsession::applyChainsToNodes (chainNodes (session), t.chains);

        // The chain tails follow their heads; a resync only catches the session up and
        // sends no order back.
        settleChains (session, ! t.resync);

        if (edit != nullptr)
            if (auto* chains = t.chains.getDynamicObject())
                for (const auto& p : chains->getProperties())
                    dawsession::applyAgentPitchFields (*edit, p.name.toString(), p.value);
    }

    if (t.hasTempoMap)
    {
        // Only stored here: the map waits for its strip, which is taken next.
        state.brainTempoMap = t.tempoMap;
        state.tempoMapPending = true;
    }

    // A project that offered its recovered state takes the brain's first word about a stem.
    mixresults::applyStrip (session, t.strip, mixresults::coeditsWaiting (session), session.opening().recoveryOffered);

    if (t.resync)
    {
        stems::retireNoTrackPlays (session, t.strip, stems::owedRenameNames (session));

        // Without chains in the answer it cannot be said that the brain knows no stem, so nothing
        // is registered.
        if (t.chains.isObject())
            registerTracksOfAStemlessBrain (session, t.chains, t.strip);
    }

    const int tracksAfter = audioTrackCount (edit);

    // Only a resync that changed no tracks leaves the edit unmarked. `removed` is checked besides
    // the counts because one track removed and one added leaves them equal, say 8 and 8.
    if (edit != nullptr && ! (t.resync && removed.isEmpty() && tracksAfter == tracksBefore))
        edit->markAsChanged();

    auto summary = t.summary;

    if (t.resync)
    {
        // The user's undo steps are lost here. A removal always clears them; a mere change of
        // count, say 8 to 10, does so only when this resync shows no notice.
        if (edit != nullptr && (! removed.isEmpty() || (! t.showNotice && tracksAfter != tracksBefore)))
            edit->getUndoManager().clearUndoHistory();

        if (! removed.isEmpty())
            told->setProperty ("removed", "removed " + juce::String (removed.size())
                                              + (removed.size() == 1 ? " track not in the session: " : " tracks not in the session: ")
                                              + removed.joinIntoString (", "));
    }
    else if (! removed.isEmpty())
    {
        summary = summary.isNotEmpty() ? summary + dot + "removed " + removed.joinIntoString (", ")
                                       : "removed " + removed.joinIntoString (", ");
    }

    // A resync catches the session up in the background: without a summary of its own it
    // leaves the status (often the failure that asked for it) as it is.
    const bool quiet = (t.commandRequest || t.resync) && summary.isEmpty();

    if (! quiet)
        told->setProperty ("status", summary);

    // The exchange empties the stored notice, so it is told once.
    if (t.showNotice && state.resyncNotice.isNotEmpty())
        told->setProperty ("notice", std::exchange (state.resyncNotice, {}));

    if (auto* moves = t.moves.getArray(); moves != nullptr && ! moves->isEmpty())
    {
        if (t.gesture.isNotEmpty())
        {
            auto& marks = session.turns().runMarks;
            // The mark pairs the gesture with the number of undo steps at this moment, so it has
            // to be taken after the routing above has added its own.
            marks.push_back ({ t.gesture, edit != nullptr ? edit->getUndoManager().getUndoDescriptions().size() : 0 });

            // The 65th mark pushes out the oldest.
            if ((int) marks.size() > MixResultState::mostMixMarks)
                marks.erase (marks.begin());
        }

        told->setProperty ("run", runEnd (session, t));
    }
    else if (! quiet)
    {
        // Without moves the summary itself is the feed's line, and it ends the turn unless a
        // command asked for the result. With moves the "run" entry stands in its place.
        told->setProperty ("feed", summary);
        told->setProperty ("ends_turn", ! t.commandRequest);
    }

    // Told once and last, when the edit and the kept state already hold the result. A member that
    // was not set means there is nothing to say of it; a quiet result may bring an empty object.
    host.mixApplied (summaryOut);
}
}
