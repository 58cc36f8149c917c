/*
 * Serves both the list of quantise names and the lookup of a name's grid from one constant table,
 * so the table's order is the menu order.
 */
#include "QuantisationTypes.h"

namespace tracktion::engine::quantisation
{

namespace quantisation_detail
{
    struct Type
    {
        const char* name;
        double beats;     // -1: one bar
    };

    // Straight values and their triplets (three in the time of two).
    constexpr Type quantiseTypes[] = {
        { "None", 0.0 },
        { "1 Bar", -1.0 },
        { "1/2", 2.0 },    { "1/2T", 4.0 / 3.0 },
        { "1/4", 1.0 },    { "1/4T", 2.0 / 3.0 },
        { "1/8", 0.5 },    { "1/8T", 1.0 / 3.0 },
        { "1/16", 0.25 },  { "1/16T", 1.0 / 6.0 },
        { "1/32", 0.125 }, { "1/32T", 1.0 / 12.0 },
        { "1/64", 0.0625 }
    };
}

juce::StringArray getTypeNames()
{
    juce::StringArray names;
    for (auto& t : quantisation_detail::quantiseTypes)
        names.add (t.name);
    return names;
}

double getGridBeats (const juce::String& typeName, int beatsPerBar)
{
    // The bar entry's negative value is resolved here because its length depends on the caller: "1
    // Bar" with beatsPerBar 3 gives 3.0, and a beatsPerBar of 0 or less counts as 1.
    for (auto& t : quantisation_detail::quantiseTypes)
        if (typeName.equalsIgnoreCase (t.name))
            return t.beats < 0 ? (double) juce::jmax (1, beatsPerBar) : t.beats;
    return 0.0;
}

} // namespace tracktion::engine::quantisation
