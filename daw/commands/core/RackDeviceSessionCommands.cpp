// The workstation's own built-in devices inside rack chains, on the session alone: adding one
// to a chain (its device-chain plug-in made when the chain has none), removing one and moving
// one within or between chains. Everything that rides on the devices (macro mappings,
// automation lanes, modulators, controller mappings) follows them.
#include "daw/commands/core/RackArgs.h"

#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/ChainInsert.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackGrouping.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackUngroup.h"
#include "daw/session/DawRackRides.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"

#include <algorithm>

namespace rack_device_commands_detail
{
    using Call = dawcmd::Call;
    using rack_command_args::noRackText;
    namespace te = tracktion::engine;

    using rack_command_args::intOr;

    // Asks for room for one more device of the type. An empty string means there is room;
    // otherwise the text names the chain by its 0-based number, as in "chain 2".
    juce::String capacityRefusal (const juce::var& chain, const juce::String& type, int chainIndex)
    {
        return chaininsert::capacityRefusal (chain, type, 1, "chain " + juce::String (chainIndex));
    }

    /** Takes a node that holds no devices out of its rack chain. */
    void dropEmptyNode (te::RackType& rack, te::DeviceChainPlugin& node)
    {
        const auto chain = node.getChainVar();

        // A list that is missing counts as empty here, just like one with no devices; a single
        // remaining device keeps the node.
        if (auto* entries = chain["entries"].getArray(); entries != nullptr && ! entries->isEmpty())
            return;

        // The chains are derived again rather than taken from the caller, whose list was read
        // before its own edits and may give slots that no longer hold.
        const auto chains = dawrack::deriveChains (rack);

        for (int c = 0; c < (int) chains.size(); ++c)
            if (const int slot = chains[(size_t) c].plugins.indexOf (&node); slot >= 0)
            {
                // Chain and slot are positions from before this removal, so the loop must not go
                // on after it.
                dawrack::removePluginFromChain (rack, c, slot);
                return;
            }
    }

    //==============================================================================
    juce::var deviceAdd (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        const auto device = call.strArg ("device").trim();

        if (device.isEmpty())
            return call.needs ("a device type");

        // Hosted plug-ins are turned away here: what follows writes an entry into a device chain's
        // description, which only suits the built-in types.
        if (! isNativeDeviceType (device))
            return Call::fail ("not a native device type: " + device);

        const auto chains = dawrack::deriveChains (*rack);

        // With one chain the argument may be left out and chain 0 is meant; with two or more the
        // caller has to choose. A rack without chains passes this test and is answered by the
        // range check below with "no chain 0".
        if (chains.size() >= 2 && ! call.hasArg ("chain"))
            return call.needs ("chain: this rack has " + juce::String ((int) chains.size()) + " chains (0-based)");

        const auto entry = defaultDeviceEntry (device);
        const int chain = intOr (call, "chain", 0);
        call.beginStep ("add device to rack chain");
        // The slot is for the node, should one have to be made. It does not place the device,
        // which goes to the end of the node's list.
        const int slot = intOr (call, "slot", -1);

        if (! juce::isPositiveAndBelow (chain, (int) chains.size()))
            return Call::fail ("no chain " + juce::String (chain));

        // A chain without a node is asked for room first, so a refusal leaves it without one.
        if (dawrack::chainNativeNode (chains[(size_t) chain]) == nullptr)
        {
            // A chain of no devices, described as the check reads it: an object with an empty
            // "entries" array. The juce::var made from it below takes over its ownership.
            auto* empty = new juce::DynamicObject();
            empty->setProperty ("entries", juce::Array<juce::var>());

            if (auto refusal = capacityRefusal (juce::var (empty), device, chain); refusal.isNotEmpty())
                return Call::fail (refusal);
        }

        auto* node = dawrack::ensureChainNativeNode (*rack, chain, slot);

        if (node == nullptr)
            return Call::fail ("no chain " + juce::String (chain));

        // The room is asked for on the node's real description, since the check above covers just
        // the chain that had no node. For a chain with devices this is the first time its contents
        // are counted.
        auto description = dawsession::editableChain (*node);

        if (auto refusal = capacityRefusal (description, device, chain); refusal.isNotEmpty())
            return Call::fail (refusal);

        // At the end of the list a new device leaves the occurrences of the others alone, so no
        // mapping or lane has to be rekeyed. In comp, eq, comp another comp becomes occurrence 2,
        // while 0 and 1 stay what they were.
        description["entries"].getArray()->add (entry);
        dawsession::commitChainStep (*node, description);
        call.pluginsChanged();

        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("node", dawrack::chainNodeId (*rack, chain));
        return juce::var (o);
    }

    juce::var deviceRemove (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        // Both default to -1, which the range checks refuse, so a missing argument never removes
        // the first device by accident.
        const int chain = intOr (call, "chain", -1);
        const int index = intOr (call, "device_index", -1);
        const auto chains = dawrack::normalize (*rack);

        if (! juce::isPositiveAndBelow (chain, (int) chains.size()))
            return Call::fail ("no chain " + juce::String (chain));

        auto* node = dawrack::chainNativeNode (chains[(size_t) chain]);

        if (node == nullptr)
            return Call::fail ("that chain has no native devices");

        auto description = dawsession::editableChain (*node);
        // Points into the description itself: what is removed through this pointer is what
        // commitChainStep stores further down.
        auto* entries = description["entries"].getArray();

        if (! juce::isPositiveAndBelow (index, entries->size()))
            return Call::fail ("no device " + juce::String (index) + " in that chain");

        call.beginStep ("remove device from rack chain");
        // Type and occurrence are read while the entry is still in the list, as the rekeying after
        // the removal needs both. In eq, comp, comp, index 2 is comp with occurrence 1.
        const auto type = entries->getReference (index)["type"].toString();
        const int occurrence = dawsession::nativeOccAt (description, index);

        // The later devices of the type keep their mappings and rides one occurrence lower;
        // those of the removed device go with it.
        {
            // The hold ends with this block, so the lanes are settled before dropEmptyNode may
            // take the node out of the rack.
            const te::DeviceChainPlugin::LaneCommitHold lanes (*node);
            auto rows = type.isNotEmpty() ? dawsession::takeNativeMacroRows (*rack, *node, type, occurrence)
                                          : dawsession::NativeMacroRows();
            // The rows are keyed by occurrence. With comps 0, 1 and 2 and comp 1 removed, row 1 is
            // erased here and row 2 goes back with the shift of -1, as row 1.
            rows.erase (occurrence);
            entries->remove (index);
            dawsession::commitChainStep (*node, description);

            // An entry without a type has no occurrence to key anything by, so nothing is rekeyed
            // for it.
            if (type.isNotEmpty())
            {
                dawsession::rekeyNativeRidesAfterRemoval (*node, type, occurrence);
                dawsession::putNativeMacroRows (*rack, *node, type, rows, -1);
            }
        }

        dropEmptyNode (*rack, *node);
        call.pluginsChanged();
        return Call::ok();
    }

    juce::var deviceMove (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        const int fromChain = intOr (call, "from_chain", -1);
        const int fromDevice = intOr (call, "from_device", -1);
        const int toChain = intOr (call, "to_chain", -1);
        const auto chains = dawrack::normalize (*rack);

        if (! juce::isPositiveAndBelow (fromChain, (int) chains.size()) || ! juce::isPositiveAndBelow (toChain, (int) chains.size()))
            return Call::fail ("no such chain");

        auto* source = dawrack::chainNativeNode (chains[(size_t) fromChain]);

        if (source == nullptr)
            return Call::fail ("that chain has no native devices");

        auto sourceDescription = dawsession::editableChain (*source);
        auto* sourceEntries = sourceDescription["entries"].getArray();

        if (! juce::isPositiveAndBelow (fromDevice, sourceEntries->size()))
            return Call::fail ("no device " + juce::String (fromDevice) + " in that chain");

        call.beginStep ("move rack device");
        // A deep copy, because the reference into the array ends when the entry is removed from
        // it.
        const auto entry = sourceEntries->getReference (fromDevice).clone();
        const auto type = entry["type"].toString();
        const int occurrence = dawsession::nativeOccAt (sourceDescription, fromDevice);
        // Asked for while the source is still whole: if no node can be had, the device has not
        // left its chain. With both chain numbers the same this can be the source node itself,
        // which the steps below allow for.
        auto* target = dawrack::ensureChainNativeNode (*rack, toChain, -1);

        if (target == nullptr)
            return Call::fail ("could not make a device chain there");

        int ridesMoved = 0;

        {
            // Each node stores its lanes once, however many lane steps the move makes on it.
            const te::DeviceChainPlugin::LaneCommitHold sourceLanes (*source), targetLanes (*target);

            // Off the source: the moving device's mappings (kept under 0) and rides go with it,
            // the later devices of its type keep theirs one occurrence lower.
            auto rows = dawsession::takeNativeMacroRows (*rack, *source, type, occurrence);
            dawsession::NativeMacroRows moving;

            if (auto it = rows.find (occurrence); it != rows.end())
            {
                // Kept under 0 so that the shift given when the row is put back is the new
                // occurrence itself: a device landing as occurrence 1 gets 0 + 1.
                moving[0] = it->second;
                rows.erase (it);
            }

            // Must come before the entry is removed; afterwards the same occurrence would name the
            // next device of the type, or none.
            const auto rides = dawsession::collectNativeRides (*source, type, occurrence);
            sourceEntries->remove (fromDevice);
            dawsession::commitChainStep (*source, sourceDescription);
            dawsession::rekeyNativeRidesAfterRemoval (*source, type, occurrence);
            dawsession::putNativeMacroRows (*rack, *source, type, rows, -1);

            // Onto the target, after the devices of the type before the place shift up one.
            auto targetDescription = dawsession::editableChain (*target);
            // Read after the source was committed, so a move within one chain sees the list
            // without the moving device, and to_index counts in that shorter list. Moving device 0
            // of a, b, c to index 2 finds b, c and gives b, c, a.
            auto* targetEntries = targetDescription["entries"].getArray();
            const int toIndex = intOr (call, "to_index", -1);
            // An index equal to the size is valid and means the end. A missing, negative or too
            // large one also means the end rather than a refusal.
            const int position = juce::isPositiveAndNotGreaterThan (toIndex, targetEntries->size()) ? toIndex : targetEntries->size();
            // The occurrence the device will have: the number of its type ahead of the position.
            // For a comp going to position 2 of comp, eq, comp that is 1, and the comp that was 1
            // becomes 2.
            int landing = 0;

            for (int i = 0; i < position; ++i)
                landing += targetEntries->getReference (i)["type"].toString() == type ? 1 : 0;

            auto targetRows = dawsession::takeNativeMacroRows (*rack, *target, type, landing);
            // The lanes from the landing occurrence on move up before the insert, which leaves
            // that occurrence free for the rides applied below.
            dawsession::shiftNativeRidesForInsert (*target, type, landing, 1);
            targetEntries->insert (position, entry);
            dawsession::commitChainStep (*target, targetDescription);
            dawsession::putNativeMacroRows (*rack, *target, type, targetRows, 1);
            ridesMoved = dawsession::applyNativeRides (*target, rides, landing)
                       + dawsession::putNativeMacroRows (*rack, *target, type, moving, landing);
        }

        // Within one node the device is still there, so only a move between nodes can leave the
        // source empty.
        if (source != target)
            dropEmptyNode (*rack, *source);

        call.pluginsChanged();
        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("rides_moved", ridesMoved);
        return juce::var (o);
    }
}

namespace dawcmd
{
// The case numbers run on from the macro commands (11032 to 11037) and end before the grouping
// ones (11041 and 11042). Assigning a number that is taken would replace the other command.
void registerRackDeviceSessionCases (SessionCaseTable& table)
{
    using namespace rack_device_commands_detail;
    table[11038] = deviceAdd;
    table[11039] = deviceRemove;
    table[11040] = deviceMove;
}
}
