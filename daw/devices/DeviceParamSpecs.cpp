/*
 * Describes the controls of the built-in devices and prepares edits to them. The lookups search
 * two static tables, or a chain of type tests, and answer with an empty list, a null or the
 * caller's fallback when nothing matches. seedCompMsHalves changes a chain entry in place, while
 * paramPersistDoor sends nothing itself: it only chooses the command that stores a parameter and
 * builds its query text.
 */
#include "daw/devices/DeviceParamSpecs.h"

#include <cmath>

namespace device_param_specs_detail
{
    // The knobs of one device type, in the order in which callers receive them.
    struct KnobList
    {
        const char* type;
        std::vector<ParamSpec> knobs;
    };

    // The ranges here are written out separately from kDeviceParamClamps, so a change to one needs
    // the same change in the other; otherwise a knob could offer values that the clamp takes back.
    // "comp" "ratio", for example, runs from 1 to 10 in both. Types without a row, such as "eq",
    // have no knobs and no known ranges.
    const std::vector<KnobList>& knobLists()
    {
        // Built on the first call, which the language runs once even if several threads arrive
        // together, and handed out by reference so that a search copies nothing.
        static const std::vector<KnobList> lists {
            { "gain", { { "Gain", "gain_db", -60, 6, 1, false } } },
            { "dynamic_eq", { { "Freq", "freq_hz", 20, 20000, 0, true }, { "Q", "q", 0.3, 12, 2, false },
                              { "Range", "gain_db", -30, 30, 1, false }, { "Thresh", "threshold_db", -60, 0, 1, false },
                              { "Attack", "attack_ms", 1, 100, 0, false }, { "Release", "release_ms", 20, 1000, 0, false } } },
            { "comp", { { "Thresh", "threshold_db", -60, 0, 1, false }, { "Ratio", "ratio", 1, 10, 1, false },
                        { "Attack", "attack_ms", 0.1, 100, 1, false }, { "Release", "release_ms", 10, 1000, 0, false },
                        { "Knee", "knee_db", 0, 72, 1, false }, { "Makeup", "makeup_db", 0, 12, 1, false },
                        { "Mix", "mix", 0, 1, 2, false } } },
            { "limiter", { { "Gain", "gain_db", 0, 24, 1, false }, { "Ceiling", "ceiling_dbtp", -6, -1, 1, false },
                           { "Loud", "target_lufs_i", -24, -6, 1, false }, { "Release", "release_ms", 1, 1000, 0, false },
                           { "Look", "lookahead_ms", 0.5, 3, 1, false }, { "Link", "channel_link", 0, 1, 2, false } } },
            { "saturation", { { "Drive", "drive_db", 1, 12, 1, false }, { "Output", "output_db", -12, 12, 1, false },
                              { "Mix", "mix", 0, 1, 2, false }, { "OS", "oversample", 1, 8, 0, false } } },
            { "tilt", { { "Tilt", "tilt_db", -12, 12, 1, false }, { "Pivot", "pivot_hz", 200, 8000, 0, true },
                        { "Output", "output_db", -12, 12, 1, false } } },
            { "clip", { { "Gain", "gain_db", 0, 12, 1, false }, { "Clip", "clip_pct", 0, 100, 0, false },
                        { "Softness", "softness", 0, 1, 2, false } } },
            { "width", { { "Width", "width", 0, 2, 2, false }, { "Stereoize", "stereoize_ms", 1, 20, 0, false } } },
            { "utility", { { "Gain", "gain_db", -24, 24, 1, false }, { "Width", "width", 0, 2, 2, false },
                           { "Bass Hz", "bass_mono_hz", 50, 500, 0, true }, { "Bal", "balance", -1, 1, 2, false } } },
            { "mb_comp", { { "Lo thr", "low_threshold_db", -60, 0, 1, false }, { "Lo rat", "low_ratio", 1, 10, 1, false },
                           { "Lo mk", "low_makeup_db", 0, 12, 1, false }, { "Mid thr", "mid_threshold_db", -60, 0, 1, false },
                           { "Mid rat", "mid_ratio", 1, 10, 1, false }, { "Mid mk", "mid_makeup_db", 0, 12, 1, false },
                           { "Hi thr", "high_threshold_db", -60, 0, 1, false }, { "Hi rat", "high_ratio", 1, 10, 1, false },
                           { "Hi mk", "high_makeup_db", 0, 12, 1, false }, { "Attack", "attack_ms", 0.1, 100, 0, false },
                           { "Release", "release_ms", 10, 1000, 0, false } } },
            { "ott", { { "Depth", "depth", 0, 1, 2, false }, { "Time", "time", 0, 10, 2, false },
                       { "In", "in_gain_db", -12, 12, 1, false }, { "Out", "out_gain_db", -12, 12, 1, false },
                       { "Upward", "upward_pct", 0, 200, 0, false }, { "Downward", "downward_pct", 0, 100, 0, false },
                       { "Lo up", "low_up", 0, 1, 2, false }, { "Lo dn", "low_down", 0, 1, 2, false },
                       { "Lo thr", "low_threshold_pct", 0, 200, 0, false }, { "Lo gain", "low_gain_db", -12, 12, 1, false },
                       { "Mid up", "mid_up", 0, 1, 2, false }, { "Mid dn", "mid_down", 0, 1, 2, false },
                       { "Mid thr", "mid_threshold_pct", 0, 200, 0, false }, { "Mid gain", "mid_gain_db", -12, 12, 1, false },
                       { "Hi up", "high_up", 0, 1, 2, false }, { "Hi dn", "high_down", 0, 1, 2, false },
                       { "Hi thr", "high_threshold_pct", 0, 200, 0, false }, { "Hi gain", "high_gain_db", -12, 12, 1, false } } },
            { "overdrive", { { "Drive", "drive_db", 0, 36, 1, false }, { "Freq", "freq_hz", 40, 12000, 0, true },
                             { "Q", "q", 0.3, 8, 2, false }, { "Tone", "tone", 0, 1, 2, false },
                             { "Output", "output_db", -24, 12, 1, false }, { "Mix", "mix", 0, 1, 2, false },
                             { "OS", "oversample", 1, 8, 0, false } } },
            { "chorus", { { "Mode", "mode", 0, 2, 0, false }, { "Stereo", "stereo", 0, 1, 2, false },
                          { "Mix", "mix", 0, 1, 2, false }, { "Volume", "output_db", -24, 6, 1, false } } },
            { "flanger", { { "Rate", "rate_hz", 0.01, 10, 2, false }, { "Depth", "depth", 0, 1, 2, false },
                           { "Delay", "delay_ms", 0.5, 20, 2, false }, { "Feedback", "feedback", -0.95, 0.95, 2, false },
                           { "Mix", "mix", 0, 1, 2, false }, { "Width", "stereo_deg", 0, 180, 0, false } } },
            { "auto_filter", { { "Type", "filter_type", 0, 3, 0, false }, { "Slope", "slope_db_oct", 12, 24, 0, false },
                               { "Cutoff", "cutoff_hz", 20, 20000, 0, true }, { "Resonance", "resonance", 0, 1, 2, false },
                               { "LFO", "lfo_amount_oct", 0, 6, 2, false }, { "Shape", "lfo_shape", 0, 5, 0, false },
                               { "Sync", "lfo_sync", 0, 1, 0, false }, { "Rate", "lfo_rate_hz", 0.01, 20, 2, false },
                               { "Note", "lfo_rate_note", 0, 16, 0, false }, { "Phase", "lfo_phase_deg", 0, 360, 0, false },
                               { "Stereo", "lfo_stereo_deg", 0, 180, 0, false }, { "Envelope", "env_amount_oct", -6, 6, 2, false },
                               { "Attack", "env_attack_ms", 0.1, 500, 1, false }, { "Release", "env_release_ms", 10, 3000, 0, false },
                               { "Mix", "mix", 0, 1, 2, false } } },
            { "transient", { { "Attack", "attack_db", -6, 6, 1, false }, { "Sustain", "sustain_db", -6, 6, 1, false },
                             { "Speed", "speed", 0.25, 4, 2, false }, { "Output", "output_db", -12, 12, 1, false } } },
            { "deess", { { "Thresh", "threshold_db", -60, 0, 1, false }, { "Freq", "freq_hz", 2000, 12000, 0, true },
                         { "Top", "top_hz", 2000, 20000, 0, true }, { "Range", "range_db", -24, 0, 1, false } } },
            { "gate", { { "Thresh", "threshold_db", -80, 0, 0, false }, { "Ratio", "ratio", 1, 20, 1, false },
                        { "Attack", "attack_ms", 0.1, 100, 1, false }, { "Release", "release_ms", 5, 2000, 0, false },
                        { "Hold", "hold_ms", 0, 500, 0, false }, { "Range", "range_db", -80, 0, 0, false },
                        { "Hyst", "hysteresis_db", 0, 24, 1, false }, { "SC HP", "sc_hpf_hz", 0, 2000, 0, true },
                        { "SC LP", "sc_lpf_hz", 200, 20000, 0, true } } },
            { "duck", { { "Trigger", "trigger", 0, 1, 0, false }, { "Mix", "mix", 0, 1, 2, false },
                        { "Curve", "curve", 1, 16, 0, false }, { "Length", "length", 0, 3, 0, false },
                        { "Band", "band", 0, 1, 0, false }, { "Band Hz", "band_hz", 20, 5120, 0, true } } },
            { "return_reverb", { { "Decay", "decay_s", 0.2, 12, 1, false }, { "Pre", "pre_delay_ms", 0, 250, 0, false },
                                 { "Tone", "tone", 0, 1, 2, false }, { "Dry/Wet", "mix", 0, 1, 2, false } } },
            { "return_delay", { { "Time", "delay_ms", 20, 2000, 0, false }, { "Fb", "feedback", 0, 0.85, 2, false },
                                { "Tone", "tone", 0, 1, 2, false }, { "Dry/Wet", "mix", 0, 1, 2, false } } },
            { "return_convolution", { { "Decay", "decay_s", 0.2, 8, 1, false }, { "Pre", "pre_delay_ms", 0, 250, 0, false },
                                      { "Tone", "tone", 0, 1, 2, false }, { "Dry/Wet", "mix", 0, 1, 2, false } } },
        };

        return lists;
    }

    struct NameList
    {
        const char* type;
        const char* key;        // null: any key ending in "_curve" as well as "curve" of the type
        juce::StringArray names;
    };

    // Each list has one name per whole step of the parameter's range in the clamp table:
    // "filter_type" runs from 0 to 3 and has four names, "lfo_rate_note" from 0 to 16 and has
    // seventeen. Adding or removing a name therefore calls for a matching change of that range.
    const std::vector<NameList>& nameLists()
    {
        // Built once, safely, on first use; kept for the life of the program.
        static const std::vector<NameList> lists {
            { "auto_filter", "filter_type", { "lp", "hp", "bp", "notch" } },
            { "auto_filter", "lfo_shape", { "sine", "triangle", "saw_up", "saw_down", "square", "random" } },
            { "auto_filter", "lfo_rate_note", { "1/32", "1/16t", "1/16", "1/8t", "1/16d", "1/8", "1/4t", "1/8d", "1/4",
                                                "1/2t", "1/4d", "1/2", "1/2d", "1/1", "2/1", "4/1", "8/1" } },
            { "saturation", nullptr, { "tanh", "warm", "tube", "hard" } },
            { "limiter", "style", { "clean", "glue", "loud" } },
            { "comp", "style", { "clean", "punch", "smooth", "glue", "vocal", "mastering" } },
            { "overdrive", "character", { "pedal", "smooth", "crunchy", "power" } },
            { "gate", "character", { "classic", "clean", "vocal", "guitar" } },
            { "deess", "mode", { "allround", "vocal" } },
            { "duck", "trigger", { "sync", "track" } },
            { "duck", "length", { "1/8", "1/4", "1/2", "1/1" } },
            { "chorus", "mode", { "i", "ii", "i+ii" } },
            { "return_convolution", "ir", { "room", "hall", "plate" } },
        };

        return lists;
    }

    juce::String fixed (double value, int decimals)
    {
        return juce::String (value, decimals);
    }

    // True for a channel that is not the master, not a return and not unnamed. Only such channels
    // get the "set_stem" shortcuts for the "width" device in paramPersistDoor.
    bool ordinaryStem (const juce::String& stem)
    {
        return stem.isNotEmpty() && stem != "master" && ! stem.startsWith ("return:");
    }
}

// The list is a copy, so the caller may change it without touching the table. An empty list means
// the type has no row.
std::vector<ParamSpec> deviceParamSpecs (const juce::String& type)
{
    for (const auto& list : device_param_specs_detail::knobLists())
        if (type == list.type)
            return list.knobs;

    return {};
}

// Looks up the range of one knob, such as 200 to 8000 for "tilt" "pivot_hz". The high end is never
// below the low end, even in the fallback: 5 and 2 come back as 5 and 5, so a caller can clamp
// with the pair without checking its order.
std::pair<double, double> deviceParamRange (const juce::String& type, const juce::String& key,
                                            double fallbackLow, double fallbackHigh)
{
    for (const auto& list : device_param_specs_detail::knobLists())
        if (type == list.type)
            for (const auto& knob : list.knobs)
                if (key == knob.key)
                    return { knob.min, std::max (knob.min, knob.max) };

    // Reached for an unknown type and also for a known type whose key has no knob, such as
    // "limiter" "style".
    return { fallbackLow, std::max (fallbackLow, fallbackHigh) };
}

// The answer points into the static table: it stays valid for the life of the program and is not
// the caller's to delete.
const juce::StringArray* deviceValueNames (const juce::String& type, const juce::String& key)
{
    // In the row with the null key, the "_curve" ending is accepted for any type, while a plain
    // "curve" needs type "saturation". So "low_curve" gets the names, but the "curve" of a "duck"
    // does not and stays a number.
    for (const auto& list : device_param_specs_detail::nameLists())
    {
        // The saturation curves name "curve" of a saturation and every "_curve" key.
        if (list.key == nullptr ? ((type == list.type && key == "curve") || key.endsWith ("_curve"))
                                : (type == list.type && key == list.key))
            return &list.names;
    }

    return nullptr;
}

// The switches of a type, each a label with the parameter key it drives; a type without switches
// gets an empty list.
std::vector<ToggleSpec> deviceToggleSpecs (const juce::String& type)
{
    // The hex escapes are UTF-8 bytes. The space after each one also ends the escape, since a hex
    // digit there would be read as part of it.
    if (type == "utility")
        return { { "Mono", "mono" }, { "\xc3\x98 L", "invert_left" }, { "\xc3\x98 R", "invert_right" },
                 { "BsM", "bass_mono" }, { "DC", "dc_filter" } };

    // "mode" is a choice of two, named "allround" and "vocal" in nameLists, so it can be shown as
    // a switch whose label is the second name.
    if (type == "deess")
        return { { "Wide", "wide" }, { "Vocal", "mode" } };

    if (type == "overdrive")
        return { { "Filter", "filter_on" } };

    if (type == "return_delay")
        return { { "Ping-Pong", "ping_pong" } };

    // The switch is a key of its own; the time in "stereoize_ms" is a knob in knobLists.
    if (type == "width")
        return { { "Stereoize", "stereoize" } };

    return {};
}

// Splits a compressor entry into a "mid" and a "side" half that both start from its present
// settings, then neutralises the half not chosen. With ratio 4, makeup 3 and channel "mid", the
// mid half gets 4 and 3 while the side half gets 1 and 0. Answers true only when it changed the
// entry.
bool seedCompMsHalves (const juce::var& entry, const juce::String& channel)
{
    // The var is const but refers to a shared object, so the properties set below show in every
    // var that refers to the same entry.
    auto* object = entry.getDynamicObject();

    // An entry that already has a "mid" object is left alone, so calling this again cannot
    // overwrite settings made in the halves since. Other channel names and entries that are not
    // objects are refused before anything is written.
    if ((channel != "mid" && channel != "side") || object == nullptr || object->getProperty ("mid").isObject())
        return false;

    // The fallback is the starting value for a setting that the entry does not carry.
    struct Seed { const char* key; double fallback; };
    static constexpr Seed seeds[] = { { "threshold_db", -18.0 }, { "ratio", 2.0 }, { "attack_ms", 10.0 },
                                      { "release_ms", 120.0 }, { "makeup_db", 0.0 }, { "mix", 1.0 } };

    auto* mid = new juce::DynamicObject();
    auto* side = new juce::DynamicObject();
    // These vars hold counted references that own the two new objects, while the bare pointers
    // remain in use for filling them.
    const juce::var midHalf (mid), sideHalf (side);

    for (const auto& seed : seeds)
    {
        const double value = readParam (entry, seed.key, seed.fallback);
        mid->setProperty (seed.key, value);
        side->setProperty (seed.key, value);
    }

    // The half that was not asked for gets a ratio of 1, which compresses nothing whatever the
    // threshold, and no makeup gain. Its threshold, times and mix keep the copied values.
    auto* silent = channel == "mid" ? side : mid;
    silent->setProperty ("ratio", 1.0);
    silent->setProperty ("makeup_db", 0.0);

    // The halves are attached only once they are complete. The settings at the top of the entry
    // stay in place beside them.
    object->setProperty ("mid", midHalf);
    object->setProperty ("side", sideHalf);
    object->setProperty ("channel", channel);
    return true;
}

// Special cases are tried first and the general command comes last. Only the return door writes
// the channel into its query, and only that door has false as its last field; a new door should
// keep those two in step. The value is formatted as given, without clamping, and the occurrence is
// used only by the general command.
ParamPersistDoor paramPersistDoor (const juce::String& stem, const juce::String& type, int occurrence,
                                   const juce::String& key, double value)
{
    using namespace device_param_specs_detail;

    if (type == "gain" && key == "gain_db")
    {
        // The name after the prefix is escaped so that a character such as an ampersand cannot
        // split the query: "return:R&B" at -6 gives "return=R%26B&gain_db=-6.00".
        if (stem.startsWith ("return:"))
            return { "set_return_level",
                     "return=" + juce::URL::addEscapeChars (stem.fromFirstOccurrenceOf ("return:", false, false), true, true)
                         + "&gain_db=" + fixed (value, 2),
                     false };

        // An empty name is treated as the master, and the gain is addressed as occurrence 0
        // whatever occurrence was passed in.
        if (stem.isEmpty() || stem == "master")
            return { "chain_param", "device_type=gain&occurrence=0&value=" + fixed (value, 4), true };

        return { "set_stem", "gain_db=" + fixed (value, 2), true };
    }

    // On the master and on returns, and for any key not listed here, a "width" device falls
    // through to the general command.
    if (type == "width" && ordinaryStem (stem))
    {
        if (key == "width")
            return { "set_stem", "width=" + fixed (value, 4), true };

        // Sent as whole milliseconds, with halves going to the even neighbour in the default
        // rounding mode: 12.5 becomes 12 and 13.5 becomes 14.
        if (key == "stereoize_ms")
            return { "set_stem", "stereoize_ms=" + juce::String ((long long) std::nearbyint (value)), true };

        // Exactly 0.5 counts as off, which agrees with the clamp table, where this key's 0.5
        // rounds to 0.
        if (key == "stereoize")
            return { "set_stem", juce::String ("stereoize=") + (value > 0.5 ? "true" : "false"), true };
    }

    // The second compressor's ratio set to 4 gives
    // "device_type=comp&occurrence=1&param=ratio&value=4.0000". Type and key are escaped because
    // they come in as free text, while the two numbers need no escaping.
    return { "device_param",
             "device_type=" + juce::URL::addEscapeChars (type, true, true) + "&occurrence=" + juce::String (occurrence)
                 + "&param=" + juce::URL::addEscapeChars (key, true, true) + "&value=" + fixed (value, 4),
             true };
}
