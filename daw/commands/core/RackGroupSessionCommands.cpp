// Grouping a track's devices and plug-ins into a new effect rack and dissolving a rack back onto
// its track, on the session alone. Everything that rides on the devices (macro mappings,
// automation lanes, modulators, controller mappings) follows them. Adding, removing and moving
// a device inside a rack chain are in RackDeviceSessionCommands.cpp.
#include "daw/commands/core/DeviceArgs.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/DeviceMoves.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/DeviceRemoval.h"
#include "daw/core/HostedPlugins.h"
#include "daw/core/RackOps.h"
#include "daw/core/Session.h"
#include "daw/core/TrackIndex.h"

#include "daw/devices/ChainInsert.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackGrouping.h"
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

namespace rack_group_session_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;

    // The texts below write their dashes and curly quotes as UTF-8 byte escapes, which a
    // juce::String made directly from the literal would not decode.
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
        // Counted on the chain before anything is taken off. It stays correct during the removals
        // because these run from the last device to the first.
        int occurrence = 0;
        // A copy of the entry and the rides collected before the removal. They go onto the rack's
        // node, or back onto the track's chain when the rack cannot be built.
        juce::var entry, rides;
    };

    juce::String plural (int n, const juce::String& word)
    {
        // Only exactly one goes without the "s", so zero reads "0 devices".
        return juce::String (n) + " " + word + (n == 1 ? "" : "s");
    }

    /** One built-in device rack.group picks from a chain: its type and the occurrence its
        reference names ("comp#1" is 1), -1 without one. */
    struct NativePick
    {
        juce::String type;
        // With -1 the pick matches each device of the type, so "comp" groups all the comps on the
        // chain and "comp#1" just the second.
        int occurrence = -1;
    };

    /** Puts one entry back at the end of the channel's chain (ahead of a strip width), as the
        dock adds it, reported; false when the chain refuses it (said in the status line). */
    bool putBack (Call& call, te::DeviceChainPlugin& node, const juce::String& channel, const juce::String& type, const juce::var& entry)
    {
        const auto refusal = chaininsert::insertEntries (dawcore::devices::insertTarget (node, channel, call.host), channel, type, { entry },
                                                         false, nullptr, -1);

        if (refusal.isNotEmpty())
            call.host.statusNow (refusal);

        return refusal.isEmpty();
    }

    /** The rack of the plug-in the user selected on the focused channel's chain; none when no
        rack is selected there. */
    te::RackType* selectedRack (Call& call)
    {
        const int index = call.host.selectedPluginIndex();
        auto* track = call.session.tracks().channelById (call.host.focusedTrack());

        // The selected index is held by the host, not by this track, so it is checked against the
        // list before it is used.
        if (track == nullptr || ! juce::isPositiveAndBelow (index, track->pluginList.size()))
            return nullptr;

        if (auto* instance = dynamic_cast<te::RackInstance*> (track->pluginList[index]))
            return instance->getRackType().get();

        return nullptr;
    }

    juce::var group (Call& call)
    {
        // Each item is first resolved into a pick (a built-in device by type and occurrence) or a
        // plug-in pointer while the track stays untouched. Then the picked devices come off the
        // chain, the rack is built from both lists, and the rides are put on the rack's own node.
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        auto& tracks = call.session.tracks();
        auto& edit = *call.edit();
        const auto id = call.strArg ("track").isNotEmpty() ? call.strArg ("track") : call.host.focusedTrack();
        auto* track = tracks.channelById (id);

        if (track == nullptr)
            return Call::fail (call.session.noChannel (id));

        const auto* items = call.args.getProperty ("devices", {}).getArray();

        if (items == nullptr || items->isEmpty())
            return call.needs (utf8 ("devices:[\xe2\x80\xa6] \xe2\x80\x94 select the devices to group"));

        // There may be no node on the channel. That alone is no refusal, since plug-ins can be
        // grouped without one; it becomes one below if a built-in device was picked.
        auto* node = dawcore::devices::chainNode (tracks, id);
        const auto chain = node != nullptr ? node->getChainVar() : juce::var();
        juce::Array<te::Plugin*> plugins;
        std::vector<NativePick> picks;

        // An item is read in one of three ways: "plugin:3" is an index in the track's plug-in
        // list, "comp" or "comp#1" a built-in device on the chain, and other text the name of a
        // plug-in, ignoring case.
        for (auto& item : *items)
        {
            const auto text = item.toString().trim();

            // Blank items are passed over; a list of nothing else ends at "nothing to group"
            // below.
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
                const int occurrence = text.containsChar ('#') ? text.fromFirstOccurrenceOf ("#", false, false).getIntValue() : -1;

                // A built-in type on the chain wins over a plug-in of the same name, because names
                // are searched only when the chain holds no device of that type.
                if (const int count = deviceargs::entriesOfType (chain, type); count > 0)
                {
                    // Occurrences count from 0, so with two comps on the chain "comp#1" is the
                    // last valid one and "comp#2" is refused.
                    if (occurrence >= count)
                        return Call::fail ("no " + type + "#" + juce::String (occurrence) + " on " + id);

                    picks.push_back ({ type, occurrence });
                    continue;
                }

                // Compares the whole text, with any "#" in it, so a plug-in whose name contains
                // that sign can still be found. Of several with the same name the first on the
                // track is taken.
                for (auto* p : track->pluginList)
                    if (p->getName().equalsIgnoreCase (text))
                    {
                        plugin = p;
                        break;
                    }

                if (plugin == nullptr)
                    return Call::fail ("no device or plug-in \"" + text + "\" on " + id);
            }

            // Tested ahead of the general check so that the user is told to ungroup that rack, not
            // just that it can't go in.
            if (auto* instance = dynamic_cast<te::RackInstance*> (plugin))
                return Call::fail (nestText (instance->getName()));

            if (! dawsession::isGroupablePlugin (*track, plugin))
                return Call::fail (plugin->getName()
                                   + utf8 (" can\xe2\x80\x99t go in an effect rack (an instrument, MIDI FX or the track\xe2\x80\x99s own machinery)"));

            // A plug-in named twice, say once by index and once by name, goes into the rack once.
            plugins.addIfNotAlreadyThere (plugin);
        }

        if (! picks.empty() && node == nullptr)
            return Call::fail ("no device chain on " + id);

        // Asked only for a group of built-in devices alone: these sit inside the chain's one
        // plug-in, so taking them off frees no place on the track for the rack. Grouped plug-ins
        // leave places of their own.
        if (! picks.empty() && plugins.isEmpty() && ! dawsession::trackHasPluginRoom (*track))
            return Call::fail (dawcore::hostedplugins::deviceRoomRefusal (*track));

        if (picks.empty() && plugins.isEmpty())
            return Call::fail ("nothing to group");

        // The order of the arguments does not matter: the plug-ins are handed to the rack in the
        // order they have on the track.
        std::sort (plugins.begin(), plugins.end(), dawcore::hostedplugins::trackOrder (*track));
        call.beginStep ("group devices into rack");
        std::vector<Taken> taken;

        if (! picks.empty())
        {
            // Walks the chain, not the picks, so the devices are taken in chain order whatever
            // order they were named in.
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
                            // One match is enough. Without this a device named by both "comp" and
                            // "comp#0" would be taken twice.
                            break;
                        }
                }

            if (taken.empty())
                return Call::fail ("no such device on " + id);

            call.host.showChannel (id);
            // Before the first change to the chain; commitChainUndoable follows after the last.
            // The put-backs in ungroup are bracketed by the same two calls.
            node->syncChainProperty();

            // From the last to the first, so that each removal leaves the remaining occurrences
            // valid. Taking comp#0 before comp#1 would turn the second comp into occurrence 0, and
            // the next removal would miss it.
            for (auto it = taken.rbegin(); it != taken.rend(); ++it)
                dawcore::devices::removeDevices (edit, *node, id, it->type, { it->occurrence }, call.host);

            node->commitChainUndoable();
        }

        juce::Array<juce::var> entries;

        // In the order of the taken devices, which the loop that applies the rides relies on when
        // it uses one index for both lists.
        for (auto& t : taken)
            entries.add (t.entry);

        te::DeviceChainPlugin* rackNode = nullptr;
        auto rack = dawsession::groupIntoRack (edit, *track, plugins, entries, call.strArg ("name"), &rackNode);

        if (rack == nullptr)
        {
            // The devices were already off the chain, so each goes back to its end, in the old
            // order. There it is the last of its type: with one comp present the count after the
            // insert is 2, and the rides go to occurrence 1. The node cannot be null inside this
            // loop, as something was taken from it.
            for (auto& t : taken)
                if (putBack (call, *node, id, t.type, t.entry))
                    dawsession::applyNativeRides (*node, t.rides, deviceargs::entriesOfType (node->getChainVar(), t.type) - 1);

            return Call::fail ("could not build the rack");
        }

        int ridesMoved = 0;

        if (rackNode != nullptr)
        {
            const auto rackChain = rackNode->getChainVar();

            // Device j was handed over as entry j, but its occurrence is counted anew in the rack:
            // comp#1 grouped without comp#0 is the first comp there, and its rides go to
            // occurrence 0.
            for (int j = 0; j < (int) taken.size(); ++j)
                ridesMoved += dawsession::applyNativeRides (*rackNode, taken[(size_t) j].rides, dawsession::nativeOccAt (rackChain, j));
        }

        dawcore::devices::syncChainTails (*track, true, call.host);
        call.pluginsChanged();
        int index = -1;

        // Grouping changed the plug-in list, so the new rack is looked up by its ID. If it is not
        // found the index stays -1, no plug-in is shown and the reply carries the -1.
        for (int i = 0; i < track->pluginList.size(); ++i)
            if (auto* instance = dynamic_cast<te::RackInstance*> (track->pluginList[i]); instance != nullptr
                && instance->getRackTypeID() == rack->rackID)
                index = i;

        if (index >= 0)
            call.host.showPlugin (id, index);

        call.host.devicesChanged (id);

        // The built-in devices and the plug-ins together, each counted once.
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

    juce::var ungroup (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        auto& tracks = call.session.tracks();
        te::RackType* rack = nullptr;

        // A rack named in the arguments comes first, and a `track` argument is enough to look for
        // one that way. The selection is used only when neither is given, so a wrong name is
        // refused and never falls back to what happens to be selected.
        if (call.strArg ("rack").isNotEmpty() || call.hasArg ("track"))
        {
            rack = dawcore::rackops::rackFromArgs (call.session, call.args);

            if (rack == nullptr)
                return Call::fail ("no rack (pass rack: <name>)");
        }
        else
        {
            rack = selectedRack (call);

            if (rack == nullptr)
                return Call::fail ("select a rack to ungroup");
        }

        te::AudioTrack* track = nullptr;
        te::RackInstance* instance = nullptr;

        // A rack type is shared by its instances, so the one to dissolve has to be found on the
        // tracks. The first in track order is taken; the inner break leaves the plug-in loop and
        // the test after it the track loop.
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

        // Copied before the rack is dissolved, because the status line and the reply still need
        // the names and the rack is not to be touched after that.
        const auto trackName = track->getName();
        const auto rackName = rack->getName();
        call.beginStep ("ungroup rack");
        auto result = dawsession::ungroupRack (*call.edit(), *track, *instance);

        if (! result.ok)
            return Call::fail (result.error);

        // The plug-ins are counted in the result as moved already; the built-in devices come back
        // as entries and still have to be put on the track's chain here.
        const int entries = result.nativeEntries.size();
        int droppedDevices = 0, ridesMoved = 0;

        if (entries > 0)
        {
            call.host.showChannel (trackName);
            auto* node = dawcore::devices::chainNode (tracks, trackName);

            // Without a chain on the track the devices cannot come back: they count as dropped
            // rather than vanish unreported.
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
                    // Counted before the insert, this is the occurrence the device will have,
                    // since it goes behind the others of its type. With one comp on the track the
                    // returning comp is occurrence 1.
                    const int before = deviceargs::entriesOfType (node->getChainVar(), type);

                    // Rides and entries are parallel lists, so one index serves both. Rides are
                    // applied only after the chain took the device; otherwise they would land on
                    // another one or on none.
                    if (putBack (call, *node, trackName, type, result.nativeEntries.getReference (i)))
                        ridesMoved += dawsession::applyNativeRides (*node, result.nativeRides.getReference (i), before);
                    else
                        ++droppedDevices;
                }

                node->commitChainUndoable();
            }
        }

        dawcore::devices::syncChainTails (*track, true, call.host);
        call.pluginsChanged();
        call.host.devicesChanged (trackName);

        // With 2 plug-ins moved, 3 built-in devices and 1 of them refused, 4 are back.
        const int back = result.pluginsMoved + entries - droppedDevices;
        const int mixers = result.mixSettingsLost, macros = result.macrosWithMappings, knobs = result.mappingsDropped;
        auto status = "Ungrouped " + rackName + ": " + plural (back, "device") + " back on " + trackName;
        juce::StringArray parts;

        if (mixers > 0)
            parts.add (juce::String (mixers) + " chain fader/pan/mute" + (mixers == 1 ? "" : "s"));

        // The remark on the knobs follows the number of mappings, not of macros: one macro that
        // drove two knobs reads "1 mapped macro (their knobs stay where the macros held them)".
        // With no mapping dropped it is left out.
        if (macros > 0)
            parts.add (plural (macros, "mapped macro")
                       + (knobs == 1 ? " (its knob stays where the macro held it)"
                                     : knobs > 1 ? " (their knobs stay where the macros held them)" : ""));

        if (droppedDevices > 0)
            parts.add (plural (droppedDevices, "device") + " this track can't host");

        // The line then ends like "dropped 2 chain fader/pan/mutes, 1 device this track can't
        // host"; with nothing lost it stops after the track's name.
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
        o->setProperty ("plugins", result.pluginsMoved);
        // Only those the chain took back; the refused ones are under "dropped". Together with
        // "plugins" this gives the number in the status line.
        o->setProperty ("devices", entries - droppedDevices);
        o->setProperty ("rides_moved", ridesMoved);
        o->setProperty ("macro_knobs_held", knobs);
        o->setProperty ("dropped", juce::var (dropped));
        return juce::var (o);
    }
}

namespace dawcmd
{
void registerRackGroupSessionCases (SessionCaseTable& table)
{
    table[11041] = rack_group_session_commands_detail::group;
    table[11042] = rack_group_session_commands_detail::ungroup;
}
}
