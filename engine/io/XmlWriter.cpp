#include "XmlWriter.h"
#include "SurrogatePairs.h"
#include "FileReplace.h"

namespace tracktion::engine::xml
{
namespace
{
    /** Characters XML 1.0 allows in no form, not even as a reference. */
    constexpr bool forbidden (juce::juce_wchar c) noexcept
    {
        return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xfffe || c == 0xffff;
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
        auto joined = surrogates::anyIn (text) ? surrogates::joined (text) : text;

        if (! holdsForbidden (joined))
            return joined;

        juce::String out;
        out.preallocateBytes (joined.getNumBytesAsUTF8());

        for (auto p = joined.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            out += juce::String::charToString (forbidden (c) ? (juce::juce_wchar) ' ' : c);
        }

        return out;
    }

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
}

juce::String toString (juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    mendIn (element);
    return element.toString (format);
}

void writeTo (juce::XmlElement& element, juce::OutputStream& out, const juce::XmlElement::TextFormat& format)
{
    mendIn (element);
    element.writeTo (out, format);
}

bool writeTo (juce::XmlElement& element, const juce::File& file, const juce::XmlElement::TextFormat& format)
{
    mendIn (element);
    return filereplace::replace (file, [&] (juce::OutputStream& out)
    {
        element.writeTo (out, format);
        return true;
    }).ok;
}

juce::String toString (const juce::ValueTree& tree, const juce::XmlElement::TextFormat& format)
{
    if (auto element = tree.createXml())
        return toString (*element, format);
    return {};
}

bool writeTo (const juce::ValueTree& tree, const juce::File& file, const juce::XmlElement::TextFormat& format)
{
    if (auto element = tree.createXml())
        return writeTo (*element, file, format);
    return false;
}
}
