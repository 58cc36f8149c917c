/*
 * Holds the fixed table that groups the device type keys under their header texts.
 */
#include "daw/content/DeviceFamilies.h"

const std::vector<DeviceFamily>& deviceFamilies()
{
    // A function-local static is built once, on the first call, and lives until exit, so callers
    // may keep the returned reference.
    static const std::vector<DeviceFamily> families {
        { "INSTRUMENTS", { "drums", "sampler", "synth" } },
        { "MIDI FX", { "arp" } },
        { "DYNAMICS", { "comp", "deess", "duck", "gate", "limiter", "mb_comp", "ott", "transient" } },
        { "EQ & TONE", { "eq", "dynamic_eq", "tilt" } },
        { "COLOUR", { "clip", "overdrive", "saturation", "mb_sat" } },
        { "MODULATION", { "chorus", "flanger", "auto_filter" } },
        { "SPACE", { "return_delay", "return_convolution", "return_reverb" } },
        { "STEREO", { "width" } },
        { "UTILITY", { "spectrogram", "utility" } },
    };
    return families;
}
