// The workstation's own built-in devices inside rack chains: adding one to a chain (its
// device-chain plug-in made when the chain has none), removing one and moving one within or
// between chains; grouping a track's devices and plug-ins into a new effect rack and
// dissolving a rack back onto its track. Everything that rides on the devices (macro
// mappings, automation lanes, modulators, controller mappings) follows them.
#include "daw/commands/interpreter/RackCommandArgs.h"

#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/MonitorChainPlugin.h"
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
    using Call = DawComponent::CommandCall;
    using rack_command_args::noRackText;
    namespace te = tracktion::engine;

    using rack_command_args::intOr;

    // An empty string means there is room; callers treat any other text as the refusal to send
    // back.
    juce::String capacityRefusal (const juce::var& chain, const juce::String& type, int chainIndex)
    {
        return DeviceChainView::capacityRefusal (chain, type, 1, "chain " + juce::String (chainIndex));
    }

    /** Takes a node that holds no devices out of its rack chain. */
    void dropEmptyNode (te::RackType& rack, te::MonitorChainPlugin& node)
    {
        const auto chain = node.getChainVar();

        // A missing entries array counts as empty, so such a node is taken out too.
        if (auto* entries = chain["entries"].getArray(); entries != nullptr && ! entries->isEmpty())
            return;

        // The chains are derived afresh, since the caller's list may date from before its changes.
        // The search ends at the first hit, because the removal makes this list out of date as
        // well. Callers make this their last use of the node.
        const auto chains = dawrack::deriveChains (rack);

        for (int c = 0; c < (int) chains.size(); ++c)
            if (const int slot = chains[(size_t) c].plugins.indexOf (&node); slot >= 0)
            {
                dawrack::removePluginFromChain (rack, c, slot);
                return;
            }
    }

    //==============================================================================
    juce::var deviceAdd (Call& call)
    {
        auto* rack = call.window.rackFromArgs (call.args);

        if (rack == nullptr)
            return Call::fail (noRackText);

        const auto device = call.strArg ("device").trim();

        if (device.isEmpty())
            return call.needs ("a device type");

        if (! isNativeDeviceType (device))
            return Call::fail ("not a native device type: " + device);

        const auto chains = dawrack::deriveChains (*rack);

        // A rack with one chain needs no chain argument and gets 0. A rack with several must be
        // told which, so that a device does not land in the first by accident. A rack with none
        // passes here and is refused below as having no chain 0.
        if (chains.size() >= 2 && ! call.hasArg ("chain"))
            return call.needs ("chain: this rack has " + juce::String ((int) chains.size()) + " chains (0-based)");

        const auto entry = defaultDeviceEntry (device);
        const int chain = intOr (call, "chain", 0);
        call.beginStep ("add device to rack chain");
        // The slot is handed on for placing the chain's node. The device itself goes to the end of
        // the node's entries whatever the slot.
        const int slot = intOr (call, "slot", -1);

        // The test lets 0 through: with two chains, 0 and 1 pass while -1 and 2 are refused.
        if (! juce::isPositiveAndBelow (chain, (int) chains.size()))
            return Call::fail ("no chain " + juce::String (chain));

        // A chain without a node is asked for room first, so a refusal leaves it without one.
        if (dawrack::chainNativeNode (chains[(size_t) chain]) == nullptr)
        {
            // A made-up chain with no entries takes the place of the missing node, so the same
            // capacity question can be asked before a node exists.
            auto* empty = new juce::DynamicObject();
            empty->setProperty ("entries", juce::Array<juce::var>());

            if (auto refusal = capacityRefusal (juce::var (empty), device, chain); refusal.isNotEmpty())
                return Call::fail (refusal);
        }

        auto* node = dawrack::ensureChainNativeNode (*rack, chain, slot);

        if (node == nullptr)
            return Call::fail ("no chain " + juce::String (chain));

        auto description = dawsession::editableChain (*node);

        // Asked again with the real entries. For a chain that already had a node this is the first
        // check, as the one above was skipped.
        if (auto refusal = capacityRefusal (description, device, chain); refusal.isNotEmpty())
            return Call::fail (refusal);

        // The device is added to the description, and the node takes it over with the commit on
        // the next line.
        description["entries"].getArray()->add (entry);
        dawsession::commitChainStep (*node, description);
        call.window.syncRackChainNodes();
        call.window.refreshPluginPedal();

        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("node", dawrack::chainNodeId (*rack, chain));
        return juce::var (o);
    }

    // Removes one device and closes the gap it leaves in the numbering. Mappings and rides are
    // keyed by device type and occurrence, not by position, so the later devices of the same type
    // have to be renumbered with it.
    juce::var deviceRemove (Call& call)
    {
        auto* rack = call.window.rackFromArgs (call.args);

        if (rack == nullptr)
            return Call::fail (noRackText);

        // Missing arguments become -1 and fail the range checks below, so a call that leaves one
        // out is refused instead of removing the first device.
        const int chain = intOr (call, "chain", -1);
        const int index = intOr (call, "device_index", -1);
        const auto chains = dawrack::normalize (*rack);

        if (! juce::isPositiveAndBelow (chain, (int) chains.size()))
            return Call::fail ("no chain " + juce::String (chain));

        auto* node = dawrack::chainNativeNode (chains[(size_t) chain]);

        if (node == nullptr)
            return Call::fail ("that chain has no native devices");

        auto description = dawsession::editableChain (*node);
        auto* entries = description["entries"].getArray();

        if (! juce::isPositiveAndBelow (index, entries->size()))
            return Call::fail ("no device " + juce::String (index) + " in that chain");

        call.beginStep ("remove device from rack chain");
        // Type and occurrence are read while the device is still in the list; afterwards the index
        // would belong to its neighbour. In a chain A, B, A, index 2 is type A, occurrence 1.
        const auto type = entries->getReference (index)["type"].toString();
        const int occurrence = dawsession::nativeOccAt (description, index);

        // The later devices of the type keep their mappings and rides one occurrence lower;
        // those of the removed device go with it.
        {
            // The block ends this hold before dropEmptyNode may take the node out of the rack.
            const te::MonitorChainPlugin::LaneCommitHold lanes (*node);
            auto rows = type.isNotEmpty() ? dawsession::takeNativeMacroRows (*rack, *node, type, occurrence)
                                          : dawsession::NativeMacroRows();
            // Only the removed device's row is thrown away. With three devices of a type and
            // occurrence 1 removed, row 1 goes and row 2 is put back under 1 by the -1 below.
            rows.erase (occurrence);
            entries->remove (index);
            dawsession::commitChainStep (*node, description);

            if (type.isNotEmpty())
            {
                // Rides are renumbered after the commit, when the node already has one device
                // fewer. An entry without a type has no occurrences to count, so it skips both
                // steps.
                dawsession::rekeyNativeRidesAfterRemoval (*node, type, occurrence);
                dawsession::putNativeMacroRows (*rack, *node, type, rows, -1);
            }
        }

        dropEmptyNode (*rack, *node);
        call.window.refreshPluginPedal();
        return Call::ok();
    }

    // Takes the device off its source completely, with numbering closed up and committed, before
    // the target is read. That order lets one path serve moves between chains and moves within one
    // chain, where source and target are the same node.
    juce::var deviceMove (Call& call)
    {
        auto* rack = call.window.rackFromArgs (call.args);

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
        // A deep copy, because a juce::var holding an object shares it, and the reference into the
        // array does not survive the removal further down.
        const auto entry = sourceEntries->getReference (fromDevice).clone();
        const auto type = entry["type"].toString();
        const int occurrence = dawsession::nativeOccAt (sourceDescription, fromDevice);
        // The target node is secured before anything leaves the source, so a failure here cannot
        // lose the device. The step has already begun, since this call may add a node to the rack.
        auto* target = dawrack::ensureChainNativeNode (*rack, toChain, -1);

        if (target == nullptr)
            return Call::fail ("could not make a device chain there");

        int ridesMoved = 0;

        {
            // Each node stores its lanes once, however many lane steps the move makes on it.
            const te::MonitorChainPlugin::LaneCommitHold sourceLanes (*source), targetLanes (*target);

            // Off the source: the moving device's mappings (kept under 0) and rides go with it,
            // the later devices of its type keep theirs one occurrence lower.
            auto rows = dawsession::takeNativeMacroRows (*rack, *source, type, occurrence);
            dawsession::NativeMacroRows moving;

            if (auto it = rows.find (occurrence); it != rows.end())
            {
                // Stored under 0 so that the shift applied on the target is the new occurrence
                // itself: 0 plus landing.
                moving[0] = it->second;
                rows.erase (it);
            }

            // Collected before the commit takes the device away, while its rides can still be
            // found under the old occurrence.
            const auto rides = dawsession::collectNativeRides (*source, type, occurrence);
            sourceEntries->remove (fromDevice);
            dawsession::commitChainStep (*source, sourceDescription);
            dawsession::rekeyNativeRidesAfterRemoval (*source, type, occurrence);
            dawsession::putNativeMacroRows (*rack, *source, type, rows, -1);

            // Onto the target, after the devices of the type before the place shift up one.
            auto targetDescription = dawsession::editableChain (*target);
            // In a move within one chain this list already lacks the device, and to_index counts
            // in the shortened list. Moving index 0 of A, B, C to 2 inserts into B, C at 2 and
            // gives B, C, A.
            auto* targetEntries = targetDescription["entries"].getArray();
            const int toIndex = intOr (call, "to_index", -1);
            // An index equal to the size is allowed and appends. A missing, negative or larger one
            // also means the end.
            const int position = juce::isPositiveAndNotGreaterThan (toIndex, targetEntries->size()) ? toIndex : targetEntries->size();
            int landing = 0;

            // Counts the devices of the same type ahead of the place, which is the occurrence the
            // moved one will have. Into A, B, A at position 2, another A lands as occurrence 1,
            // and the old occurrence 1 becomes 2.
            for (int i = 0; i < position; ++i)
                landing += targetEntries->getReference (i)["type"].toString() == type ? 1 : 0;

            // Rows and rides from the landing occurrence on make way before the new device's own
            // are applied; otherwise two devices would share one occurrence and their automation
            // would mix.
            auto targetRows = dawsession::takeNativeMacroRows (*rack, *target, type, landing);
            dawsession::shiftNativeRidesForInsert (*target, type, landing, 1);
            targetEntries->insert (position, entry);
            dawsession::commitChainStep (*target, targetDescription);
            dawsession::putNativeMacroRows (*rack, *target, type, targetRows, 1);
            // The count in the reply adds up the rides and the macro rows that arrived with the
            // device.
            ridesMoved = dawsession::applyNativeRides (*target, rides, landing)
                       + dawsession::putNativeMacroRows (*rack, *target, type, moving, landing);
        }

        // After a move within one chain the node still holds the moved device, so there is nothing
        // to drop.
        if (source != target)
            dropEmptyNode (*rack, *source);

        call.window.refreshPluginPedal();
        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("rides_moved", ridesMoved);
        return juce::var (o);
    }
}

namespace rack_group_commands_detail
{
    using Call = DawComponent::CommandCall;
    namespace te = tracktion::engine;

    // Text with characters beyond ASCII has to come through here, because juce::String's plain
    // char pointer constructor does not read UTF-8.
    juce::String utf8 (const char* text)    { return juce::String::fromUTF8 (text); }

    juce::String nestText (const juce::String& name)
    {
        return utf8 ("racks can\xe2\x80\x99t nest \xe2\x80\x94 Tracktion refuses a rack inside a rack; ungroup ") + name + " first";
    }

    /** A device taken off the track's chain for the new rack: its type, occurrence there,
        its entry and what rode on it. */
    struct Taken
    {
        juce::String type;
        int occurrence = 0;
        juce::var entry, rides;
    };

    // Adds an s for anything but 1, so 0 gives "0 devices". The word must form its plural that
    // way.
    juce::String plural (int n, const juce::String& word)
    {
        return juce::String (n) + " " + word + (n == 1 ? "" : "s");
    }

    // Resolves and checks the named items first, then takes the native devices off the track,
    // builds the rack and puts the rides on the devices in their new place. If the rack cannot be
    // built, the devices are put back on the track.
    juce::var group (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        auto& window = call.window;
        const auto id = call.strArg ("track").isNotEmpty() ? call.strArg ("track") : window.focusedNode;
        auto* track = window.channelById (id);

        if (track == nullptr)
            return Call::fail (window.noChannel (id));

        // A missing argument or one that is no array gives null. The pointer stays good after the
        // temporary var is gone, because call.args holds the same reference-counted array.
        const auto* items = call.args.getProperty ("devices", {}).getArray();

        if (items == nullptr || items->isEmpty())
            return call.needs (utf8 ("devices:[\xe2\x80\xa6] \xe2\x80\x94 select the devices to group"));

        auto* node = window.nodeForTrack (id);
        const auto chain = node != nullptr ? node->getChainVar() : juce::var();
        juce::Array<te::Plugin*> plugins;
        std::vector<Call::NativePick> picks;

        // An item is "plugin:" with an index in the track's plug-in list, a device type with or
        // without "#" and an occurrence, or a plug-in's name. One item that cannot be resolved
        // refuses the whole command; blank ones are passed over.
        for (auto& item : *items)
        {
            const auto text = item.toString().trim();

            if (text.isEmpty())
                continue;

            te::Plugin* plugin = nullptr;

            if (text.startsWith ("plugin:"))
            {
                const int index = text.substring (7).getIntValue();

                if (! juce::isPositiveAndBelow (index, track->pluginList.size()))
                    return Call::fail ("no plugin " + juce::String (index) + " on " + id);

                plugin = track->pluginList[index];
            }
            else
            {
                const auto type = text.upToFirstOccurrenceOf ("#", false, false).trim();
                // Without a "#" the occurrence is -1, which later matches every device of the
                // type: "A#1" picks the second A, "A" picks them all.
                const int occurrence = text.containsChar ('#') ? text.fromFirstOccurrenceOf ("#", false, false).getIntValue() : -1;

                // Device types are tried before plug-in names, so a plug-in named like a device on
                // the chain can be reached only by its index.
                if (const int count = Call::deviceTypeCount (chain, type); count > 0)
                {
                    if (occurrence >= count)
                        return Call::fail ("no " + type + "#" + juce::String (occurrence) + " on " + id);

                    picks.push_back ({ type, occurrence });
                    continue;
                }

                for (auto* p : track->pluginList)
                    if (p->getName().equalsIgnoreCase (text))
                    {
                        plugin = p;
                        break;
                    }

                if (plugin == nullptr)
                    return Call::fail ("no device or plug-in \"" + text + "\" on " + id);
            }

            if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
                return Call::fail (nestText (instance->getName()));

            if (! dawsession::isGroupablePlugin (*track, plugin))
                return Call::fail (plugin->getName()
                                   + utf8 (" can\xe2\x80\x99t go in an effect rack (an instrument, MIDI FX or the track\xe2\x80\x99s own machinery)"));

            // A plug-in named twice, say by index and by name, goes into the rack once.
            plugins.addIfNotAlreadyThere (plugin);
        }

        // Native devices are taken off and put back through the device view, so both it and the
        // node must exist. Code below relies on this whenever something was picked.
        if (! picks.empty() && (node == nullptr || window.deviceView == nullptr))
            return Call::fail ("no device chain on " + id);

        // When only native devices are grouped, no plug-in leaves the track to make a place for
        // the rack, so there must be a free one.
        if (! picks.empty() && plugins.isEmpty() && ! dawsession::trackHasPluginRoom (*track))
            return Call::fail (Call::deviceRoomRefusal (*track));

        if (picks.empty() && plugins.isEmpty())
            return Call::fail ("nothing to group");

        // The plug-ins are put in the track's order, whatever order the caller named them in.
        std::sort (plugins.begin(), plugins.end(), Call::trackPluginOrder (*track));
        call.beginStep ("group devices into rack");
        std::vector<Taken> taken;

        if (! picks.empty())
        {
            // Walks the chain and not the picks, so the devices are kept in chain order, and the
            // break takes each one once even when two picks match it. Rides are collected here,
            // while the occurrences still hold.
            if (auto* entries = chain["entries"].getArray())
                for (int i = 0; i < entries->size(); ++i)
                {
                    const auto type = entries->getReference (i)["type"].toString();
                    const int occurrence = dawsession::nativeOccAt (chain, i);

                    for (auto& pick : picks)
                        if (pick.type == type && (pick.occurrence < 0 || pick.occurrence == occurrence))
                        {
                            taken.push_back ({ type, occurrence, entries->getReference (i).clone(),
                                               dawsession::collectNativeRides (*node, type, occurrence) });
                            break;
                        }
                }

            if (taken.empty())
                return Call::fail ("no such device on " + id);

            // The calls on the device view name no track, so the view has to be on this one before
            // anything is removed.
            if (window.focusedNode != id)
                window.selectNode (id);

            window.deviceView->flushPendingCoedits();
            node->syncChainProperty();

            // Goes from back to front, because removing a device renumbers the later ones of its
            // type. Taking A#0 first would turn A#1 into A#0, and the next removal would miss it.
            for (auto it = taken.rbegin(); it != taken.rend(); ++it)
                window.deviceView->removeDevice (it->type, it->occurrence, true);

            node->commitChainUndoable();
        }

        juce::Array<juce::var> entries;

        for (auto& t : taken)
            entries.add (t.entry);

        te::MonitorChainPlugin* rackNode = nullptr;
        auto rack = dawsession::groupIntoRack (*call.edit(), *track, plugins, entries, call.strArg ("name"), &rackNode);

        if (rack == nullptr)
        {
            // With nothing taken the loop does not run, so the view and the node are used only
            // where they were checked above. Rides go to the last occurrence of the type: with
            // three on the chain after the insert, that is 2.
            for (auto& t : taken)
                if (window.deviceView->insertDeviceEntries (t.type, { t.entry }, false, nullptr, -1))
                    dawsession::applyNativeRides (*node, t.rides, Call::deviceTypeCount (node->getChainVar(), t.type) - 1);

            return Call::fail ("could not build the rack");
        }

        int ridesMoved = 0;

        if (rackNode != nullptr)
        {
            const auto rackChain = rackNode->getChainVar();

            // The rack received the entries in the order of taken, so entry j is taken[j]. Its
            // occurrence is worked out anew: if only A#1 was grouped, it is occurrence 0 in the
            // rack.
            for (int j = 0; j < (int) taken.size(); ++j)
                ridesMoved += dawsession::applyNativeRides (*rackNode, taken[(size_t) j].rides, dawsession::nativeOccAt (rackChain, j));
        }

        window.syncChainTailsOn (*track, true);
        window.refreshPluginPedal();
        int index = -1;

        // The rack is found by its type ID in the plug-in list as it stands after the sync. The
        // index stays -1 when it is not there, and then nothing is selected.
        for (int i = 0; i < track->pluginList.size(); ++i)
            if (auto* instance = dynamic_cast<te::RackInstance*> (track->pluginList[i]); instance != nullptr
                && instance->getRackTypeID() == rack->rackID)
                index = i;

        if (window.deviceView != nullptr && index >= 0 && window.focusedNode == id)
            window.deviceView->selectPlugin (index, {});

        const int count = (int) taken.size() + plugins.size();
        call.host.status ("Grouped " + plural (count, "device") + " into " + rack->getName());

        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("rack", rack->getName());
        o->setProperty ("chain", 0);
        o->setProperty ("devices", count);
        o->setProperty ("plugin", index);
        o->setProperty ("rides_moved", ridesMoved);
        return juce::var (o);
    }

    // Finds the rack from the arguments or the selection, then a track that carries it. The
    // plug-ins are moved back by ungroupRack; the native devices come back as entries, which are
    // inserted here through the device view.
    juce::var ungroup (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        auto& window = call.window;
        te::RackType* rack = nullptr;

        // An empty rack name without a track argument counts as not given, so the selection
        // decides.
        if (call.strArg ("rack").isNotEmpty() || call.hasArg ("track"))
        {
            rack = window.rackFromArgs (call.args);

            if (rack == nullptr)
                return Call::fail ("no rack (pass rack: <name>)");
        }
        else
        {
            if (window.deviceView != nullptr && window.deviceView->selectedPluginIndex() >= 0)
                rack = window.rackAt (window.deviceView->selectedPluginIndex());

            if (rack == nullptr)
                return Call::fail ("select a rack to ungroup");
        }

        te::AudioTrack* track = nullptr;
        te::RackInstance* instance = nullptr;

        // The instance is needed as well as the rack type, and the first one found in track order
        // is used. The inner break leaves only the plug-in loop, so the test after it stops the
        // search over the tracks.
        for (auto* t : te::getAudioTracks (*call.edit()))
        {
            for (auto* p : t->pluginList)
                if (auto* i = dynamic_cast<te::RackInstance*> (p); i != nullptr && i->getRackTypeID() == rack->rackID)
                {
                    track = t;
                    instance = i;
                    break;
                }

            if (track != nullptr)
                break;
        }

        if (track == nullptr)
            return Call::fail (rack->getName() + " is not on any track");

        // Both names are copied before the ungrouping, since the rack and its instance may not
        // outlive it. Neither pointer is used afterwards.
        const auto trackName = track->getName();
        const auto rackName = rack->getName();
        call.beginStep ("ungroup rack");
        auto result = dawsession::ungroupRack (*call.edit(), *track, *instance);

        if (! result.ok)
            return Call::fail (result.error);

        const int entries = result.nativeEntries.size();
        int droppedDevices = 0, ridesMoved = 0;

        if (entries > 0)
        {
            te::MonitorChainPlugin* node = nullptr;

            if (window.deviceView != nullptr)
            {
                if (window.focusedNode != trackName)
                    window.selectNode (trackName);

                window.deviceView->flushPendingCoedits();
                node = window.nodeForTrack (trackName);
            }

            // Without a chain view, or a chain on the track, the devices cannot come back:
            // they count as dropped rather than vanish unreported.
            if (node == nullptr)
            {
                droppedDevices = entries;
            }
            else
            {
                node->syncChainProperty();

                for (int i = 0; i < entries; ++i)
                {
                    const auto type = result.nativeEntries.getReference (i)["type"].toString();
                    // The count before the insert is the occurrence the new device gets at the end
                    // of the chain: with two of its type there, occurrences 0 and 1, it becomes 2.
                    const int before = Call::deviceTypeCount (node->getChainVar(), type);

                    // A refused insert is counted and the loop goes on, so one device without room
                    // does not keep the others off the track. Its rides are not applied either.
                    if (window.deviceView->insertDeviceEntries (type, { result.nativeEntries.getReference (i) }, false, nullptr, -1))
                        ridesMoved += dawsession::applyNativeRides (*node, result.nativeRides.getReference (i), before);
                    else
                        ++droppedDevices;
                }

                node->commitChainUndoable();
            }
        }

        window.syncChainTailsOn (*track, true);
        window.refreshPluginPedal();

        // Plug-ins and native devices count together here: 2 plug-ins and 3 entries with 1 dropped
        // make 4 devices back.
        const int back = result.pluginsMoved + entries - droppedDevices;
        const int mixers = result.mixSettingsLost, macros = result.macrosWithMappings, knobs = result.mappingsDropped;
        auto status = "Ungrouped " + rackName + ": " + plural (back, "device") + " back on " + trackName;
        juce::StringArray parts;

        if (mixers > 0)
            parts.add (juce::String (mixers) + " chain fader/pan/mute" + (mixers == 1 ? "" : "s"));

        // Macros and the knobs they drove are counted apart, so 2 macros may let go of 3 knobs.
        // With no knob count the bracket is left out.
        if (macros > 0)
            parts.add (plural (macros, "mapped macro")
                       + (knobs == 1 ? " (its knob stays where the macro held it)"
                                     : knobs > 1 ? " (their knobs stay where the macros held them)" : ""));

        if (droppedDevices > 0)
            parts.add (plural (droppedDevices, "device") + " this track can't host");

        // The losses are named only when there are some; a clean ungroup ends with the track's
        // name.
        if (! parts.isEmpty())
            status << " " << utf8 ("\xe2\x80\x94") << " dropped " << parts.joinIntoString (", ");

        call.host.status (status);

        auto* dropped = new juce::DynamicObject();
        dropped->setProperty ("chain_mixers", mixers);
        dropped->setProperty ("macros", macros);
        dropped->setProperty ("devices", droppedDevices);

        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("rack", rackName);
        o->setProperty ("track", trackName);
        // The reply keeps apart what the status line adds up: the 4 devices of that line are
        // plugins: 2 and devices: 2 here.
        o->setProperty ("plugins", result.pluginsMoved);
        o->setProperty ("devices", entries - droppedDevices);
        o->setProperty ("rides_moved", ridesMoved);
        o->setProperty ("macro_knobs_held", knobs);
        o->setProperty ("dropped", juce::var (dropped));
        return juce::var (o);
    }
}

namespace dawcmd
{
void registerRackDeviceCases (CaseTable& table)
{
    using namespace rack_device_commands_detail;
    table[11038] = deviceAdd;
    table[11039] = deviceRemove;
    table[11040] = deviceMove;
    table[11041] = rack_group_commands_detail::group;
    table[11042] = rack_group_commands_detail::ungroup;
}
}
