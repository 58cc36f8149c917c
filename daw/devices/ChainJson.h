#pragma once

#include <juce_core/juce_core.h>

/** The one-line JSON form of the device-chain plug-in's stored properties (the chain, its
    automation lanes and its modulators): every double is first rounded to at most 15 decimal
    places, because JUCE's writer gives values below 1 sixteen or more. */
namespace chainjson
{
    /** The value rounded to 15 decimal places; values of 1 and more (which the writer already
        gives at most 15 decimals) and non-finite values are returned as they are. */
    double roundTo15Decimals (double value) noexcept;

    /** A deep copy of the value whose doubles, at any depth, are rounded to 15 decimals. */
    juce::var withRoundedDoubles (const juce::var& value);

    /** The value as JSON on one line, with at most 15 decimals per number. */
    juce::String oneLine (const juce::var& value);
}
