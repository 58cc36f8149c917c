/*
 * Writes a value as JSON after rebuilding it with shortened doubles: oneLine passes the value
 * through withRoundedDoubles, which recurses into arrays and objects and hands each double it
 * meets to roundTo15Decimals.
 */
#include "ChainJson.h"
#include "engine/io/JsonWriter.h"

#include <cmath>

namespace chainjson
{

double roundTo15Decimals (double value) noexcept
{
    if (! std::isfinite (value) || std::abs (value) >= 1.0)
        return value;

    // |value| * 1e15 stays below 2^53, so the integer step is exact.
    return std::round (value * 1.0e15) / 1.0e15;
}

juce::var withRoundedDoubles (const juce::var& value)
{
    if (value.isDouble())
        return roundTo15Decimals ((double) value);

    if (auto* list = value.getArray())
    {
        juce::Array<juce::var> copy;
        copy.ensureStorageAllocated (list->size());

        for (auto& item : *list)
            copy.add (withRoundedDoubles (item));

        return copy;
    }

    if (auto* object = value.getDynamicObject())
    {
        // The var made on return takes the reference that keeps this object alive.
        auto* copy = new juce::DynamicObject();

        for (auto& property : object->getProperties())
            copy->setProperty (property.name, withRoundedDoubles (property.value));

        return juce::var (copy);
    }

    // Integers, booleans, strings and void hold no double, so they pass through unchanged.
    return value;
}

juce::String oneLine (const juce::var& value)
{
    return tracktion::engine::json::toString (withRoundedDoubles (value), true, 15);
}

} // namespace chainjson
