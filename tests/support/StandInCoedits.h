#pragma once

// The co-edits the stand-in brain received, as its record holds them.
#include "tests/support/StandInRecord.h"

#include <vector>

namespace qtest
{
    /** The co-edits of every "coedit" request the stand-in recorded, one list per request; a
        routing change (sent as an object) written as its JSON. */
    inline std::vector<juce::StringArray> standInCoeditRequests (const juce::File& record)
    {
        std::vector<juce::StringArray> requests;

        for (const auto& line : standInReceived (record))
            if (line["method"].toString() == "coedit")
                if (auto* list = line["params"]["urls"].getArray())
                {
                    juce::StringArray urls;

                    for (auto& url : *list)
                        urls.add (url.isObject() ? juce::JSON::toString (url, true) : url.toString());

                    requests.push_back (urls);
                }

        return requests;
    }
}
