#pragma once

#include <juce_core/juce_core.h>

/** A JSON Schema of each command's arguments, read from the command's argument text (the
    `{ name: type, name?: type, ... }` block at its head): names, types, ranges, word lists,
    defaults and which names are required. What the text leaves open the schema leaves open:
    a name given without a type takes any value, and a text that cannot be read whole lets
    other names through. */
namespace dawcmd
{
    /** The schema object ("type": "object", "properties", "required", "additionalProperties")
        of the command with this key; made once per key and shared, so callers never change it.
        A key with no argument text gives a schema that takes no arguments when its row takes
        none, and any object otherwise. */
    juce::var argJsonSchema (const char* key);

    /** The schema read from one argument text (what argJsonSchema keeps per key). */
    juce::var argJsonSchemaFromText (const juce::String& text);

    /** Why `args` does not fit `schema`, in one line naming the argument ("gain_db: 12 is
        above the largest value, 6"); empty when it fits. Checks what these schemas use: type,
        enum, minimum/maximum (and the exclusive forms), properties, required,
        additionalProperties, items, minItems/maxItems and anyOf. */
    juce::String schemaMismatch (const juce::var& schema, const juce::var& args);
}
