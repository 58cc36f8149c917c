#pragma once

#include <juce_core/juce_core.h>

/** Strings that hold UTF-16 surrogates as separate code points (what JUCE's readers make of
    "\ud83c\udfb9" in JSON and "&#55356;&#57273;" in XML). */
namespace tracktion::engine::surrogates
{
    /** True when the string holds any code point in U+D800 to U+DFFF. */
    bool anyIn (const juce::String&) noexcept;

    /** The string with each high-low pair joined into the character it encodes and every
        unpaired surrogate replaced by U+FFFD. */
    juce::String joined (const juce::String&);

    /** Joins the surrogates in every string of a parsed JSON value, in place. */
    void joinIn (juce::var&);

    /** Joins the surrogates in every attribute value and text of an element tree, in place. */
    void joinIn (juce::XmlElement&);

    /** Replaces every attribute value and text of an element tree for which `needs` is true
        by what `mend` makes of it, in place. */
    void mendStringsIn (juce::XmlElement&, bool (*needs) (const juce::String&), juce::String (*mend) (const juce::String&));
}
