#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** The one way in for JSON and XML that came from outside the program (files, sockets,
    the brain, other processes).

    JUCE's parsers recurse once per level of nesting, so a text of a few hundred kilobytes
    of nested brackets or elements overflows the stack of whichever thread reads it. Before
    any parse, the JSON functions walk the text once, counting nesting outside strings, and
    refuse a text nested deeper than maxNestingDepth. XML is never read by JUCE's reader
    here: the project's own (XmlReader.h, on libexpat) reads it into the same trees,
    bounding depth, elements and bytes while it reads and refusing a document that declares
    entities. A refused text parses as JUCE's failed parse would (an empty var, a null
    element, a failed Result) with the reason.

    They also mend UTF-16 surrogate pairs: JUCE reads the JSON escapes "\ud83c\udfb9" and
    the XML references "&#55356;&#57273;" (the form earlier versions wrote for a character
    outside the Basic Multilingual Plane) as two separate code points; these functions
    join each pair into the one character it encodes. */
namespace tracktion::engine
{
    /** Deeper than any real file or message; shallow enough for every reader's stack. */
    inline constexpr int maxNestingDepth = 256;

    /** Whether safeParseJson reads the text: well-formed, within maxNestingDepth and the
        reader's other bounds (JsonReader.h), checked without building anything. */
    juce::Result checkJsonNesting (const char* utf8, size_t numBytes);
    juce::Result checkJsonNesting (const juce::String& text);

    /** Whether an XML text reads as a document: well-formed, nesting its elements within
        maxNestingDepth, declaring no entities (XmlReader.h; no tree is built). */
    juce::Result checkXmlText (const char* utf8, size_t numBytes);
    juce::Result checkXmlText (const juce::String& text);

    /** As juce::JSON::parse (text, result): an object or array, read by the project's own
        bounded reader (JsonReader.h). */
    juce::Result safeParseJson (const juce::String& text, juce::var& result);

    /** As juce::JSON::parse (text): an object or array, or an empty var. */
    juce::var safeParseJson (const juce::String& text);

    /** As juce::JSON::fromString (text): any JSON value, or an empty var. */
    juce::var safeParseJsonValue (const juce::String& text);

    /** As juce::parseXML: the document element, or null with the reason in `error`. With
        outerElementOnly, the root element's attributes without its children. A file is
        read as text from outside (OutsideText.h: malformed UTF-8 replaced), at most 256 MB. */
    std::unique_ptr<juce::XmlElement> safeParseXml (const juce::String& text, juce::String* error = nullptr,
                                                    bool outerElementOnly = false);
    std::unique_ptr<juce::XmlElement> safeParseXml (const juce::File& file, juce::String* error = nullptr,
                                                    bool outerElementOnly = false);

    /** How much of a tree in JUCE's binary form its reading takes. */
    struct TreeDataExtent
    {
        /** The bytes from the start that the tree's reading took. */
        size_t bytesRead = 0;

        /** Every tree, property, value and child the data counts is there, read to its end
            (JUCE's reader takes a tree cut at a child's edge as a tree with fewer children). */
        bool whole = false;

        /** The data ends inside something it counts: a read, a count or a length reaches
            past its end (as in a file cut short). */
        bool endsInside = false;

        /** A whole tree that is all of the data: nothing missing, nothing after it. */
        bool isAllOf (size_t numBytes) const noexcept  { return whole && bytesRead == numBytes; }
    };

    /** Whether a tree in JUCE's binary form (ValueTree::writeToStream) nests its trees and
        arrays within maxNestingDepth and counts no more children, properties, items or bytes
        than the data holds (JUCE's reader reserves room for the count it reads). With
        `extent`, also how much of the data the tree takes and whether it is whole. */
    juce::Result checkTreeData (const void* data, size_t numBytes, TreeDataExtent* extent = nullptr);

    /** As ValueTree::readFromData, after checkTreeData; an invalid tree when refused. */
    juce::ValueTree safeReadTreeData (const void* data, size_t numBytes);

    /** For an XML file that JUCE reads by itself (a juce::PropertiesFile), called before
        JUCE's reader opens it: a text the project's reader refuses is moved aside beside
        itself (named with a time stamp and ".damaged", so that JUCE's reader starts
        afresh), and the answer is where it went; a text it reads that is not byte for byte
        what the writer makes of its tree (a comment, an instruction, another layout) is
        first written anew from that tree, so that JUCE's reader only ever reads what the
        project's writer wrote; a settings value in it that JUCE's reader would read when the
        file is saved is written in the form settingsValueToStore gives. */
    juce::File keepAsideIfRefused (const juce::File& xmlFile);

    /** A settings value as it may be given to a juce::PropertiesFile. When it saves, JUCE's
        settings file reads with JUCE's reader every value whose text starts as markup (to
        keep it as an element). Such a value is given as it stands only when it is the
        writer's single-line form of what the project's reader reads of it (an XML value
        the program stored); any other, and any value that itself starts with
        "base64text:", is held as "base64text:" and the base64 of its UTF-8. */
    juce::String settingsValueToStore (const juce::String& value);

    /** The value a stored settings value stands for (settingsValueToStore undone). */
    juce::String settingsValueFromStore (const juce::String& stored);

    /** A tree from an XML text or file, or an invalid tree. */
    juce::ValueTree safeParseValueTree (const juce::String& text);
    juce::ValueTree safeParseValueTree (const juce::File& file);
}
