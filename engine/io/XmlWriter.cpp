/*
 * Turns an element tree into XML text by preparing it and then handing it to JUCE's own writer.
 * Each overload that takes an element goes through `writable`, which first mends the strings in
 * the caller's tree and then, if a name needs it, encodes names in a separate copy. The overloads
 * that take a ValueTree build a temporary element and pass it on to those. File output runs inside
 * the callback of `filereplace::replace`, so the destination is not opened here.
 */
#include "XmlWriter.h"
#include "SurrogatePairs.h"
#include "FileReplace.h"
#include "XmlNames.h"

#include <memory>
#include <vector>

namespace tracktion::engine::xml
{
namespace
{
    /** Characters XML 1.0 allows in no form, not even as a reference. */
    constexpr bool forbidden (juce::juce_wchar c) noexcept
    {
        // Surrogates (0xd800 to 0xdfff) pass this test, so callers have to deal with them
        // separately.
        return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xfffe || c == 0xffff || (juce::uint32) c > 0x10ffff;
    }

    bool holdsForbidden (const juce::String& text) noexcept
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (forbidden (p.getAndAdvance()))
                return true;

        return false;
    }

    juce::String mended (const juce::String& text)
    {
        // Joining comes before the scan, so the forbidden test sees whole code points.
        auto joined = surrogates::anyIn (text) ? surrogates::joined (text) : text;

        if (! holdsForbidden (joined))
            return joined;

        juce::String out;
        // Enough for the result: a space takes one byte in UTF-8, never more than the character it
        // replaces. For example "a", U+FFFE, "b" shrinks from five bytes to three.
        out.preallocateBytes (joined.getNumBytesAsUTF8());

        for (auto p = joined.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            out += juce::String::charToString (forbidden (c) ? (juce::juce_wchar) ' ' : c);
        }

        return out;
    }

    // Has to be true for every text `mended` would change, since the two are handed over as a
    // pair.
    bool needsMending (const juce::String& text) noexcept
    {
        return surrogates::anyIn (text) || holdsForbidden (text);
    }

    /** Joins surrogate pairs and replaces what XML forbids by a space, in every attribute
        value and text, so that what is written is always well-formed. */
    void mendIn (juce::XmlElement& element)
    {
        surrogates::mendStringsIn (element, needsMending, mended);
    }

    bool nameNeedsEncoding (const juce::String& name)
    {
        return xmlnames::needsEncoding (std::string_view (name.toRawUTF8()));
    }

    bool anyNameNeedsEncoding (const juce::XmlElement& element)
    {
        // JUCE keeps a text element's content in an internal attribute and gives it no tag name,
        // so there is no name to judge.
        if (element.isTextElement())
            return false;

        if (nameNeedsEncoding (element.getTagName()))
            return true;

        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (nameNeedsEncoding (element.getAttributeName (i)))
                return true;

        for (auto* child : element.getChildIterator())
            if (anyNameNeedsEncoding (*child))
                return true;

        return false;
    }

    /** Writes every name XML cannot hold in the encoded form the reader turns back
        (XmlNames.h), keeping the attributes in their order. */
    void encodeNamesIn (juce::XmlElement& element)
    {
        if (element.isTextElement())
            return;

        if (nameNeedsEncoding (element.getTagName()))
            element.setTagName (xmlnames::encoded (element.getTagName()));

        bool anyAttribute = false;
        for (int i = 0; i < element.getNumAttributes() && ! anyAttribute; ++i)
            anyAttribute = nameNeedsEncoding (element.getAttributeName (i));

        if (anyAttribute)
        {
            // An attribute set under a new name goes to the end, so encoding only the second of
            // three would move it last. All of them are copied out, removed and set again in turn.
            std::vector<std::pair<juce::String, juce::String>> attributes;
            for (int i = 0; i < element.getNumAttributes(); ++i)
                attributes.emplace_back (element.getAttributeName (i), element.getAttributeValue (i));

            element.removeAllAttributes();
            for (const auto& [name, value] : attributes)
                element.setAttribute (juce::Identifier (xmlnames::encoded (name)), value);
        }

        for (auto* child : element.getChildIterator())
            encodeNamesIn (*child);
    }

    /** The element as it is written: mended in place, and when a name needs its encoded
        form, a copy with those names encoded (the caller's element keeps its names). */
    const juce::XmlElement& writable (juce::XmlElement& element, std::unique_ptr<juce::XmlElement>& copy)
    {
        mendIn (element);

        if (! anyNameNeedsEncoding (element))
            return element;

        // The result refers into `copy`, so the caller must keep that pointer alive until the
        // writing is done.
        copy = std::make_unique<juce::XmlElement> (element);
        encodeNamesIn (*copy);
        return *copy;
    }
}

juce::String toString (juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    std::unique_ptr<juce::XmlElement> copy;
    return writable (element, copy).toString (format);
}

void writeTo (juce::XmlElement& element, juce::OutputStream& out, const juce::XmlElement::TextFormat& format)
{
    std::unique_ptr<juce::XmlElement> copy;
    writable (element, copy).writeTo (out, format);
}

bool writeTo (juce::XmlElement& element, const juce::File& file, const juce::XmlElement::TextFormat& format)
{
    std::unique_ptr<juce::XmlElement> copy;
    // Mending and encoding are finished before the replacer is called.
    const auto& toWrite = writable (element, copy);
    return filereplace::replace (file, [&] (juce::OutputStream& out)
    {
        toWrite.writeTo (out, format);
        return true;
    }).ok;
}

juce::String toString (const juce::ValueTree& tree, const juce::XmlElement::TextFormat& format)
{
    // An invalid tree gives no element and so an empty string. Mending touches only the temporary
    // element, not the tree.
    if (auto element = tree.createXml())
        return toString (*element, format);
    return {};
}

bool writeTo (const juce::ValueTree& tree, const juce::File& file, const juce::XmlElement::TextFormat& format)
{
    // With no element to write, the result is false and the file is left alone.
    if (auto element = tree.createXml())
        return writeTo (*element, file, format);
    return false;
}
}
