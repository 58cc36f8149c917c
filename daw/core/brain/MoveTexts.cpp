// The texts of the assistant's mix moves: device tags, value texts and time ranges.
#include "daw/core/brain/MoveTexts.h"

#include <cmath>
#include <map>

namespace move_texts_detail
{
    // Turns a move's type and its loosely typed params into short texts. The value text is picked
    // by type, and each type has a key it needs; when that key is absent, control falls through to
    // a generic text made from the first numbers found. The time range is read separately and
    // joined on last. Nothing here keeps state beyond a constant table of tags, so the results
    // depend on the arguments alone.
    bool has (const juce::var& params, const char* key)
    {
        return params.isObject() && ! params.getProperty (key, {}).isVoid();
    }

    double number (const juce::var& params, const char* key)
    {
        // A missing key reads as 0, so callers test with has() first wherever 0 would be
        // misleading.
        const auto value = params.getProperty (key, {});
        return value.isVoid() ? 0.0 : (double) value;
    }

    juce::String fixed (double value, int decimals)
    {
        return juce::String (value, decimals);
    }

    juce::String clockText (double seconds)
    {
        // Negative times are shown as 0:00.0.
        seconds = juce::jmax (0.0, seconds);
        const int minutes = (int) std::floor (seconds / 60.0);
        // Padding to four characters keeps the seconds two digits wide: 65.2 gives 1 minute and
        // "5.2", shown as "1:05.2".
        return juce::String (minutes) + ":" + fixed (seconds - 60.0 * minutes, 1).paddedLeft ('0', 4);
    }

    /** The first two numeric params, in their stored order: "NAME value". */
    juce::String genericText (const juce::var& params)
    {
        juce::StringArray items;

        if (auto* object = params.getDynamicObject())
            for (const auto& p : object->getProperties())
            {
                if (items.size() == 2)
                    break;

                // Texts, booleans and nested values are passed over and don't use up one of the
                // two places. Capitals come first because "_DB" is matched in capitals, and it
                // goes before the other underscores become blanks: "mix_db" at -3 reads "MIX
                // -3.0", not "MIX DB -3.0".
                if (p.value.isInt() || p.value.isInt64() || p.value.isDouble())
                    items.add (p.name.toString().toUpperCase().replace ("_DB", "").replaceCharacter ('_', ' ') + " "
                               + fixed ((double) p.value, 1));
            }

        return items.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 "));
    }
}

namespace dawcore::movetexts
{
using namespace move_texts_detail;

juce::String db (double value, int decimals)
{
    // A negative number brings its own sign, so only the plus is added, and zero reads "+0.0 dB".
    return (value >= 0 ? "+" : "") + juce::String (value, decimals) + " dB";
}

juce::String hz (double hertz)
{
    if (hertz >= 1000.0)
        return fixed (hertz / 1000.0, 1) + " kHz";

    return juce::String ((juce::int64) std::round (hertz)) + " Hz";
}

juce::String deviceLabel (const juce::String& type)
{
    static const std::map<juce::String, juce::String> labels {
        { "gain", "GAIN" }, { "eq", "EQ" }, { "dynamic_eq", "DYN EQ" }, { "comp", "COMP" }, { "multiband_comp", "MB COMP" },
        { "limiter", "LIMITER" }, { "deess", "DE-ESS" }, { "saturation", "SAT" }, { "overdrive", "OD" },
        { "transient", "TRANS" }, { "clipper", "CLIP" }, { "spectral_denoise", "DENOISE" }, { "width", "WIDTH" },
        { "pan", "PAN" }, { "tilt", "TILT" }, { "tune", "TUNE" }, { "transpose", "TRANSP" }, { "group", "GROUP" },
        { "route", "ROUTE" }, { "send_return", "SEND" }
    };

    // Types missing from the table still get a readable tag: "pitch_shift" becomes "PITCH SHIFT".
    const auto found = labels.find (type);
    return found != labels.end() ? found->second : type.toUpperCase().replaceCharacter ('_', ' ');
}

juce::String valueTextUnranged (const juce::String& type, const juce::var& p)
{
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");

    if (type == "gain" && has (p, "delta_db"))
        return db (number (p, "delta_db"), 1);

    // The eq keeps its numbers in a nested "band" object, unlike dynamic_eq below, which has them
    // at the top level.
    if (type == "eq" && p.getProperty ("band", {}).isObject())
    {
        const auto band = p.getProperty ("band", {});
        return db (number (band, "gain_db"), 1) + " @ " + hz (number (band, "freq_hz"));
    }

    if (type == "dynamic_eq" && has (p, "freq_hz"))
        return db (number (p, "gain_db"), 1) + " @ " + hz (number (p, "freq_hz"));

    // The ratio is optional: a threshold of -18 with a ratio of 4 reads "THR -18.0 · 4.0:1", and
    // without a ratio just "THR -18.0".
    if (type == "comp" && has (p, "threshold_db"))
        return "THR " + fixed (number (p, "threshold_db"), 1)
               + (has (p, "ratio") ? dot + fixed (number (p, "ratio"), 1) + ":1" : juce::String());

    if (type == "limiter" && has (p, "ceiling_dbtp"))
        return "CEIL " + fixed (number (p, "ceiling_dbtp"), 1)
               + (has (p, "target_lufs_i") ? dot + "TGT " + fixed (number (p, "target_lufs_i"), 1) : juce::String());

    // The range is shown as a cut whichever sign it was sent with, so 6 and -6 both read "-6.0
    // dB".
    if (type == "deess" && has (p, "freq_hz"))
        return "@ " + hz (number (p, "freq_hz"))
               + (has (p, "range_db") ? " " + db (-std::abs (number (p, "range_db")), 1) : juce::String());

    if ((type == "saturation" || type == "overdrive") && has (p, "drive_db"))
        return "DRIVE " + fixed (number (p, "drive_db"), 1);

    if (type == "transient" && has (p, "attack_db"))
        return "ATT " + db (number (p, "attack_db"), 1)
               + (has (p, "sustain_db") ? dot + "SUS " + db (number (p, "sustain_db"), 1) : juce::String());

    if (type == "width" && has (p, "width"))
        return "W " + fixed (number (p, "width"), 2);

    if (type == "pan" && has (p, "pan"))
        return "PAN " + fixed (number (p, "pan"), 2);

    if (type == "tilt" && has (p, "tilt_db"))
        return "TILT " + db (number (p, "tilt_db"), 1);

    if (type == "tune" && has (p, "cents"))
        return juce::String ((juce::int64) std::round (number (p, "cents"))) + " cents";

    // Borrows the forced sign from db() and then swaps its unit for semitones.
    if (type == "transpose" && has (p, "semitones"))
        return db (number (p, "semitones"), 0).replace (" dB", " st");

    return genericText (p);
}

juce::String rangeText (const juce::var& params)
{
    const auto range = params.getProperty ("time_range_s", {});

    // Anything but an array of exactly two counts as no range, and valueText then leaves out the
    // separator as well.
    if (! range.isArray() || range.size() != 2)
        return {};

    // For example [75.5, 90] reads "1:15.5–1:30.0".
    return clockText ((double) range[0]) + juce::String::fromUTF8 ("\xe2\x80\x93") + clockText ((double) range[1]);
}

juce::String valueText (const juce::String& type, const juce::var& params)
{
    const auto value = valueTextUnranged (type, params);
    const auto range = params.isObject() ? rangeText (params) : juce::String();

    if (range.isEmpty())
        return value;

    // A move that has a range but no readable value shows the range alone, with no leading dot.
    if (value.isEmpty())
        return range;

    return value + juce::String::fromUTF8 ("  \xc2\xb7  ") + range;
}
}
