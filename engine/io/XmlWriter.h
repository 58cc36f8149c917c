#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The one writer of every XML text the program produces (edit files, presets, key maps,
    settings held as XML).

    JUCE writes each code point of a string as it finds it, so a name that holds a character
    outside the Basic Multilingual Plane as two surrogate code points (as JUCE's readers
    leave "\ud83c\udfb9" and "&#55356;&#57273;") comes out as two surrogate references, which
    XML forbids. These functions join such pairs first (and replace an unpaired surrogate by
    U+FFFD), so the character is written as one reference to its code point. A character XML
    1.0 allows in no form (a C0 control other than tab, line feed and carriage return,
    U+FFFE, U+FFFF, a code point past U+10FFFF) is written as a space. An element or
    attribute name that XML cannot hold (or that the project's reader would not read as it
    stands) is written in the encoded form that reader turns back (XmlNames.h), so every
    file written here reads back with the names it was written with. Everything else is
    written as juce::XmlElement writes it. */
namespace tracktion::engine::xml
{
    /** As XmlElement::toString; mends the element's strings in place first. */
    juce::String toString (juce::XmlElement&, const juce::XmlElement::TextFormat& = {});

    /** As XmlElement::writeTo (OutputStream&). */
    void writeTo (juce::XmlElement&, juce::OutputStream&, const juce::XmlElement::TextFormat& = {});

    /** As XmlElement::writeTo (File), through the careful replacer (FileReplace.h): the
        file is replaced only once the whole text is on disk. */
    bool writeTo (juce::XmlElement&, const juce::File&, const juce::XmlElement::TextFormat& = {});

    /** A tree's XML, as ValueTree::toXmlString. */
    juce::String toString (const juce::ValueTree&, const juce::XmlElement::TextFormat& = {});

    /** A tree written as an XML file, as ValueTree::createXml()->writeTo (file). */
    bool writeTo (const juce::ValueTree&, const juce::File&, const juce::XmlElement::TextFormat& = {});
}
