#include "XmlReader.h"
#include "OutsideText.h"
#include "XmlNames.h"

#include <expat.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tracktion::engine
{
namespace xmlreader_detail
{
    /** A numeric character reference at p ("&#65;", "&#x41;"): complete with its value and
        length, not one at all, or cut short by the end of the piece. */
    struct Reference
    {
        enum Kind { none, incomplete, complete } kind = none;
        juce::uint32 value = 0;
        size_t length = 0;
    };

    /** More digits than any code point takes even with leading zeros is left to the parser. */
    constexpr size_t maxReferenceDigits = 12;

    Reference referenceAt (const char* p, size_t n) noexcept
    {
        if (n < 2)
            return { n == 0 || p[0] == '&' ? Reference::incomplete : Reference::none };
        if (p[0] != '&' || p[1] != '#')
            return {};

        size_t i = 2;
        const bool hex = i < n && p[i] == 'x';
        if (hex)
            ++i;

        const auto firstDigit = i;
        juce::uint64 value = 0;

        for (; i < n && i - firstDigit <= maxReferenceDigits; ++i)
        {
            const char c = p[i];
            int digit = -1;
            if (c >= '0' && c <= '9')                     digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')         digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')         digit = c - 'A' + 10;

            if (digit < 0)
            {
                if (c != ';' || i == firstDigit)
                    return {};
                return { Reference::complete, value > 0x7fffffff ? 0x7fffffffu : (juce::uint32) value, i + 1 };
            }

            value = value * (hex ? 16u : 10u) + (juce::uint64) digit;
        }

        return { i >= n && i - firstDigit <= maxReferenceDigits ? Reference::incomplete : Reference::none };
    }

    /** Characters XML allows in no form, not even as a reference. */
    constexpr bool isForbidden (juce::uint32 c) noexcept
    {
        return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xfffe || c == 0xffff
               || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff;
    }

    /** Finds the references the parser would refuse: a pair of surrogates becomes one
        reference to the character they encode, a control character a space, any other
        forbidden one a reference to U+FFFD. Answers how many bytes of the piece were taken: a reference (or a pair)
        that the end of a piece that is not the last cuts short is left for the next. When
        anything was rewritten, `out` holds the taken bytes rewritten and `changed` is set. */
    size_t mendReferences (const char* p, size_t n, bool last, std::string& out, bool& changed)
    {
        size_t i = 0, copied = 0, stop = n;
        changed = false;

        while (i < n)
        {
            auto* amp = static_cast<const char*> (std::memchr (p + i, '&', n - i));
            if (amp == nullptr)
                break;

            const auto at = (size_t) (amp - p);
            const auto ref = referenceAt (amp, n - at);

            if (ref.kind == Reference::incomplete && ! last)
            {
                stop = at;
                break;
            }

            if (ref.kind != Reference::complete)
            {
                i = at + 1;
                continue;
            }

            auto length = ref.length;
            juce::uint32 replacement = 0;

            if (ref.value >= 0xd800 && ref.value <= 0xdbff)
            {
                const auto low = referenceAt (amp + length, n - at - length);

                if (low.kind == Reference::incomplete && ! last)
                {
                    stop = at;
                    break;
                }

                if (low.kind == Reference::complete && low.value >= 0xdc00 && low.value <= 0xdfff)
                {
                    replacement = 0x10000 + ((ref.value - 0xd800) << 10) + (low.value - 0xdc00);
                    length += low.length;
                }
                else
                {
                    replacement = 0xfffd;
                }
            }
            else if (isForbidden (ref.value))
            {
                // A control character (which older versions wrote as a reference, and which
                // every name and text of the program shows as a space) reads as a space.
                replacement = ref.value >= 1 && ref.value < 0x20 ? 0x20 : 0xfffd;
            }

            if (replacement != 0)
            {
                if (! changed)
                    out.clear();
                changed = true;
                out.append (p + copied, at - copied);
                out += "&#";
                out += std::to_string (replacement);
                out += ';';
                copied = at + length;
            }

            i = at + length;
        }

        if (changed)
            out.append (p + copied, stop - copied);

        return stop;
    }

    /** Lets a hash map of strings be searched with a string_view, without making a string. */
    struct NameHash
    {
        using is_transparent = void;
        size_t operator() (std::string_view s) const noexcept   { return std::hash<std::string_view>() (s); }
    };

    juce::String nameFromUtf8 (std::string_view utf8)
    {
        return xmlnames::isEncoded (utf8) ? xmlnames::decoded (utf8) : textFromOutside (utf8);
    }

    bool isAsciiWhitespace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    /** Whether a run of text holds anything but white space, as JUCE's reader decides
        whether the run becomes a text element. */
    bool holdsNonWhitespace (const std::string& text)
    {
        bool ascii = true;

        for (auto c : text)
        {
            if ((unsigned char) c >= 0x80)
                ascii = false;
            else if (! isAsciiWhitespace (c))
                return true;
        }

        return ! ascii && textFromOutside (text).containsNonWhitespaceChars();
    }
}

using namespace xmlreader_detail;

struct XmlReader::Impl
{
    Impl (const XmlReadLimits& l, bool outer, bool build)
        : limits (l), outerOnly (outer), buildTree (build), parser (XML_ParserCreate ("UTF-8"))
    {
        if (parser == nullptr)
        {
            refuse ("the reader could not start");
            return;
        }

        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        XML_SetProcessingInstructionHandler (parser, instruction);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetEntityDeclHandler (parser, entityDeclaration);
        XML_SetDoctypeDeclHandler (parser, startDoctype, endDoctype);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    ~Impl()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    //==============================================================================
    struct Frame
    {
        std::unique_ptr<juce::XmlElement> element;
        size_t firstChild = 0;
    };

    const XmlReadLimits limits;
    const bool outerOnly, buildTree;
    XML_Parser parser;

    int depth = 0;
    juce::int64 elements = 0, attributeCount = 0, attributeSteps = 0, bytes = 0;
    std::string text, mended, carry;
    bool inCdata = false, inDoctype = false;

    std::vector<Frame> frames;
    std::vector<std::unique_ptr<juce::XmlElement>> pending;   // children of open elements, in order
    std::unique_ptr<juce::XmlElement> root;
    // An element made from an Identifier shares its text (made from a string, it would look
    // the name up in JUCE's string pool, behind a lock, each time).
    std::unordered_map<std::string, juce::Identifier, NameHash, std::equal_to<>> tagNames;
    std::unordered_map<std::string, juce::Identifier, NameHash, std::equal_to<>> attributeNames;

    juce::String refusal;
    XmlLimitPassed limitPassed = XmlLimitPassed::none;
    bool ended = false;     // the document element is complete (or, outer only, started)
    bool started = false;   // markup has been given to the parser

    bool isStopped() const noexcept   { return ended || refusal.isNotEmpty(); }

    void refuse (const juce::String& why, XmlLimitPassed limit = XmlLimitPassed::none)
    {
        if (refusal.isEmpty())
        {
            refusal = why;
            limitPassed = limit;
        }
        if (parser != nullptr)
            XML_StopParser (parser, XML_FALSE);
    }

    void end()
    {
        ended = true;
        XML_StopParser (parser, XML_FALSE);
    }

    //==============================================================================
    const juce::Identifier& tagName (const char* utf8)
    {
        const std::string_view name (utf8);
        if (auto found = tagNames.find (name); found != tagNames.end())
            return found->second;
        return tagNames.emplace (std::string (name), juce::Identifier (nameFromUtf8 (name))).first->second;
    }

    const juce::Identifier& attributeName (const char* utf8)
    {
        const std::string_view name (utf8);
        if (auto found = attributeNames.find (name); found != attributeNames.end())
            return found->second;
        return attributeNames.emplace (std::string (name), juce::Identifier (nameFromUtf8 (name))).first->second;
    }

    bool count()
    {
        if (++elements > limits.maxElements)
        {
            refuse ("the document holds more than " + juce::String (limits.maxElements) + " elements", XmlLimitPassed::elements);
            return false;
        }
        return true;
    }

    void addChild (std::unique_ptr<juce::XmlElement> child)
    {
        pending.push_back (std::move (child));
    }

    /** Ends the run of text gathered since the last tag: it becomes a text element when it
        holds anything but white space. */
    void endTextRun()
    {
        if (text.empty())
            return;

        if (depth > 0 && buildTree && holdsNonWhitespace (text) && count())
            addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (textFromOutside (text))));

        text.clear();
    }

    //==============================================================================
    static Impl& of (void* user) noexcept   { return *static_cast<Impl*> (user); }

    static void startElement (void* user, const XML_Char* name, const XML_Char** attributes)
    {
        auto& r = of (user);
        if (r.isStopped())
            return;

        r.endTextRun();

        if (++r.depth > r.limits.maxDepth)
            return r.refuse ("the document nests deeper than " + juce::String (r.limits.maxDepth) + " levels", XmlLimitPassed::depth);

        if (! r.count())
            return;

        // Only the attributes the tag itself gives: those a document type adds by default
        // were never read by JUCE's reader.
        const auto numAttributes = XML_GetSpecifiedAttributeCount (r.parser) / 2;

        if ((r.attributeCount += numAttributes) > r.limits.maxAttributes)
            return r.refuse ("the document holds more than " + juce::String (r.limits.maxAttributes) + " attributes",
                             XmlLimitPassed::attributes);

        if ((r.attributeSteps += (juce::int64) numAttributes * (numAttributes - 1) / 2) > r.limits.maxAttributeSteps)
            return r.refuse ("the document's elements hold too many attributes each to be read", XmlLimitPassed::attributeSteps);

        if (! r.buildTree)
        {
            if (r.outerOnly)
                r.end();
            return;
        }

        auto element = std::make_unique<juce::XmlElement> (r.tagName (name));

        for (int i = 0; i < numAttributes; ++i)
        {
            const auto* value = attributes[2 * i + 1];
            element->setAttribute (r.attributeName (attributes[2 * i]),
                                   value[0] != 0 ? textFromOutside (value, std::strlen (value)) : juce::String());
        }

        if (r.outerOnly)
        {
            r.root = std::move (element);
            return r.end();
        }

        r.frames.push_back ({ std::move (element), r.pending.size() });
    }

    static void endElement (void* user, const XML_Char*)
    {
        auto& r = of (user);
        if (r.isStopped())
            return;

        r.endTextRun();
        --r.depth;

        if (r.buildTree)
        {
            auto frame = std::move (r.frames.back());
            r.frames.pop_back();

            // Prepending is constant time where appending walks the list: the children go in
            // from the last.
            for (auto i = r.pending.size(); i > frame.firstChild; --i)
                frame.element->prependChildElement (r.pending[i - 1].release());
            r.pending.resize (frame.firstChild);

            if (r.frames.empty())
                r.root = std::move (frame.element);
            else
                r.addChild (std::move (frame.element));
        }

        if (r.depth == 0)
            r.end();   // what follows the document element is not read, as JUCE's reader did
    }

    static void characterData (void* user, const XML_Char* s, int length)
    {
        auto& r = of (user);
        if (r.isStopped() || r.depth == 0)
            return;

        r.text.append (s, (size_t) length);
    }

    static void instruction (void* user, const XML_Char*, const XML_Char*)
    {
        of (user).endTextRun();
    }

    static void startCdata (void* user)
    {
        auto& r = of (user);
        r.endTextRun();
        r.inCdata = true;
    }

    static void endCdata (void* user)
    {
        auto& r = of (user);
        r.inCdata = false;

        if (! r.isStopped() && r.depth > 0 && r.buildTree && r.count())
            r.addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (textFromOutside (r.text))));

        r.text.clear();
    }

    static void startDoctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)   { of (user).inDoctype = true; }
    static void endDoctype (void* user)                                                            { of (user).inDoctype = false; }

    /** Whether the text around where the parser stopped declares an entity in a form it
        does not know ("<!entity" in lower case): refused as a declaration all the same. */
    bool failedOnAnEntityDeclaration() const
    {
        int offset = 0, size = 0;
        auto* context = XML_GetInputContext (parser, &offset, &size);
        if (! inDoctype || context == nullptr)
            return false;

        static constexpr char word[] = "<!entity";
        const auto length = sizeof (word) - 1;

        for (int i = 0; i + (int) length <= size; ++i)
        {
            size_t k = 0;
            while (k < length && (char) juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) context[i + (int) k]) == word[k])
                ++k;
            if (k == length)
                return true;
        }

        return false;
    }

    static void entityDeclaration (void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                   const XML_Char*, const XML_Char*, const XML_Char*)
    {
        of (user).refuse ("the document declares entities", XmlLimitPassed::entities);
    }

    //==============================================================================
    void parse (const char* p, size_t n, bool last)
    {
        if (isStopped())
            return;

        // The parser takes an int's worth at a time.
        constexpr size_t maxPiece = 1 << 30;

        do
        {
            const auto piece = std::min (n, maxPiece);
            const auto isLast = last && piece == n;

            if (XML_Parse (parser, p, (int) piece, isLast ? XML_TRUE : XML_FALSE) != XML_STATUS_OK && ! isStopped())
            {
                if (failedOnAnEntityDeclaration())
                    refuse ("the document declares entities", XmlLimitPassed::entities);
                else
                    refuse (juce::String (XML_ErrorString (XML_GetErrorCode (parser)))
                        + " (line " + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser))
                        + ", column " + juce::String ((juce::int64) XML_GetCurrentColumnNumber (parser) + 1) + ")");
            }

            p += piece;
            n -= piece;
        }
        while (n > 0 && ! isStopped());
    }

    /** Mends the piece's references and parses what it can, keeping back a reference the
        piece's end cuts short. */
    void take (const char* p, size_t n, bool last)
    {
        bool changed = false;
        const auto taken = mendReferences (p, n, last, mended, changed);

        if (changed)
            parse (mended.data(), mended.size(), last);
        else
            parse (p, taken, last);

        carry.assign (p + taken, n - taken);
    }

    bool read (const void* data, size_t numBytes)
    {
        if (isStopped())
            return false;

        bytes += (juce::int64) numBytes;
        if (bytes > limits.maxBytes)
        {
            refuse ("the document is larger than " + juce::String (limits.maxBytes / (1024 * 1024)) + " MB", XmlLimitPassed::bytes);
            return false;
        }

        auto* p = static_cast<const char*> (data);

        // White space before an XML declaration was taken by JUCE's reader; XML puts the
        // declaration first, so what comes before the first markup is left out.
        if (! started)
        {
            while (numBytes > 0 && isAsciiWhitespace (*p))
            {
                ++p;
                --numBytes;
            }

            if (numBytes == 0)
                return true;

            started = true;
        }

        if (carry.empty())
        {
            take (p, numBytes, false);
        }
        else
        {
            auto joined = std::move (carry);
            joined.append (p, numBytes);
            take (joined.data(), joined.size(), false);
        }

        return ! isStopped();
    }

    juce::String finish()
    {
        if (! isStopped())
        {
            auto rest = std::move (carry);
            take (rest.data(), rest.size(), true);
        }

        if (refusal.isNotEmpty())
            return refusal;
        if (! ended)
            return "the document ends before its element does";
        return {};
    }
};

//==============================================================================
XmlReader::XmlReader (const XmlReadLimits& limits, bool outerElementOnly, bool buildTree)
    : impl (std::make_unique<Impl> (limits, outerElementOnly, buildTree)) {}

XmlReader::~XmlReader() = default;

bool XmlReader::read (const void* data, size_t numBytes)   { return impl->read (data, numBytes); }

std::unique_ptr<juce::XmlElement> XmlReader::finish (juce::String* error)
{
    const auto why = impl->finish();

    if (error != nullptr)
        *error = why;

    if (why.isNotEmpty())
        return {};

    return std::move (impl->root);
}

XmlLimitPassed XmlReader::getLimitPassed() const noexcept   { return impl->limitPassed; }

juce::Result XmlReader::finishCheck()
{
    const auto why = impl->finish();
    return why.isEmpty() ? juce::Result::ok() : juce::Result::fail (why);
}

std::unique_ptr<juce::XmlElement> readXml (const void* utf8, size_t numBytes, juce::String* error,
                                           bool outerElementOnly, const XmlReadLimits& limits)
{
    XmlReader reader (limits, outerElementOnly);
    reader.read (utf8, numBytes);
    return reader.finish (error);
}

std::unique_ptr<juce::XmlElement> readXml (juce::InputStream& in, juce::String* error, const XmlReadLimits& limits,
                                           XmlLimitPassed* limitPassed)
{
    XmlReader reader (limits);
    constexpr int pieceBytes = 64 * 1024;
    juce::HeapBlock<char> buffer (pieceBytes);

    for (;;)
    {
        const auto n = in.read (buffer.get(), pieceBytes);
        if (n <= 0 || ! reader.read (buffer.get(), (size_t) n))
            break;
    }

    auto xml = reader.finish (error);
    if (limitPassed != nullptr)
        *limitPassed = reader.getLimitPassed();
    return xml;
}

std::unique_ptr<juce::XmlElement> readXmlFromBinary (const void* data, size_t numBytes)
{
    // AudioProcessor::copyXmlToBinary's form: "VC2!" as a little-endian number, the text's
    // length, then the text (its terminating zero after it).
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || numBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length == 0 || length > 0x7fffffffu)
        return {};

    auto* text = static_cast<const char*> (data) + 8;
    auto size = std::min ((size_t) length, numBytes - 8);
    if (auto* zero = static_cast<const char*> (std::memchr (text, 0, size)))
        size = (size_t) (zero - text);

    const auto checked = textFromOutside (text, size);
    return readXml (checked.toRawUTF8(), std::strlen (checked.toRawUTF8()));
}

juce::Result checkXml (const void* utf8, size_t numBytes, const XmlReadLimits& limits)
{
    XmlReader reader (limits, false, false);
    reader.read (utf8, numBytes);
    return reader.finishCheck();
}
}
