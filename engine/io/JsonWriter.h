#pragma once

#include <juce_core/juce_core.h>

/** The one writer of every JSON text the program produces: brain lines, MCP answers, JSON
    files.

    It writes what juce::JSON::toString writes, byte for byte (the same layout, numbers and
    escapes, every character outside ASCII as a \u escape, those outside the Basic
    Multilingual Plane as a surrogate pair, U+2028 and U+2029 escaped too), except that
    every control character is written in a form every JSON reader accepts: JUCE writes
    U+0007 as "\a", which is no JSON escape; here it is "\u0007". */
namespace tracktion::engine::json
{
    /** As juce::JSON::toString. */
    juce::String toString (const juce::var& value, bool allOnOneLine = false, int maximumDecimalPlaces = 15);

    /** As juce::JSON::writeToStream: the stream's own new-line text separates lines. */
    void writeToStream (juce::OutputStream& out, const juce::var& value, bool allOnOneLine = false,
                        int maximumDecimalPlaces = 15);

    /** As juce::JSON::escapeString: the text as it stands between the quotes. */
    juce::String escapeString (const juce::String& text);
}
