// The values an assistant's command sets, read back for its tool line, and the line's fold.
#include "daw/core/brain/ReadBack.h"

#include "daw/core/Session.h"
#include "daw/core/TrackIndex.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/MoveTexts.h"
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <utility>
#include <vector>

namespace read_back_detail
{
    /** The field of a chain entry a parameter key names; band keys ("low_gain") name a
        field of the band's object. */
    juce::var paramOf (const juce::var& entry, const juce::String& key)
    {
        // A key such as "low_gain_db" is split at its first underscore, so it reads field
        // "gain_db" of the entry's "low" object. A prefixed key is looked up only there: when the
        // band object is missing the result is void, with no second try as a plain field.
        for (auto* band : { "low_", "mid_", "high_", "side_" })
            if (key.startsWith (band))
                return entry.getProperty (key.upToFirstOccurrenceOf ("_", false, false), {})
                            .getProperty (key.fromFirstOccurrenceOf ("_", false, false), {});

        return entry.getProperty (key, {});
    }

    /** The entry of a type and occurrence ("comp#1"), or void. */
    juce::var findEntry (const juce::var& chain, const juce::String& device)
    {
        const auto type = device.upToFirstOccurrenceOf ("#", false, false);
        // Occurrences count from zero and a name without "#" means the first, so "comp" and
        // "comp#0" find the same entry.
        const int occurrence = device.containsChar ('#') ? device.fromFirstOccurrenceOf ("#", false, false).getIntValue() : 0;
        int count = 0;

        // The count goes up only on entries of the wanted type, because the type test
        // short-circuits it. In a chain of comp, eq, comp, "comp#1" passes the first comp at count
        // 0, skips the eq and returns the third entry.
        if (auto* entries = chain.getProperty ("entries", {}).getArray())
            for (auto& entry : *entries)
                if (entry.getProperty ("type", {}).toString() == type && count++ == occurrence)
                    return entry;

        return {};
    }

    /** The writes a device.set asks for: the target and its value, or every "params" pair. */
    std::vector<std::pair<juce::String, juce::var>> deviceWrites (const juce::var& args)
    {
        std::vector<std::pair<juce::String, juce::var>> writes;

        // Both forms may come in one call; the single target is then listed first, ahead of the
        // "params" pairs, whose names are full targets too ("comp.ratio").
        if (const auto target = args.getProperty ("target", {}).toString(); target.isNotEmpty())
            writes.emplace_back (target, args.getProperty ("value", {}));

        if (auto* params = args.getProperty ("params", {}).getDynamicObject())
            for (auto& p : params->getProperties())
                writes.emplace_back (p.name.toString(), p.value);

        return writes;
    }

    // Shows what the chain holds now, not what the command asks for: the values in the arguments
    // only decide how a stored field is worded. That is why the same call works before and after
    // the command runs.
    juce::String deviceSetValue (const juce::var& chain, const juce::var& args)
    {
        const auto writes = deviceWrites (args);
        juce::StringArray lines;

        for (const auto& [target, value] : writes)
        {
            // Only lines really shown count towards the three, so a write to an absent device does
            // not use up a place.
            if (lines.size() == 3)
                break;

            // The part before the first dot picks the device and the rest the field:
            // "comp#1.low_gain_db" looks up "comp#1", then "low_gain_db".
            const auto entry = findEntry (chain, target.upToFirstOccurrenceOf (".", false, false));

            if (! entry.isObject())
                continue;

            const auto param = target.fromFirstOccurrenceOf (".", false, false);
            const auto stored = paramOf (entry, param);
            juce::String shown;

            // A text write is shown as text; other writes are worded by the suffix of the
            // parameter's name, and a number the entry does not hold reads as 0.
            if (value.isString())
                shown = stored.toString();
            else if (param.endsWith ("_db"))
                shown = dawcore::movetexts::db (stored.isVoid() ? 0.0 : (double) stored, 1);
            else if (param.endsWith ("_hz"))
                shown = dawcore::movetexts::hz (stored.isVoid() ? 0.0 : (double) stored);
            else
                shown = juce::String (stored.isVoid() ? 0.0 : (double) stored, 2);

            // One write needs no label; with several, each value follows its parameter's name with
            // the underscores turned to spaces.
            lines.add (writes.size() == 1 ? shown : param.replaceCharacter ('_', ' ') + " " + shown);
        }

        auto text = lines.joinIntoString ("  ");

        // The remainder covers every write without a line, those of absent devices included: five
        // writes with three shown end in "  +2". With no line at all the text stays empty.
        if (lines.size() < (int) writes.size() && ! lines.isEmpty())
            text << "  +" << juce::String ((int) writes.size() - lines.size());

        return text;
    }
}

namespace dawcore::readback
{
juce::String commandValue (Session& session, const juce::String& key, const juce::var& args)
{
    const auto track = args.getProperty ("track", {}).toString();
    const auto& nodes = mixapply::chainNodes (session);
    const auto node = nodes.find (track);
    // Null when no chain belongs to that track name; the gain and device branches then answer with
    // an empty text.
    auto* chainPlugin = node != nodes.end() ? node->second : nullptr;

    if (key == "track.set_gain")
        return chainPlugin != nullptr ? movetexts::db (chainPlugin->getStemGainDb(), 1) : juce::String();

    if (key == "device.set")
        return chainPlugin != nullptr ? read_back_detail::deviceSetValue (chainPlugin->getChainVar(), args) : juce::String();

    if (key == "track.set_pan")
        if (auto* audioTrack = session.tracks().trackByExactName (track))
            if (auto* volume = audioTrack->getVolumePlugin())
                return "PAN " + juce::String (volume->getPan(), 2);

    if (auto* edit = session.edit(); key == "tempo.set" && edit != nullptr && edit->tempoSequence.getNumTempos() > 0)
        return juce::String (edit->tempoSequence.getTempo (0)->getBpm(), 1) + " BPM";

    return {};
}

ToolFold toolFoldFor (const juce::String& key, const juce::var& args, const juce::String& target)
{
    const auto text = [&args] (const char* name) { return args.getProperty (name, {}).toString(); };
    auto track = text ("track");

    // "stem" is tried before "source", and each only while no name has been found.
    for (auto* other : { "stem", "source" })
        if (track.isEmpty())
            track = text (other);

    if (track.isEmpty())
        return {};

    ToolFold fold;
    // The command is part of the key, so two different commands on one track never fold together:
    // "send.set|Vox" and "device.set|Vox" stay apart.
    fold.key = key + "|" + track;

    // Each branch puts the key back in because the whole struct is replaced. A device.set that
    // carries only "params" has no target to name and falls to the last branch, where unit and
    // item stay empty.
    if (key == "instrument.set_param" || key == "sampler.set")
        fold = { fold.key, track + (key == "sampler.set" ? " sampler" : " synth"), "params", text ("param") };
    else if (key == "instrument.set_modulation")
        fold = { fold.key, track + " synth", "routes", text ("source") + " > " + text ("target") };
    else if (key == "send.set")
        fold = { fold.key, track, "sends", "to " + text ("return") };
    else if (key == "device.set" && text ("target").isNotEmpty())
        fold = { fold.key, track + " device", "params", text ("target").replaceCharacter ('.', ' ') };
    else
        fold.head = target;

    return fold;
}
}
