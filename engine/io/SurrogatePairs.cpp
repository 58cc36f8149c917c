/*
 * Mends strings in which the two halves of a UTF-16 surrogate pair stand as separate code points.
 * A cheap byte scan runs first, and a string is rebuilt only when that scan finds a surrogate. The
 * JSON and XML walkers apply this scan and rebuild to the strings they reach. They recurse once
 * per level of nesting, so the depth of the tree must be bounded before it gets here.
 */
#include "SurrogatePairs.h"

#include <cstring>

namespace tracktion::engine::surrogates
{
namespace
{
    constexpr juce::juce_wchar replacement = 0xfffd;

    bool isHigh (juce::juce_wchar c) noexcept   { return c >= 0xd800 && c <= 0xdbff; }
    bool isLow (juce::juce_wchar c) noexcept    { return c >= 0xdc00 && c <= 0xdfff; }
}

bool anyIn (const juce::String& text) noexcept
{
    // In UTF-8 a surrogate is 0xED followed by 0xA0..0xBF; 0xED starts nothing else that high.
    const auto* p = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    const auto* end = p + std::strlen (reinterpret_cast<const char*> (p));

    while (p < end)
    {
        p = static_cast<const unsigned char*> (std::memchr (p, 0xed, (size_t) (end - p)));
        if (p == nullptr || p + 1 >= end)
            return false;
        // U+D7FF is ED 9F BF and U+D800 is ED A0 80, so the second byte alone decides.
        if (p[1] >= 0xa0)
            return true;
        ++p;
    }

    return false;
}

juce::String joined (const juce::String& text)
{
    if (! anyIn (text))
        return text;

    juce::MemoryOutputStream out ((size_t) text.getNumBytesAsUTF8());
    auto p = text.getCharPointer();

    while (! p.isEmpty())
    {
        auto c = p.getAndAdvance();

        if (isHigh (c))
        {
            // Peeks through a copy, so a character that is not a low half stays unread for the
            // next round; at the end of the text the terminating zero fails the test.
            if (auto next = p; isLow (*next))
            {
                // Each half carries ten bits: D83C and DFB9 give 0x10000 + 0xF000 + 0x3B9 =
                // 0x1F3B9.
                c = 0x10000 + ((c - 0xd800) << 10) + (*next - 0xdc00);
                p = next + 1;
            }
            else
            {
                c = replacement;
            }
        }
        else if (isLow (c))
        {
            c = replacement;
        }

        out.appendUTF8Char (c);
    }

    return out.toUTF8();
}

void joinIn (juce::var& value)
{
    if (value.isString())
    {
        if (anyIn (value.toString()))
            value = joined (value.toString());
    }
    else if (auto* array = value.getArray())
    {
        // Items are changed through references, so other vars sharing this array see the mended
        // strings too.
        for (auto& item : *array)
            joinIn (item);
    }
    else if (auto* object = value.getDynamicObject())
    {
        auto& properties = object->getProperties();
        for (int i = 0; i < properties.size(); ++i)
            joinIn (*properties.getVarPointerAt (i));
    }
}

void mendStringsIn (juce::XmlElement& element, bool (*needs) (const juce::String&), juce::String (*mend) (const juce::String&))
{
    if (element.isTextElement())
    {
        if (needs (element.getText()))
            element.setText (mend (element.getText()));
        return;
    }

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (const auto& value = element.getAttributeValue (i); needs (value))
            element.setAttribute (element.getAttributeName (i), mend (value));

    for (auto* child : element.getChildIterator())
        mendStringsIn (*child, needs, mend);
}

void joinIn (juce::XmlElement& element)
{
    mendStringsIn (element, [] (const juce::String& s) { return anyIn (s); }, [] (const juce::String& s) { return joined (s); });
}
}
