#pragma once

#include <juce_core/juce_core.h>

/** The return limit, written once: "return.add" refuses a return past it, its catalogue text
    names it, and every routing request carries it to the brain ("max_returns"), which
    refuses past the limit it is sent. */
#define QUORVEL_MAX_RETURNS 12

namespace dawcmd
{
    inline constexpr int maxReturns = QUORVEL_MAX_RETURNS;

    /** The refusal of a return past the limit (the brain words its own the same way). */
    inline juce::String returnLimitRefusal()
    {
        return juce::String::fromUTF8 ("return limit reached \xe2\x80\x94 ") + juce::String (maxReturns) + " max";
    }
}
