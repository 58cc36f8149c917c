// The session's live routing: the returns' bus numbers, a track's sends into them and the
// returns' levels, written on the edit at once and told to the brain as co-edits.
#include "daw/core/RoutingOps.h"
#include "daw/core/brain/CoeditQueue.h"

#include "daw/agent/BrainParams.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawHostedParams.h"
#include "daw/session/DawRoutingRead.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"

namespace te = tracktion::engine;

namespace routing_ops_detail
{
    // Takes the first send found on the bus; a further one on the same bus would not be seen by
    // callers.
    te::AuxSendPlugin* sendOnBus (te::AudioTrack& track, int bus)
    {
        for (auto* plugin : track.pluginList)
            if (auto* send = dynamic_cast<te::AuxSendPlugin*> (plugin))
                if (send->getBusNumber() == bus)
                    return send;

        return nullptr;
    }
}

namespace dawcore::routingops
{
// The keys here differ from the field names: rename_bus sends renameBusOld as "bus", and
// set_return_prefader sends returnId as "return".
juce::var requestParams (const juce::String& errand, const RoutingRequest& p)
{
    juce::Array<juce::var> stems;

    for (auto& stem : p.stems)
        stems.add (stem);

    if (errand == "add_return")          return dawagent::brainParams ({ { "kind", p.returnKind } });
    if (errand == "remove_return")       return dawagent::brainParams ({ { "id", p.returnId } });
    if (errand == "set_return_prefader") return dawagent::brainParams ({ { "return", p.returnId }, { "pre_fader", p.preFader } });
    if (errand == "route_stem")          return dawagent::brainParams ({ { "stem", p.stem }, { "bus", p.bus } });
    if (errand == "group_stems")         return dawagent::brainParams ({ { "stems", stems } });
    if (errand == "remove_bus")          return dawagent::brainParams ({ { "id", p.removeBusId } });
    if (errand == "route_bus")           return dawagent::brainParams ({ { "bus", p.routeBus }, { "target", p.routeTarget } });
    if (errand == "rename_bus")          return dawagent::brainParams ({ { "bus", p.renameBusOld }, { "new_name", p.renameBusNew } });
    if (errand == "rename_return")       return dawagent::brainParams ({ { "return", p.renameReturnOld }, { "new_name", p.renameReturnNew } });
    return dawagent::brainParams ({});
}

int returnBusNumber (Session& session, const juce::String& returnId)
{
    if (auto* track = session.tracks().trackByExactName ("return:" + returnId))
        if (auto* aux = track->pluginList.findFirstPluginOfType<te::AuxReturnPlugin>())
            return aux->getBusNumber();

    // 0 stands for "no such return", which is why callers test for a number below 1 before they
    // use it.
    return 0;
}

bool returnIsPreFader (Session& session, const juce::String& returnId)
{
    auto* track = session.tracks().trackByExactName ("return:" + returnId);
    // A return that isn't there reads as post-fader.
    return track != nullptr && dawsession::returnPreFaderOf (*track);
}

bool wireSend (Session& session, te::AudioTrack* track, const juce::String& returnId, double gainDb)
{
    const int bus = returnBusNumber (session, returnId);
    auto* edit = session.edit();

    // Everything is checked before the track is touched; a bus below 1 means the return has no aux
    // return to send to.
    if (track == nullptr || bus < 1 || edit == nullptr)
        return false;

    auto* send = routing_ops_detail::sendOnBus (*track, bus);

    // -60 dB is the floor: -60.0 removes the send, -59.9 keeps or makes one. Removing a send that
    // isn't there still counts as success.
    if (gainDb <= -60.0)
    {
        if (send != nullptr)
            send->removeFromParent();

        return true;
    }

    if (send == nullptr)
    {
        // `made` holds the reference that keeps the new plugin alive until the track's list has
        // it; `fresh` is just a typed view of it.
        auto made = edit->getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
        auto* fresh = dynamic_cast<te::AuxSendPlugin*> (made.get());

        if (fresh == nullptr)
            return false;

        // The bus is set before the insert, so the send enters the track already pointing at its
        // return.
        fresh->setBusNumber (bus);
        // The side of the fader is chosen only when a send is made; an existing one keeps its
        // place in the list and just has its gain changed.
        track->pluginList.insertPlugin (made, dawsession::sendInsertIndex (*track, returnIsPreFader (session, returnId)));

        // The list can turn the plugin down, for one when it is full, so the insert counts only
        // once the list holds it.
        if (! track->pluginList.contains (fresh))
            return false;

        send = fresh;
    }

    // Both the send found and the one just made get their gain here.
    send->setGainDb ((float) gainDb);
    return true;
}

bool sendsLiveInEditOnly (Session& session, te::AudioTrack& track)
{
    // Tested before the MIDI and stem checks, so those can't turn an agent or sink track into one
    // whose sends stay in the edit.
    if (dawsession::isAgentTrack (&track) || dawsession::isSinkTrack (&track))
        return false;

    if (dawsession::isMidiTrack (track))
        return true;

    const auto& link = session.brainLink();

    // Until the brain has reported its stems, the clips decide: a track with none counts as living
    // in the edit only, one with clips as carried by the brain.
    if (! link.stemFactsReported)
        return track.getClips().isEmpty();

    // Matched by the track's name, so the answer depends on the brain's list and the edit naming a
    // stem alike.
    return ! link.brainStemNames.contains (track.getName());
}

bool setSendLive (Session& session, const juce::String& source, const juce::String& returnId, double gainDb)
{
    auto* track = session.tracks().trackByExactName (source);
    auto* edit = session.edit();

    if (track == nullptr || edit == nullptr)
        return false;

    // A return may feed only one with a higher bus number, so sends between returns can't form a
    // loop. Bus 2 into 3 passes; 3 into 2 and 2 into 2 are refused, as is a return that reads 0.
    if (source.startsWith ("return:"))
    {
        const int from = returnBusNumber (session, source.fromFirstOccurrenceOf (":", false, false));
        const int to = returnBusNumber (session, returnId);

        if (from < 1 || to < 1 || from >= to)
            return false;
    }

    // Stops here on failure, before the edit is marked or the brain is told of a send that was not
    // set.
    if (! wireSend (session, track, returnId, gainDb))
        return false;

    // A send set by hand over its lane holds until automation.reenable, as the fader does.
    const auto target = "send:" + returnId;

    // The lane is overridden only when it has points to hold against; a send without automation
    // needs no override.
    if (auto* param = dawsession::sendParameterFor (*track, target); param != nullptr && param->hasAutomationPoints())
        if (auto* chain = chainFor (session, source))
            chain->setTargetOverridden (target, true);

    edit->markAsChanged();

    // A change to a track whose sends stay in the edit still answers true, just without a co-edit.
    if (dawsession::isAgentTrack (track) || ! sendsLiveInEditOnly (session, *track))
        coedits::carried (session, dawsession::coeditText (dawsession::sendCoedit (source, returnId, gainDb)));

    return true;
}

bool setReturnLevelLive (Session& session, const juce::String& returnId, float gainDb)
{
    auto* chain = chainFor (session, "return:" + returnId);

    if (chain != nullptr)
        chain->setStemGainDb (gainDb);

    // The id is escaped because it travels as a URL parameter; the level goes with two decimals,
    // so -6.5 is sent as "-6.50".
    coedits::carried (session, "/api/set_return_level?return=" + juce::URL::addEscapeChars (returnId, true, true)
                                + "&gain_db=" + juce::String ((double) gainDb, 2));
    return chain != nullptr;
}
}
