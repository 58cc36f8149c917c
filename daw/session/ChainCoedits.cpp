/*
 * Turns changes on a channel's device chain into the request strings the brain understands,
 * without sending them. The level, a single parameter and a structural diff each have a builder,
 * and the builders share the helpers for escaping and number formatting. The distinction that
 * recurs is between strip channels, whose width device is written as set_stem's width, and the
 * master and returns, which have no such stem setting.
 */
#include "daw/session/ChainCoedits.h"

#include "daw/devices/ChainDifferences.h"
#include "daw/devices/ChainReplay.h"
#include "daw/devices/DeviceParamClamps.h"

namespace chain_coedits_detail
{
    /** A query value: letters, digits and "_-.~()" stay, every other byte is escaped. */
    juce::String esc (const juce::String& text)
    {
        // For example "bus:Drums" becomes "bus%3ADrums", so a name cannot break up the query it is
        // put in.
        return juce::URL::addEscapeChars (text, true, true);
    }

    juce::String stemQuery (const juce::String& id)
    {
        return "&stem=" + esc (id);
    }

    /** A track's or bus's chain, whose width device is the strip's stereo width. */
    bool isStripChannel (const juce::String& id)
    {
        return id != "master" && ! id.startsWith ("return:");
    }

    juce::String widthText (double width)
    {
        return juce::String (width, 4);
    }

    /** A master limiter without a loudness target is the safety limiter. */
    bool addsSafetyLimiter (const juce::String& id, const tracktion::engine::ChainStructureDiff& diff)
    {
        if (id != "master")
            return false;

        // The test covers the diff's changed entries as a whole and does not match occurrences:
        // one master limiter entry without the target is enough.
        return std::any_of (diff.changedEntries.begin(), diff.changedEntries.end(), [] (const auto& changed)
        {
            const auto& [type, occurrence, entry] = changed;
            return type == "limiter" && ! entry.hasProperty ("target_lufs_i");
        });
    }
}

juce::String dawsession::chainLevelCoedit (const juce::String& id, double gainDb)
{
    using namespace chain_coedits_detail;
    const auto db = juce::String (gainDb, 2);

    // "return:Verb" at -6 dB gives "/api/set_return_level?return=Verb&gain_db=-6.00"; the prefix
    // itself is not sent.
    if (id.startsWith ("return:"))
        return "/api/set_return_level?return=" + esc (id.fromFirstOccurrenceOf ("return:", false, false)) + "&gain_db=" + db;

    return "/api/set_stem?stem=" + esc (id) + "&gain_db=" + db;
}

juce::String dawsession::chainParamCoedit (const juce::String& id, const juce::String& type, int occurrence,
                                           const juce::String& key, double value, bool widthOn)
{
    using namespace chain_coedits_detail;

    if (isStripChannel (id) && type == "width" && key == "width")
        return "/api/set_stem?width=" + widthText (value) + "&width_on=" + (widthOn ? "1" : "0") + stemQuery (id);

    // Word parameters, unlisted switches and the width of the master or a return are not
    // numbers the brain sets.
    if ((type == "width" && key == "width") || findDeviceParamClamp (type.toRawUTF8(), key.toRawUTF8()) == nullptr)
        return {};

    // type and key go in unescaped because the lookup above has just found them in the clamp
    // table; the id is free text and is escaped.
    return "/api/device_param?stem=" + esc (id) + "&device_type=" + type + "&occurrence=" + juce::String (occurrence)
           + "&param=" + key + "&value=" + juce::String (value, 4);
}

juce::StringArray dawsession::chainStructureCoedits (const juce::String& id, const tracktion::engine::ChainStructureDiff& diff,
                                                     float stemWidth)
{
    using namespace chain_coedits_detail;
    const bool strip = isStripChannel (id);
    const auto stem = stemQuery (id);
    juce::StringArray out;

    // Device types come from edit files and rack presets: they are escaped like any value.
    for (const auto& type : diff.added)
    {
        // A strip's width has no add_device string: setting the stem's width stands for adding the
        // device, and the removal below writes 1.0000 instead.
        if (strip && type == "width")
            out.add ("/api/set_stem?width=" + widthText (stemWidth) + stem);
        else
            out.add ("/api/add_device?device_type=" + esc (type) + stem
                     + (type == "limiter" && addsSafetyLimiter (id, diff) ? "&safety=1" : ""));
    }

    for (const auto& [type, occurrence] : diff.removed)
    {
        if (strip && type == "width")
            out.add ("/api/set_stem?width=1.0000" + stem);
        else
            out.add ("/api/remove_device?device_type=" + esc (type) + "&occurrence=" + juce::String (occurrence) + stem);
    }

    for (const auto& [type, occurrence, on] : diff.enabledChanges)
    {
        if (strip && type == "width")
            out.add ("/api/set_stem?width=" + widthText (stemWidth) + "&width_on=" + (on ? "1" : "0") + stem);
        else
            out.add ("/api/device_enabled?device_type=" + esc (type) + "&occurrence=" + juce::String (occurrence)
                     + "&enabled=" + (on ? "true" : "false") + stem);
    }

    for (const auto& [type, occurrence, entry] : diff.changedEntries)
    {
        // The strip's width is the stem's own setting, so its entry gives no device strings.
        if (strip && type == "width")
            continue;

        didudad::entryPersistUrls ({}, type, occurrence, entry, [&out, &stem] (const juce::String& url) { out.add (url + stem); });

        // A missing or blank key_stem_id counts as no key and is reported as key=none; the two
        // device types have different requests for it.
        const bool keyless = entry.getProperty ("key_stem_id", {}).toString().trim().isEmpty();

        if (type == "duck" && keyless)
            out.add ("/api/set_duck?key=none" + stem);
        else if (type == "auto_filter" && keyless)
            out.add ("/api/set_key?type=auto_filter&key=none" + stem);
    }

    if (! diff.order.isEmpty())
    {
        juce::StringArray tokens;

        // A token is a type, "#" and an occurrence. The type alone is escaped, so "eq#1" stays
        // "eq#1", while a comma inside a type becomes %2C and cannot be taken for the separator
        // joined in below.
        for (const auto& token : diff.order)
            tokens.add (esc (token.upToLastOccurrenceOf ("#", false, false)) + token.fromLastOccurrenceOf ("#", true, false));

        out.add ("/api/device_order?order=" + tokens.joinIntoString (",")
                 + (diff.placements.isEmpty() ? juce::String() : "&after=" + diff.placements.joinIntoString (","))
                 + stem);
    }

    return out;
}
