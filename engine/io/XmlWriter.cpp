#include "XmlWriter.h"
#include "SurrogatePairs.h"

namespace tracktion::engine::xml
{
juce::String toString (juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    surrogates::joinIn (element);
    return element.toString (format);
}

void writeTo (juce::XmlElement& element, juce::OutputStream& out, const juce::XmlElement::TextFormat& format)
{
    surrogates::joinIn (element);
    element.writeTo (out, format);
}

bool writeTo (juce::XmlElement& element, const juce::File& file, const juce::XmlElement::TextFormat& format)
{
    surrogates::joinIn (element);
    return element.writeTo (file, format);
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
