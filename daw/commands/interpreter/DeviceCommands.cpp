// The built-in devices of a channel's chain as the window's commands: putting one on, taking
// one (or a whole EQ bank) off and moving devices to another channel. Adding and removing go
// through the dock's chain view, which reports its own edits. The switch and the placement
// are the session's (daw/commands/core/DeviceSessionCommands.cpp). Every change is one undo
// step.
#include "daw/commands/interpreter/DeviceCommandArgs.h"
#include "daw/core/DeviceOps.h"

#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/DeviceParamWrites.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/export/ExportBorrow.h"
#include "daw/session/DawTrackContents.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/PluginList.h"

#include <cmath>

namespace device_commands_detail
{
    using Call = DawComponent::CommandCall;
    namespace te = tracktion::engine;
    using namespace device_command_args;

    juce::String arrow()            { return juce::String::fromUTF8 (" \xe2\x86\x92 "); }
    juce::String rightQuote()       { return juce::String::fromUTF8 ("\xe2\x80\x99"); }

    /** A number as a reply text writes it: whole numbers without a decimal part. */
    juce::String numberText (double value)
    {
        return value == std::round (value) && std::abs (value) < 1.0e15 ? juce::String ((juce::int64) value) : juce::String (value);
    }

    /** A plug-in index argument as a whole number: false for a value that is no number. */
    bool indexArg (const Call& call, const char* name, int& out)
    {
        const auto value = call.args[name];

        if (! (value.isInt() || value.isInt64() || value.isDouble()) || ! std::isfinite ((double) value))
            return false;

        out = (int) juce::jlimit (-1.0e9, 1.0e9, (double) value);
        return true;
    }

    /** {"ok": true} and then the fields, in this order. */
    juce::var reply (std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);

        for (const auto& [name, value] : fields)
            o->setProperty (name, value);

        return juce::var (o);
    }

    /** The chain view is shown on the channel (it works on the channel it shows). */
    void focusChannel (DawComponent& window, const juce::String& track)
    {
        if (window.focusedNode != track)
            window.selectNode (track);
    }

    /** The window's refusal of any change of the chain the view shows; empty allows. */
    juce::String guardText (const DeviceChainView& view)
    {
        return view.addRefusal != nullptr ? view.addRefusal() : juce::String();
    }

    /** Reads the trimmed `track` and `device` of the command; the refusal: "no edit" without
        an edit (or, when it needs one, without the dock's chain view), else of the first
        argument missing ("<key> needs a track", with the channel forms when asked, or "<key>
        needs a device ..."); empty when the command may go on. */
    juce::String readTrackAndDevice (const Call& call, bool channelForms, bool needsView, juce::String& track, juce::String& device)
    {
        if (call.edit() == nullptr || (needsView && call.window.deviceView == nullptr))
            return "no edit";

        track = call.strArg ("track").trim();
        device = call.strArg ("device").trim();

        if (track.isEmpty())
            return call.key + " needs a track" + (channelForms ? ": a name, master, bus:<id> or return:<id>" : "");

        if (device.isEmpty())
            return call.key + " needs a device, e.g. \"comp\" or \"comp#1\"";

        return {};
    }

    //==============================================================================
    // device.add

    /** The fields a device takes by name: its knobs, then the word fields it has. */
    juce::String fieldNamesOf (const juce::String& type)
    {
        juce::StringArray names;

        for (const auto& spec : deviceParamSpecs (type))
            names.addIfNotAlreadyThere (spec.key);

        for (auto* word : { "shape", "channel", "band" })
            if (! deviceWordValues (type, word).isEmpty())
                names.addIfNotAlreadyThere (word);

        return names.joinIntoString (", ");
    }

    /** Writes the `params` of device.add into the new entry: words by their word list,
        numbers held by the clamp table (what was held goes into `applied`). The refusal,
        empty when every field went in. */
    juce::String writeAddParams (const juce::String& type, const juce::var& params, juce::var& entry, juce::DynamicObject& applied)
    {
        auto* fields = params.getDynamicObject();

        if (params.isArray() || fields == nullptr)
            return "params is an object of the device's own fields, e.g. {\"invert\": true}";

        const auto label = deviceLabel (type);

        for (const auto& field : fields->getProperties())
        {
            const auto name = field.name.toString();
            const auto& value = field.value;

            if (name.containsChar ('.'))
                return "give a field by its own name (\"" + name.fromLastOccurrenceOf (".", false, false)
                       + "\"), not with the device's: the device is `type`";

            if (const auto words = deviceWordValues (type, name); ! words.isEmpty())
            {
                const auto word = value.isString() ? value.toString().trim().toLowerCase() : juce::String();

                if (! words.contains (word))
                    return type + "'s " + name + " is one of " + words.joinIntoString ("|");

                writeWordParam (entry, type, 0, name, word);
                continue;
            }

            const auto* clamp = findDeviceParamClamp (type.toRawUTF8(), name.toRawUTF8());

            if (clamp == nullptr)
            {
                const auto known = fieldNamesOf (type);
                return label + " has no field \"" + name + "\"" + (known.isNotEmpty() ? " - its fields: " + known : juce::String());
            }

            double sent = 0.0;
            juce::String error;

            if (! deviceParamNumber (type, name, value, sent, error))
                return error;

            const double held = (double) clampDeviceParam (*clamp, (float) sent);

            if (std::abs (held - sent) > 1.0e-6 * juce::jmax (std::abs (sent), 1.0))
                applied.setProperty (name, held);

            if (type == "return_convolution" && name == "ir")
            {
                if (const auto* names = deviceValueNames (type, name); names != nullptr && juce::isPositiveAndBelow ((int) held, names->size()))
                    entry.getDynamicObject()->setProperty ("ir", (*names)[(int) held]);
            }
            else
            {
                writeParam (entry, name, held);
            }
        }

        return {};
    }

    /** The switches of the entry (fields whose default is a truth value) written as numbers
        become truth values again. */
    void restoreSwitches (const juce::String& type, juce::var& entry)
    {
        const auto defaults = defaultDeviceEntry (type);
        auto* object = entry.getDynamicObject();

        if (auto* fields = defaults.getDynamicObject(); fields != nullptr && object != nullptr)
            for (const auto& field : fields->getProperties())
                if (field.value.isBool() && ! object->getProperty (field.name).isBool())
                    object->setProperty (field.name, (double) object->getProperty (field.name) >= 0.5);
    }

    /** Where a new device goes: a new EQ band right after the EQ bank (its last eq, tilt or
        match_eq entry), anything else at the end (-1). */
    int insertPositionFor (const juce::String& type, const juce::var& chain, juce::String& bankAfter)
    {
        if (type != "eq")
            return -1;

        int last = -1;

        if (auto* entries = chain["entries"].getArray())
            for (int i = 0; i < entries->size(); ++i)
                if (const auto t = entries->getReference (i)["type"].toString(); t == "eq" || t == "tilt" || t == "match_eq")
                    last = i;

        if (last < 0)
            return -1;

        bankAfter = chain["entries"][last]["after"].toString();
        return last + 1;
    }

    juce::var deviceAdd (Call& call)
    {
        auto& window = call.window;
        auto* view = window.deviceView.get();

        if (call.edit() == nullptr || view == nullptr)
            return Call::fail ("no edit");

        juce::String track;
        auto* node = chainNodeArg (call, "track", track);

        if (track.isEmpty())
            return Call::fail ("device.add needs a track: a name, master, bus:<id> or return:<id>");

        if (node == nullptr)
            return Call::fail (noChainChannelText (window, track));

        const auto addable = DeviceChainView::addableTypesFor (track);
        const auto type = call.strArg ("type").trim();

        if (type.isEmpty())
            return Call::fail ("device.add needs a type - on " + track + ": " + addable.joinIntoString (", "));

        if (type == "arp")
            return Call::fail ("the Arpeggiator is a MIDI effect, not a chain device: track.set_arp");

        const auto label = deviceLabel (type);

        if (! addable.contains (type))
            return Call::fail (label + " can" + rightQuote() + "t live on " + track + " - devices that can: " + addable.joinIntoString (", "));

        if (auto refusal = window.frozenRefusalFor (track, "a device added to it"); refusal.isNotEmpty())
            return Call::fail (refusal);

        if (auto refusal = DeviceChainView::capacityRefusal (node->getChainVar(), type, 1, track); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto entry = defaultDeviceEntry (type);

        if (type == "eq")
        {
            writeParam (entry, "freq_hz", 1000.0);
            writeParam (entry, "gain_db", 0.0);
            writeParam (entry, "q", 1.0);

            entry.getDynamicObject()->setProperty ("shape", "peak");
        }

        auto* applied = new juce::DynamicObject();
        const juce::var appliedVar (applied);
        const bool hasParams = call.hasArg ("params");

        if (hasParams)
            if (auto refusal = writeAddParams (type, call.args["params"], entry, *applied); refusal.isNotEmpty())
                return Call::fail (refusal);

        restoreSwitches (type, entry);

        juce::String bankAfter;
        const int position = insertPositionFor (type, node->getChainVar(), bankAfter);
        const bool placed = call.hasArg ("after_plugin");
        int afterPlugin = -1;

        if (placed && ! indexArg (call, "after_plugin", afterPlugin))
            return Call::fail ("after_plugin is a plug-in's index, or -1 for ahead of every plug-in");

        if (placed && afterPlugin >= 0)
        {
            if (track == "master")
                return Call::fail ("the master's chain is not cut at a rack - its devices play ahead of every plug-in on it");

            auto* plugin = dawcore::devices::chainBreakAt (window.channelById (track), *node, afterPlugin);

            if (plugin == nullptr)
                return Call::fail ("after_plugin " + juce::String (afterPlugin) + " is not a rack or hosted plug-in on " + track
                                   + " - tracks[].plugins lists them, by index");

            entry.getDynamicObject()->setProperty ("after", plugin->itemID.toString());
        }
        else if (! placed && bankAfter.isNotEmpty())
        {
            entry.getDynamicObject()->setProperty ("after", bankAfter);
        }

        call.beginStep ("add " + label);
        focusChannel (window, track);

        int occurrence = -1;
        const bool masterGuard = call.agentTurn && track == "master";

        if (! view->insertDeviceEntries (type, { entry }, masterGuard, &occurrence, position))
            return Call::fail (label + " could not be added to " + track);

        if (auto* channel = window.channelById (track))
            window.syncChainTailsOn (*channel, true);

        auto out = reply ({ { "track", track }, { "type", type } });
        auto* o = out.getDynamicObject();

        if (placed && afterPlugin >= 0)
            o->setProperty ("after_plugin", afterPlugin);

        o->setProperty ("device", occurrence > 0 ? type + "#" + juce::String (occurrence) : type);
        o->setProperty ("occ", occurrence);

        if (applied->getProperties().size() > 0)
            o->setProperty ("applied", appliedVar);

        const bool targetGiven = hasParams && call.args["params"].hasProperty ("target_lufs_i");

        if (type == "limiter" && track == "master" && ! targetGiven)
        {
            const double target = entry.hasProperty ("target_lufs_i") ? (double) entry["target_lufs_i"] : -14.0;
            o->setProperty ("target_lufs_i", target);
            o->setProperty ("note", "this limiter carries the default loudness target, target_lufs_i " + numberText (target)
                                        + ": the master is brought to that loudness - make-up gain for a quieter mix (turned up "
                                          "into the limiter), a cut for a louder one - so a level change ahead of it is undone. "
                                          "For a ceiling alone, set limiter.target_lufs_i to the loudness the mix has now "
                                          "(mix.measure reads it)");
        }

        call.host.statusNow ("added " + label + arrow() + track);
        return out;
    }

    //==============================================================================
    // device.remove

    juce::var deviceRemove (Call& call)
    {
        auto& window = call.window;
        juce::String track, device;

        if (auto refusal = readTrackAndDevice (call, true, true, track, device); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto* view = window.deviceView.get();

        auto* node = window.nodeForTrack (track);

        if (node == nullptr)
            return Call::fail ("there is no channel named '" + track + "'");

        DeviceAddress address;

        if (! parseDeviceAddress (device, address))
            return Call::fail (addressFormRefusal (device));

        const auto before = Call::chainDeviceRefs (*node);
        const int count = entriesOfType (node->getChainVar(), address.type);

        if (address.occurrence >= count)
            return Call::fail (track + " has no " + device + " (its devices: "
                               + (before.isEmpty() ? juce::String ("none") : before.joinIntoString (", ")) + ")");

        if (auto refusal = window.frozenRefusalFor (track, "a device removed from it"); refusal.isNotEmpty())
            return Call::fail (refusal);

        const auto label = deviceLabel (address.type);
        call.beginStep ("remove " + label);
        focusChannel (window, track);

        if (address.wholeBank)
        {
            if (! view->removeWholeBandDevice (address.type))
                return Call::fail (guardText (*view).isNotEmpty() ? guardText (*view) : label + " could not be removed from " + track);
        }
        else
        {
            view->removeDevice (address.type, address.occurrence, true);
        }

        const auto left = Call::chainDeviceRefs (*node);

        if (before.size() - left.size() != (address.wholeBank ? count : 1))
        {
            const auto guard = guardText (*view);
            return Call::fail (label + " could not be removed from " + track + (guard.isNotEmpty() ? " - " + guard : juce::String()));
        }

        juce::Array<juce::var> leftList;

        for (const auto& ref : left)
            leftList.add (ref);

        call.host.statusNow ("removed " + label + " from " + track);
        return reply ({ { "track", track },
                        { "removed", address.wholeBank ? address.type + " (" + juce::String (count) + " bands)" : device },
                        { "left", leftList } });
    }

    //==============================================================================
    // device.move_to_track

    juce::var deviceMoveToTrack (Call& call)
    {
        const auto type = call.strArg ("type").trim();
        int occurrence = -1;

        if (call.hasArg ("occ") && ! indexArg (call, "occ", occurrence))
            occurrence = -1;

        int rides = 0, bands = 0;

        if (const auto refusal = call.window.moveDeviceToTrack (type, occurrence, call.strArg ("from").trim(),
                                                                 call.strArg ("to").trim(), call.boolArg ("copy", false), &rides, &bands);
            refusal.isNotEmpty())
            return Call::fail (refusal);

        auto out = reply ({ { "rides_moved", rides } });

        if (isBankType (type))
        {
            out.getDynamicObject()->setProperty ("bands_moved", bands);
            out.getDynamicObject()->setProperty ("note", "the whole " + deviceLabel (type) + " went in this call - every band");
        }

        return out;
    }
}

namespace dawcmd
{
void registerDeviceCases (CaseTable& table)
{
    using namespace device_commands_detail;
    table[11094] = deviceAdd;
    table[11099] = deviceRemove;
    table[11001] = deviceMoveToTrack;
}
}
