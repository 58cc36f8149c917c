// The sampler box's knob texts: thousands with one decimal and a unit from 1000 up, whole
// numbers below.
#include "daw/devices/chainview/SamplerKnobTexts.h"

#include <cmath>
#include <limits>

namespace sampler_knob_texts_detail
{
    /** Truncation toward zero into 32 bits: below the range the lowest value, not a number 0. */
    int truncated (double value)
    {
        if (std::isnan (value))
            return 0;

        if (value <= (double) std::numeric_limits<int>::min())
            return std::numeric_limits<int>::min();

        return (int) value;
    }

    juce::String withUnit (double value, const char* thousandsUnit, const char* wholeUnit)
    {
        if (value >= 1000.0)
            return juce::String (value / 1000.0, 1) + thousandsUnit;

        return juce::String (truncated (value)) + wholeUnit;
    }
}

juce::String samplerHzText (double value)
{
    return sampler_knob_texts_detail::withUnit (value, "k", "");
}

juce::String samplerMsText (double value)
{
    return sampler_knob_texts_detail::withUnit (value, "s", "ms");
}

double samplerMsValue (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();

    if (t.endsWith ("ms"))
        return t.dropLastCharacters (2).trim().getDoubleValue();

    if (t.endsWith ("s"))
        return t.dropLastCharacters (1).trim().getDoubleValue() * 1000.0;

    return t.getDoubleValue();
}
