#pragma once

#include <juce_core/juce_core.h>

/** The value reading rules of chain descriptions. Every rule turns a NaN into the key's default
    (then the rule's clamp), so that no non-finite value reaches a device: an infinity is clamped
    by the key's range where the rule has one and gives the default where it has none. */
namespace chainread
{
    /** True when `object` is a JSON object that has `key` (null counts as present). */
    bool has (const juce::var& object, const juce::Identifier& key);

    /** The numeric conversion of a value: true is 1, text gives its leading number, null,
        arrays and objects give 0. */
    double toNumber (const juce::var& value);

    /** plain: absent gives the default; a present value by numeric conversion. */
    double plain (const juce::var& object, const juce::Identifier& key, double def);
    double plain (const juce::var& object, const juce::Identifier& key, double def, double lo, double hi);

    /** finite: as plain, a non-finite result gives the default unclamped; clamped otherwise. */
    double finite (const juce::var& object, const juce::Identifier& key, double def, double lo, double hi);

    /** present: null reads as absent; otherwise as finite. */
    double present (const juce::var& object, const juce::Identifier& key, double def, double lo, double hi);

    /** numeric: null and text read as absent; a non-finite result gives the default. */
    double numeric (const juce::var& object, const juce::Identifier& key, double def);
    double numeric (const juce::var& object, const juce::Identifier& key, double def, double lo, double hi);

    /** flag: the boolean conversion; absent gives the default. */
    bool flag (const juce::var& object, const juce::Identifier& key, bool def);

    /** switch: true when the numeric value is finite and above 0.5; absent or null give the default. */
    bool switchOn (const juce::var& object, const juce::Identifier& key, bool def);

    /** integer: the integer conversion; absent gives the default. */
    juce::int64 integer (const juce::var& object, const juce::Identifier& key, juce::int64 def);

    /** text: the text of the value; absent gives the default. */
    juce::String text (const juce::var& object, const juce::Identifier& key, const juce::String& def);
}
