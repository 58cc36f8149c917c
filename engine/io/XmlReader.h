#pragma once

#include "SafeParse.h"

#include <memory>

/** The project's reader of XML from outside the program: libexpat, a streaming parser that
    keeps its own stack on the heap, builds the juce::XmlElement trees the program uses.

    It bounds what it reads while it reads: a document nested deeper than maxDepth, holding
    more than maxElements elements or maxAttributes attributes, or longer than maxBytes, is refused as soon as the limit
    is passed, so memory stays within a small multiple of the bytes allowed. A document that
    declares entities is refused (no entity is ever expanded, no external one ever read).

    The tree is the one JUCE's reader made of a well-formed document: attributes in their
    order, text between elements as text elements (a run of text and comments with any
    character other than white space, white space kept; a CDATA section as a text element of
    its own), processing instructions and comments dropped, and nothing read past the end of
    the document element. Where JUCE's reader went wrong it does not: a processing
    instruction followed by text reads as two runs of text, malformed UTF-8 is refused, and
    no input makes it recurse. Two things JUCE's reader took are mended before the parse:
    references to UTF-16 surrogates ("&#55356;&#57273;", the form earlier versions wrote for
    a character outside the Basic Multilingual Plane) read as the one character the pair
    encodes, and references to characters XML forbids (controls, U+FFFE, an unpaired
    surrogate) as U+FFFD. Names written in the writer's encoded form (XmlNames.h) read back
    as the names they stand for. */
namespace tracktion::engine
{
    struct XmlReadLimits
    {
        int maxDepth = maxNestingDepth;
        juce::int64 maxElements = 8 * 1000 * 1000;     ///< text elements included
        juce::int64 maxAttributes = 32 * 1000 * 1000;
        juce::int64 maxBytes = (juce::int64) 256 * 1024 * 1024;
        /** juce::XmlElement looks through an element's attributes each time one is added,
            so an element of n attributes costs n (n - 1) / 2 steps to build: the sum over
            the document is bounded too (a second or so), which lets an element hold tens of
            thousands of attributes but not a document of them. */
        juce::int64 maxAttributeSteps = (juce::int64) 1000 * 1000 * 1000;
    };

    /** Which limit a refused text went past, if any. */
    enum class XmlLimitPassed { none, depth, elements, attributes, attributeSteps, bytes, entities };

    /** Reads one document given in pieces (the whole of it in one piece is fine). */
    class XmlReader
    {
    public:
        /** With outerElementOnly, the document element's attributes without its children
            (nothing past its start tag is read). Without buildTree, the text is only
            checked. */
        explicit XmlReader (const XmlReadLimits& = {}, bool outerElementOnly = false, bool buildTree = true);
        ~XmlReader();

        /** Reads the next piece of the text; false once the text was refused or the
            document has ended (nothing more needs to be read). */
        bool read (const void* data, size_t numBytes);

        /** Ends the text: the document element, or null with the reason in `error`. */
        std::unique_ptr<juce::XmlElement> finish (juce::String* error = nullptr);

        /** Ends the text: whether it reads as a document within the limits. */
        juce::Result finishCheck();

        /** The limit the text went past, once refused for one. */
        XmlLimitPassed getLimitPassed() const noexcept;

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;

        JUCE_DECLARE_NON_COPYABLE (XmlReader)
    };

    /** One whole text as a document element, or null with the reason in `error`. */
    std::unique_ptr<juce::XmlElement> readXml (const void* utf8, size_t numBytes, juce::String* error = nullptr,
                                               bool outerElementOnly = false, const XmlReadLimits& = {});

    /** A stream read to its end (or until the document ends) in pieces: the text never
        needs to be held whole. `limitPassed` (when given) receives the limit a refused text
        went past. */
    std::unique_ptr<juce::XmlElement> readXml (juce::InputStream&, juce::String* error = nullptr,
                                               const XmlReadLimits& = {}, XmlLimitPassed* limitPassed = nullptr);

    /** As juce::AudioProcessor::getXmlFromBinary, for a plug-in's state from outside: the
        document in the form AudioProcessor::copyXmlToBinary writes (a magic number, the
        text's length, the text), or null. */
    std::unique_ptr<juce::XmlElement> readXmlFromBinary (const void* data, size_t numBytes);

    /** Whether one whole text reads as a document within the limits (no tree is built). */
    juce::Result checkXml (const void* utf8, size_t numBytes, const XmlReadLimits& = {});
}
