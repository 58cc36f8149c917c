/*
 * Looks a type name up in a fixed list that is built on the first call and kept for later ones;
 * any name outside it, the empty one included, is not native.
 */
#include "daw/devices/NativeDeviceTypes.h"

bool isNativeDeviceType (const juce::String& type)
{
    static const juce::StringArray types { "gain", "eq", "match_eq", "dynamic_eq", "comp", "mb_comp", "ott",
                                           "limiter", "clip", "gate", "deess", "transient", "duck", "saturation",
                                           "overdrive", "chorus", "flanger", "auto_filter", "tilt", "width",
                                           "utility", "spectrogram", "return_reverb", "return_delay",
                                           "return_convolution" };
    return types.contains (type);
}
