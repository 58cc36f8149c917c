// Built-in devices moved or copied from one channel's chain to another's through the dock,
// with what drives them, and the dock's selection handed to the grouping command.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/MonitorHost.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawRackRides.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "engine/model/Edit.h"
#include "engine/model/racks/RackType.h"

namespace te = tracktion::engine;

namespace device_moves_detail
{
    /** The types whose entries are one device together (every band moves at once). */
    bool isBank (const juce::String& type)
    {
        return type == "eq" || type == "dynamic_eq";
    }

    /** How many entries of the type the chain description holds. */
    int countOfType (const juce::var& chain, const juce::String& type)
    {
        int n = 0;

        if (auto* entries = chain["entries"].getArray())
            for (const auto& entry : *entries)
                n += entry["type"].toString() == type ? 1 : 0;

        return n;
    }

    /** The key command that keeps a moved device's trigger: none for a type without one. */
    const char* keyCommandFor (const juce::String& type)
    {
        return type == "duck" ? "duck.set_key" : type == "auto_filter" ? "auto_filter.set_key" : nullptr;
    }
}

juce::String DawComponent::moveDeviceToTrack (const juce::String& type, int occurrence, juce::String from, const juce::String& to,
                                             bool copy, int* ridesOut, int* movedOut)
{
    using namespace device_moves_detail;

    if (ridesOut != nullptr)
        *ridesOut = 0;

    if (movedOut != nullptr)
        *movedOut = 0;

    if (deviceView == nullptr)
        return "no device dock";

    if (type.isEmpty())
        return "device.move_to_track needs a type";

    if (to.isEmpty())
        return "drop the device onto a track";

    // The dock shows the master while nothing is focused.
    if (from.isEmpty())
        from = focusedNode.isNotEmpty() ? focusedNode : juce::String ("master");

    if (from == to)
        return {};

    for (const auto& id : { juce::String (from), to })
        if (auto refusal = frozenRefusalFor (id, "a device moved on or off it"); refusal.isNotEmpty())
            return refusal;

    auto* sourceNode = nodeForTrack (from);
    auto* destNode = nodeForTrack (to);

    if (sourceNode == nullptr || destNode == nullptr)
    {
        juce::StringArray ids;

        for (const auto& [id, node] : trackedNodes)
            if (node != nullptr && ids.size() < 16)
                ids.add (id);

        return "there is no channel named '" + (sourceNode == nullptr ? from : to) + "' (channels: "
               + ids.joinIntoString (", ") + ")";
    }

    if (type == "gain")
        return "the fader is not a device that moves: set the level of " + to + " with track.set_gain (the level of "
               + from + " is in its row)";

    const auto label = deviceLabel (type);
    const auto cannotLive = label + juce::String::fromUTF8 (" can\xe2\x80\x99t live on ") + to;

    if (! DeviceChainView::addableTypesFor (to).contains (type))
        return cannotLive;

    const int occ = isBank (type) ? -1 : occurrence;

    if (auto refusal = DeviceChainView::capacityRefusal (destNode->getChainVar(), type, 1, to); refusal.isNotEmpty())
        return refusal;

    // The dock works on the source's chain, with nothing of its own pending.
    if (from != focusedNode)
        selectNode (from);

    deviceView->flushPendingCoedits();

    const auto captured = deviceView->captureDeviceEntries (type, occ);

    if (captured.isEmpty())
        return "no " + label + " on " + from
               + (isBank (type) ? " - an " + label + " moves as one device: one call takes every band, so a second call finds none"
                                : juce::String());

    if (movedOut != nullptr)
        *movedOut = captured.size();

    if (auto refusal = DeviceChainView::capacityRefusal (destNode->getChainVar(), type, captured.size(), to); refusal.isNotEmpty())
        return refusal;

    if (edit != nullptr && ! session->turns().isActive())
        edit->getUndoManager().beginNewTransaction (copy ? "copy device" : "move device");

    std::vector<dawsession::CarriedRides> rides;

    if (! copy)
    {
        std::vector<int> occurrences;

        for (int k = 0; k < captured.size(); ++k)
            occurrences.push_back (occ < 0 ? k : occ);

        rides = dawsession::carryNativeRides (*sourceNode, type, occurrences);

        // The dock takes the devices off (a bank from its last band down), reporting and
        // following up each removal; the source's remaining rides are then re-keyed in one
        // pass and its lanes stored once.
        const te::DeviceChainPlugin::LaneCommitHold lanes (*sourceNode);
        std::vector<int> removals;

        if (occ < 0)
            for (int k = captured.size(); --k >= 0;)
                removals.push_back (k);
        else
            removals.push_back (occ);

        {
            const juce::ScopedValueSetter<bool> leaveRides (movingDevicesOff, true);

            // A rack's macro rows follow each removal through the device parameters, which
            // read and write the chain as that removal left it: there the chain is committed
            // after each removal. Elsewhere the follow-up reads no chain, and one commit serves.
            if (rackOwningNode (*sourceNode) != nullptr)
                for (const int k : removals)
                    deviceView->removeDevice (type, k, true);
            else
                deviceView->removeDevices (type, removals, true);
        }

        dawsession::rekeyNativeRidesAfterRemovals (*sourceNode, type, juce::jmax (occ, 0), occ < 0 ? captured.size() : 1);
    }

    selectNode (to);
    const int before = countOfType (deviceView->getHost().chainAsSet(), type);

    // Placement after a hosted plug-in belongs to the channel the device came from.
    juce::Array<juce::var> copies;

    for (const auto& entry : captured)
    {
        auto c = entry.clone();

        if (auto* o = c.getDynamicObject())
            o->removeProperty ("after");

        copies.add (c);
    }

    int first = -1;
    const bool beforeLimiter = to == "master" && session->turns().isActive();

    if (! deviceView->insertDeviceEntries (type, copies, beforeLimiter, &first, -1))
        return cannotLive;

    syncAllChainTails (true);
    int made = 0;

    if (auto* node = nodeForTrack (to); node != nullptr && first >= 0)
    {
        // The destination's lanes are stored once, shifted and with every record applied.
        const te::DeviceChainPlugin::LaneCommitHold lanes (*node);

        if (first < before)
            dawsession::shiftNativeRidesForInsert (*node, type, first, copies.size());

        made = dawsession::applyCarriedRides (*node, rides, first);
    }

    if (ridesOut != nullptr)
        *ridesOut = made;

    if (auto* command = keyCommandFor (type))
        if (const auto key = captured.getReference (0)["key_stem_id"].toString(); key.isNotEmpty())
        {
            auto* args = new juce::DynamicObject();
            args->setProperty (type == "duck" ? "stem" : "track", to);
            args->setProperty ("key", key);
            invokeChecked (dawcmd::idForKey (command), juce::var (args));
        }

    auto status = juce::String (copy ? "Copied " : "Moved ") + label + juce::String::fromUTF8 (" \xe2\x86\x92 ") + to;

    if (made > 0)
        status << " (with " << made << (made == 1 ? " ride)" : " rides)");

    sayStatus (status);
    return {};
}

juce::var DawComponent::groupSelectedDevices (DeviceChainView* view)
{
    auto* chainView = view != nullptr ? view : deviceView.get();

    if (chainView == nullptr || ! chainView->hasDeviceSelection())
    {
        // Mouse clicks, written out: this is no key press.
        sayStatus ("Select the devices to group (click, Shift-click a range, Ctrl-click to add)");
        return dawcmd::failReply ("select the devices to group");
    }

    auto reply = invokeCommand (dawcmd::idForKey ("rack.group"), chainView->selectionAsCommandArgs());

    if (! (bool) reply.getProperty ("ok", false))
    {
        const auto error = reply.getProperty ("error", {}).toString();
        sayStatus (error.isNotEmpty() ? error : juce::String ("could not group"));
    }

    return reply;
}
