#include "daw/session/ChainCoedits.h"

#include "daw/devices/ChainDifferences.h"

#include <map>

namespace chain_coedits_detail
{
    juce::String esc (const juce::String& text)
    {
        return juce::URL::addEscapeChars (text, true);
    }

    juce::String deviceCoedit (const juce::String& verb, const juce::String& id, const juce::String& type, int occurrence)
    {
        return "/api/" + verb + "?stem=" + esc (id) + "&device=" + esc (type) + "&occurrence=" + juce::String (occurrence);
    }

    /** The occurrence-th top-level entry of the type, as the differences count them. */
    juce::var topLevelEntry (const juce::var& chain, const juce::String& type, int occurrence)
    {
        if (auto* entries = chain.getProperty ("entries", {}).getArray())
            for (auto& entry : *entries)
                if (entry.getProperty ("type", {}).toString() == type && occurrence-- == 0)
                    return entry;

        return {};
    }

    bool isKeyedType (const juce::String& type)
    {
        return type == "duck" || type == "auto_filter";
    }

    /** The co-edit that sets (or, with an empty stem, clears) a keyed device's key. */
    juce::String keyCoedit (const juce::String& id, const juce::String& type, const juce::String& keyStem)
    {
        const auto key = keyStem.isNotEmpty() ? esc (keyStem) : juce::String ("none");

        if (type == "duck")
            return "/api/set_duck?stem=" + esc (id) + "&key=" + key;

        return "/api/set_key?stem=" + esc (id) + "&type=" + esc (type) + "&key=" + key;
    }

    juce::String widthCoedit (const juce::String& id, double width, const juce::String& switchPart)
    {
        return "/api/set_stem?stem=" + esc (id) + "&width=" + juce::String (width) + switchPart;
    }
}

juce::String dawsession::chainLevelCoedit (const juce::String& id, double gainDb)
{
    using namespace chain_coedits_detail;

    if (id.startsWith ("return:"))
        return "/api/set_return_level?return=" + esc (id.fromFirstOccurrenceOf ("return:", false, false))
               + "&gain_db=" + juce::String ((float) gainDb);

    return "/api/set_stem?stem=" + esc (id) + "&gain_db=" + juce::String ((float) gainDb);
}

juce::String dawsession::chainParamCoedit (const juce::String& id, const juce::String& type, int occurrence,
                                           const juce::String& key, double value)
{
    using namespace chain_coedits_detail;

    if (type == "gain" && key == "gain_db")
        return chainLevelCoedit (id, value);

    if (type == "width" && key == "width")
        return widthCoedit (id, value, {});

    return deviceCoedit ("device_param", id, type, occurrence) + "&param=" + esc (key) + "&value=" + juce::String (value);
}

juce::StringArray dawsession::chainStructureCoedits (const juce::String& id, const tracktion::engine::ChainStructureDiff& diff,
                                                     const juce::var& chainNow)
{
    using namespace chain_coedits_detail;
    juce::StringArray out;

    // The added devices are the last changed entries of each added type.
    std::map<juce::String, int> addedLeft;
    std::vector<std::pair<juce::String, int>> addedDevices;

    for (auto& type : diff.added)
        ++addedLeft[type];

    for (auto it = diff.changedEntries.rbegin(); it != diff.changedEntries.rend(); ++it)
        if (auto& [type, occurrence, entry] = *it; addedLeft[type] > 0)
        {
            --addedLeft[type];
            addedDevices.insert (addedDevices.begin(), { type, occurrence });
        }

    auto wasAdded = [&addedDevices] (const juce::String& type, int occurrence)
    {
        return std::find (addedDevices.begin(), addedDevices.end(), std::make_pair (type, occurrence)) != addedDevices.end();
    };

    for (auto& [type, occurrence] : addedDevices)
        out.add (deviceCoedit ("add_device", id, type, occurrence));

    juce::StringArray keysCleared;

    for (auto& [type, occurrence] : diff.removed)
    {
        out.add (deviceCoedit ("remove_device", id, type, occurrence));

        // The order lists every device left; a keyed type missing from it took its key along.
        if (isKeyedType (type) && ! keysCleared.contains (type)
            && std::none_of (diff.order.begin(), diff.order.end(), [&type] (const juce::String& t) { return t.startsWith (type + "#"); }))
        {
            keysCleared.add (type);
            out.add (keyCoedit (id, type, {}));
        }
    }

    for (auto& [type, occurrence, on] : diff.enabledChanges)
    {
        if (type == "width")
            out.add (widthCoedit (id, (double) topLevelEntry (chainNow, type, occurrence).getProperty ("width", 1.0),
                                  on ? "&width_on=true" : "&width_on=false"));
        else
            out.add (deviceCoedit ("device_enabled", id, type, occurrence) + (on ? "&enabled=true" : "&enabled=false"));
    }

    // A device that stayed and whose settings changed may have another key now.
    for (auto& [type, occurrence, entry] : diff.changedEntries)
        if (isKeyedType (type) && ! wasAdded (type, occurrence))
            out.add (keyCoedit (id, type, entry.getProperty ("key_stem_id", {}).toString()));

    if (! diff.order.isEmpty() && diff.added.isEmpty() && diff.removed.empty())
        out.add ("/api/device_order?stem=" + esc (id) + "&order=" + esc (diff.order.joinIntoString (","))
                 + "&after=" + esc (diff.placements.joinIntoString (",")));

    return out;
}
