// The knobs of the built-in devices on a channel's chain, and the tracks that key a channel's
// Duck and Auto Filter. Each change is one named undo step on the chain plug-in, reported to
// the brain once, in the words below: the node's own reports are held while these commands
// hand it a new chain.
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/commands/interpreter/DeviceCommandArgs.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/ChainParams.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceParamClamps.h"
#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceParamWrites.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

#include <cmath>
#include <vector>

namespace device_param_fields_detail
{
    /** The fields of a device a write can set: its number fields, then the others its
        stored entry holds. */
    juce::String deviceParamFieldsOf (const juce::String& type, const juce::var& entry)
    {
        juce::StringArray names;

        for (const auto& row : kDeviceParamClamps)
            if (type == row.type)
                names.addIfNotAlreadyThere (row.param);

        if (auto* object = entry.getDynamicObject())
            for (const auto& p : object->getProperties())
                if (p.name.toString() != "type" && ! p.value.isObject() && ! p.value.isArray())
                    names.addIfNotAlreadyThere (p.name.toString());

        return names.joinIntoString (", ");
    }
}

namespace device_param_commands_detail
{
    using Call = DawComponent::CommandCall;
    namespace te = tracktion::engine;

    constexpr int deviceSetId = 11043;
    /** How many triggers a key's chain of triggers is followed before it counts as no loop. */
    constexpr int mostTriggerSteps = 64;

    using device_command_args::escaped;

    /** The co-edit of one reported parameter edit on a channel. */
    juce::String doorCoedit (const ParamPersistDoor& door, const juce::String& channel)
    {
        return "/api/" + door.verb + "?" + (door.stemScoped ? "stem=" + escaped (channel) + "&" : juce::String()) + door.query;
    }

    /** The set value was held away from the sent one. */
    bool wasHeld (double sent, double set)
    {
        return std::abs (set - sent) > 1.0e-6 * juce::jmax (std::abs (sent), 1.0);
    }

    /** The channel a comp plays on for a write into it: the word of a channel write to the
        same comp in this call, else the entry's own "channel" ("stereo" without one). */
    juce::String compChannelFor (const juce::var& entry, const std::vector<DeviceParamWrite>& writes,
                                 const std::vector<juce::var>& entries)
    {
        for (size_t i = 0; i < writes.size(); ++i)
            if (writes[i].type == "comp" && writes[i].field == "channel" && writes[i].isWord()
                && entries[i].getDynamicObject() == entry.getDynamicObject())
                return writes[i].word;

        const auto own = entry.getProperty ("channel", {}).toString();
        return own.isNotEmpty() ? own : juce::String ("stereo");
    }

    juce::var jsonArray (const juce::StringArray& texts)
    {
        juce::Array<juce::var> list;

        for (const auto& t : texts)
            list.add (t);

        return list;
    }

    //==============================================================================
    juce::var deviceSet (Call& call)
    {
        auto& window = call.window;

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        juce::String error;
        auto writes = deviceParamWrites (call.args, error);

        if (writes.empty())
            return Call::fail (error.isNotEmpty() ? error
                                                  : juce::String ("device.set needs target + value, or params {\"comp.threshold_db\": -20}"));

        const auto track = call.strArg ("track");

        if (track.isEmpty())
            return Call::fail ("device.set needs a track");

        auto* node = window.nodeForTrack (track);

        if (node == nullptr)
            return Call::fail ("no device chain on " + track);

        // Every write finds its entry in a copy, which goes back as one step.
        auto chain = node->getChainVar();
        std::vector<juce::var> entries;

        if (! resolveDeviceWrites (chain, writes, entries, error))
            return Call::fail (error + " on " + track);

        std::vector<double> sent;

        for (const auto& w : writes)
            sent.push_back (w.value);

        if (! clampDeviceWrites (writes, error))
        {
            // A field the device does not have: the refusal names the ones it has.
            for (size_t i = 0; i < writes.size() && i < entries.size(); ++i)
                if (! writes[i].isWord() && findDeviceParamClamp (writes[i].type.toRawUTF8(), writes[i].field.toRawUTF8()) == nullptr)
                    if (const auto fields = device_param_fields_detail::deviceParamFieldsOf (writes[i].type, entries[i]); fields.isNotEmpty())
                        return Call::fail (error + " on " + track + " - its fields: " + fields);

            return Call::fail (error + " on " + track);
        }

        // The assistant ducks by at most 12 dB.
        if (call.agentTurn)
            for (auto& w : writes)
                if (w.type == "duck" && w.field == "mix" && ! w.isWord())
                    w.value = juce::jmin (w.value, storedids::duckMixDefault);

        const juce::String nothingChanged ("; nothing was changed");

        for (size_t i = 0; i < writes.size(); ++i)
        {
            const auto& w = writes[i];

            if (w.type == "limiter" && w.field == "target_lufs_i" && track != "master")
                return Call::fail (w.target + " on " + track + ": a limiter's loudness target is the master's - on a track the "
                                   "limiter is a ceiling only" + nothingChanged);

            if (w.type == "comp" && (w.field.startsWith ("mid_") || w.field.startsWith ("side_")))
                if (const auto channel = compChannelFor (entries[i], writes, entries); channel != "mid" && channel != "side")
                    return Call::fail (w.target + " on " + track + ": this compressor is Stereo, and a mid_ / side_ value plays "
                                       "only on a Mid or Side compressor - set its plain field (comp."
                                       + w.field.fromFirstOccurrenceOf ("_", false, false)
                                       + "), or propose the comp with channel mid or side" + nothingChanged);

            if (w.type == "gain" && w.field == "gain_db")
                if (auto refusal = window.frozenRefusalFor (track, "a new level"); refusal.isNotEmpty())
                    return Call::fail (refusal);
        }

        // What drives each knob: a modulator would overwrite the value every block.
        juce::StringArray laneTargets, macroTargets;
        std::vector<std::pair<juce::String, double>> macroValues;

        for (const auto& w : writes)
        {
            juce::String driving;
            const auto by = node->drivenBy (w.type, w.occurrence, w.field, driving);

            if (by == "modulator")
                return Call::fail (w.target + " on " + track + " is driven by a modulator, which sets it every block - a value set "
                                   "here would not play. Its resting value is the modulator's center: modifier.add {track, "
                                   "target, center} moves it, modifier.clear {track, target} frees the knob");

            if (by == "lane")
            {
                laneTargets.addIfNotAlreadyThere (driving);
            }
            else if (by == "macro")
            {
                if (! macroTargets.contains (driving))
                {
                    macroTargets.add (driving);
                    macroValues.emplace_back (driving, w.value);
                }
            }
        }

        const int count = (int) writes.size();
        call.beginStep (count == 1 ? "device " + writes.front().target : "device " + juce::String (count) + " params");

        // Words first (a comp's channel seeds its halves before a value lands in one), then numbers.
        juce::StringArray targets, coedits;
        const bool rackChannel = track.startsWith ("rack:");

        for (size_t i = 0; i < writes.size(); ++i)
            if (const auto& w = writes[i]; w.isWord())
            {
                coedits.add (doorCoedit (writeWordParam (entries[i], w.type, w.occurrence, w.field, w.word), track));
                targets.add (w.target);
            }

        for (size_t i = 0; i < writes.size(); ++i)
            if (const auto& w = writes[i]; ! w.isWord())
            {
                seedNestedWrite (entries[i], w.type, w.field);
                writeParam (entries[i], w.field, w.value);
                coedits.add (doorCoedit (paramPersistDoor (track, w.type, w.occurrence, w.field, w.value), track));
                targets.add (w.target);
            }

        {
            // This command reports its writes itself, once each.
            const te::MonitorChainPlugin::ChainReportHold quiet (*node);
            node->setChainUndoable (chain);
        }

        if (rackChannel)
            call.edit()->markAsChanged();
        else
            for (const auto& coedit : coedits)
                window.queueCoedit (coedit, true);

        for (const auto& target : laneTargets)
            node->setTargetOverridden (target, true);

        for (const auto& [target, value] : macroValues)
        {
            auto* point = new juce::DynamicObject();
            point->setProperty ("t_s", 0.0);
            point->setProperty ("value", value);
            node->writeAutomation (target, juce::Array<juce::var> { juce::var (point) }, te::MonitorChainPlugin::LaneWrite::wholeLane,
                                   nullptr, true);
        }

        if (window.deviceView != nullptr && window.focusedNode == track)
            window.deviceView->scheduleRebuild();

        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("target", writes.front().target);

        if (count >= 2)
            o->setProperty ("targets", jsonArray (targets));

        auto* applied = new juce::DynamicObject();

        for (size_t i = 0; i < writes.size(); ++i)
            if (! writes[i].isWord() && wasHeld (sent[i], writes[i].value))
                applied->setProperty (juce::Identifier (writes[i].target), writes[i].value);

        const juce::var appliedVar (applied);

        if (! applied->getProperties().isEmpty())
        {
            o->setProperty ("applied", appliedVar);
            o->setProperty ("applied_note", "held to the parameter's range (or its nearest step, or - a Duck's mix - the agent's 12 dB): "
                                            "`applied` is the value that was set and plays, not the one sent");
        }

        if (! macroTargets.isEmpty())
        {
            o->setProperty ("under_macro", jsonArray (macroTargets));
            o->setProperty ("macro_note", juce::String (macroTargets.size() == 1 ? "a rack macro is mapped to this knob"
                                                                                  : "rack macros are mapped to these knobs")
                                              + ": the value set here holds until the macro next moves (rack.macro_set), which "
                                                "takes the knob over again");
        }

        if (! laneTargets.isEmpty())
        {
            o->setProperty ("overrode_lane", jsonArray (laneTargets));
            o->setProperty ("note", juce::String (laneTargets.size() == 1 ? "this parameter has" : "these parameters have")
                                        + " automation: the value set here holds and the lane is overridden until "
                                          "automation.reenable (or edit the lane with automation.write / automation.clear)");
        }

        return juce::var (o);
    }

    //==============================================================================
    /** A key that names no trigger: empty, "none" or "off" in any case, or "master". */
    bool clearsTrigger (const juce::String& key)
    {
        return key.isEmpty() || key.equalsIgnoreCase ("none") || key.equalsIgnoreCase ("off") || key == "master";
    }

    /** The words of one key command's refusals of a trigger. */
    struct KeyWords
    {
        juce::String prefix;    // "duck.set_key: "
        juce::String selfKey;   // the refusal of a channel keyed from itself
        juce::String device;    // "Duck", "Auto Filter"
        juce::String type;      // "duck", "auto_filter"
    };

    /** The refusal of `key` as the trigger of `channel`'s device; empty when it may key it. */
    juce::String triggerRefusal (DawComponent& window, te::MonitorChainPlugin& node, const juce::String& channel,
                                 const juce::String& key, const KeyWords& words)
    {
        if (key == channel)
            return words.prefix + words.selfKey;

        // A bus or a return is never found as a track: it is named for what it is.
        if (window.trackById (key) == nullptr && dawsession::isAgentTrack (window.channelById (key)))
            return words.prefix + "the trigger must be a track, not a bus or return";

        if (window.trackById (key) == nullptr || window.nodeForTrack (key) == nullptr)
            return words.prefix + "no track '" + key + "' to trigger from";

        // Two channels may not key each other, however many triggers lie between them.
        auto current = key;

        for (int step = 0; step < mostTriggerSteps; ++step)
        {
            auto* keyed = window.nodeForTrack (current);
            const auto next = keyed != nullptr ? keyed->getTriggerStemId() : juce::String();

            if (next.isEmpty())
                break;

            if (next == channel)
                return words.prefix + "'" + key + "' already listens to '" + channel
                       + "' - two tracks cannot trigger each other; clear that trigger first";

            current = next;
        }

        juce::String otherType;

        if (const auto other = node.triggerConflict (words.type, key, otherType); other.isNotEmpty())
        {
            const auto otherLabel = deviceLabel (otherType);
            return words.prefix + "'" + channel + "' already listens to '" + other + "' (its " + otherLabel
                   + ") - a track has one trigger: key the " + words.device + " from '" + other + "' too, or change the "
                   + otherLabel + "'s first";
        }

        return {};
    }

    /** A number argument as a finite double; false for anything else (a truth value included). */
    bool finiteNumber (const juce::var& value, double& out)
    {
        return ! value.isBool() && deviceParamValue (value, out) && std::isfinite (out);
    }

    bool isWhole (double value)
    {
        return std::abs (value - std::round (value)) <= 1.0e-9;
    }

    /** The first bad one of the Duck's settings the call gives, as its refusal; empty when
        every one given is fine. */
    juce::String duckSettingsRefusal (const Call& call)
    {
        const juce::String prefix ("duck.set_key: "), tail ("; nothing was changed");
        double number = 0.0;

        if (call.hasArg ("mix"))
            if (const auto& mix = *call.arg ("mix"); ! finiteNumber (mix, number) || number < 0.0 || number > 1.0)
                return prefix + "mix is " + "a number from 0 to 1" + tail;

        if (call.hasArg ("curve"))
            if (const auto& curve = *call.arg ("curve"); ! finiteNumber (curve, number) || ! isWhole (number) || number < 1.0 - 1.0e-9
                                                         || number > 16.0 + 1.0e-9)
                return prefix + "curve is a whole number from 1 to 16" + tail;

        if (call.hasArg ("length"))
        {
            const auto& length = *call.arg ("length");
            const auto word = length.isString() ? length.toString().trim() : juce::String();
            const bool named = juce::StringArray { "1/8", "1/4", "1/2", "1/1" }.contains (word);

            if (! named && (! finiteNumber (length, number) || ! isWhole (number) || number < -1.0e-9 || number > 3.0 + 1.0e-9))
                return prefix + "length is " + "one of 1/8, 1/4, 1/2, 1/1" + tail;
        }

        return {};
    }

    /** After a key change: the sidechains follow the triggers, the change is reported and
        shown, and the chain views look again. */
    void keyChanged (Call& call, const juce::String& coedit, const juce::String& status)
    {
        auto& window = call.window;
        window.wireDuckSidechains();
        window.queueCoedit (coedit, true);

        if (auto* edit = call.edit())
            edit->markAsChanged();

        call.host.statusNow (status);
        window.vcaChainsChanged = true;
    }

    juce::var duckSetKey (Call& call)
    {
        auto& window = call.window;
        const auto stem = call.strArg ("stem");

        if (stem.isEmpty())
            return Call::fail ("duck.set_key needs a stem");

        const auto asked = call.strArg ("key").trim();
        const auto key = clearsTrigger (asked) ? juce::String() : asked;
        auto* node = window.nodeForTrack (stem);

        if (node == nullptr)
            return Call::fail ("duck.set_key: no track '" + stem + "'");

        if (key.isNotEmpty())
            if (auto refusal = triggerRefusal (window, *node, stem, key,
                                               { "duck.set_key: ", "a track cannot trigger its own duck", "Duck", "duck" });
                refusal.isNotEmpty())
                return Call::fail (refusal);

        if (auto refusal = duckSettingsRefusal (call); refusal.isNotEmpty())
            return Call::fail (refusal);

        if (call.edit() != nullptr)
            call.beginStep ("duck trigger");

        auto setKey = [&window, &stem, &key]
        {
            auto* keyed = window.nodeForTrack (stem);

            if (keyed == nullptr)
                return false;

            // The key change is reported below in its own words.
            const te::MonitorChainPlugin::ChainReportHold quiet (*keyed);
            return keyed->setDuckKeyStemId (key);
        };

        bool ceiling = false;

        if (! setKey())
        {
            // Nothing to clear on a channel without a Duck.
            if (key.isEmpty())
                return Call::ok();

            if (window.deviceView == nullptr)
                return Call::fail ("duck.set_key: '" + stem + "' has no Duck device to key");

            // The dock adds the Duck (and reports it); the assistant's focus stays where it was.
            const auto focusedBefore = window.focusedNode;

            if (window.focusedNode != stem)
                window.selectNode (stem);

            window.deviceView->addDevice ("duck");
            window.deviceView->flushPendingCoedits();

            if (call.agentTurn && focusedBefore != stem && focusedBefore.isNotEmpty()
                && (focusedBefore == "master" || window.channelById (focusedBefore) != nullptr))
                window.selectNode (focusedBefore);

            if (! setKey())
                return Call::fail ("duck.set_key: could not add a Duck device to '" + stem + "'");

            ceiling = call.agentTurn && ! call.hasArg ("mix");
        }

        if (key.isNotEmpty() && (call.hasArg ("mix") || call.hasArg ("curve") || call.hasArg ("length") || ceiling))
        {
            auto* params = new juce::DynamicObject();

            if (call.hasArg ("mix"))
                params->setProperty ("duck.mix", *call.arg ("mix"));
            else if (ceiling)
                params->setProperty ("duck.mix", storedids::duckMixDefault);

            if (call.hasArg ("curve"))
                params->setProperty ("duck.curve", *call.arg ("curve"));

            if (call.hasArg ("length"))
                params->setProperty ("duck.length", *call.arg ("length"));

            auto* args = new juce::DynamicObject();
            args->setProperty ("track", stem);
            args->setProperty ("params", juce::var (params));

            if (auto reply = window.invokeCommand (deviceSetId, juce::var (args)); ! (bool) reply.getProperty ("ok", false))
                return reply;
        }

        keyChanged (call, "/api/set_duck?stem=" + escaped (stem) + "&key=" + (key.isNotEmpty() ? escaped (key) : juce::String ("none")),
                    key.isNotEmpty() ? stem + " ducks under " + key : stem + ": duck trigger cleared");
        return Call::ok();
    }

    juce::var autoFilterSetKey (Call& call)
    {
        auto& window = call.window;
        const auto track = call.strArg ("track").isNotEmpty() ? call.strArg ("track") : call.strArg ("stem");

        if (track.isEmpty())
            return Call::fail ("auto_filter.set_key needs a track");

        if (! call.hasArg ("key"))
            return Call::fail ("auto_filter.set_key needs key: the track whose level drives the filter, or \"none\" for its own input");

        const auto asked = call.strArg ("key").trim();
        const auto key = clearsTrigger (asked) ? juce::String() : asked;
        auto* node = window.nodeForTrack (track);

        if (node == nullptr)
            return Call::fail ("auto_filter.set_key: no track '" + track + "'");

        if (! node->hasDevice ("auto_filter"))
            return Call::fail ("auto_filter.set_key: '" + track + "' has no Auto Filter - add one first (device.add {track: \"" + track
                               + "\", type: \"auto_filter\"})");

        if (key.isNotEmpty())
            if (auto refusal = triggerRefusal (window, *node, track, key,
                                               { "auto_filter.set_key: ",
                                                 "a track cannot be its own trigger - \"none\" makes the filter follow its own input",
                                                 "Auto Filter", "auto_filter" });
                refusal.isNotEmpty())
                return Call::fail (refusal);

        if (call.edit() != nullptr)
            call.beginStep ("auto filter trigger");

        {
            const te::MonitorChainPlugin::ChainReportHold quiet (*node);

            if (! node->setKeyStemId ("auto_filter", key))
                return Call::fail ("auto_filter.set_key: '" + track + "' has no Auto Filter");
        }

        const auto shown = key.isNotEmpty() ? key : juce::String ("none");
        keyChanged (call, "/api/set_key?type=auto_filter&stem=" + escaped (track) + "&key=" + (key.isNotEmpty() ? escaped (key) : shown),
                    key.isNotEmpty() ? track + "'s Auto Filter follows " + key : track + ": the Auto Filter follows its own input");

        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        o->setProperty ("track", track);
        o->setProperty ("key", shown);
        return juce::var (o);
    }
}

namespace dawcmd
{
void registerDeviceParamCases (CaseTable& table)
{
    using namespace device_param_commands_detail;
    table[deviceSetId] = deviceSet;
    table[10832] = duckSetKey;
    table[11097] = autoFilterSetKey;
}
}
