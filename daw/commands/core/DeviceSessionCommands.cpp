// The device-chain commands a session runs on its own: putting a device on, switching one on
// or off, placing devices after a rack or hosted plug-in, setting their knobs and words, and the
// tracks that key a Duck (a channel without one gets one) and an Auto Filter. Each change is one named undo step on the channel's chain plug-in,
// told to the brain once, in the words below: the node's own reports are held while these
// commands hand it a new chain.
#include "daw/commands/core/DeviceArgs.h"
#include "daw/core/brain/CoeditQueue.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/DeviceMoves.h"
#include "daw/core/DeviceOps.h"
#include "daw/core/Session.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/ChainInsert.h"
#include "daw/devices/ChainParams.h"
#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceParamClamps.h"
#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceParamWrites.h"
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"

#include <cmath>
#include <vector>

namespace device_session_commands_detail
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;
    using namespace deviceargs;

    // Gives null for an id without a device chain, so a caller tests the result before using it.
    te::DeviceChainPlugin* chainOf (Call& call, const juce::String& id)
    {
        return dawcore::devices::chainNode (call.session.tracks(), id);
    }

    juce::var jsonArray (const juce::StringArray& texts)
    {
        juce::Array<juce::var> list;

        for (const auto& t : texts)
            list.add (t);

        return list;
    }

    // The characters are spelled as UTF-8 bytes, so the text does not depend on the encoding the
    // source is compiled in.
    juce::String arrow()            { return juce::String::fromUTF8 (" \xe2\x86\x92 "); }
    juce::String rightQuote()       { return juce::String::fromUTF8 ("\xe2\x80\x99"); }

    /** A number as a reply text writes it: whole numbers without a decimal part. */
    juce::String numberText (double value)
    {
        // -14.0 becomes "-14" and -13.5 stays "-13.5". The size limit keeps the cast within the
        // range of a 64-bit integer, and a NaN fails the first comparison and so is not cast.
        return value == std::round (value) && std::abs (value) < 1.0e15 ? juce::String ((juce::int64) value) : juce::String (value);
    }

    //==============================================================================
    // device.add

    /** The fields a device takes by name: its knobs, then the word fields it has. */
    juce::String fieldNamesOf (const juce::String& type)
    {
        juce::StringArray names;

        // A key can stand in more than one spec, or be both a knob and a word field; it is listed
        // once, at its first place.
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
        // Fields go into `entry` as they are read, so a refusal halfway leaves it partly written.
        // That does no harm as long as the caller drops the entry on a refusal, as deviceAdd does
        // by returning before it inserts.
        auto* fields = params.getDynamicObject();

        if (params.isArray() || fields == nullptr)
            return "params is an object of the device's own fields, e.g. {\"invert\": true}";

        const auto label = deviceLabel (type);

        for (const auto& field : fields->getProperties())
        {
            const auto name = field.name.toString();
            const auto& value = field.value;

            // "comp.ratio" is refused with the hint "ratio", the text after the last dot.
            // device.set takes the dotted form; here the type is already given by its own
            // argument.
            if (name.containsChar ('.'))
                return "give a field by its own name (\"" + name.fromLastOccurrenceOf (".", false, false)
                       + "\"), not with the device's: the device is `type`";

            // Words are looked up ahead of numbers, so a field with a word list does not reach the
            // clamp table.
            if (const auto words = deviceWordValues (type, name); ! words.isEmpty())
            {
                // Case and surrounding blanks are forgiven: " Peak " matches "peak". A value that
                // is not text becomes an empty word, so a number cannot match a listed word.
                const auto word = value.isString() ? value.toString().trim().toLowerCase() : juce::String();

                if (! words.contains (word))
                    return type + "'s " + name + " is one of " + words.joinIntoString ("|");

                // The result is ignored here. device.set turns the same call's result into a
                // co-edit, while a new device is reported through its insertion.
                writeWordParam (entry, type, 0, name, word);
                continue;
            }

            const auto* clamp = findDeviceParamClamp (type.toRawUTF8(), name.toRawUTF8());

            // For a number, having a row in the clamp table is what makes a field exist, so an
            // unknown name ends here with the list of known ones.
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

            // The clamp works in float, so 0.1 comes back about 1.5e-9 off. That is under the
            // tolerance of 1e-6 and is not reported, whereas 30 held to 20 is. The tolerance grows
            // with the value sent, since float rounding does too.
            if (std::abs (held - sent) > 1.0e-6 * juce::jmax (std::abs (sent), 1.0))
                applied.setProperty (name, held);

            // The impulse is stored by name, not by number: a held value of 1 stores the second
            // name of the list. A number outside the list leaves the entry's default in place.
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
        // The default entry serves as the type description: a field that is a truth value there
        // must be one in the new entry as well. This has to run after the numbers are written,
        // since they are what replaces the truth values.
        const auto defaults = defaultDeviceEntry (type);
        auto* object = entry.getDynamicObject();

        // A switch sent as 1 becomes true and one sent as 0 becomes false, with 0.5 as the border.
        // Fields that are still truth values are left alone.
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

        // The last match wins: in a chain of comp, eq, tilt, reverb the loop ends with 2 and the
        // function returns 3, which puts the new band between the tilt and the reverb.
        if (auto* entries = chain["entries"].getArray())
            for (int i = 0; i < entries->size(); ++i)
                if (const auto t = entries->getReference (i)["type"].toString(); t == "eq" || t == "tilt" || t == "match_eq")
                    last = i;

        if (last < 0)
            return -1;

        // The bank's own place is handed back too, so that the new band can be put after the same
        // plug-in. `bankAfter` is left untouched when there is no bank, and it is empty when the
        // bank follows no plug-in.
        bankAfter = chain["entries"][last]["after"].toString();
        return last + 1;
    }

    // The entry is finished in full before the undo step opens: type and capacity are checked,
    // defaults and params are written, switches are restored and the place is settled. A refusal
    // on that way leaves the chain and the undo history as they were.
    juce::var deviceAdd (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        auto& tracks = call.session.tracks();
        const auto track = call.strArg ("track").trim();
        auto* node = track.isNotEmpty() ? chainOf (call, track) : nullptr;

        if (track.isEmpty())
            return Call::fail ("device.add needs a track: a name, master, bus:<id> or return:<id>");

        if (node == nullptr)
            return Call::fail (dawcore::devices::noChainChannelText (tracks, track));

        // What can be added depends on the channel, so the list is fetched per track and reused in
        // the refusals below.
        const auto addable = chaininsert::addableTypes (track);
        const auto type = call.strArg ("type").trim();

        if (type.isEmpty())
            return Call::fail ("device.add needs a type - on " + track + ": " + addable.joinIntoString (", "));

        // Answered ahead of the general check, so the caller is sent to the command that does the
        // job instead of getting a list of other devices.
        if (type == "arp")
            return Call::fail ("the Arpeggiator is a MIDI effect, not a chain device: track.set_arp");

        const auto label = deviceLabel (type);

        if (! addable.contains (type))
            return Call::fail (label + " can" + rightQuote() + "t live on " + track + " - devices that can: " + addable.joinIntoString (", "));

        if (auto refusal = dawcore::devices::frozenRefusal (tracks, track, "a device added to it"); refusal.isNotEmpty())
            return Call::fail (refusal);

        // Asks for room for one more entry against the chain as it is now.
        if (auto refusal = chaininsert::capacityRefusal (node->getChainVar(), type, 1, track); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto entry = defaultDeviceEntry (type);

        // A new band starts flat: a peak at 1000 Hz with 0 dB of gain and a q of 1. These are
        // written before the params, so a field given in the call replaces its value here.
        if (type == "eq")
        {
            writeParam (entry, "freq_hz", 1000.0);
            writeParam (entry, "gain_db", 0.0);
            writeParam (entry, "q", 1.0);

            entry.getDynamicObject()->setProperty ("shape", "peak");
        }

        auto* applied = new juce::DynamicObject();
        // The var takes ownership of the counted object at once, so it is freed on an early return
        // as well. `applied` stays usable for as long as this var lives.
        const juce::var appliedVar (applied);
        const bool hasParams = call.hasArg ("params");

        if (hasParams)
            if (auto refusal = writeAddParams (type, call.args["params"], entry, *applied); refusal.isNotEmpty())
                return Call::fail (refusal);

        restoreSwitches (type, entry);

        juce::String bankAfter;
        const int position = insertPositionFor (type, node->getChainVar(), bankAfter);
        // An absent after_plugin and an explicit -1 differ: -1 puts the device ahead of every
        // plug-in, while leaving it out lets a new EQ band follow its bank.
        const bool placed = call.hasArg ("after_plugin");
        int afterPlugin = -1;

        if (placed && ! indexArg (call, "after_plugin", afterPlugin))
            return Call::fail ("after_plugin is a plug-in's index, or -1 for ahead of every plug-in");

        if (placed && afterPlugin >= 0)
        {
            // The master is refused for a real index only; -1 names the place its devices have
            // anyway and passes.
            if (track == "master")
                return Call::fail ("the master's chain is not cut at a rack - its devices play ahead of every plug-in on it");

            auto* plugin = dawcore::devices::chainBreakAt (tracks.channelById (track), *node, afterPlugin);

            if (plugin == nullptr)
                return Call::fail ("after_plugin " + juce::String (afterPlugin) + " is not a rack or hosted plug-in on " + track
                                   + " - tracks[].plugins lists them, by index");

            // The plug-in's item ID is stored, not its index, so the place still points at the
            // same plug-in after others are added or removed.
            entry.getDynamicObject()->setProperty ("after", plugin->itemID.toString());
        }
        else if (! placed && bankAfter.isNotEmpty())
        {
            // Without this a band added to a bank that sits after a rack would share the list
            // position but not the place in the signal path.
            entry.getDynamicObject()->setProperty ("after", bankAfter);
        }

        call.beginStep ("add " + label);
        call.host.showChannel (track);

        int occurrence = -1;
        // The guard is asked for on the assistant's turn and on the master; a user's own add goes
        // in without it.
        const bool masterGuard = call.agentTurn && track == "master";

        // The insertion puts the occurrence the device got into `occurrence`. On a refusal the
        // detailed reason goes to the status line and the reply carries a shorter text.
        if (auto refusal = chaininsert::insertEntries (dawcore::devices::insertTarget (*node, track, call.host), track, type, { entry },
                                                      masterGuard, &occurrence, position);
            refusal.isNotEmpty())
        {
            call.host.statusNow (refusal);
            return Call::fail (label + " could not be added to " + track);
        }

        // Comes after the insertion because it works from the chain as it now stands. A track that
        // channelById does not find skips it.
        if (auto* channel = tracks.channelById (track))
            dawcore::devices::syncChainTails (*channel, true, call.host);

        call.host.devicesChanged (track);

        auto out = okReply ({ { "track", track }, { "type", type } });
        auto* o = out.getDynamicObject();

        if (placed && afterPlugin >= 0)
            o->setProperty ("after_plugin", afterPlugin);

        // The address counts from 0 and the first of its type goes without a number: occurrence 0
        // is "comp", occurrence 2 is "comp#2".
        o->setProperty ("device", occurrence > 0 ? type + "#" + juce::String (occurrence) : type);
        o->setProperty ("occ", occurrence);

        if (applied->getProperties().size() > 0)
            o->setProperty ("applied", appliedVar);

        // Read from the call's params, not from the entry: the entry can hold a default target, so
        // it cannot tell whether the caller chose one.
        const bool targetGiven = hasParams && call.args["params"].hasProperty ("target_lufs_i");

        if (type == "limiter" && track == "master" && ! targetGiven)
        {
            // The entry's own default is reported, and -14 stands in when the entry has no such
            // field.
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
    // device.enable

    /** The co-edit of a switch: the strip width of a track, else the device's switch; none
        for a rack chain. */
    juce::String enableCoedit (const juce::String& track, const juce::String& type, int occurrence, bool on)
    {
        // An empty text means there is nothing to report, and deviceEnable then sends no co-edit.
        if (track.startsWith ("rack:"))
            return {};

        // The channel-strip form has no occurrence, since it names the strip and not a device in
        // the chain. On the master and on returns a Width is an ordinary device and is reported in
        // the form below.
        if (type == "width" && track != "master" && ! track.startsWith ("return:"))
            return "/api/set_stem?width_on=" + juce::String (on ? "1" : "0") + "&stem=" + escaped (track);

        return "/api/device_enabled?device_type=" + escaped (type) + "&occurrence=" + juce::String (occurrence)
               + "&enabled=" + (on ? "true" : "false") + "&stem=" + escaped (track);
    }

    // Finds the entry in the chain the node hands out, flips its flag there and gives the whole
    // chain back as one step. Without `on` the call toggles; a switch that is already where it
    // should be opens no step.
    juce::var deviceEnable (Call& call)
    {
        juce::String track, device;

        if (auto refusal = readTrackAndDevice (call, track, device); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto* node = chainOf (call, track);

        // Anything after "#" that is no number reads as the first.
        const int hash = device.indexOfChar ('#');
        // "comp#1" splits into "comp" and 1, and "comp" alone means occurrence 0. With the "#" in
        // first place there is no type ahead of it, so the whole text is taken as the type and
        // will not be split.
        const auto type = hash >= 1 ? device.substring (0, hash) : device;
        const int occurrence = hash >= 1 ? device.substring (hash + 1).getIntValue() : 0;

        if (node == nullptr)
            return Call::fail ("no device chain on " + track);

        auto chain = node->getChainVar();
        auto* entries = chain["entries"].getArray();

        if (entries == nullptr)
            return Call::fail ("no devices on " + track);

        juce::var entry;

        // `seen` moves on matching types only, because the second test runs after the first holds.
        // For comp#1 in comp, eq, comp it is 0 at the first entry and 1 at the third, which is
        // taken. The void test ends the loop there.
        for (int i = 0, seen = 0; i < entries->size() && entry.isVoid(); ++i)
            if (entries->getReference (i)["type"].toString() == type && seen++ == occurrence)
                entry = entries->getReference (i);

        if (! entry.isObject())
            return Call::fail (track + " has no " + device);

        // An entry without the field counts as switched on.
        const bool current = (bool) entry.getProperty ("enabled", true);
        const bool wanted = call.hasArg ("on") ? call.boolArg ("on", current) : ! current;

        if (wanted == current)
            return okReply ({ { "device", device }, { "enabled", current }, { "unchanged", true } });

        // `entry` shares its object with the one inside `chain`, as JUCE vars refer to objects by
        // reference, so this edit is part of the chain handed to the node below.
        entry.getDynamicObject()->setProperty ("enabled", wanted);
        call.beginStep ((wanted ? "enable " : "bypass ") + device);

        {
            // The switch is told to the brain once, below, in the command's words.
            const te::DeviceChainPlugin::ChainReportHold quiet (*node);
            node->setChainUndoable (chain);
        }

        if (const auto coedit = enableCoedit (track, type, occurrence, wanted); coedit.isNotEmpty())
            dawcore::coedits::user (call.session, coedit);

        call.host.devicesChanged (track);
        return okReply ({ { "device", device }, { "enabled", wanted } });
    }

    //==============================================================================
    // device.place

    juce::var devicePlace (Call& call)
    {
        juce::String track, device;

        if (auto refusal = readTrackAndDevice (call, track, device); refusal.isNotEmpty())
            return Call::fail (refusal);

        // The argument has to be given even for the front of the chain, since leaving it out could
        // not be told from forgetting it.
        if (! call.hasArg ("after_plugin"))
            return Call::fail ("device.place needs after_plugin: a rack's or hosted plug-in's index from tracks[].plugins[].index, "
                               "or -1 for ahead of every plug-in");

        // Refused here for -1 as well, unlike in device.add: there the device is new, here there
        // is no other place for it to go.
        if (track == "master")
            return Call::fail ("the master's chain is not cut at a rack - its devices play ahead of every plug-in on it");

        auto& tracks = call.session.tracks();
        auto* channel = tracks.channelById (track);
        auto* node = channel != nullptr ? channel->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>() : nullptr;

        if (node == nullptr)
            return Call::fail (call.session.noChannel (track));

        if (auto refusal = dawcore::devices::frozenRefusal (tracks, track, "a device placed on it"); refusal.isNotEmpty())
            return Call::fail (refusal);

        DeviceAddress address;

        if (! parseDeviceAddress (device, address))
            return Call::fail (addressFormRefusal (device));

        int afterPlugin = -1;

        if (! indexArg (call, "after_plugin", afterPlugin) || afterPlugin < -1)
            return Call::fail ("after_plugin is a plug-in's index, or -1 for ahead of every plug-in");

        // Null stands for "ahead of every plug-in" from here on. It can also mean that nothing was
        // found, so the next test refuses that case while the index is still at hand.
        te::Plugin* plugin = nullptr;

        if (afterPlugin >= 0 && (plugin = dawcore::devices::chainBreakAt (channel, *node, afterPlugin)) == nullptr)
            return Call::fail ("after_plugin " + juce::String (afterPlugin) + " is not a rack or hosted plug-in on " + track
                               + " - tracks[].plugins lists them, by index (an instrument leads the chain)");

        // Empty text is the front of the chain. It also equals what an entry without an "after"
        // field reads as, so one comparison serves both cases below.
        const auto wantedAfter = plugin != nullptr ? plugin->itemID.toString() : juce::String();
        // The edits go into this chain and reach the node when it is handed back. The returns
        // before that point drop them.
        auto chain = node->getChainVar();
        int matched = 0, changed = 0;

        if (auto* entries = chain["entries"].getArray())
            for (int i = 0, seen = 0; i < entries->size(); ++i)
            {
                auto& entry = entries->getReference (i);

                if (entry["type"].toString() != address.type)
                    continue;

                // For a whole bank the occurrence is not looked at, so the bands move together.
                // For a single device the count goes up per entry of its type: "comp#1" passes
                // over the first comp and takes the second.
                if (! address.wholeBank && seen++ != address.occurrence)
                    continue;

                // Counted before the place is compared. That separates a device that is not there
                // (matched 0) from one that already sits where it was asked to go (matched above
                // 0, changed 0).
                ++matched;

                if (entry["after"].toString() == wantedAfter)
                    continue;

                if (auto* object = entry.getDynamicObject())
                {
                    // The front of the chain is stored as a missing field and not as an empty one.
                    if (wantedAfter.isNotEmpty())
                        object->setProperty ("after", wantedAfter);
                    else
                        object->removeProperty ("after");

                    ++changed;
                }
            }

        if (matched == 0)
            return Call::fail ("no " + device + " on " + track + " (its chain's devices are in tracks[].devices)");

        // Tested after the search, so a track without a Width hears that it has none. A return's
        // Width is placed like other devices.
        if (address.type == "width" && ! track.startsWith ("return:"))
            return Call::fail ("a track's Width is its channel strip's width and plays last, whatever is placed - it takes no place");

        // A device already in place is a success with changed false, and it leaves no empty undo
        // step behind.
        if (changed == 0)
            return okReply ({ { "track", track }, { "device", device }, { "after_plugin", afterPlugin }, { "changed", false } });

        call.beginStep ("place " + deviceLabel (address.type));

        {
            // Told below as one device order.
            const te::DeviceChainPlugin::ChainReportHold quiet (*node);
            node->setChainStep (chain);
        }

        // The order is read from the node, so this has to follow the step that gave it the new
        // chain.
        dawcore::coedits::user (call.session, dawcore::devices::orderCoedit (*node, track));
        dawcore::devices::syncChainTails (*channel, true, call.host);
        call.host.devicesChanged (track);

        auto out = okReply ({ { "track", track }, { "device", device }, { "after_plugin", afterPlugin }, { "changed", true } });

        if (plugin != nullptr)
            out.getDynamicObject()->setProperty ("plugin", plugin->getName());

        return out;
    }

    //==============================================================================
    // device.set

    /** The fields of a device a write can set: its number fields, then the others its
        stored entry holds. */
    juce::String deviceParamFieldsOf (const juce::String& type, const juce::var& entry)
    {
        juce::StringArray names;

        // Clamp rows come first and the entry's own plain values follow, so word fields and
        // switches without a row are named too. Nested objects and arrays are left out because
        // they are not single values a write can set.
        for (const auto& row : kDeviceParamClamps)
            if (type == row.type)
                names.addIfNotAlreadyThere (row.param);

        if (auto* object = entry.getDynamicObject())
            for (const auto& p : object->getProperties())
                if (p.name.toString() != "type" && ! p.value.isObject() && ! p.value.isArray())
                    names.addIfNotAlreadyThere (p.name.toString());

        return names.joinIntoString (", ");
    }

    /** The co-edit of one reported parameter edit on a channel. */
    juce::String doorCoedit (const ParamPersistDoor& door, const juce::String& channel)
    {
        // With a stem-scoped door the result reads /api/<verb>?stem=<channel>&<query>; otherwise
        // the query follows the question mark directly.
        return "/api/" + door.verb + "?" + (door.stemScoped ? "stem=" + escaped (channel) + "&" : juce::String()) + door.query;
    }

    /** The set value was held away from the sent one. */
    bool wasHeld (double sent, double set)
    {
        // 30 sent and 20 set differ by far more than 3e-5 and count as held. The tolerance does
        // not drop below 1e-6, so values near 0 are not reported for float rounding alone.
        return std::abs (set - sent) > 1.0e-6 * juce::jmax (std::abs (sent), 1.0);
    }

    /** The channel a comp plays on for a write into it: the word of a channel write to the
        same comp in this call, else the entry's own "channel" ("stereo" without one). */
    juce::String compChannelFor (const juce::var& entry, const std::vector<DeviceParamWrite>& writes,
                                 const std::vector<juce::var>& entries)
    {
        // Entries are compared by object, so comp.channel does not speak for a write into comp#1.
        // The word in the call comes before the stored one because words are written before
        // numbers.
        for (size_t i = 0; i < writes.size(); ++i)
            if (writes[i].type == "comp" && writes[i].field == "channel" && writes[i].isWord()
                && entries[i].getDynamicObject() == entry.getDynamicObject())
                return writes[i].word;

        const auto own = entry.getProperty ("channel", {}).toString();
        return own.isNotEmpty() ? own : juce::String ("stereo");
    }

    // Works in phases: the writes are read, matched to entries, clamped and checked; then one step
    // opens, the chain is changed and each write is reported. The refusals lie before the step, so
    // a call with one bad field changes none of the others.
    juce::var deviceSet (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        juce::String error;
        auto writes = deviceParamWrites (call.args, error);

        // An empty error here means the call named no value at all, so the reply shows the two
        // accepted forms instead.
        if (writes.empty())
            return Call::fail (error.isNotEmpty() ? error
                                                  : juce::String ("device.set needs target + value, or params {\"comp.threshold_db\": -20}"));

        const auto track = call.strArg ("track");

        if (track.isEmpty())
            return Call::fail ("device.set needs a track");

        auto* node = chainOf (call, track);

        if (node == nullptr)
            return Call::fail ("no device chain on " + track);

        // Every write finds its entry in a copy, which goes back as one step.
        auto chain = node->getChainVar();
        // entries[i] is the entry writes[i] goes into, and `sent` below runs by the same index;
        // none of the three may be reordered or filtered alone. The entries share their objects
        // with `chain`, so writing into them edits the chain.
        std::vector<juce::var> entries;

        if (! resolveDeviceWrites (chain, writes, entries, error))
            return Call::fail (error + " on " + track);

        // Kept before the clamp overwrites the values in place, since the reply later compares the
        // two. Words get a slot as well, which keeps the indices in step.
        std::vector<double> sent;

        for (const auto& w : writes)
            sent.push_back (w.value);

        // The loop looks for a number field without a clamp row, as that is the case where a list
        // of valid fields helps. Other errors fall through to the plain text.
        if (! clampDeviceWrites (writes, error))
        {
            // A field the device does not have: the refusal names the ones it has.
            for (size_t i = 0; i < writes.size() && i < entries.size(); ++i)
                if (! writes[i].isWord() && findDeviceParamClamp (writes[i].type.toRawUTF8(), writes[i].field.toRawUTF8()) == nullptr)
                    if (const auto fields = deviceParamFieldsOf (writes[i].type, entries[i]); fields.isNotEmpty())
                        return Call::fail (error + " on " + track + " - its fields: " + fields);

            return Call::fail (error + " on " + track);
        }

        // The assistant ducks by at most 12 dB.
        if (call.agentTurn)
            for (auto& w : writes)
                if (w.type == "duck" && w.field == "mix" && ! w.isWord())
                    w.value = juce::jmin (w.value, storedids::duckMixDefault);

        // This text holds for the refusals that use it: up to this point the writes have been
        // altered, but neither the chain nor the node has.
        const juce::String nothingChanged ("; nothing was changed");

        for (size_t i = 0; i < writes.size(); ++i)
        {
            const auto& w = writes[i];

            if (w.type == "limiter" && w.field == "target_lufs_i" && track != "master")
                return Call::fail (w.target + " on " + track + ": a limiter's loudness target is the master's - on a track the "
                                   "limiter is a ceiling only" + nothingChanged);

            // "mid_threshold_db" is answered with the plain field "threshold_db", the text after
            // the first underscore. A call that sets comp.channel to mid along with the value
            // passes, since compChannelFor reads the word from the same call.
            if (w.type == "comp" && (w.field.startsWith ("mid_") || w.field.startsWith ("side_")))
                if (const auto channel = compChannelFor (entries[i], writes, entries); channel != "mid" && channel != "side")
                    return Call::fail (w.target + " on " + track + ": this compressor is Stereo, and a mid_ / side_ value plays "
                                       "only on a Mid or Side compressor - set its plain field (comp."
                                       + w.field.fromFirstOccurrenceOf ("_", false, false)
                                       + "), or propose the comp with channel mid or side" + nothingChanged);

            // A frozen track refuses a new gain level; the other fields are not held back by this
            // test.
            if (w.type == "gain" && w.field == "gain_db")
                if (auto refusal = dawcore::devices::frozenRefusal (call.session.tracks(), track, "a new level"); refusal.isNotEmpty())
                    return Call::fail (refusal);
        }

        // What drives each knob: a modulator would overwrite the value every block.
        juce::StringArray laneTargets, macroTargets;
        std::vector<std::pair<juce::String, double>> macroValues;

        for (const auto& w : writes)
        {
            juce::String driving;
            // Returns the kind of driver and puts the target it drives into `driving`. That
            // target, not the write's own name, is what the override and the macro lane below are
            // addressed to.
            const auto by = node->drivenBy (w.type, w.occurrence, w.field, driving);

            // A refusal and not an override: a lane can be overridden and a macro lane rewritten,
            // but a modulator would replace the value at once.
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
                // Two writes that lead to the same macro target keep the first value, and the
                // target gets one lane.
                if (! macroTargets.contains (driving))
                {
                    macroTargets.add (driving);
                    macroValues.emplace_back (driving, w.value);
                }
            }
        }

        const int count = (int) writes.size();
        // One write gives a step such as "device comp.ratio"; three give "device 3 params".
        call.beginStep (count == 1 ? "device " + writes.front().target : "device " + juce::String (count) + " params");

        // Words first (a comp's channel seeds its halves before a value lands in one), then numbers.
        juce::StringArray targets, coedits;
        const bool rackChannel = track.startsWith ("rack:");

        // Since words are handled in a pass of their own, `targets` and `coedits` list them first,
        // whatever the order in the call.
        for (size_t i = 0; i < writes.size(); ++i)
            if (const auto& w = writes[i]; w.isWord())
            {
                coedits.add (doorCoedit (writeWordParam (entries[i], w.type, w.occurrence, w.field, w.word), track));
                targets.add (w.target);
            }

        for (size_t i = 0; i < writes.size(); ++i)
            if (const auto& w = writes[i]; ! w.isWord())
            {
                // Runs before the value is written, so the write finds the nested part it belongs
                // to in place.
                seedNestedWrite (entries[i], w.type, w.field);
                writeParam (entries[i], w.field, w.value);
                // The report carries the clamped value, the one that plays, and not the one sent.
                coedits.add (doorCoedit (paramPersistDoor (track, w.type, w.occurrence, w.field, w.value), track));
                targets.add (w.target);
            }

        {
            // This command reports its writes itself, once each.
            const te::DeviceChainPlugin::ChainReportHold quiet (*node);
            // The node gets the whole edited chain in one go, which is why many writes undo
            // together.
            node->setChainUndoable (chain);
        }

        // Writes into a rack's chain are not sent as co-edits; the edit is marked as changed in
        // their place. The edit was tested for null at the top.
        if (rackChannel)
            call.edit()->markAsChanged();
        else
            for (const auto& coedit : coedits)
                dawcore::coedits::user (call.session, coedit);

        // Overrides come after the chain is set and use the lanes found before it was, so the new
        // values hold instead of the lanes.
        for (const auto& target : laneTargets)
            node->setTargetOverridden (target, true);

        // The macro's lane on the knob is replaced as a whole by one point at time 0: a value of
        // 0.4 becomes a lane that stays at 0.4.
        for (const auto& [target, value] : macroValues)
        {
            auto* point = new juce::DynamicObject();
            point->setProperty ("t_s", 0.0);
            point->setProperty ("value", value);
            node->writeAutomation (target, juce::Array<juce::var> { juce::var (point) }, te::DeviceChainPlugin::LaneWrite::wholeLane,
                                   nullptr, true);
        }

        call.host.devicesChanged (track);

        auto* o = new juce::DynamicObject();
        o->setProperty ("ok", true);
        // The first write in the order of the call. `targets`, present from two writes on, lists
        // words first and so can begin with another name.
        o->setProperty ("target", writes.front().target);

        if (count >= 2)
            o->setProperty ("targets", jsonArray (targets));

        auto* applied = new juce::DynamicObject();

        // Compares with the values from before the clamp, so both a range limit and the
        // assistant's Duck limit show up here. Words cannot be held and are skipped.
        for (size_t i = 0; i < writes.size(); ++i)
            if (! writes[i].isWord() && wasHeld (sent[i], writes[i].value))
                applied->setProperty (juce::Identifier (writes[i].target), writes[i].value);

        // Owns the object even when it stays empty and is not put into the reply, so it is freed
        // either way.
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
    // auto_filter.set_key

    juce::var autoFilterSetKey (Call& call)
    {
        // `stem` is accepted as a second name for `track` and is read when `track` is empty.
        const auto track = call.strArg ("track").isNotEmpty() ? call.strArg ("track") : call.strArg ("stem");

        if (track.isEmpty())
            return Call::fail ("auto_filter.set_key needs a track");

        // A missing key is refused instead of being read as "none", so a forgotten argument cannot
        // clear a trigger.
        if (! call.hasArg ("key"))
            return Call::fail ("auto_filter.set_key needs key: the track whose level drives the filter, or \"none\" for its own input");

        const auto asked = call.strArg ("key").trim();
        // An empty key is the inner form of "follow its own input"; the words that clear it are
        // turned into that form once, here.
        const auto key = clearsTrigger (asked) ? juce::String() : asked;
        auto& tracks = call.session.tracks();
        auto* node = chainOf (call, track);

        if (node == nullptr)
            return Call::fail ("auto_filter.set_key: no track '" + track + "'");

        // Asks the caller to add the device, where duck.set_key puts a missing Duck on by itself.
        if (! node->hasDevice ("auto_filter"))
            return Call::fail ("auto_filter.set_key: '" + track + "' has no Auto Filter - add one first (device.add {track: \"" + track
                               + "\", type: \"auto_filter\"})");

        // Clearing needs no such test, because no second track is involved.
        if (key.isNotEmpty())
            if (auto refusal = dawcore::devices::triggerRefusal (tracks, *node, track, key,
                                                                 { "auto_filter.set_key: ",
                                                                   "a track cannot be its own trigger - \"none\" makes the filter follow its own input",
                                                                   "Auto Filter", "auto_filter" });
                refusal.isNotEmpty())
                return Call::fail (refusal);

        if (call.edit() != nullptr)
            call.beginStep ("auto filter trigger");

        {
            const te::DeviceChainPlugin::ChainReportHold quiet (*node);

            // False means the chain has no such device. The hold ends with the block, after the
            // key is in.
            if (! node->setKeyStemId ("auto_filter", key))
                return Call::fail ("auto_filter.set_key: '" + track + "' has no Auto Filter");
        }

        // The sidechains follow the triggers; the change is told and shown.
        const auto shown = key.isNotEmpty() ? key : juce::String ("none");
        // Has to follow the key change: the wiring is worked out from the keys the chains hold.
        dawcore::devices::wireSidechains (tracks);
        // A cleared key is reported as the word none, so the query does not end in an empty value.
        dawcore::coedits::user (call.session, "/api/set_key?type=auto_filter&stem=" + escaped (track) + "&key=" + (key.isNotEmpty() ? escaped (key) : shown));

        if (auto* edit = call.edit())
            edit->markAsChanged();

        call.host.statusNow (key.isNotEmpty() ? track + "'s Auto Filter follows " + key : track + ": the Auto Filter follows its own input");
        call.host.devicesChanged (track);

        return okReply ({ { "track", track }, { "key", shown } });
    }

    //==============================================================================
    // duck.set_key

    /** A number argument as a finite double; false for anything else (a truth value included). */
    bool finiteNumber (const juce::var& value, double& out)
    {
        // The truth value is sorted out first, before a conversion could turn it into a number.
        return ! value.isBool() && deviceParamValue (value, out) && std::isfinite (out);
    }

    bool isWhole (double value)
    {
        // Allows for rounding: 3.0000000001 counts as whole, 3.001 does not.
        return std::abs (value - std::round (value)) <= 1.0e-9;
    }

    /** The first bad one of the Duck's settings the call gives, as its refusal; empty when
        every one given is fine. */
    juce::String duckSettingsRefusal (const Call& call)
    {
        // Out-of-range settings are refused here although device.set would hold them to the range:
        // a mix of 1.5 gets an answer instead of becoming another value. The order is mix, curve,
        // length, and the first bad one ends the check.
        const juce::String prefix ("duck.set_key: "), tail ("; nothing was changed");
        double number = 0.0;

        if (call.hasArg ("mix"))
            if (const auto& mix = *call.arg ("mix"); ! finiteNumber (mix, number) || number < 0.0 || number > 1.0)
                return prefix + "mix is " + "a number from 0 to 1" + tail;

        // The bounds are widened by the same 1e-9 that isWhole allows, so a 16 with a rounding
        // error passes both tests.
        if (call.hasArg ("curve"))
            if (const auto& curve = *call.arg ("curve"); ! finiteNumber (curve, number) || ! isWhole (number) || number < 1.0 - 1.0e-9
                                                         || number > 16.0 + 1.0e-9)
                return prefix + "curve is a whole number from 1 to 16" + tail;

        if (call.hasArg ("length"))
        {
            const auto& length = *call.arg ("length");
            const auto word = length.isString() ? length.toString().trim() : juce::String();
            const bool named = juce::StringArray { "1/8", "1/4", "1/2", "1/1" }.contains (word);

            // Either one of the four words or a whole number from 0 to 3 is accepted. A text that
            // is not one of the words can still pass if it reads as such a number.
            if (! named && (! finiteNumber (length, number) || ! isWhole (number) || number < -1.0e-9 || number > 3.0 + 1.0e-9))
                return prefix + "length is " + "one of 1/8, 1/4, 1/2, 1/1" + tail;
        }

        return {};
    }

    /** Puts a Duck with its defaults at the end of the channel's chain (ahead of a strip
        width), shown on the channel, its arrival and the device order told; the assistant's
        focus stays where it was. False when the chain takes none. */
    bool addDuck (Call& call, te::DeviceChainPlugin& node, const juce::String& stem)
    {
        // The reason is reduced to false here; duckSetKey answers with its own text.
        if (dawcore::devices::frozenRefusal (call.session.tracks(), stem, "a device added to it").isNotEmpty())
            return false;

        // Read before showChannel moves the focus, as it could not be recovered afterwards.
        const auto focusedBefore = call.host.focusedTrack();
        call.host.showChannel (stem);

        // The arrival is told in the words of a bare add: the Duck's settings are its defaults.
        auto target = dawcore::devices::insertTarget (node, stem, call.host);
        // Without a post callback the insertion reports nothing itself, and the two co-edits below
        // take its place.
        target.post = nullptr;

        if (chaininsert::insertEntries (target, stem, "duck", { defaultDeviceEntry ("duck") }, false, nullptr, -1).isNotEmpty())
            return false;

        dawcore::coedits::user (call.session, chaininsert::withStem (chaininsert::reportPrefix() + "/api/add_device?device_type=duck", stem));
        // Follows the insertion because the order is read from the node and must include the new
        // Duck.
        dawcore::coedits::user (call.session, dawcore::devices::orderCoedit (node, stem));

        if (auto* channel = call.session.tracks().channelById (stem))
            dawcore::devices::syncChainTails (*channel, true, call.host);

        // The focus goes back on the assistant's turn if it was somewhere else and that place
        // still exists. The master is tested by name, separately from the channel lookup.
        if (call.agentTurn && focusedBefore != stem && focusedBefore.isNotEmpty()
            && (focusedBefore == "master" || call.session.tracks().channelById (focusedBefore) != nullptr))
            call.host.showChannel (focusedBefore);

        return true;
    }

    // Sets the key on the Duck that is there, or adds one and sets it then. The settings go
    // through device.set, and the sidechain wiring comes last, when the key is in place.
    juce::var duckSetKey (Call& call)
    {
        const auto stem = call.strArg ("stem");

        if (stem.isEmpty())
            return Call::fail ("duck.set_key needs a stem");

        const auto asked = call.strArg ("key").trim();
        const auto key = clearsTrigger (asked) ? juce::String() : asked;
        auto& tracks = call.session.tracks();
        auto* node = chainOf (call, stem);

        if (node == nullptr)
            return Call::fail ("duck.set_key: no track '" + stem + "'");

        if (key.isNotEmpty())
            if (auto refusal = dawcore::devices::triggerRefusal (tracks, *node, stem, key,
                                                                 { "duck.set_key: ", "a track cannot trigger its own duck", "Duck", "duck" });
                refusal.isNotEmpty())
                return Call::fail (refusal);

        // Checked before the step and before a Duck is added, so a bad mix does not leave a new
        // device behind.
        if (auto refusal = duckSettingsRefusal (call); refusal.isNotEmpty())
            return Call::fail (refusal);

        if (call.edit() != nullptr)
            call.beginStep ("duck trigger");

        // Called up to twice, before and after a Duck is added, and it looks the chain up anew
        // each time. False means there was no chain or no Duck to take the key.
        auto setKey = [&call, &stem, &key]
        {
            auto* keyed = chainOf (call, stem);

            if (keyed == nullptr)
                return false;

            // The key change is reported below in its own words.
            const te::DeviceChainPlugin::ChainReportHold quiet (*keyed);
            return keyed->setDuckKeyStemId (key);
        };

        // Becomes true when the assistant's call has just added the Duck and gave no mix; the mix
        // is then written explicitly.
        bool ceiling = false;

        if (! setKey())
        {
            // Nothing to clear on a channel without a Duck.
            if (key.isEmpty())
                return Call::ok();

            // The second attempt runs after a successful add and finds the new Duck.
            if (! addDuck (call, *node, stem) || ! setKey())
                return Call::fail ("duck.set_key: could not add a Duck device to '" + stem + "'");

            ceiling = call.agentTurn && ! call.hasArg ("mix");
        }

        // Settings are written along with a trigger. A call that clears the trigger leaves the
        // Duck's knobs as they are.
        if (key.isNotEmpty() && (call.hasArg ("mix") || call.hasArg ("curve") || call.hasArg ("length") || ceiling))
        {
            auto* params = new juce::DynamicObject();

            // A mix from the call goes in as given. On the assistant's turn device.set lowers it
            // to the same limit that is used here when the call has none.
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

            // Going through the command gives these values the same clamps, lane and macro
            // handling and reports as a direct device.set. If it fails, its reply is passed on
            // unchanged.
            if (auto reply = call.session.run ("device.set", juce::var (args)); ! (bool) reply.getProperty ("ok", false))
                return reply;
        }

        // The sidechains follow the triggers; the change is told and shown.
        dawcore::devices::wireSidechains (tracks);
        dawcore::coedits::user (call.session, "/api/set_duck?stem=" + escaped (stem) + "&key=" + (key.isNotEmpty() ? escaped (key) : juce::String ("none")));

        if (auto* edit = call.edit())
            edit->markAsChanged();

        call.host.statusNow (key.isNotEmpty() ? stem + " ducks under " + key : stem + ": duck trigger cleared");
        call.host.vcasChanged();
        call.host.devicesChanged (stem);
        return Call::ok();
    }
}

namespace dawcmd
{
// The case number links a command to its function, so the order of these lines does not matter.
void registerDeviceSessionCases (SessionCaseTable& table)
{
    using namespace device_session_commands_detail;

    table[11043] = deviceSet;
    table[11094] = deviceAdd;
    table[11045] = deviceEnable;
    table[11097] = autoFilterSetKey;
    table[11105] = devicePlace;
    table[10832] = duckSetKey;
}
}
