// The routing of a mix result made real on the session's edit, and its follow-ups: sends that
// found no room, colours of new buses, and a stemless brain told of every track that plays a
// file.

#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/CoeditQueue.h"

#include "daw/commands/interpreter/RoutingCommandsLimits.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/RoutingOps.h"
#include "daw/core/Session.h"
#include "daw/core/brain/MixResults.h"
#include "daw/core/brain/RegisterErrand.h"
#include "daw/core/brain/StemRegistry.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawRoutingUids.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "daw/session/DawUndoSteps.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"

namespace dawcore::mixapply
{
namespace
{
    namespace te = tracktion::engine;

    // The prefix alone decides, so a name such as "bus:drums" or "return:verb" is routing,
    // whatever the track holds.
    bool isRoutingTrackName (const juce::String& name)
    {
        return name.startsWith ("bus:") || name.startsWith ("return:");
    }

    /** The edit's routing tracks' names ("bus:…", and unless `busesOnly` "return:…"). */
    juce::StringArray routingNames (te::Edit& edit, bool busesOnly)
    {
        juce::StringArray names;

        for (auto* track : te::getAudioTracks (edit))
            if (const auto name = track->getName(); name.startsWith ("bus:") || (! busesOnly && name.startsWith ("return:")))
                names.add (name);

        return names;
    }
}

//==============================================================================
juce::StringArray realizeRouting (Session& session, const dawagent::MixResultTaken& t, te::Edit& edit, int tracksBefore)
{
    auto& state = session.mixResults();
    // Both lists must be read before anything below touches the edit: the first is compared with
    // the routing afterwards to find the tracks that went, the second tells a new bus from one
    // that already stood.
    const auto routingBefore = routingNames (edit, false), busesBefore = routingNames (edit, true);
    // Only an object counts as a plan. A missing value or a list leaves that side of the edit
    // alone, while an empty object still counts as a plan and is realized.
    const bool busesPlanned = t.buses.getDynamicObject() != nullptr, returnsPlanned = t.sendReturns.getDynamicObject() != nullptr;
    bool gateOpened = false;

    // Only a result that carries a turn number begins the gate. gateOpened remembers this, so that
    // the end of the function lowers the active flag in that case alone and otherwise leaves it as
    // it was found.
    if (t.turn != 0)
    {
        session.turns().gate.begin (edit.getUndoManager(), t.turn, t.label.isNotEmpty() ? t.label : juce::String ("routing"));
        gateOpened = true;
    }

    // Raised here and once more after the changes, so a count taken before or midway through them
    // differs from the final one.
    ++dawsession::userEditCount();

    // Outside an active turn the routing gets an undo transaction of its own, ended by the unnamed
    // one further down. Within a turn neither is begun, and the changes join the turn's step.
    if (! session.turns().active().load())
        edit.getUndoManager().beginNewTransaction ("agent routing");

    auto& nodes = chainNodes (session);

    if (busesPlanned)
    {
        mixresults::clearOutputsTheBrainRouted (session, t.strip, mixresults::coeditsWaiting (session));
        dawsession::realizeBuses (edit, t.buses, nodes, t.busOutputs, t.removedBuses);
        state.chainNodeCount = (int) nodes.size();
    }

    if (returnsPlanned)
    {
        std::vector<dawsession::SendNotPlaced> notPlaced;
        // The callback answers, track by track, which sends live in the edit only. The sends that
        // could not be made come back in notPlaced.
        dawsession::realizeReturns (edit, t.sendReturns, nodes,
                                    [&session] (te::AudioTrack& track) { return routingops::sendsLiveInEditOnly (session, track); },
                                    &notPlaced, t.removedReturns);
        state.chainNodeCount = (int) nodes.size();
        // The removals are held back only for a labelled result of a command request; otherwise
        // they go to the brain at once.
        noteSendsNotPlaced (session, notPlaced, t.commandRequest && t.label.isNotEmpty());
    }

    const auto routingAfter = routingNames (edit, false);
    juce::StringArray removed;

    // A track that went is reported without its prefix: "bus:drums" gone from the second list
    // gives "drums".
    for (const auto& name : routingBefore)
        if (! routingAfter.contains (name))
            removed.add (name.fromFirstOccurrenceOf (":", false, false));

    // The track count alone would miss a swap: one bus removed and one added leaves it equal, but
    // the removed list is then not empty. trackUiStale covers changes that alter neither, such as
    // a track renamed in place.
    if (! removed.isEmpty() || te::getAudioTracks (edit).size() != tracksBefore || state.trackUiStale)
        session.host().tracksChanged();

    state.trackUiStale = false;

    if (busesPlanned)
    {
        for (const auto& name : routingNames (edit, true))
        {
            if (busesBefore.contains (name))
                continue;

            // A colour waiting for a bus of this name wins over the family colour. A transparent
            // one counts as none.
            if (state.pendingBusColourName.isNotEmpty() && name == "bus:" + state.pendingBusColourName
                && ! state.pendingBusColour.isTransparent())
                channelops::recolourTrack (session, name, state.pendingBusColour, false);
            else
                colourNewBusFamily (session, name, false);
        }

        // Cleared after any bus plan, matched or not, so a waiting colour cannot land on a later
        // bus that happens to take the same name.
        state.pendingBusColourName.clear();
    }

    dawsession::stampRoutingUids (edit, state.brainRouting["routing_uids"]);
    ++dawsession::userEditCount();

    if (! session.turns().active().load())
        edit.getUndoManager().beginNewTransaction();

    // The flag is lowered last because the transaction check just above still reads it.
    if (gateOpened)
        session.turns().active() = false;

    return removed;
}

// Merges into the record kept so far: a member given as an object replaces the old one, and
// anything else leaves it standing. An answer with "buses" but no "send_returns" therefore keeps
// the earlier returns.
void noteBrainRouting (Session& session, std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto& routing = session.mixResults().brainRouting;
    auto* record = routing.getDynamicObject();

    if (record == nullptr)
    {
        routing = juce::var (new juce::DynamicObject());
        record = routing.getDynamicObject();
    }

    for (auto& [key, value] : members)
        if (value.getDynamicObject() != nullptr)    // only an object is a plan (a list names nothing)
            record->setProperty (key, value);
}

void routingAnswered (Session& session, const juce::var& routing)
{
    noteBrainRouting (session, { { "buses", routing["buses"] }, { "bus_outputs", routing["bus_outputs"] },
                                 { "send_returns", routing["send_returns"] } });
    session.mixResults().routingUndoSignature.clear();
}

//==============================================================================
juce::String sendRemovalCoedit (const std::pair<juce::String, juce::String>& send)
{
    // A send at -60 dB is off for the brain.
    return dawsession::coeditText (dawsession::sendCoedit (send.first, send.second, -60.0));
}

void noteSendsNotPlaced (Session& session, const std::vector<dawsession::SendNotPlaced>& sends, bool defer)
{
    if (sends.empty())
        return;

    juce::StringArray described;

    for (const auto& send : sends)
    {
        described.add ("'" + send.trackName + "' to '" + send.returnId + "'");

        // Deferred sends are collected in the session's mix results. Otherwise each goes out as a
        // co-edit that turns the send off, so the brain does not go on counting a send the edit
        // lacks.
        if (defer)
            session.mixResults().sendsNotPlaced.emplace_back (send.trackName, send.returnId);
        else
            coedits::carried (session, sendRemovalCoedit ({ send.trackName, send.returnId }));
    }

    session.host().status ("a track holds at most " + juce::String (MixResultState::mostPluginsOnATrack)
                           + " plug-ins, and a send is one: not made - " + described.joinIntoString (", ")
                           + ". Remove a device or a plug-in from the track first.");
}

//==============================================================================
std::function<juce::Colour (const juce::String&)>& familyColour()
{
    // One palette for the whole process, handed out by reference so a caller can set it. It is
    // empty until then, and users must test it before calling.
    static std::function<juce::Colour (const juce::String&)> palette;
    return palette;
}

void colourNewBusFamily (Session& session, const juce::String& busName, bool alsoGroup)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    te::Track* bus = busName == "master" ? nullptr : session.tracks().trackByExactName (busName);

    if (bus == nullptr)
        return;

    const auto tail = busName.fromFirstOccurrenceOf ("bus:", false, false);
    const auto& palette = familyColour();
    auto colour = palette != nullptr ? palette (tail) : juce::Colour();

    // The first track feeding the bus decides: its colour replaces the palette's, unless it is
    // transparent. The search ends there either way, so later feeders have no say.
    for (auto* track : te::getAudioTracks (*edit))
    {
        if (track->getOutput().getDestinationTrack() == bus)
        {
            if (! track->getColour().isTransparent())
                colour = track->getColour();

            break;
        }
    }

    // The members' colours are read before the recolouring below, which may change them, and are
    // then noted as their colours from before the group.
    std::vector<std::pair<te::Track*, juce::Colour>> members;

    for (const auto& name : channelops::groupFamilyNames (*edit, busName))
        if (name != busName)
            if (auto* member = session.tracks().trackByExactName (name))
                members.emplace_back (member, member->getColour());

    channelops::recolourTrack (session, busName, colour, alsoGroup);

    for (auto& [member, before] : members)
        dawsession::notePreGroupColour (*member, before);
}

//==============================================================================
void registerTracksOfAStemlessBrain (Session& session, const juce::var& chains, const juce::var& strip)
{
    auto* edit = session.edit();

    if (edit == nullptr)
        return;

    // One plain key is enough to show that the brain knows a stem, and nothing is told. Keys such
    // as "master" and "bus:drums" let the work go on; "kick" ends it.
    for (const auto* source : { &chains, &strip })
        if (auto* o = source->getDynamicObject())
            for (const auto& p : o->getProperties())
                if (const auto key = p.name.toString(); key != "master" && ! key.containsChar (':'))
                    return;

    int told = 0;
    auto& registered = session.brainLink().registeredStems;

    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();

        if (isRoutingTrackName (name) || name == "sink:null" || dawsession::isMidiTrack (*track))
            continue;

        // A stem the brain was given as it plays now is not given again: its answer (or its
        // refusal) is what stands.
        if (const auto source = dawsession::trackStemSource (*track); source.file != juce::File())
        {
            const auto path = source.file.getFullPathName();

            // A track is told again when its file path or start no longer matches what was
            // registered under its name.
            if (const auto known = registered.find (name); known == registered.end() || known->second != stems::registration (path, source.startS))
            {
                stems::registerPlayedFile (session, source.file, name, dawsession::busOfTrack (*edit, name), source.startS);
                ++told;
            }
        }
    }

    if (told > 0)
        session.host().status (juce::String::fromUTF8 ("telling the engineer about ") + juce::String (told)
                               + (told == 1 ? " track" : " tracks") + juce::String::fromUTF8 ("\xe2\x80\xa6"));
}
}
