// The hosted plug-ins of a track, on a session: putting a scanned plug-in on a track,
// removing, powering and moving one, writing and listing its parameters, choosing a factory
// program, keying its sidechain from another track, and starting a scan in the host's
// scanner. (Trusting and quarantining a plug-in: PluginGuardSessionCommands.cpp.)
#include "daw/commands/interpreter/Call.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/HostedPlugins.h"
#include "daw/core/PluginScan.h"
#include "daw/core/RackOps.h"
#include "daw/core/Session.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChains.h"
#include "daw/export/ExportBorrow.h"
#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawEngineBehaviour.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawHostedParams.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/SnapshotDevices.h"
#include "daw/snapshot/SnapshotHosted.h"

#include "engine/io/PluginMarks.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/io/CheckedNumbers.h"

#include <cmath>

namespace plugin_session_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;

    // Shared by targetOf and params, so a bad index is refused in the same words by both.
    constexpr const char* outOfRange = "plugin index out of range";
    constexpr const char* notHosted = "plugin is not a hosted VST3/AU";
    // params takes an offset of 0 to 1048576 and a limit of 1 to 250, with 100 as the page size
    // when none is given. maxPrograms goes to hostedPrograms, and setProgram checks its index
    // against the list that comes back.
    constexpr int maxParamsOffset = 1048576, maxParamsLimit = 250, defaultParamsLimit = 100, maxPrograms = 128;

    // Built through fromUTF8 because juce::String's plain char pointer constructor expects ASCII,
    // and these three bytes are one UTF-8 dash.
    const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");

    // The casts here answer null or false for a null pointer as well as for another type, so
    // callers can test a plug-in's kind without a null check first.
    te::ExternalPlugin* asHosted (te::Plugin* p)       { return dynamic_cast<te::ExternalPlugin*> (p); }
    bool isRack (te::Plugin* p)                        { return dynamic_cast<te::RackInstance*> (p) != nullptr; }
    bool isArp (te::Plugin* p)                         { return dynamic_cast<te::ArpPlugin*> (p) != nullptr; }
    bool isChainNode (te::Plugin* p)                   { return dynamic_cast<te::DeviceChainPlugin*> (p) != nullptr; }
    // The cast is tested first, so a null plug-in is never dereferenced by the second half.
    bool isHostedInstrument (te::Plugin* p)            { return asHosted (p) != nullptr && dawsession::isInstrumentPlugin (*p); }

    /** The track, bus or return a command names, with the edit open; the refusal otherwise.
        Hosted plug-ins go on buses and returns as on tracks. */
    te::AudioTrack* trackOf (Call& call, juce::var& refusal)
    {
        // Callers lean on this check: once a track comes back they use *call.edit() without
        // testing it again. The refusal is written only on the two paths that return null.
        if (call.edit() == nullptr)
        {
            refusal = Call::fail ("no edit");
            return nullptr;
        }

        const auto name = call.strArg ("track");

        if (auto* track = call.session.tracks().channelById (name))
            return track;

        refusal = Call::fail ("no track " + name);
        return nullptr;
    }

    /** The plug-in at the `plugin` index of the track; null when outside the list. */
    te::Plugin* pluginAt (Call& call, te::AudioTrack& track, int& index)
    {
        // The index counts the track's whole plug-in list, not just its hosted plug-ins. A missing
        // argument becomes -1, which the range check turns into null like any other index outside
        // the list.
        index = call.hasArg ("plugin") ? tracktion::engine::checked::toInt (call.args["plugin"]) : -1;
        return juce::isPositiveAndBelow (index, track.pluginList.size()) ? track.pluginList[index] : nullptr;
    }

    /** The track a command names and the plug-in at its `plugin` index; the refusal when
        either is missing. */
    struct Target
    {
        // The order of these fields matters: callers unpack the struct by position as [track,
        // plugin, index, refusal], so reordering them would break or silently swap those bindings.
        // The refusal is to be read only when plugin is null.
        te::AudioTrack* track = nullptr;
        te::Plugin* plugin = nullptr;
        int index = -1;
        juce::var refusal;
    };

    // Callers test only the plugin: it is null both when the track was not found and when the
    // index is out of range, and in both cases the refusal is filled.
    Target targetOf (Call& call)
    {
        Target t;
        t.track = trackOf (call, t.refusal);

        // The plug-in is looked up and assigned inside the condition, and only once there is a
        // track. When the track is missing, trackOf's own refusal stays and is not overwritten by
        // the index one.
        if (t.track != nullptr && (t.plugin = pluginAt (call, *t.track, t.index)) == nullptr)
            t.refusal = Call::fail (outOfRange);

        return t;
    }

    /** The name guard: empty when no `name` is given or it matches the plug-in. */
    juce::String guardRefusal (Call& call, te::Plugin& plugin, int index, const char* nothingDone)
    {
        // An index taken from an earlier listing goes stale when the chain changes, so a caller
        // may send the name it expects there. The comparison is exact, case included.
        const auto expected = call.strArg ("name");

        if (expected.isEmpty() || expected == plugin.getName())
            return {};

        // If index 2 held 'Comp' when it was listed and holds 'EQ' now, the text reads "index 2 is
        // now 'EQ', not 'Comp' - nothing was removed". The caller passes the last word.
        return "the device list moved: index " + juce::String (index) + " is now '" + plugin.getName() + "', not '" + expected
             + "' - nothing was " + nothingDone;
    }

    /** The views that show a device chain look again. */
    void rebuildChainView (Call& call)
    {
        call.host.devicesChanged ({});
    }

    /** The parameter's value as text with its label, trimmed, read with the plug-in marked. */
    juce::String paramText (te::AutomatableParameter& param)
    {
        if (auto* hosted = asHosted (param.getPlugin()))
        {
            // The mark lasts until the end of this block, so it is still in place while the
            // plug-in is asked for the text and the result is trimmed.
            const te::PluginMarks::ScopedOnThisThread marked (*hosted);
            return param.getCurrentValueAsStringWithLabel().trim();
        }

        return param.getCurrentValueAsStringWithLabel().trim();
    }

    //==============================================================================
    juce::var add (Call& call)
    {
        // Everything that can refuse the command, including loading the plug-in, comes before
        // beginStep. A refused add therefore leaves the track as it was and opens no undo step.
        juce::var refusal;
        auto* track = trackOf (call, refusal);

        if (track == nullptr)
            return refusal;

        auto& edit = *call.edit();
        const auto name = call.strArg ("name");

        if (name.isEmpty())
            return Call::fail ("plugin.add needs a name");

        // Asked before the plug-in is looked up or instantiated, so a quarantined one is not
        // loaded just to be refused.
        if (auto quarantined = dawcore::hostedplugins::quarantinedRefusal (name); quarantined.isNotEmpty())
            return Call::fail (quarantined);

        const auto type = dawcore::hostedplugins::hostableNamed (call.session.engine(), name);

        if (! type.has_value())
            return Call::fail ("plugin not found (scan first?): " + name);

        const bool instrument = type->isInstrument;

        if (instrument && ! dawsession::isMidiTrack (*track))
            return Call::fail (call.strArg ("track") + " is an audio track " + dash + " an instrument (" + name
                               + ") goes on a MIDI track: add one (track.add_midi / Ctrl+Shift+T) and host it there, or drop it in "
                                 "the empty space below the tracks for a new one");

        // Stays null for an effect. For an instrument, a non-null value makes this a swap: the old
        // one goes out and the new one takes its place.
        auto* oldInstrument = instrument ? dawsession::trackInstrument (*track) : nullptr;

        // A full track still accepts an instrument when it already has one, because the swap takes
        // one plug-in out before putting one in. An effect, or a first instrument, needs free
        // room.
        if (! dawsession::trackHasPluginRoom (*track) && oldInstrument == nullptr)
            return Call::fail (dawcore::hostedplugins::deviceRoomRefusal (*track));

        auto plugin = edit.getPluginCache().createNewPlugin (te::ExternalPlugin::xmlTypeName, *type);
        auto* hosted = asHosted (plugin.get());

        // Two failures are caught: no external plug-in object was made, or the object exists but
        // holds no running instance. The second has to be tested separately, since the cast alone
        // succeeds for it.
        if (hosted == nullptr || hosted->getAudioPluginInstance() == nullptr)
            return Call::fail ("could not instantiate " + name);

        call.beginStep ("add plugin " + name);

        auto& list = track->pluginList;
        juce::String replaced;
        int at = -1;

        if (! instrument)
        {
            at = dawsession::hostedInsertIndex (*track);
        }
        else if (oldInstrument != nullptr)
        {
            // The name and the index are read before the removal, because oldInstrument is a raw
            // pointer that may no longer be valid afterwards and the list would no longer contain
            // it.
            replaced = oldInstrument->getName();
            const int oldIndex = list.indexOf (oldInstrument);
            dawsession::removeTrackInstrument (edit, oldInstrument);
            // An instrument that stood at index 0 is replaced at index 0. The clamp keeps the
            // position within the list if the removal left it shorter than the old index.
            at = juce::jmin (oldIndex, list.size());
        }
        else
        {
            at = dawsession::instrumentSlot (*track);
        }

        list.insertPlugin (plugin, at);
        call.pluginsChanged();

        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();
        // The index is read back from the list after the insertion rather than taken from the
        // requested position.
        o->setProperty ("plugin", juce::jmax (0, list.indexOf (plugin.get())));

        if (replaced.isNotEmpty())
            o->setProperty ("replaced", replaced);

        return reply;
    }

    // Takes out a hosted plug-in, a rack or an arpeggiator; other kinds in the list, such as the
    // native chain node, are refused. The kind and the name guard are checked before the undo step
    // opens.
    juce::var remove (Call& call)
    {
        auto [track, plugin, index, refusal] = targetOf (call);

        if (plugin == nullptr)
            return refusal;

        if (asHosted (plugin) == nullptr && ! isRack (plugin) && ! isArp (plugin))
            return Call::fail ("plugin is not a hosted plug-in, rack or MIDI FX device");

        if (auto guard = guardRefusal (call, *plugin, index, "removed"); guard.isNotEmpty())
            return Call::fail (guard);

        call.beginStep ("remove plugin");

        // Done while the arpeggiator is still on the track, since the call works from both the
        // device and the track it plays on.
        if (auto* arp = dynamic_cast<te::ArpPlugin*> (plugin))
            call.session.cutNotesLeftBy (*arp, *track);

        // A counted reference that keeps the object alive until this function returns, even when
        // the list lets go of the last other one during the removal.
        const te::Plugin::Ptr held (plugin);
        dawsession::removeTrackPlugin (*call.edit(), *plugin);
        dawcore::devices::syncChainTails (*track, true, call.host);
        call.pluginsChanged();
        return Call::ok();
    }

    /** The state plugin.enable reads and answers: the arpeggiator's is its bypass flag. */
    bool isOn (te::Plugin& plugin)
    {
        // An arpeggiator answers from its bypass flag and other plug-ins from their enabled flag.
        // enable uses this one function to pick the toggle, to skip a needless change and to fill
        // its reply, so the three agree.
        if (auto* arp = dynamic_cast<te::ArpPlugin*> (&plugin))
            return ! arp->isBypassed();

        return plugin.isEnabled();
    }

    // Sets the power state given in `on`, or flips the current one when `on` is absent.
    juce::var enable (Call& call)
    {
        auto [track, plugin, index, refusal] = targetOf (call);

        if (plugin == nullptr)
            return refusal;

        if (isChainNode (plugin))
            return Call::fail ("the native device chain has no single power switch - switch its devices (device_enabled)");

        // The last test lets the track's instrument through whatever its kind, so a native
        // instrument has a power switch too although it is neither hosted, a rack nor an
        // arpeggiator.
        if (asHosted (plugin) == nullptr && ! isRack (plugin) && ! isArp (plugin) && plugin != dawsession::trackInstrument (*track))
            return Call::fail ("plugin " + juce::String (index) + " on " + track->getName() + " is " + plugin->getName()
                               + ", part of the track's own machinery (its fader, a send, a meter) - not a device with a power "
                                 "switch. tracks[].plugins lists the indices that are");

        if (auto guard = guardRefusal (call, *plugin, index, "switched"); guard.isNotEmpty())
            return Call::fail (guard);

        const bool wanted = call.hasArg ("on") ? call.boolArg ("on", true) : ! isOn (*plugin);

        // Asking for the state the plug-in is already in succeeds without opening an undo step, so
        // undo does not collect steps that change nothing.
        if (wanted != isOn (*plugin))
        {
            // With same_gesture set no new step is begun, so the switch belongs to the step that
            // is already open and is undone together with it.
            if (! call.boolArg ("same_gesture", false))
                call.beginStep (wanted ? "plugin on" : "plugin off");

            plugin->setEnabled (wanted);
        }

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("name", plugin->getName());
        reply.getDynamicObject()->setProperty ("enabled", isOn (*plugin));
        return reply;
    }

    // Reorders a plug-in among the hosted ones. `plugin` is an index into the whole list, while
    // `to` is a position within the hosted run, so the two numbers are not interchangeable.
    juce::var move (Call& call)
    {
        auto [track, plugin, index, refusal] = targetOf (call);

        if (plugin == nullptr)
            return refusal;

        // Tested before the general kind check, which a hosted instrument would pass.
        if (isHostedInstrument (plugin))
            return Call::fail ("an instrument leads the chain - it is swapped, not moved");

        if (asHosted (plugin) == nullptr && ! isRack (plugin))
            return Call::fail ("plugin.move moves a hosted plug-in or a rack, not " + plugin->getName());

        auto& list = track->pluginList;
        // The run holds list indices. With a run of {2, 3, 5}, the plug-in at list index 3 has
        // position 1, and that is what `from` becomes.
        auto run = dawsession::hostedRunIndices (list);
        const int from = run.indexOf (index);

        if (from < 0)
            return Call::fail ("that plug-in is not in the hosted run");

        const int asked = call.hasArg ("to") ? tracktion::engine::checked::toInt (call.args["to"]) : from;
        // Positions outside the run go to its nearest end: in a run of three, 9 becomes 2 and -4
        // becomes 0. A missing `to` equals `from` and ends in the unchanged reply below. The run
        // has at least one entry here, because `from` was found in it.
        const int to = juce::jlimit (0, run.size() - 1, asked);

        if (to == from)
        {
            auto reply = Call::ok();
            reply.getDynamicObject()->setProperty ("unchanged", true);
            return reply;
        }

        call.beginStep ("move plug-in");

        // This comes before the plug-in leaves the list, as rehomeFollowers is handed the list
        // with the plug-in still in its old place. The order change is noted for the user only
        // when that call returns true.
        if (auto* node = dawsession::monitorNodeOn (*track))
            if (dawcore::devices::rehomeFollowers (list, *node, *plugin))
                dawcore::coedits::user (call.session, dawcore::devices::orderCoedit (*node, call.strArg ("track")));

        // The list gives up its reference in removeFromParent. This one keeps the same object
        // alive so that it, and not a fresh copy, is inserted again.
        const te::Plugin::Ptr held (plugin);
        plugin->removeFromParent();
        // The indices found earlier are out of date, since each plug-in behind the removed one has
        // moved up by one.
        run = dawsession::hostedRunIndices (list);

        int at;

        // With a run of {2, 3, 5}, taking out the first leaves {2, 4}. Moving it to position 1
        // inserts at 4, in front of the former last plug-in; position 2 is past the shortened run,
        // so it inserts at 4 + 1 = 5, behind it.
        if (to < run.size())
            at = run[to];
        else if (run.isEmpty())
            at = dawsession::hostedInsertIndex (*track);
        else
            at = run.getLast() + 1;

        list.insertPlugin (held, at);
        dawcore::devices::syncChainTails (*track, true, call.host);
        rebuildChainView (call);

        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();
        // `plugin` is the new index in the whole list, ready for the next command, while `from`
        // and `to` are positions in the run.
        o->setProperty ("plugin", list.indexOf (held.get()));
        o->setProperty ("from", from);
        o->setProperty ("to", to);
        return reply;
    }

    // Writes one parameter of a hosted plug-in on a track as an undoable change. The index, as
    // listed by params, and the value are both checked before the undo step opens.
    juce::var setParam (Call& call)
    {
        auto target = targetOf (call);

        if (target.plugin == nullptr)
            return target.refusal;

        auto* plugin = asHosted (target.plugin);

        if (plugin == nullptr)
            return Call::fail (notHosted);

        const int paramIndex = call.hasArg ("param") ? tracktion::engine::checked::toInt (call.args["param"]) : -1;
        auto params = plugin->getAutomatableParameters();

        if (! juce::isPositiveAndBelow (paramIndex, params.size()))
            return Call::fail ("param index out of range");

        double value = 0;
        juce::String error;

        if (! call.numArg ("value", 0.0, 1.0, value, error))
            return Call::fail ("plugin.set_param: " + error);

        auto& param = *params[paramIndex];
        // Has to be read before the write, as the reply gives the old value next to the new one.
        const auto was = param.getCurrentValue();
        call.beginStep ("set plug-in param");
        dawsession::setHostedParamUndoable (*call.edit(), param, (float) value);

        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();
        // Read back from the parameter, so the reply shows what it holds after the write rather
        // than repeating the number that was sent.
        o->setProperty ("value", param.getCurrentValue());
        o->setProperty ("was", was);

        if (auto text = paramText (param); text.isNotEmpty())
            o->setProperty ("text", text);

        return reply;
    }

    /** The query in lower case as words: split at blanks and tabs, a quoted phrase kept whole. */
    juce::StringArray queryWords (const juce::String& query)
    {
        juce::StringArray words;
        // The quote character keeps a phrase together but stays in the token: Filter "Cut Off"
        // gives filter and "cut off" with its quotes, which unquoted() strips below.
        words.addTokens (query.toLowerCase(), " \t", "\"");
        words.trim();
        words.removeEmptyStrings();

        for (auto& w : words)
            w = w.unquoted();

        // A second pass is needed because a query of just "" is a token of two quote characters
        // that survives the first pass and becomes empty once unquoted. Dropped here, it counts as
        // no query at all.
        words.removeEmptyStrings();
        return words;
    }

    // Lists one page of a hosted plug-in's parameters without changing anything. The plug-in is
    // found either by rack, chain and slot or by track and plugin index; when `rack` is given, the
    // track arguments are not looked at.
    juce::var params (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail ("no edit");

        te::ExternalPlugin* plugin = nullptr;
        // Stays -1 for a plug-in inside a rack. The loop below uses that to leave out the
        // automation target, which is built from the index on a track.
        int pluginIndex = -1;

        if (call.hasArg ("rack"))
        {
            const auto rackName = call.strArg ("rack");
            te::RackType::Ptr rack;

            // Names are compared exactly, and the first rack that matches is taken when several
            // share a name.
            for (auto type : edit->getRackList().getTypes())
                if (type != nullptr && type->getName() == rackName)
                {
                    rack = type;
                    break;
                }

            if (rack == nullptr)
                return Call::fail ("plugin.params: no rack \"" + rackName + "\" (racks[].name)");

            if (! call.hasArg ("slot"))
                return Call::fail ("plugin.params: give slot (racks[].chains[].devices[].slot)");

            const auto chains = dawrack::deriveChains (*rack);
            int chain = 0;

            // Leaving out `chain` is allowed only when the rack has exactly one, which is then
            // chain 0. With none or several the command asks for it instead of picking one.
            if (call.hasArg ("chain"))
                chain = tracktion::engine::checked::toInt (call.args["chain"]);
            else if (chains.size() != 1)
                return Call::fail ("plugin.params: the rack has " + juce::String ((int) chains.size()) + " chains - give chain");

            // rackDeviceAt takes the place as an object with chain and slot. The juce::var built
            // around it below holds the counted reference that frees it.
            auto* where = new juce::DynamicObject();
            where->setProperty ("chain", chain);
            where->setProperty ("slot", call.args["slot"]);
            auto* device = dawcore::rackops::rackDeviceAt (*rack, juce::var (where));

            if (device == nullptr)
                return Call::fail ("plugin.params: no device at chain " + juce::String (chain) + ", slot " + call.strArg ("slot"));

            plugin = asHosted (device);

            if (plugin == nullptr)
                return Call::fail ("plugin.params: '" + device->getName()
                                   + "' is one of ours, not a hosted VST3/AU - its knobs are in the rack's device row");
        }
        else
        {
            if (! call.hasArg ("track"))
                return Call::fail ("plugin.params: give track + plugin, or rack + chain + slot");

            juce::var refusal;
            auto* track = trackOf (call, refusal);

            if (track == nullptr)
                return refusal;

            if (! call.hasArg ("plugin"))
                return Call::fail ("plugin.params: give plugin (tracks[].plugins[].index)");

            auto* device = pluginAt (call, *track, pluginIndex);

            if (device == nullptr)
                return Call::fail (outOfRange);

            plugin = asHosted (device);

            // A rack gets an extra hint, since the plug-ins inside it can be reached through the
            // other way of addressing.
            if (plugin == nullptr)
                return Call::fail ("plugin.params: '" + device->getName() + "' is not a hosted VST3/AU"
                                   + (isRack (device) ? " - it is a rack: give rack + chain + slot" : ""));
        }

        int offset = 0, limit = defaultParamsLimit;

        if (auto e = call.intArg ("offset", 0, 0, maxParamsOffset, offset); e.isNotEmpty())
            return Call::fail ("plugin.params: " + e);

        if (auto e = call.intArg ("limit", defaultParamsLimit, 1, maxParamsLimit, limit); e.isNotEmpty())
            return Call::fail ("plugin.params: " + e);

        const auto words = queryWords (call.strArg ("query"));
        const auto all = plugin->getAutomatableParameters();
        // Holds indices into the full parameter list, not names or values, so that each entry can
        // report the index that setParam expects even when a query has narrowed the list.
        juce::Array<int> matches;

        for (int i = 0; i < all.size(); ++i)
        {
            const auto name = all[i]->getParameterName().toLowerCase();
            bool holdsAll = true;

            // Each word must occur somewhere in the name, in any order: "cutoff filter" finds
            // "Filter 1 Cutoff". Without words the flag stays true and every parameter matches.
            for (auto& w : words)
                holdsAll = holdsAll && name.contains (w);

            if (holdsAll)
                matches.add (i);
        }

        juce::Array<juce::var> entries;
        {
            // One mark covers the whole page, which is why the text is read directly below and not
            // through paramText, which would set a mark for each parameter. It ends with this
            // block, before the reply is put together.
            const te::PluginMarks::ScopedOnThisThread marked (*plugin);

            // The offset counts matches, not parameters. One past the last match gives an empty
            // page, not an error.
            for (int m = offset; m < matches.size() && entries.size() < limit; ++m)
            {
                auto& param = *all[matches[m]];
                auto* entry = new juce::DynamicObject();
                entry->setProperty ("index", matches[m]);
                entry->setProperty ("name", param.getParameterName());
                // Normalised and rounded to four decimals: 0.123456 becomes 1234.56, then 1235,
                // then 0.1235.
                entry->setProperty ("value", std::round (10000.0 * param.getCurrentNormalisedValue()) / 10000.0);

                if (auto text = param.getCurrentValueAsStringWithLabel().trim(); text.isNotEmpty())
                    entry->setProperty ("text", text);

                if (param.isDiscrete() && param.getNumberOfStates() >= 2)
                    entry->setProperty ("steps", param.getNumberOfStates());

                // For the plug-in at index 3 and a parameter whose ID is "gain" this gives
                // "plugin#3.gain". The number is the position in the list, so the text no longer
                // fits once the plug-in moves.
                if (pluginIndex >= 0)
                    entry->setProperty ("automation_target", "plugin#" + juce::String (pluginIndex) + "." + param.paramID);

                entries.add (juce::var (entry));
            }
        }

        auto reply = Call::ok();
        auto* o = reply.getDynamicObject();
        o->setProperty ("name", plugin->getName());
        o->setProperty ("param_count", all.size());

        // Present only when a query was given; param_count stays the total for the plug-in either
        // way.
        if (! words.isEmpty())
            o->setProperty ("matched", matches.size());

        o->setProperty ("offset", offset);
        o->setProperty ("params", entries);

        // With 250 matches and a limit of 100, offset 100 answers next_offset 200. Offset 200
        // returns the last 50 and leaves the field out, which tells the caller to stop.
        if (offset + entries.size() < matches.size())
            o->setProperty ("next_offset", offset + entries.size());

        // Without a query nothing is filtered, so an empty result then means the plug-in has no
        // parameters at all. The other text is reached only when words ruled out every name.
        if (matches.isEmpty())
            o->setProperty ("note", all.isEmpty() ? juce::String ("this plug-in shows the host no parameters - only its own window reaches it")
                                                  : "no parameter name holds all of: " + words.joinIntoString (" ")
                                                        + " - try one word, or no query");

        return reply;
    }

    // Chooses a factory program by index or by name. Here `name` is the preset's name, not the
    // plug-in's as in the name guard of the other commands.
    juce::var setProgram (Call& call)
    {
        auto [track, device, index, refusal] = targetOf (call);

        if (device == nullptr)
            return refusal;

        auto* plugin = asHosted (device);

        if (plugin == nullptr)
            return Call::fail (notHosted);

        const auto names = dawsession::hostedPrograms (*plugin, maxPrograms);

        if (names.isEmpty())
            return Call::fail ("'" + plugin->getName() + "' exposes no named factory presets (its own preset browser is inside its editor)");

        const auto name = call.strArg ("name");
        int program = call.hasArg ("program") ? tracktion::engine::checked::toInt (call.args["program"]) : -1;

        // A `program` of zero or more wins over the name. Otherwise the first name that matches,
        // ignoring case, is taken, and -1 remains when none does, which the range check below
        // refuses.
        if (program < 0 && name.isNotEmpty())
            for (int i = 0; i < names.size() && program < 0; ++i)
                if (names[i].equalsIgnoreCase (name))
                    program = i;

        if (! juce::isPositiveAndBelow (program, names.size()))
            return Call::fail ("no preset " + (name.isNotEmpty() ? "'" + name + "'" : juce::String (program)) + " on '" + plugin->getName()
                               + "' (" + juce::String (names.size()) + " presets " + dash + " read tracks[].plugins[].programs)");

        // In an agent turn no transaction is begun below, so the choice joins the one already open
        // and is undone with the rest of it.
        auto& edit = *call.edit();

        // A preset choice is its own undo step but not a user edit of the arrangement.
        if (! call.agentTurn)
            edit.getUndoManager().beginNewTransaction ("Preset: " + names[program]);

        // The undo manager takes ownership of the action and answers false when it was not carried
        // out. The program is then set directly, so the preset changes even though that change
        // cannot be undone.
        if (! edit.getUndoManager().perform (new dawsession::SetProgramAction (plugin, program)))
            plugin->setCurrentProgram (program, true);

        // Writes the plug-in's state into the edit's tree after the program has changed, so that
        // what gets saved matches the chosen preset.
        plugin->flushPluginStateToValueTree();
        rebuildChainView (call);

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("program", program);
        reply.getDynamicObject()->setProperty ("name", names[program]);
        return reply;
    }

    // Keys a hosted plug-in from another track, or takes the key off when the source is "none" in
    // any case.
    juce::var setSidechain (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const auto source = call.strArg ("source").trim();

        // A missing source is refused rather than read as "none", so leaving the argument out
        // cannot remove an existing key by accident.
        if (source.isEmpty())
            return call.needs ("source: the track that keys it, or \"none\" to take the key off");

        auto [track, device, index, refusal] = targetOf (call);

        if (device == nullptr)
            return refusal;

        auto* plugin = asHosted (device);

        if (plugin == nullptr)
            return Call::fail (notHosted);

        // Null from here on means the key is taken off. That path skips the sidechain input check,
        // so it works on any hosted plug-in.
        te::AudioTrack* keyTrack = nullptr;

        if (! source.equalsIgnoreCase ("none"))
        {
            if (! plugin->canSidechain())
            {
                juce::StringArray ins, outs;
                plugin->getChannelNames (&ins, &outs);
                return Call::fail ("'" + plugin->getName() + "' has no sidechain input (" + juce::String (ins.size()) + " in / "
                                   + juce::String (outs.size()) + " out) " + dash + " use the native duck device to key it");
            }

            keyTrack = call.session.tracks().trackById (source);

            if (keyTrack == nullptr)
                return Call::fail ("no track " + source);

            if (keyTrack == track)
                return Call::fail ("a plug-in can't key off its own track");
        }

        call.beginStep ("plugin sidechain");
        // A default EditItemID refers to no item, which is how the source is cleared.
        plugin->setSidechainSourceID (keyTrack != nullptr ? keyTrack->itemID : te::EditItemID());

        // Routing is guessed only when a key was set and the plug-in has no wires yet, so wiring
        // that already exists is kept when just the source changes.
        if (keyTrack != nullptr && plugin->getNumWires() == 0)
            plugin->guessSidechainRouting();

        rebuildChainView (call);

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("sidechain", keyTrack != nullptr ? juce::var (keyTrack->getName()) : juce::var());
        return reply;
    }

    // Starts a scan and returns at once; the reply says it has started, not what it found. A
    // refusal from either way of starting it is passed on as the command's failure.
    juce::var scan (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const bool deep = call.boolArg ("deep", false);
        // The host has three possible answers: no value means it has no scanner window, an empty
        // text means the scan started, and any other text is the reason it did not.
        const auto shown = call.host.startPluginScan (deep);

        // A host without a scanner window (its answer none) leaves the scan to the session, which
        // runs it on its own.
        const auto refusal = shown.has_value() ? *shown : dawcore::pluginscan::start (call.session, deep);

        if (refusal.isNotEmpty())
            return Call::fail (refusal);

        call.host.snapshotOwed (false);
        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("started", true);
        reply.getDynamicObject()->setProperty ("note", shown.has_value()
                                                           ? "the scan runs in the scanner window; available_plugins holds what it "
                                                             "found once plugin_scan.scanning is false"
                                                           : "the scan runs in the background; available_plugins holds what it "
                                                             "found once it ends");
        return reply;
    }
}

namespace dawcmd
{
// The numbers are keys and follow no order: move and scan sit well away from the others. Changing
// one changes which command number reaches the function.
void registerPluginSessionCases (SessionCaseTable& table)
{
    using namespace plugin_session_commands_detail;
    table[10874] = add;
    table[10875] = remove;
    table[10876] = enable;
    table[11044] = move;
    table[10879] = setParam;
    table[11096] = params;
    table[10880] = setProgram;
    table[10881] = setSidechain;
    table[11102] = scan;
}
}
