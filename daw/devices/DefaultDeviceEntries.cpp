// The entries new built-in devices start with, and the device types that go into a chain.
#include "daw/devices/DefaultDeviceEntries.h"

#include <map>
#include <variant>
#include <vector>

namespace default_device_entries_detail
{
    // Marks a default that must be stored as an int, not a double. The saturation's "curve" goes
    // in as the int 0, while the chorus's "mode" goes in as the double 0.0. The wrapper also keeps
    // the value away from storeNumber, so an Integer row stays on the entry itself whatever its
    // key begins with.
    struct Integer { int value; };
    using Value = std::variant<double, Integer, bool, const char*>;
    using Row = std::pair<const char*, Value>;

    /** The parameters of each type, in order. */
    const std::vector<Row>* defaultsFor (const juce::String& type)
    {
        // Built once, on the first call, and never changed afterwards, so pointers to its rows
        // stay valid between calls. Row order matters: properties are set in this order, and a
        // nested band object takes its place where its first key appears. In "mb_comp" that puts
        // "low", "mid" and "high" ahead of "attack_ms".
        static const std::map<juce::String, std::vector<Row>> table {
            { "comp", { { "threshold_db", -18.0 }, { "ratio", 4.0 }, { "attack_ms", 10.0 }, { "release_ms", 100.0 },
                        { "makeup_db", 0.0 }, { "mix", 1.0 } } },
            { "saturation", { { "drive_db", 3.0 }, { "output_db", 0.0 }, { "mix", 1.0 }, { "curve", Integer { 0 } },
                              { "oversample", 4.0 } } },
            { "limiter", { { "gain_db", 0.0 }, { "ceiling_dbtp", -1.0 }, { "target_lufs_i", -14.0 }, { "release_ms", 500.0 },
                           { "lookahead_ms", 1.5 }, { "channel_link", 1.0 }, { "style", Integer { 0 } } } },
            { "dynamic_eq", { { "freq_hz", 3000.0 }, { "q", 2.0 }, { "gain_db", -3.0 }, { "threshold_db", -24.0 },
                              { "attack_ms", 10.0 }, { "release_ms", 120.0 } } },
            { "tilt", { { "tilt_db", 0.0 }, { "pivot_hz", 1000.0 }, { "output_db", 0.0 } } },
            { "clip", { { "gain_db", 0.0 }, { "clip_pct", 100.0 }, { "softness", 0.0 }, { "oversample", 1.0 } } },
            { "width", { { "width", 1.0 }, { "stereoize", false }, { "stereoize_ms", 6.0 } } },
            { "utility", { { "gain_db", 0.0 }, { "width", 1.0 }, { "mono", false }, { "invert", false }, { "invert_left", false },
                           { "invert_right", false }, { "bass_mono", false }, { "bass_mono_hz", 120.0 }, { "dc_filter", false },
                           { "balance", 0.0 } } },
            { "mb_comp", { { "low_threshold_db", -24.0 }, { "low_ratio", 2.0 }, { "low_makeup_db", 0.0 },
                           { "mid_threshold_db", -24.0 }, { "mid_ratio", 2.0 }, { "mid_makeup_db", 0.0 },
                           { "high_threshold_db", -24.0 }, { "high_ratio", 2.0 }, { "high_makeup_db", 0.0 },
                           { "attack_ms", 2.0 }, { "release_ms", 85.0 }, { "crossover_lo_hz", 150.0 }, { "crossover_hi_hz", 2000.0 } } },
            { "ott", { { "depth", 1.0 }, { "time", 1.0 }, { "in_gain_db", 0.0 }, { "out_gain_db", 0.0 }, { "upward_pct", 100.0 },
                       { "downward_pct", 100.0 },
                       { "low_up", 1.0 }, { "low_down", 1.0 }, { "low_gain_db", 0.0 }, { "low_threshold_pct", 100.0 },
                       { "mid_up", 1.0 }, { "mid_down", 1.0 }, { "mid_gain_db", 0.0 }, { "mid_threshold_pct", 100.0 },
                       { "high_up", 1.0 }, { "high_down", 1.0 }, { "high_gain_db", 0.0 }, { "high_threshold_pct", 100.0 },
                       { "crossover_lo_hz", 88.3 }, { "crossover_hi_hz", 2500.0 } } },
            { "overdrive", { { "drive_db", 12.0 }, { "filter_on", false }, { "freq_hz", 800.0 }, { "q", 0.7 }, { "tone", 0.5 },
                             { "output_db", 0.0 }, { "mix", 1.0 }, { "oversample", 8.0 } } },
            { "chorus", { { "mode", 0.0 }, { "stereo", 1.0 }, { "mix", 0.35 }, { "output_db", 0.0 } } },
            { "flanger", { { "rate_hz", 0.5 }, { "depth", 0.6 }, { "delay_ms", 3.0 }, { "feedback", 0.0 }, { "mix", 0.5 },
                           { "stereo_deg", 0.0 } } },
            { "auto_filter", { { "filter_type", 0.0 }, { "slope_db_oct", 12.0 }, { "cutoff_hz", 1000.0 }, { "resonance", 0.3 },
                               { "lfo_amount_oct", 1.0 }, { "lfo_shape", 0.0 }, { "lfo_sync", 0.0 }, { "lfo_rate_hz", 0.5 },
                               { "lfo_rate_note", 8.0 }, { "lfo_phase_deg", 0.0 }, { "lfo_stereo_deg", 0.0 },
                               { "env_amount_oct", 0.0 }, { "env_attack_ms", 10.0 }, { "env_release_ms", 200.0 },
                               { "mix", 1.0 }, { "key_stem_id", "" } } },
            { "transient", { { "attack_db", 2.0 }, { "sustain_db", 0.0 }, { "speed", 1.0 }, { "output_db", 0.0 } } },
            { "deess", { { "threshold_db", -20.0 }, { "freq_hz", 6000.0 }, { "top_hz", 20000.0 }, { "range_db", -6.0 },
                         { "mode", 0.0 }, { "wide", false } } },
            { "gate", { { "threshold_db", -40.0 }, { "ratio", 4.0 }, { "attack_ms", 1.0 }, { "release_ms", 100.0 },
                        { "hold_ms", 0.0 }, { "range_db", -80.0 }, { "hysteresis_db", 0.0 }, { "sc_hpf_hz", 0.0 },
                        { "sc_lpf_hz", 20000.0 } } },
            { "duck", { { "key_stem_id", "" }, { "trigger", 0.0 }, { "curve", 1.0 }, { "length", 1.0 }, { "mix", 1.0 },
                        { "band", 0.0 }, { "band_hz", 320.0 } } },
            { "return_reverb", { { "decay_s", 1.8 }, { "pre_delay_ms", 20.0 }, { "tone", 0.5 }, { "mix", 0.3 } } },
            { "return_delay", { { "delay_ms", 250.0 }, { "feedback", 0.25 }, { "tone", 0.5 }, { "mix", 0.3 } } },
            { "return_convolution", { { "ir", "hall" }, { "decay_s", 2.0 }, { "pre_delay_ms", 10.0 }, { "tone", 0.5 },
                                      { "mix", 0.3 } } },
        };

        // The match is exact and case-sensitive, so "Comp" does not find "comp".
        const auto it = table.find (type);
        // Null means the type has no row here, which is normal for "gain", "eq", "match_eq" and
        // "spectrogram"; the caller must test for it.
        return it != table.end() ? &it->second : nullptr;
    }

    /** A number goes into the nested object its "low_", "mid_", "high_" or "side_" prefix
        names, made the first time; anything else onto the entry. */
    void storeNumber (juce::DynamicObject& entry, const juce::String& key, double value)
    {
        // No prefix is the start of another, so at most one can match and their order does not
        // matter. The underscore is part of the match.
        for (auto* prefix : { "low_", "mid_", "high_", "side_" })
            if (key.startsWith (prefix))
            {
                // The object's name is the prefix without its underscore: "low_" gives "low".
                const auto half = juce::String (prefix).dropLastCharacters (1);
                // The var is a copy, but a copy that holds an object shares it by reference count.
                // Writing through it therefore changes the object already on the entry.
                auto nested = entry.getProperty (half);

                // True for the first key of a band only. "low_threshold_db" creates "low", and
                // "low_ratio" then finds it and adds to it.
                if (nested.getDynamicObject() == nullptr)
                {
                    nested = juce::var (new juce::DynamicObject());
                    // Attaching the object before it is filled is fine, because the entry and the
                    // local var refer to the same one.
                    entry.setProperty (half, nested);
                }

                // Cuts off the whole prefix, underscore included: "high_ratio" loses five
                // characters and is stored as "ratio" in "high".
                nested.getDynamicObject()->setProperty (key.substring (juce::String (prefix).length()), value);
                return;
            }

        // Only the start of a key counts, so "crossover_lo_hz" stays on the entry under its full
        // name.
        entry.setProperty (key, value);
    }
}

// Makes a new object on each call and copies the table's values into it, so editing one entry
// changes neither the table nor another entry.
juce::var defaultDeviceEntry (const juce::String& type)
{
    using namespace default_device_entries_detail;
    auto* entry = new juce::DynamicObject();
    // The var takes ownership of the raw object at once; the plain pointer is valid only while a
    // var still holds it.
    juce::var result (entry);
    // Set ahead of the parameters so that "type" and "enabled" come first in the property order.
    entry->setProperty ("type", type);
    entry->setProperty ("enabled", true);

    // With no rows the loop is skipped and the entry keeps just the two properties above.
    if (const auto* rows = defaultsFor (type))
        for (const auto& [key, value] : *rows)
        {
            // Only doubles go through storeNumber and can land in a nested object; the other kinds
            // are set on the entry under their full key. The last branch relies on const char*
            // being the one alternative left: a fifth kind in Value needs its own branch, or
            // std::get would throw.
            if (const auto* number = std::get_if<double> (&value))
                storeNumber (*entry, key, *number);
            else if (const auto* whole = std::get_if<Integer> (&value))
                entry->setProperty (key, whole->value);
            else if (const auto* flag = std::get_if<bool> (&value))
                entry->setProperty (key, *flag);
            else
                entry->setProperty (key, juce::String (std::get<const char*> (value)));
        }

    return result;
}

bool isNativeDeviceType (const juce::String& type)
{
    // This list is separate from the defaults table, so a new type with parameters has to be added
    // to both. Four names here have no row there: "gain", "eq", "match_eq" and "spectrogram".
    static const juce::StringArray types { "gain", "eq", "match_eq", "dynamic_eq", "comp", "mb_comp", "ott", "limiter", "clip",
                                           "gate", "deess", "transient", "duck", "saturation", "overdrive", "chorus", "flanger",
                                           "auto_filter", "tilt", "width", "utility", "spectrogram", "return_reverb",
                                           "return_delay", "return_convolution" };
    // The false turns off case-insensitive matching, so "EQ" is rejected while "eq" is accepted.
    return types.contains (type, false);
}
