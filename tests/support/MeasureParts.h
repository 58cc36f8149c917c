#pragma once

// The "parts" argument of a mix measure, as the tests give it, and the switches of a chain a
// measure cuts.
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

    /** The "enabled" of each entry of a device chain's description as 0/1 text. */
    inline juce::String enabledOf (const juce::var& chain)
    {
        juce::String s;
        if (auto* entries = chain["entries"].getArray())
            for (auto& e : *entries)
                s << ((bool) e.getProperty ("enabled", true) ? "1" : "0");
        return s;
    }
}
