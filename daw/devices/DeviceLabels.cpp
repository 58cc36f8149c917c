/*
 * Turns a built-in device's type string into the name shown for it, by a linear search through a
 * constant table of literal pairs that falls back to the given text.
 */
#include "daw/devices/DeviceLabels.h"


namespace device_labels_detail
{
    struct Label
    {
        const char* type;
        const char* label;
    };

    constexpr Label labels[] = {
        { "gain", "Gain" },                 { "eq", "EQ" },
        { "comp", "Compressor" },           { "limiter", "Limiter" },
        { "dynamic_eq", "Dynamic EQ" },     { "saturation", "Saturation" },
        { "width", "Imager" },              { "mb_comp", "Multiband Compressor" },
        { "utility", "Utility" },           { "ott", "OTT" },
        { "overdrive", "Overdrive" },       { "chorus", "Chorus" },
        { "flanger", "Flanger" },           { "auto_filter", "Auto Filter" },
        { "transient", "Transient Shaper" }, { "deess", "De-esser" },
        { "match_eq", "Match EQ" },         { "mb_sat", "Multiband Saturation" },
        { "duck", "Duck" },                 { "clip", "Clipper" },
        { "gate", "Gate" },                 { "tilt", "Tilt EQ" },
        { "return_reverb", "Reverb" },      { "return_delay", "Delay" },
        { "return_convolution", "IR Reverb" }, { "spectrogram", "Spectrogram" },
        { "arp", "Arpeggiator" },
    };
}

juce::String deviceLabel (const juce::String& type)
{
    // The compare is exact and case-sensitive: "comp" gives "Compressor", while "Comp" runs
    // through the whole table without a match.
    for (auto& row : device_labels_detail::labels)
        if (type == row.type)
            return juce::String::fromUTF8 (row.label);

    // Text with no row goes back as it came, so an empty type gives an empty label.
    return type;
}
