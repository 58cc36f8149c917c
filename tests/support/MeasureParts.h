#pragma once

// The "parts" argument of a mix measure, as the tests give it.
#include <juce_core/juce_core.h>

namespace qtest
{
    /** {"parts": [{"name": "p0", "tracks": <tracksJson>}, … ]} with `count` parts named p0,
        p1 …, each naming the same tracks (a JSON list). */
    inline juce::String measurePartsArgs (int count, const juce::String& tracksJson)
    {
        juce::String args = "{\"parts\":[";

        for (int i = 0; i < count; ++i)
            args << (i > 0 ? "," : "") << "{\"name\":\"p" << i << "\",\"tracks\":" << tracksJson << "}";

        return args + "]}";
    }
}
