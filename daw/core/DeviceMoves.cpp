// Built-in devices moved or copied from one channel's chain to another's with what drives
// them, on the session alone.
#include "daw/core/DeviceMoves.h"
#include "daw/core/brain/CoeditQueue.h"

#include "daw/core/DeviceOps.h"
#include "daw/core/DeviceRemoval.h"
#include "daw/core/Session.h"
#include "daw/core/TrackIndex.h"

#include "daw/devices/ChainInsert.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawRackRides.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/racks/RackType.h"

namespace te = tracktion::engine;

namespace device_moves_core_detail
{
    /** The types whose entries are one device together (every band moves at once). */
    bool isBank (const juce::String& type)
    {
        return type == "eq" || type == "dynamic_eq";
    }

    /** The key command that keeps a moved device's trigger: none for a type without one. */
    const char* keyCommandFor (const juce::String& type)
    {
        return type == "duck" ? "duck.set_key" : type == "auto_filter" ? "auto_filter.set_key" : nullptr;
    }
}

namespace dawcore::devices
{
chaininsert::Target insertTarget (te::DeviceChainPlugin& node, const juce::String& channel, SessionHost& host)
{
    auto* h = &host;
    auto* n = &node;
    chaininsert::Target target;
    target.chainAsSet = [n] { return n->getChainVar(); };
    target.commit = [n] (const juce::var& chain)
    {
        {
            const te::DeviceChainPlugin::ChainReportHold quiet (*n);
            n->setChainStep (chain);
        }

        if (! n->isPrepared())
            n->getMonitor().applyDeviceChain (n->chainToPlay(), false);
    };
    target.post = [h, n, channel] (const juce::String& url) { coedits::user (n->edit, *h, chaininsert::withStem (url, channel)); };
    return target;
}

DeviceMoveResult moveDevice (Session& session, SessionHost& host, const DeviceMove& move,
                             const std::function<void (const juce::String&)>& beginStep)
{
    using namespace device_moves_core_detail;

    DeviceMoveResult result;
    auto& tracks = session.tracks();
    auto* edit = session.edit();
    const auto& type = move.type;
    const auto& to = move.to;

    if (edit == nullptr)
        return { "no edit" };

    if (type.isEmpty())
        return { "device.move_to_track needs a type" };

    if (to.isEmpty())
        return { "drop the device onto a track" };

    // The dock shows the master while nothing is focused.
    auto from = move.from;

    if (from.isEmpty())
        from = host.focusedTrack().isNotEmpty() ? host.focusedTrack() : juce::String ("master");

    if (from == to)
        return {};

    for (const auto& id : { from, to })
        if (auto refusal = frozenRefusal (tracks, id, "a device moved on or off it"); refusal.isNotEmpty())
            return { refusal };

    auto* sourceNode = chainNode (tracks, from);
    auto* destNode = chainNode (tracks, to);

    if (sourceNode == nullptr || destNode == nullptr)
        return { noChainChannelText (tracks, sourceNode == nullptr ? from : to) };

    if (type == "gain")
        return { "the fader is not a device that moves: set the level of " + to + " with track.set_gain (the level of "
                 + from + " is in its row)" };

    const auto label = deviceLabel (type);
    const auto cannotLive = label + juce::String::fromUTF8 (" can\xe2\x80\x99t live on ") + to;

    if (! chaininsert::addableTypes (to).contains (type))
        return { cannotLive };

    const int occ = isBank (type) ? -1 : move.occurrence;

    if (auto refusal = chaininsert::capacityRefusal (destNode->getChainVar(), type, 1, to); refusal.isNotEmpty())
        return { refusal };

    // The source is shown while its devices come off.
    host.showChannel (from);
    const auto captured = chaininsert::copiesOf (sourceNode->getChainVar(), type, occ);

    if (captured.isEmpty())
        return { "no " + label + " on " + from
                 + (isBank (type) ? " - an " + label + " moves as one device: one call takes every band, so a second call finds none"
                                  : juce::String()) };

    if (auto refusal = chaininsert::capacityRefusal (destNode->getChainVar(), type, captured.size(), to); refusal.isNotEmpty())
        return { refusal };

    result.moved = captured.size();

    if (beginStep != nullptr)
        beginStep (move.copy ? "copy device" : "move device");

    std::vector<dawsession::CarriedRides> rides;

    if (! move.copy)
    {
        std::vector<int> occurrences;

        for (int k = 0; k < captured.size(); ++k)
            occurrences.push_back (occ < 0 ? k : occ);

        rides = dawsession::carryNativeRides (*sourceNode, type, occurrences);

        // The devices come off (a bank from its last band down), each removal reported and
        // followed up; the source's remaining rides are then re-keyed in one pass and its
        // lanes stored once.
        const te::DeviceChainPlugin::LaneCommitHold lanes (*sourceNode);
        std::vector<int> removals;

        if (occ < 0)
            for (int k = captured.size(); --k >= 0;)
                removals.push_back (k);
        else
            removals.push_back (occ);

        // A rack's macro rows follow each removal through the device parameters, which read
        // and write the chain as that removal left it: there the chain is committed after each
        // removal. Elsewhere the follow-up reads no chain, and one commit serves.
        if (rackOwning (*edit, *sourceNode) != nullptr)
            for (const int k : removals)
                removeDevices (*edit, *sourceNode, from, type, { k }, host, false);
        else
            removeDevices (*edit, *sourceNode, from, type, removals, host, false);

        dawsession::rekeyNativeRidesAfterRemovals (*sourceNode, type, juce::jmax (occ, 0), occ < 0 ? captured.size() : 1);
        host.devicesChanged (from);
    }

    host.showChannel (to);
    auto destChain = destNode->getChainVar();
    const int before = chaininsert::countOfType (chaininsert::entriesOf (destChain), type);

    // Placement after a hosted plug-in belongs to the channel the device came from. A key the
    // destination refuses (its key command below says why) is neither stored nor told; the
    // words only need to be there (the destination's own track as its key is refused too).
    const auto carriedKey = keyCommandFor (type) != nullptr ? captured.getReference (0)["key_stem_id"].toString() : juce::String();
    const bool keyRefused = carriedKey.isNotEmpty()
                         && triggerRefusal (tracks, *destNode, to, carriedKey, { {}, "its own trigger", label, type }).isNotEmpty();
    juce::Array<juce::var> copies;

    for (const auto& entry : captured)
    {
        auto c = entry.clone();

        if (auto* o = c.getDynamicObject())
        {
            o->removeProperty ("after");

            if (keyRefused)
                o->removeProperty ("key_stem_id");
        }

        copies.add (c);
    }

    int first = -1;
    const bool beforeLimiter = to == "master" && move.agentTurn;

    if (auto refusal = chaininsert::insertEntries (insertTarget (*destNode, to, host), to, type, copies, beforeLimiter, &first, -1);
        refusal.isNotEmpty())
    {
        host.statusNow (refusal);
        return { cannotLive, 0, result.moved };
    }

    for (auto* track : te::getAudioTracks (*edit))
        syncChainTails (*track, true, host);

    if (first >= 0)
    {
        // The destination's lanes are stored once, shifted and with every record applied.
        const te::DeviceChainPlugin::LaneCommitHold lanes (*destNode);

        if (first < before)
            dawsession::shiftNativeRidesForInsert (*destNode, type, first, copies.size());

        result.rides = dawsession::applyCarriedRides (*destNode, rides, first);
    }

    host.devicesChanged (to);

    if (auto* command = keyCommandFor (type))
        if (const auto key = captured.getReference (0)["key_stem_id"].toString(); key.isNotEmpty())
        {
            auto* args = new juce::DynamicObject();
            args->setProperty (type == "duck" ? "stem" : "track", to);
            args->setProperty ("key", key);

            // The key goes with the device in the move's one undo step.
            const Session::JoinOpenStep join (session);
            const auto reply = session.run (command, juce::var (args));

            // The device went without its key: the move's line and reply say so.
            if (! (bool) reply.getProperty ("ok", false))
            {
                const auto error = reply.getProperty ("error", {}).toString();
                result.keyRefusal = error.isNotEmpty() ? error : juce::String ("that didn't apply");
            }
        }

    auto status = juce::String (move.copy ? "Copied " : "Moved ") + label + juce::String::fromUTF8 (" \xe2\x86\x92 ") + to;

    if (result.rides > 0)
        status << " (with " << result.rides << (result.rides == 1 ? " ride)" : " rides)");

    if (result.keyRefusal.isNotEmpty())
        status << ", without its key: " << result.keyRefusal;

    host.statusNow (status);
    return result;
}
}
