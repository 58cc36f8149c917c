/*
 * Turns a chain's entries into the query that names device order and placement. One pass fills
 * both lists together, so token n of each describes the same entry.
 */
#include "daw/devices/ChainOrder.h"

#include <map>

juce::String didudad::placeToken (const juce::var& entry)
{
    const auto after = entry.getProperty ("after", {}).toString();
    return after.isEmpty() ? juce::String ("-") : juce::URL::addEscapeChars (after, true);
}

juce::String didudad::orderQuery (const juce::var& chain)
{
    juce::StringArray order, after;
    std::map<juce::String, int> occurrences;

    if (auto* entries = chain.getProperty ("entries", {}).getArray())
        for (const auto& entry : *entries)
        {
            const auto type = entry.getProperty ("type", {}).toString();

            if (type.isEmpty() || type == "gain")
                continue;

            // The post-increment numbers each type from 0: eq, comp, eq gives "eq#0,comp#0,eq#1".
            order.add (juce::URL::addEscapeChars (type, true, true) + "#" + juce::String (occurrences[type]++));
            after.add (placeToken (entry));
        }

    return "order=" + order.joinIntoString (",") + "&after=" + after.joinIntoString (",");
}
