/*
 * Holds the permitted range of each listed device parameter and brings values into it. A caller
 * looks up the row with findDeviceParamClamp, tests it for null, and hands it to clampDeviceParam,
 * which picks the treatment from the row's kind. The table is constant and neither function
 * allocates, locks or writes shared state, so a row's address can be kept for the life of the
 * program and lookups need no set-up.
 */
#include "DeviceParamClamps.h"

#include <cmath>
#include <cstring>

// Each row gives type, parameter, lowest value, highest value and kind. The row count must equal
// kDeviceParamClampCount: extra rows do not compile, while missing ones would leave rows with null
// strings at the end, which the lookup would hand to strcmp. Rows are found by scanning, so their
// order matters only if a pair is listed twice. Kind 4 suits switches and numbered choices, while
// kind 0 lets fractions through, as for "deess" "wide". Every row needs lo no greater than hi, and
// kind 4 needs whole bounds to give whole results.
const ParamClamp kDeviceParamClamps[kDeviceParamClampCount] = {
    { "auto_filter", "cutoff_hz", 20.0f, 20000.0f, 0 },
    { "auto_filter", "env_amount_oct", -6.0f, 6.0f, 0 },
    { "auto_filter", "env_attack_ms", 0.1f, 500.0f, 0 },
    { "auto_filter", "env_release_ms", 10.0f, 3000.0f, 0 },
    { "auto_filter", "filter_type", 0.0f, 3.0f, 4 },
    { "auto_filter", "lfo_amount_oct", 0.0f, 6.0f, 0 },
    { "auto_filter", "lfo_phase_deg", 0.0f, 360.0f, 0 },
    { "auto_filter", "lfo_rate_hz", 0.01f, 20.0f, 0 },
    { "auto_filter", "lfo_rate_note", 0.0f, 16.0f, 4 },
    { "auto_filter", "lfo_shape", 0.0f, 5.0f, 4 },
    { "auto_filter", "lfo_stereo_deg", 0.0f, 180.0f, 0 },
    { "auto_filter", "lfo_sync", 0.0f, 1.0f, 4 },
    { "auto_filter", "mix", 0.0f, 1.0f, 0 },
    { "auto_filter", "resonance", 0.0f, 1.0f, 0 },
    { "auto_filter", "slope_db_oct", 12.0f, 24.0f, 5 },
    { "chorus", "mix", 0.0f, 1.0f, 0 },
    { "chorus", "mode", 0.0f, 2.0f, 4 },
    { "chorus", "output_db", -24.0f, 6.0f, 0 },
    { "chorus", "stereo", 0.0f, 1.0f, 0 },
    { "clip", "clip_pct", 0.0f, 100.0f, 0 },
    { "clip", "gain_db", 0.0f, 12.0f, 0 },
    { "clip", "oversample", 1.0f, 2.0f, 2 },
    { "clip", "softness", 0.0f, 1.0f, 0 },
    { "comp", "attack_ms", 0.1f, 100.0f, 0 },
    { "comp", "knee_db", 0.0f, 72.0f, 0 },
    { "comp", "makeup_db", 0.0f, 12.0f, 0 },
    { "comp", "mid_attack_ms", 0.1f, 100.0f, 0 },
    { "comp", "mid_knee_db", 0.0f, 72.0f, 0 },
    { "comp", "mid_makeup_db", 0.0f, 12.0f, 0 },
    { "comp", "mid_mix", 0.0f, 1.0f, 0 },
    { "comp", "mid_ratio", 1.0f, 10.0f, 0 },
    { "comp", "mid_release_ms", 10.0f, 1000.0f, 0 },
    { "comp", "mid_threshold_db", -60.0f, 0.0f, 0 },
    { "comp", "mix", 0.0f, 1.0f, 0 },
    { "comp", "ratio", 1.0f, 10.0f, 0 },
    { "comp", "release_ms", 10.0f, 1000.0f, 0 },
    { "comp", "side_attack_ms", 0.1f, 100.0f, 0 },
    { "comp", "side_knee_db", 0.0f, 72.0f, 0 },
    { "comp", "side_makeup_db", 0.0f, 12.0f, 0 },
    { "comp", "side_mix", 0.0f, 1.0f, 0 },
    { "comp", "side_ratio", 1.0f, 10.0f, 0 },
    { "comp", "side_release_ms", 10.0f, 1000.0f, 0 },
    { "comp", "side_threshold_db", -60.0f, 0.0f, 0 },
    { "comp", "style", 0.0f, 5.0f, 4 },
    { "comp", "threshold_db", -60.0f, 0.0f, 0 },
    { "deess", "freq_hz", 2000.0f, 12000.0f, 0 },
    { "deess", "mode", 0.0f, 1.0f, 4 },
    { "deess", "range_db", -24.0f, 0.0f, 0 },
    { "deess", "threshold_db", -60.0f, 0.0f, 0 },
    { "deess", "top_hz", 2000.0f, 20000.0f, 0 },
    { "deess", "wide", 0.0f, 1.0f, 0 },
    { "duck", "band", 0.0f, 1.0f, 4 },
    { "duck", "band_hz", 20.0f, 5120.0f, 0 },
    { "duck", "curve", 1.0f, 16.0f, 4 },
    { "duck", "length", 0.0f, 3.0f, 4 },
    { "duck", "mix", 0.0f, 1.0f, 0 },
    { "duck", "trigger", 0.0f, 1.0f, 4 },
    { "dynamic_eq", "attack_ms", 1.0f, 100.0f, 0 },
    { "dynamic_eq", "freq_hz", 20.0f, 20000.0f, 0 },
    { "dynamic_eq", "gain_db", -30.0f, 30.0f, 0 },
    { "dynamic_eq", "q", 0.3f, 12.0f, 0 },
    { "dynamic_eq", "release_ms", 20.0f, 1000.0f, 0 },
    { "dynamic_eq", "threshold_db", -60.0f, 0.0f, 0 },
    { "eq", "freq_hz", 20.0f, 20000.0f, 0 },
    { "eq", "gain_db", -12.0f, 12.0f, 0 },
    { "eq", "output_db", -12.0f, 12.0f, 0 },
    { "eq", "q", 0.1f, 40.0f, 0 },
    { "eq", "slope_db_oct", 6.0f, 96.0f, 1 },
    { "flanger", "delay_ms", 0.5f, 20.0f, 0 },
    { "flanger", "depth", 0.0f, 1.0f, 0 },
    { "flanger", "feedback", -0.95f, 0.95f, 0 },
    { "flanger", "mix", 0.0f, 1.0f, 0 },
    { "flanger", "rate_hz", 0.01f, 10.0f, 0 },
    { "flanger", "stereo_deg", 0.0f, 180.0f, 0 },
    { "gain", "gain_db", -60.0f, 6.0f, 0 },
    { "send", "return_db", -60.0f, 6.0f, 0 },
    { "send", "send_db", -60.0f, 0.0f, 0 },
    { "gate", "attack_ms", 0.1f, 100.0f, 0 },
    { "gate", "character", 0.0f, 3.0f, 4 },
    { "gate", "hold_ms", 0.0f, 500.0f, 0 },
    { "gate", "hysteresis_db", 0.0f, 24.0f, 0 },
    { "gate", "range_db", -80.0f, 0.0f, 0 },
    { "gate", "ratio", 1.0f, 20.0f, 0 },
    { "gate", "release_ms", 5.0f, 2000.0f, 0 },
    { "gate", "sc_hpf_hz", 0.0f, 2000.0f, 0 },
    { "gate", "sc_lpf_hz", 200.0f, 20000.0f, 0 },
    { "gate", "threshold_db", -80.0f, 0.0f, 0 },
    { "limiter", "ceiling_dbtp", -6.0f, -1.0f, 0 },
    { "limiter", "channel_link", 0.0f, 1.0f, 0 },
    { "limiter", "gain_db", 0.0f, 24.0f, 0 },
    { "limiter", "lookahead_ms", 0.5f, 3.0f, 0 },
    { "limiter", "release_ms", 1.0f, 1000.0f, 0 },
    { "limiter", "style", 0.0f, 2.0f, 4 },
    { "limiter", "target_lufs_i", -24.0f, -6.0f, 0 },
    { "mb_comp", "attack_ms", 0.1f, 100.0f, 0 },
    { "mb_comp", "crossover_hi_hz", 200.0f, 16000.0f, 0 },
    { "mb_comp", "crossover_lo_hz", 30.0f, 4000.0f, 0 },
    { "mb_comp", "high_makeup_db", 0.0f, 12.0f, 0 },
    { "mb_comp", "high_ratio", 1.0f, 10.0f, 0 },
    { "mb_comp", "high_threshold_db", -60.0f, 0.0f, 0 },
    { "mb_comp", "high_up", 0.0f, 1.0f, 0 },
    { "mb_comp", "low_makeup_db", 0.0f, 12.0f, 0 },
    { "mb_comp", "low_ratio", 1.0f, 10.0f, 0 },
    { "mb_comp", "low_threshold_db", -60.0f, 0.0f, 0 },
    { "mb_comp", "low_up", 0.0f, 1.0f, 0 },
    { "mb_comp", "mid_makeup_db", 0.0f, 12.0f, 0 },
    { "mb_comp", "mid_ratio", 1.0f, 10.0f, 0 },
    { "mb_comp", "mid_threshold_db", -60.0f, 0.0f, 0 },
    { "mb_comp", "mid_up", 0.0f, 1.0f, 0 },
    { "mb_comp", "release_ms", 10.0f, 1000.0f, 0 },
    { "ott", "crossover_hi_hz", 200.0f, 16000.0f, 0 },
    { "ott", "crossover_lo_hz", 30.0f, 4000.0f, 0 },
    { "ott", "depth", 0.0f, 1.0f, 0 },
    { "ott", "downward_pct", 0.0f, 100.0f, 0 },
    { "ott", "high_down", 0.0f, 1.0f, 0 },
    { "ott", "high_gain_db", -12.0f, 12.0f, 0 },
    { "ott", "high_threshold_pct", 0.0f, 200.0f, 0 },
    { "ott", "high_up", 0.0f, 1.0f, 0 },
    { "ott", "in_gain_db", -12.0f, 12.0f, 0 },
    { "ott", "low_down", 0.0f, 1.0f, 0 },
    { "ott", "low_gain_db", -12.0f, 12.0f, 0 },
    { "ott", "low_threshold_pct", 0.0f, 200.0f, 0 },
    { "ott", "low_up", 0.0f, 1.0f, 0 },
    { "ott", "mid_down", 0.0f, 1.0f, 0 },
    { "ott", "mid_gain_db", -12.0f, 12.0f, 0 },
    { "ott", "mid_threshold_pct", 0.0f, 200.0f, 0 },
    { "ott", "mid_up", 0.0f, 1.0f, 0 },
    { "ott", "out_gain_db", -12.0f, 12.0f, 0 },
    { "ott", "time", 0.0f, 10.0f, 0 },
    { "ott", "upward_pct", 0.0f, 200.0f, 0 },
    { "overdrive", "character", 0.0f, 3.0f, 4 },
    { "overdrive", "drive_db", 0.0f, 36.0f, 0 },
    { "overdrive", "filter_on", 0.0f, 1.0f, 0 },
    { "overdrive", "freq_hz", 40.0f, 12000.0f, 0 },
    { "overdrive", "mix", 0.0f, 1.0f, 0 },
    { "overdrive", "output_db", -24.0f, 12.0f, 0 },
    { "overdrive", "oversample", 1.0f, 8.0f, 2 },
    { "overdrive", "q", 0.3f, 8.0f, 0 },
    { "overdrive", "tone", 0.0f, 1.0f, 0 },
    { "return_convolution", "decay_s", 0.2f, 8.0f, 0 },
    { "return_convolution", "ir", 0.0f, 2.0f, 4 },
    { "return_convolution", "mix", 0.0f, 1.0f, 0 },
    { "return_convolution", "pre_delay_ms", 0.0f, 250.0f, 0 },
    { "return_convolution", "tone", 0.0f, 1.0f, 0 },
    { "return_delay", "delay_ms", 20.0f, 2000.0f, 0 },
    { "return_delay", "feedback", 0.0f, 0.85f, 0 },
    { "return_delay", "mix", 0.0f, 1.0f, 0 },
    { "return_delay", "ping_pong", 0.0f, 1.0f, 4 },
    { "return_delay", "tone", 0.0f, 1.0f, 0 },
    { "return_reverb", "decay_s", 0.2f, 12.0f, 0 },
    { "return_reverb", "mix", 0.0f, 1.0f, 0 },
    { "return_reverb", "pre_delay_ms", 0.0f, 250.0f, 0 },
    { "return_reverb", "tone", 0.0f, 1.0f, 0 },
    { "saturation", "crossover_hi_hz", 200.0f, 16000.0f, 0 },
    { "saturation", "crossover_lo_hz", 30.0f, 4000.0f, 0 },
    { "saturation", "curve", 0.0f, 3.0f, 0 },
    { "saturation", "drive_db", 1.0f, 12.0f, 0 },
    { "saturation", "high_curve", 0.0f, 3.0f, 0 },
    { "saturation", "high_drive_db", 0.0f, 24.0f, 0 },
    { "saturation", "high_mix", 0.0f, 1.0f, 0 },
    { "saturation", "high_output_db", -12.0f, 12.0f, 0 },
    { "saturation", "low_curve", 0.0f, 3.0f, 0 },
    { "saturation", "low_drive_db", 0.0f, 24.0f, 0 },
    { "saturation", "low_mix", 0.0f, 1.0f, 0 },
    { "saturation", "low_output_db", -12.0f, 12.0f, 0 },
    { "saturation", "mid_curve", 0.0f, 3.0f, 0 },
    { "saturation", "mid_drive_db", 0.0f, 24.0f, 0 },
    { "saturation", "mid_mix", 0.0f, 1.0f, 0 },
    { "saturation", "mid_output_db", -12.0f, 12.0f, 0 },
    { "saturation", "mix", 0.0f, 1.0f, 0 },
    { "saturation", "output_db", -12.0f, 12.0f, 0 },
    { "saturation", "oversample", 1.0f, 8.0f, 2 },
    { "tilt", "output_db", -12.0f, 12.0f, 0 },
    { "tilt", "pivot_hz", 200.0f, 8000.0f, 0 },
    { "tilt", "tilt_db", -12.0f, 12.0f, 0 },
    { "transient", "attack_db", -6.0f, 6.0f, 0 },
    { "transient", "output_db", -12.0f, 12.0f, 0 },
    { "transient", "speed", 0.25f, 4.0f, 0 },
    { "transient", "sustain_db", -6.0f, 6.0f, 0 },
    { "utility", "balance", -1.0f, 1.0f, 0 },
    { "utility", "bass_mono", 0.0f, 1.0f, 4 },
    { "utility", "bass_mono_hz", 50.0f, 500.0f, 0 },
    { "utility", "dc_filter", 0.0f, 1.0f, 4 },
    { "utility", "gain_db", -24.0f, 24.0f, 0 },
    { "utility", "invert", 0.0f, 1.0f, 4 },
    { "utility", "invert_left", 0.0f, 1.0f, 4 },
    { "utility", "invert_right", 0.0f, 1.0f, 4 },
    { "utility", "mono", 0.0f, 1.0f, 4 },
    { "utility", "width", 0.0f, 2.0f, 0 },
    { "width", "stereoize", 0.0f, 1.0f, 4 },
    { "width", "stereoize_ms", 1.0f, 20.0f, 4 },
    { "width", "width", 0.0f, 2.0f, 0 },
};

// Both arguments must be non-null, terminated strings, because strcmp reads them directly. The
// answer points into the table, so the caller neither frees nor changes it.
const ParamClamp* findDeviceParamClamp (const char* type, const char* param) noexcept
{
    // Type and parameter have to match together, since names such as "mix" and "attack_ms" recur
    // under many types with ranges that can differ: "attack_ms" starts at 0.1 for "comp" but at 1
    // for "dynamic_eq".
    for (const auto& row : kDeviceParamClamps)
        if (std::strcmp (row.type, type) == 0 && std::strcmp (row.param, param) == 0)
            return &row;

    // Null says only that no range is listed for the pair; it must be tested before
    // clampDeviceParam, which takes a reference.
    return nullptr;
}

// The result depends on the row and the value alone. With the "comp" "ratio" row, 12 comes back as
// 10 and 0.5 as 1.
float clampDeviceParam (const ParamClamp& row, float v) noexcept
{
    // A NaN fails every comparison, so std::max and std::min would hand it straight through to the
    // caller. Replacing it first means an "eq" "freq_hz" of NaN becomes 20.
    if (std::isnan (v))
        v = row.lo;

    // Not every kind reads both bounds: kinds 1, 3 and 5 have their results fixed in the code, and
    // kind 2 uses only hi. Editing lo or hi in such a row does not change the set of values it can
    // give.
    switch (row.kind)
    {
        case 1:
        {
            static constexpr float slopes[] = { 6.0f, 12.0f, 24.0f, 48.0f, 96.0f };
            float best = slopes[0];

            // The slopes rise and the compare is strict, so the first of two equally near slopes
            // stays. 18 is 6 away from both 12 and 24 and gives 12; 40 is 16 away from 24 but 8
            // away from 48 and gives 48. Values beyond the ends settle on 6 or 96.
            for (const float s : slopes)
                if (std::abs (v - s) < std::abs (v - best))
                    best = s;

            return best;
        }

        case 2:
        {
            // Rounds down to a factor already reached, not to the nearest: 7.9 gives 4 and 3 gives
            // 2. Anything below 2, negative values included, gives 1.
            const float factor = v >= 8.0f ? 8.0f : v >= 4.0f ? 4.0f : v >= 2.0f ? 2.0f : 1.0f;
            // The row's hi lowers the limit for devices with fewer factors. A request for 8 stays
            // 8 for "overdrive" but becomes 2 for "clip". It should itself be one of the factors,
            // or the minimum could answer a number that is none of them.
            return std::min (factor, row.hi);
        }

        case 3:
            // Clamping comes before truncation, so 0.4 becomes 1 and not 0, and 2.9 becomes 2.
            return std::trunc (std::min (std::max (v, 1.0f), 3.0f));

        case 4:
            // In the default rounding mode halves go to the even neighbour: 0.5 gives 0, 1.5 gives
            // 2 and 2.5 gives 2. Rounding before clamping keeps the result inside the bounds.
            return std::min (std::max (std::nearbyint (v), row.lo), row.hi);

        case 5:
            // The midpoint goes up here, unlike kind 1 where it goes down: 18 gives 24, 17.9 gives
            // 12.
            return v >= 18.0f ? 24.0f : 12.0f;

        default:
            // Serves kind 0 and also any kind without a case of its own, so a new kind added to
            // the table without a case is treated as a plain range.
            return std::min (std::max (v, row.lo), row.hi);
    }
}
