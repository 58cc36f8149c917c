#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>
#include <vector>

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

    /** Writes the text as a JSON string, quotes included, as toString writes a string value. */
    void writeString (juce::OutputStream& out, const juce::String& text);

    /** As juce::JSON::escapeString: the text as it stands between the quotes. */
    juce::String escapeString (const juce::String& text);

    /** The one-line texts of an object's values, written once, by property index; an empty
        text is a value written afresh each time. */
    using WrittenValues = std::vector<std::string>;

    /** As toString (value, true): the text kept for a value of a WrittenObject. */
    std::string oneLineText (const juce::var& value);

    /** An object that carries, beside its properties, the one-line text of some of its
        values as written before: a one-line write copies those texts instead of writing the
        values again, so an object made again from kept pieces is not re-serialised. Any
        change through setProperty or removeProperty drops the kept texts (texts that no
        longer number the properties are not used); whoever changes the properties another
        way must not keep them. The values the texts stand
        for must not change. */
    class WrittenObject : public juce::DynamicObject
    {
    public:
        WrittenObject (const juce::NamedValueSet& properties, std::shared_ptr<const WrittenValues> texts);

        void setProperty (const juce::Identifier&, const juce::var&) override;
        void removeProperty (const juce::Identifier&) override;

        /** The kept texts, or null once the properties changed. */
        const WrittenValues* writtenValues() const      { return texts.get(); }

    private:
        std::shared_ptr<const WrittenValues> texts;
    };
}
