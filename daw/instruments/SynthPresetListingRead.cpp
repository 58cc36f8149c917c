#include "SynthPresets.h"
#include "engine/io/JsonReader.h"
#include "engine/io/OutsideText.h"

#include <limits>

namespace vessompresets
{
namespace
{
    /** The listing's fields of a preset text, read by the one JSON reader without building
        the patch (only whether it is an object): the answer is the full parse's, as parse()
        gives it, for every text. */
    bool readFields (const char* text, size_t size, juce::String& description, juce::StringArray& tags)
    {
        juce::var descriptionValue, tagsValue;
        bool patchIsObject = false;

        tracktion::engine::json::WantedMember wanted[] = { { "description", &descriptionValue, nullptr },
                                                           { "tags", &tagsValue, nullptr },
                                                           { "patch", nullptr, &patchIsObject } };

        if (tracktion::engine::json::readTopMembers (text, size, wanted, std::size (wanted)).failed() || ! patchIsObject)
            return false;

        description = descriptionValue.toString().trim().substring (0, 200);
        tags.clear();

        if (auto* list = tagsValue.getArray())
            for (auto& t : *list)
            {
                if (tags.size() >= 12)
                    break;
                tags.add (t.toString().trim().substring (0, 32));
            }

        return true;
    }
}

bool readListingFields (const juce::String& text, juce::String& description, juce::StringArray& tags)
{
    return readFields (text.toRawUTF8(), text.getNumBytesAsUTF8(), description, tags);
}

bool readListingFields (const char* data, size_t size, juce::String& description, juce::StringArray& tags)
{
    // Clean UTF-8 (after any UTF-8 mark) is read where it lies: it is the very text the
    // outside-text check, which the full load reads through, makes of it. Other bytes
    // (UTF-16 with its mark, malformed sequences) are read as the check makes them.
    auto* start = data;
    auto length = size;

    if (length >= 3 && juce::CharPointer_UTF8::isByteOrderMark (start))
    {
        start += 3;
        length -= 3;
    }

    const auto* bytes = reinterpret_cast<const juce::uint8*> (data);
    const bool utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                                      || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes));

    if (size >= 2 && ! utf16 && tracktion::engine::isCleanUtf8 (start, length))
        return readFields (start, length, description, tags);

    return readListingFields (tracktion::engine::textFromOutside (data, size), description, tags);
}
}
