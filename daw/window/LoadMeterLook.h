#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** What the top band's processor-load meter draws of a load (0 to 1): the segments it lights
    and where its falling peak mark stands. The band is repainted when one of them changes,
    not for a change of the load no one could see. */
namespace loadmeterlook
{
    constexpr int segments = 12;

    /** The segments lit: none for no load, at least one for any. */
    inline int segmentsLit (float load)
    {
        return load <= 0.0f ? 0 : juce::jlimit (1, segments, (int) (load * (float) segments));
    }

    /** The peak mark is drawn above this load only. */
    constexpr float peakShownAbove = 0.02f;

    /** The peak mark's position in whole pixels of a meter about 60 pixels long; 0 when none. */
    inline juce::int64 peakStep (float peak)
    {
        return peak > peakShownAbove ? (juce::int64) std::llround (juce::jmin (peak, 1.0f) * 60.0) : 0;
    }
}
