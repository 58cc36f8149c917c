// Outside JSON through the one way in, both forms: an object or array, and any value.
#include "fuzz/FuzzEntries.h"
#include "FuzzScratch.h"

#include "engine/io/JsonWriter.h"
#include "engine/io/OutsideText.h"
#include "engine/io/SafeParse.h"

void fuzz_json (const uint8_t* data, size_t size)
{
    fuzzscratch::folder();
    const auto text = tracktion::engine::textFromOutside (data, size);

    juce::var value;
    if (tracktion::engine::safeParseJson (text, value).wasOk())
        tracktion::engine::json::toString (value, true, 15);

    tracktion::engine::safeParseJsonValue (text);
}
