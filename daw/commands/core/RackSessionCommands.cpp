// Effect racks on channels: a new rack from scanned plug-ins, wrapping a channel's hosted
// effects into one, renaming it, its parallel chains (adding, removing, level, pan, mute,
// solo) and the hosted plug-ins inside the chains.
#include "daw/commands/core/RackArgs.h"
#include "daw/core/HostedPlugins.h"

#include "daw/commands/checks/CommandChecks.h"
#include "daw/devices/RackGrouping.h"
#include "daw/devices/RackModel.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/NameLimits.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackType.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/io/CheckedNumbers.h"

#include <algorithm>

namespace rack_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;

    using rack_command_args::channelOf;
    using rack_command_args::noRackText;
    // Built with fromUTF8 because the plain juce::String constructor for char literals expects
    // ASCII.
    const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");

    /** A new hosted effect of exactly that name for a rack; the refusal when the name is
        unknown, an instrument or cannot be made. `where` ends the instrument text. */
    te::Plugin::Ptr makeEffect (Call& call, const juce::String& name, const juce::String& where, juce::String& refusal)
    {
        // The answer is an optional description, so an unknown name is refused before the plug-in
        // cache is asked for anything.
        const auto type = dawcore::hostedplugins::hostableNamed (call.session.engine(), name);

        if (! type.has_value())
        {
            refusal = "plugin not found (scan first?): " + name;
            return {};
        }

        if (type->isInstrument)
        {
            refusal = name + " is an instrument " + dash + " it goes on a MIDI track's instrument slot (plugin.add), not in " + where;
            return {};
        }

        // The edit's own plug-in cache makes the object, from the generic external plug-in type
        // plus the description found above. Nothing is inserted into a track or a rack here; the
        // caller does that with the returned pointer.
        auto plugin = call.edit()->getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, *type);
        auto* hosted = dynamic_cast<te::ExternalPlugin*> (plugin.get());

        // The plug-in object can exist while the hosted binary behind it failed to load. Both are
        // tested, so a non-null result from this helper has a running instance.
        if (hosted == nullptr || hosted->getAudioPluginInstance() == nullptr)
        {
            refusal = "could not instantiate " + name;
            return {};
        }

        return plugin;
    }

    /** Names the new rack uniquely, normalises it (one empty chain when it has none) and
        places its instance on the channel at `index`. */
    void settleAndPlace (Call& call, te::AudioTrack& track, te::RackType& rack, int index)
    {
        // create and wrap both end here. The order matters: the name is settled and the chains are
        // in shape before the instance appears on the channel, and pluginsChanged is called last,
        // when the list is final.
        auto& edit = *call.edit();
        dawrack::uniquifyRackName (edit, rack);

        if (dawrack::normalize (rack).empty())
            dawrack::addChain (rack, {});

        // The index is clamped to the present list length, because a caller may have measured it
        // before the list changed. An index of 3 on a list that now holds 2 entries becomes 2,
        // which is the end of the list.
        dawsession::placeRackInstance (track, rack, juce::jmin (index, track.pluginList.size()));
        call.pluginsChanged();
    }

    // The name is read back from the rack, so the reply carries the name after uniquifyRackName,
    // which may differ from the one asked for. The plugins value is the count the caller passed
    // in, not a count taken from the rack.
    juce::var builtReply (const te::RackType& rack, int plugins, bool parallel)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("rack", rack.getName());
        o->setProperty ("plugins", plugins);
        o->setProperty ("parallel", parallel);
        return juce::var (o);
    }

    // Shared ending of the chain and plug-in edits that have nothing to report but success. Call
    // it after the rack was altered, since it announces the change.
    juce::var changed (Call& call)
    {
        call.pluginsChanged();
        return Call::ok();
    }

    //==============================================================================
    juce::var create (Call& call)
    {
        // channelOf hands back either a track or, through this variable, the complete reply to
        // return.
        juce::var refusal;
        auto* track = channelOf (call, refusal);

        if (track == nullptr)
            return refusal;

        juce::StringArray names;

        // A missing "plugins" argument, or one that is not an array, leaves the list empty. That
        // is no error: the rack is then built without plug-ins and settleAndPlace sees to its
        // first chain.
        if (auto* list = call.args.getProperty ("plugins", {}).getArray())
            for (auto& entry : *list)
                names.add (entry.toString());

        // The whole list is checked for quarantined names before the first plug-in is loaded. If
        // the third of three names is quarantined, the first two are not instantiated either.
        for (auto& name : names)
            if (auto quarantined = dawcore::hostedplugins::quarantinedRefusal (name); quarantined.isNotEmpty())
                return Call::fail (quarantined);

        juce::ReferenceCountedArray<te::Plugin> plugins;

        // The plug-ins are made before the undo step opens and before a rack exists, so a name
        // that fails halfway leaves the channel as it was. The reference-counted array holds those
        // already made and releases them on the early return.
        for (auto& name : names)
        {
            juce::String why;
            auto plugin = makeEffect (call, name, "a rack", why);

            if (plugin == nullptr)
                return Call::fail (why);

            plugins.add (plugin);
        }

        const bool parallel = call.boolArg ("parallel", true);

        if (! dawsession::trackHasPluginRoom (*track))
            return Call::fail (dawcore::hostedplugins::deviceRoomRefusal (*track));

        // The argument, plug-in and room refusals are behind us, so those do not open an undo
        // step.
        call.beginStep ("create rack");
        auto rack = dawsession::buildRack (*call.edit(), call.strArg ("name"), plugins, parallel);

        if (rack == nullptr)
            return Call::fail ("could not create rack");

        settleAndPlace (call, *track, *rack, dawsession::hostedInsertIndex (*track));
        return builtReply (*rack, plugins.size(), parallel);
    }

    juce::var wrap (Call& call)
    {
        juce::var refusal;
        auto* track = channelOf (call, refusal);

        if (track == nullptr)
            return refusal;

        // The effects are gathered in channel order, which is the order buildRack receives. The
        // array keeps a reference to each, so they stay alive whatever happens to the channel's
        // list meanwhile.
        juce::ReferenceCountedArray<te::Plugin> effects;
        int first = -1;

        for (int i = 0; i < track->pluginList.size(); ++i)
        {
            auto* plugin = track->pluginList[i];

            // Built-in devices fail the cast and instruments fail the second test, so both stay
            // outside the rack. With an instrument at 0, a hosted effect at 1, a built-in device
            // at 2 and a hosted effect at 3, effects holds two entries and first is 1.
            if (dynamic_cast<te::ExternalPlugin*> (plugin) != nullptr && ! dawsession::isInstrumentPlugin (*plugin))
            {
                if (first < 0)
                    first = i;

                effects.add (plugin);
            }
        }

        if (effects.size() < 2)
            return Call::fail ("need at least 2 hosted effect plug-ins to wrap into a rack (the instrument stays out)");

        const bool parallel = call.boolArg ("parallel", true);
        call.beginStep ("wrap FX in rack");
        auto rack = dawsession::buildRack (*call.edit(), {}, effects, parallel);

        if (rack == nullptr)
            return Call::fail ("could not create rack");

        // The rack goes where the first wrapped effect stood. That position was measured before
        // buildRack ran, which is why settleAndPlace clamps it.
        settleAndPlace (call, *track, *rack, first);
        return builtReply (*rack, effects.size(), parallel);
    }

    juce::var rename (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        const auto name = call.strArg ("name");

        if (name.isEmpty())
            return call.needs ("name");

        call.beginStep ("rename rack");
        // The asked name is set first and made unique afterwards, so uniquifyRackName works on the
        // new name. The reply then reads the name back, and a caller should use that one from here
        // on.
        rack->setName (name);
        dawrack::uniquifyRackName (*call.edit(), *rack);
        call.pluginsChanged();

        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("name", rack->getName());
        return juce::var (o);
    }

    juce::var chainAdd (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        call.beginStep ("add rack chain");
        // A negative index means that no chain was made. Otherwise the index goes into the reply,
        // so the caller can address the new chain in later commands.
        const int index = dawrack::addChain (*rack, call.strArg ("name"));

        if (index < 0)
            return Call::fail ("could not add a chain");

        call.pluginsChanged();
        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("chain", index);
        return juce::var (o);
    }

    // Reads a chain or slot number, with -1 for an absent or void argument. Since -1 is no valid
    // index, chainSet refuses a missing chain through its ordinary range check. Numeric text
    // converts as well, so "2" gives 2.
    int chainArg (Call& call, const char* name = "chain")
    {
        const auto* value = call.arg (name);
        return value != nullptr && ! value->isVoid() ? (int) *value : -1;
    }

    juce::var chainRemove (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        const int chain = chainArg (call);
        call.beginStep ("remove rack chain");

        if (! dawrack::removeChain (*rack, chain))
            return Call::fail ("no chain " + juce::String (chain));

        return changed (call);
    }

    juce::var chainSet (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        const int chain = chainArg (call);
        // The list is held through a shared pointer, and the reference taken from it below is
        // valid only while that pointer is kept.
        auto shared = dawrack::sharedChains (*rack);

        // A chain without a tail sends the rack through normalize first. The list must then be
        // fetched again, because the earlier one describes the rack as it was before.
        if (std::any_of (shared->begin(), shared->end(), [] (auto& c) { return c.tail == nullptr; }))
        {
            dawrack::normalize (*rack);
            shared = dawrack::sharedChains (*rack);
        }

        const auto& chains = *shared;

        if (! juce::isPositiveAndBelow (chain, (int) chains.size()))
            return Call::fail ("no chain " + juce::String (chain));

        // Each setting is read once; only the present ones are applied.
        const bool setsVolume = call.hasArg ("volume_db"), setsPan = call.hasArg ("pan"), setsName = call.hasArg ("name"),
                   setsMute = call.hasArg ("mute"), setsSolo = call.hasArg ("solo");
        // Both numbers are checked before the first setting is written. A valid volume together
        // with a pan of 2 is refused as a whole, and the volume stays as it was.
        double volumeDb = 0, pan = 0;
        juce::String error;

        if (setsVolume && ! call.numArg ("volume_db", -100.0, 6.0, volumeDb, error))
            return Call::fail ("rack.chain_set: " + error);

        if (setsPan && ! call.numArg ("pan", -1.0, 1.0, pan, error))
            return Call::fail ("rack.chain_set: " + error);

        auto* um = &call.edit()->getUndoManager();
        // The name, mute and solo are stored as properties of the chain's metadata through the
        // undo manager, while volume and pan go through the rack helpers below.
        auto meta = dawrack::chainMeta (*rack, chain, true);

        if (setsName)
            meta.setProperty ("name", te::names::limitName (call.strArg ("name"), te::names::maxItemNameLength), um);

        if (setsMute)
            meta.setProperty ("mute", call.boolArg ("mute", false), um);

        if (setsSolo)
            meta.setProperty ("solo", call.boolArg ("solo", false), um);

        if (setsVolume)
            dawrack::setChainVolumeDb (*rack, chains, chain, (float) volumeDb);

        if (setsPan)
            dawrack::setChainPan (chains, chain, (float) pan);

        // This call receives neither flag as an argument, so both must already be stored in the
        // metadata. It is given the full chain list rather than one index, and runs once even when
        // mute and solo change together.
        if (setsMute || setsSolo)
            dawrack::applyMuteSolo (*rack, chains);

        return Call::ok();
    }

    juce::var pluginAdd (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        const auto name = call.strArg ("name");

        if (auto quarantined = dawcore::hostedplugins::quarantinedRefusal (name); quarantined.isNotEmpty())
            return Call::fail (quarantined);

        // makeEffect repeats this lookup and the instrument test. Doing them here as well refuses
        // a bad name before the undo step opens and before the chain question is put to the
        // caller.
        const auto type = dawcore::hostedplugins::hostableNamed (call.session.engine(), name);

        if (! type.has_value())
            return Call::fail ("plugin not found (scan first?): " + name);

        if (type->isInstrument)
            return Call::fail (name + " is an instrument " + dash + " it goes on a MIDI track's instrument slot (plugin.add), not in a rack chain");

        // With two or more chains the target would be ambiguous, so the caller has to name one.
        // With a single chain, or none derived, the command falls back to chain 0.
        const auto chainCount = (int) dawrack::deriveChains (*rack).size();

        if (chainCount >= 2 && ! call.hasArg ("chain"))
            return call.needs ("chain: this rack has " + juce::String (chainCount) + " chains (0-based)");

        const int chain = call.hasArg ("chain") ? tracktion::engine::checked::toInt (call.args["chain"]) : 0;
        // A slot of -1 tells addPluginToChain that no slot was given. A call with just a name on a
        // rack with one chain therefore arrives as chain 0, slot -1.
        const int slot = call.hasArg ("slot") ? tracktion::engine::checked::toInt (call.args["slot"]) : -1;

        call.beginStep ("add plugin to rack chain");
        juce::String why;
        auto plugin = makeEffect (call, name, "a rack chain", why);

        if (plugin == nullptr)
            return Call::fail (why);

        // The chain number has not been range-checked up to here; a false answer from this call is
        // what produces the refusal.
        if (! dawrack::addPluginToChain (*rack, chain, plugin, slot))
            return Call::fail ("no chain " + juce::String (chain));

        return changed (call);
    }

    juce::var pluginRemove (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        call.beginStep ("remove plugin from rack chain");

        // An absent chain or slot arrives as -1, and the helper's false answer covers a bad chain
        // and a bad slot with one text.
        if (! dawrack::removePluginFromChain (*rack, chainArg (call), chainArg (call, "slot")))
            return Call::fail ("no device at that chain/slot");

        return changed (call);
    }

    juce::var pluginMove (Call& call)
    {
        auto* rack = rack_command_args::rackOf (call);

        if (rack == nullptr)
            return Call::fail (noRackText);

        call.beginStep ("move rack plugin");

        // The four positions are read independently, each as -1 when absent. The source is named
        // by the first pair and the destination by the second; swapping the pairs would reverse
        // the move.
        if (! dawrack::movePlugin (*rack, chainArg (call, "from_chain"), chainArg (call, "from_slot"),
                                   chainArg (call, "to_chain"), chainArg (call, "to_slot")))
            return Call::fail ("no device at that from_chain/from_slot");

        return changed (call);
    }
}

namespace dawcmd
{
// The numbers are the keys under which the handlers are stored. Changing one, or using it twice,
// would route a command to a different handler.
void registerRackSessionCases (SessionCaseTable& table)
{
    using namespace rack_commands_detail;
    table[10877] = create;
    table[10878] = wrap;
    table[11025] = rename;
    table[11026] = chainAdd;
    table[11027] = chainRemove;
    table[11028] = chainSet;
    table[11029] = pluginAdd;
    table[11030] = pluginRemove;
    table[11031] = pluginMove;
}
}
