// Taking the brain's mix result into the window: the worker half settles the co-edit
// bookkeeping, fetches fresher chains and composes the summary; the message-thread half
// changes the edit, lets the changed devices glow and ends the run in the feed.

#include "daw/agent/MixResultRead.h"
#include "daw/agent/AgentGlow.h"
#include "daw/session/DawChainApply.h"
#include "daw/session/DawEngineFacts.h"
#include "daw/session/DawRoutingUids.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"
#include "engine/io/JsonWriter.h"

namespace mix_result_detail
{
    const juce::String dot = juce::String::fromUTF8 ("  \xc2\xb7  "), footerDot = juce::String::fromUTF8 (" \xc2\xb7 ");

    bool isDynamicObject (const juce::var& v)        { return v.getDynamicObject() != nullptr; }

    /** A shallow copy whose members can be replaced without touching the caller's result. */
    juce::var shallowCopy (const juce::var& result)
    {
        auto* copy = new juce::DynamicObject();

        if (auto* o = result.getDynamicObject())
            for (const auto& p : o->getProperties())
                copy->setProperty (p.name, p.value);

        return juce::var (copy);
    }

    int audioTrackCount (tracktion::engine::Edit* edit)
    {
        return edit != nullptr ? tracktion::engine::getAudioTracks (*edit).size() : 0;
    }

    juce::String spend (double cost, bool estimate)
    {
        return dawcore::mixresults::spendText (cost, cost < 0.1 ? 4 : 2, estimate);
    }
}

using namespace mix_result_detail;

//==============================================================================
void DawComponent::takeBackUnmirrored (const juce::var& unmirrored)
{
    auto* items = unmirrored.getArray();

    if (items == nullptr || items->isEmpty())
        return;

    const juce::ScopedLock sl (coeditLock);
    int sent = 0;

    for (const auto& record : coeditSent)
        sent += record.count;

    auto at = juce::jmin (coeditQueue.size(), sent);

    for (const auto& item : *items)
        coeditQueue.insert (at++, item.toString());

    while (coeditQueue.size() > coeditCap)
    {
        coeditQueue.remove (0);

        if (! coeditSent.empty() && --coeditSent.front().count <= 0)
            coeditSent.erase (coeditSent.begin());
    }
}

juce::String DawComponent::mixResultSummary (const juce::var& result, juce::String summary) const
{
    return dawcore::mixresults::summary (result, std::move (summary), spendIsEstimate.load());
}

//==============================================================================
void DawComponent::applyChainsAndReadout (const juce::var& result, const juce::String& summary, bool resync,
                                          bool commandRequest, int turn, const juce::String& label)
{
    juce::Component::SafePointer<DawComponent> safe (this);
    bool showNotice = false;

    if (resync)
        showNotice = resyncNoticeArmed.exchange (false);

    if (! result.isObject())
    {
        const auto error = brain.lastError.isNotEmpty() ? brain.lastError : juce::String ("brain request failed");

        juce::MessageManager::callAsync ([safe, error]
        {
            if (auto* w = safe.getComponent())
            {
                w->statusText = juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + error;
                w->feedLine (juce::String::fromUTF8 ("\xc2\xb7 ") + w->statusText);
                w->repaint();
            }
        });
        return;
    }

    auto taken = result;

    if (! resync)
    {
        takeBackUnmirrored (result["coedits_unmirrored"]);

        if (const int refused = result.getProperty ("coedit_refused", 0); refused > 0)
        {
            const auto* refusals = result["coedit_refusals"].getArray();
            const auto detail = refusals != nullptr && ! refusals->isEmpty() ? (*refusals)[0].toString() : juce::String();
            setStatus (juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + juce::String (refused)
                       + " control change(s) were refused by the mix engine"
                       + (detail.isNotEmpty() ? ": " + detail : juce::String()));
        }

        if (result.hasProperty ("chains"))
        {
            int queued = 0;
            {
                const juce::ScopedLock sl (coeditLock);
                queued = coeditQueue.size();
            }

            if (juce::Thread::getCurrentThread() == &runThread)
            {
                // The chains may predate the user's own queued edits: send those, then
                // read the chains (and strips) as the brain holds them now.
                if (queued != 0)
                    flushCoedits (30000);

                if (brain.lastError.isEmpty())
                {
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

                chainsStale = false;
            }
            else if (queued != 0)
            {
                chainsStale = true;
            }
        }
    }

    auto t = dawagent::readMixResult (taken);
    t.summary = mixResultSummary (taken, summary);
    t.showNotice = showNotice;
    t.resync = resync;
    t.commandRequest = commandRequest;
    t.turn = turn;
    t.label = label;

    juce::MessageManager::callAsync ([safe, t = std::move (t)]
    {
        if (auto* w = safe.getComponent())
            w->applyMixResultHere (t);
    });
}

//==============================================================================
void DawComponent::applyMixResultHere (const MixResultTaken& t)
{
    namespace te = tracktion::engine;
    auto* edit = getEdit();
    lastMixResult = t.whole;
    ++mixResultsApplied;

    const auto jsonOf = [] (const juce::var& v) { return tracktion::engine::json::toString (v, true, 15); };

    // A changed routing plan makes the next reconciliation after undo run in full.
    if (t.sendReturns.isObject() && jsonOf (t.sendReturns) != jsonOf (brainRouting["send_returns"]))
        routingUndoSignature.clear();
    else if (t.buses.isObject() && jsonOf (t.buses) != jsonOf (brainRouting["buses"]))
        routingUndoSignature.clear();

    noteBrainRouting ({ { "send_returns", t.sendReturns }, { "buses", t.buses }, { "bus_outputs", t.busOutputs },
                        { "routing_uids", t.routingUids } });

    if (t.readout.isObject())
        applyReadout (t.readout);

    const int tracksBefore = audioTrackCount (edit);

    if (isDynamicObject (t.chains))
    {
        brainChainsSeen = stemFactsReported = true;

        for (const auto& p : t.chains.getDynamicObject()->getProperties())
        {
            const auto stem = p.name.toString();
            brainStems.addIfNotAlreadyThere (stem);
            followStemFacts (stem);

            if (stem != "master" && ! stem.containsChar (':'))
                brainStemNames.addIfNotAlreadyThere (stem);
        }
    }

    // The routing plans are realised only as plans: an empty list in their place (which
    // a brain without a plan may send) would otherwise delete every bus or return track.
    const bool busesPlanned = isDynamicObject (t.buses), returnsPlanned = isDynamicObject (t.sendReturns);
    const auto removed = (busesPlanned || returnsPlanned) && edit != nullptr ? realizeRouting (t, *edit, tracksBefore) : juce::StringArray();

    if (t.resync)
        brainChains = t.chains;

    // The devices the brain changed glow on their tracks.
    if (auto* chains = t.chains.getDynamicObject())
    {
        for (const auto& p : chains->getProperties())
        {
            if (! p.value.isArray())
                continue;

            const auto stem = p.name.toString();
            const auto before = brainChains[p.name];
            const auto changed = agentglow::changedDeviceKeys (before, p.value);

            for (const auto& device : changed)
                agentglow::touch ("device:" + stem + ":" + device, this);

            if (! changed.isEmpty() || (before.isArray() && before.size() != p.value.size()))
                agentglow::touch (stem == "master" ? juce::String ("track:master") : "track:" + stem, this);
        }
    }

    if (auto* moves = t.moves.getArray(); moves != nullptr && ! moves->isEmpty())
        beforeRunChains = liveChainCopies;

    if (t.chains.isObject())
    {
        brainChains = t.chains;
        dawsession::applyChainsToNodes (trackedNodes, t.chains);

        if (edit != nullptr)
        {
            // The chain tails follow their heads; a resync only catches the window up and
            // sends no order back.
            for (auto* track : te::getAudioTracks (*edit))
                syncChainTailsOn (*track, ! t.resync);

            if (auto* chains = t.chains.getDynamicObject())
                for (const auto& p : chains->getProperties())
                    dawsession::applyAgentPitchFields (*edit, p.name.toString(), p.value);
        }

        wireDuckSidechains();
    }

    if (t.hasTempoMap)
    {
        brainTempoMap = t.tempoMap;
        tempoMapPending = true;
    }

    applyBrainStrip (t.strip);

    if (t.resync)
    {
        retireStemsNoTrackPlays (t.strip);

        if (t.chains.isObject())
            registerTracksOfAStemlessBrain (t.chains, t.strip);
    }

    const int tracksAfter = audioTrackCount (edit);

    if (edit != nullptr && ! (t.resync && removed.isEmpty() && tracksAfter == tracksBefore))
        edit->markAsChanged();

    auto summary = t.summary;

    if (t.resync)
    {
        if (edit != nullptr && (! removed.isEmpty() || (! t.showNotice && tracksAfter != tracksBefore)))
            edit->getUndoManager().clearUndoHistory();

        if (! removed.isEmpty())
            feedStatusLine ("removed " + juce::String (removed.size())
                            + (removed.size() == 1 ? " track not in the session: " : " tracks not in the session: ")
                            + removed.joinIntoString (", "), false);
    }
    else if (! removed.isEmpty())
    {
        summary = summary.isNotEmpty() ? summary + dot + "removed " + removed.joinIntoString (", ")
                                       : "removed " + removed.joinIntoString (", ");
    }

    // A resync catches the window up in the background: without a summary of its own it
    // leaves the status (often the failure that asked for it) as it is.
    const bool quiet = (t.commandRequest || t.resync) && summary.isEmpty();

    if (! quiet)
        sayStatus (summary);

    if (t.showNotice && resyncNotice.isNotEmpty())
    {
        sayStatus (std::exchange (resyncNotice, {}));
        repaint (0, 0, getWidth(), 38);
        feedStatusLine (statusText, false);
    }

    if (auto* moves = t.moves.getArray(); moves != nullptr && ! moves->isEmpty())
    {
        const bool cancelled = t.stopReason == "cancelled";
        juce::Array<EngineerPanel::Move> rows;

        for (const auto& move : *moves)
            rows.add (moveFromVar (move));

        const bool comparable = ! beforeRunChains.empty();
        juce::String fromText, toText, footer;
        const auto after = t.readout["lufs_i"];

        if (! t.lufsBefore.isVoid() && ! after.isVoid() && std::abs ((double) t.lufsBefore - (double) after) >= 0.05)
        {
            fromText = "LUFS " + juce::String ((double) t.lufsBefore, 1);
            toText = juce::String ((double) after, 1);
        }

        if (cancelled)
            footer = "stopped";

        if (t.passes >= 1)
            footer += (footer.isNotEmpty() ? footerDot : juce::String()) + juce::String (t.passes)
                      + (t.passes == 1 ? " pass" : " passes");

        if (t.costUsd > 0)
            footer += (footer.isNotEmpty() ? footerDot : juce::String()) + spend (t.costUsd, spendIsEstimate.load());

        const auto reply = cancelled ? juce::String::fromUTF8 ("Stopped at your \xe2\x96\xa0 \xe2\x80\x94 keeping the ")
                                           + juce::String (rows.size())
                                           + (rows.size() == 1 ? " move that had landed." : " moves that had landed.")
                                     : heldChatReply;
        heldChatReply.clear();

        if (t.gesture.isNotEmpty())
        {
            agentMixMarks.push_back ({ t.gesture, edit != nullptr ? edit->getUndoManager().getUndoDescriptions().size() : 0 });

            if ((int) agentMixMarks.size() > mostMixMarks)
                agentMixMarks.erase (agentMixMarks.begin());
        }

        toFeed ([rows, reply, fromText, toText, footer, comparable, gesture = t.gesture] (EngineerPanel& p)
                { p.endRun (rows, reply, fromText, toText, footer, comparable, gesture); });
    }
    else if (! quiet)
    {
        feedStatusLine (summary, ! t.commandRequest);
    }

    repaint();
}

//==============================================================================
juce::StringArray DawComponent::realizeRouting (const MixResultTaken& t, tracktion::engine::Edit& edit, int tracksBefore)
{
    namespace te = tracktion::engine;
    const auto routingNames = [&edit] (bool busesOnly)
    {
        juce::StringArray names;

        for (auto* track : te::getAudioTracks (edit))
            if (const auto name = track->getName(); name.startsWith ("bus:") || (! busesOnly && name.startsWith ("return:")))
                names.add (name);

        return names;
    };

    const auto routingBefore = routingNames (false), busesBefore = routingNames (true);
    const bool busesPlanned = isDynamicObject (t.buses), returnsPlanned = isDynamicObject (t.sendReturns);
    bool gateOpened = false;

    if (t.turn != 0)
    {
        turnGate.begin (edit.getUndoManager(), t.turn, t.label.isNotEmpty() ? t.label : juce::String ("routing"));
        gateOpened = true;
    }

    ++dawsession::userEditCount();

    if (! session->turns().active().load())
        edit.getUndoManager().beginNewTransaction ("agent routing");

    if (busesPlanned)
    {
        clearOutputsTheBrainRouted (t.strip);
        dawsession::realizeBuses (edit, t.buses, trackedNodes, t.busOutputs, t.removedBuses);
        chainNodeCount = (int) trackedNodes.size();
    }

    if (returnsPlanned)
    {
        std::vector<dawsession::SendNotPlaced> notPlaced;
        dawsession::realizeReturns (edit, t.sendReturns, trackedNodes,
                                    [this] (te::AudioTrack& track) { return sendsLiveInEditOnly (track); }, &notPlaced,
                                    t.removedReturns);
        chainNodeCount = (int) trackedNodes.size();
        noteSendsNotPlaced (notPlaced, t.commandRequest && t.label.isNotEmpty());
    }

    const auto routingAfter = routingNames (false);
    juce::StringArray removed;

    for (const auto& name : routingBefore)
        if (! routingAfter.contains (name))
            removed.add (name.fromFirstOccurrenceOf (":", false, false));

    if (! removed.isEmpty() || audioTrackCount (&edit) != tracksBefore || trackUiStale)
        buildTrackUI();

    trackUiStale = false;

    if (busesPlanned)
    {
        for (const auto& name : routingNames (true))
        {
            if (busesBefore.contains (name))
                continue;

            if (pendingBusColourName.isNotEmpty() && name == "bus:" + pendingBusColourName && ! pendingBusColour.isTransparent())
                dawsession::recolourTrack (*this, name, pendingBusColour, false);
            else
                colourNewBusFamily (name, false);
        }

        pendingBusColourName.clear();
    }

    dawsession::stampRoutingUids (edit, brainRouting["routing_uids"]);
    ++dawsession::userEditCount();

    if (! session->turns().active().load())
        edit.getUndoManager().beginNewTransaction();

    if (gateOpened)
        session->turns().active() = false;

    return removed;
}

void DawComponent::noteBrainRouting (std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* record = brainRouting.getDynamicObject();

    if (record == nullptr)
    {
        brainRouting = juce::var (new juce::DynamicObject());
        record = brainRouting.getDynamicObject();
    }

    for (auto& [key, value] : members)
        if (value.getDynamicObject() != nullptr)    // only an object is a plan (a list names nothing)
            record->setProperty (key, value);
}
