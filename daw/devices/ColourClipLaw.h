#pragma once

#include "DeviceChainState.h"

#include <juce_core/juce_core.h>

/** The clipper's settings law. */
namespace cliplaw
{
    /** The settings of a clipper stored in the older form (a threshold in dB, a hardness, an
        output gain in dB): the threshold becomes the clip level (never below -12 dB), a positive
        output gain becomes drive when the driven level stays within full scale, the hardness
        becomes the knee's softness. Answers gain (0..12 dB), clip percent, softness (0..1) and
        oversample (1 or 2); `present` and `delta` keep their defaults. */
    monitorchain::ClipParams fromLegacy (double thresholdDb, double hardness, double outputDb, juce::int64 oversample);
}
