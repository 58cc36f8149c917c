#include "SafeParse.h"
#include "FileReplace.h"
#include "JsonReader.h"
#include "OutsideText.h"
#include "SurrogatePairs.h"
#include "XmlReader.h"
#include "XmlWriter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tracktion::engine
{
namespace
{
    juce::Result tooDeep (const char* what)
    {
        return juce::Result::fail (juce::String ("the ") + what + " nests deeper than "
                                   + juce::String (maxNestingDepth) + " levels");
    }


    /** Walks JUCE's binary tree form the way ValueTree::readFromStream and
        var::readFromStream read it, with a stack of its own in place of their recursion. */
    class TreeDataWalk
    {
    public:
        TreeDataWalk (const void* data, size_t size)
            : start (static_cast<const unsigned char*> (data)), p (start), end (p + size) {}

        /** Set by run() when a double in the data is NaN or infinite. */
        bool holdsNonFinite = false;

        /** After run(): whether every tree, property, value and child the data counts was
            read to its end within the data, and how many bytes that reading took. */
        TreeDataExtent extent() const
        {
            TreeDataExtent e;
            e.bytesRead = (size_t) (p - start);
            e.endsInside = ranOut || countedPastEnd;
            e.whole = ! ranOut && ! endedEarly && refusal.isEmpty()
                       && std::all_of (stack.begin(), stack.end(), [] (const Frame& f)
                                       {
                                           return f.isArray ? f.items <= 0
                                                            : f.properties <= 0 && f.childrenRead && f.items <= 0;
                                       });
            return e;
        }

        juce::Result run()
        {
            if (! startTree())
                return verdict();

            while (! stack.empty() && refusal.isEmpty())
            {
                auto& top = stack.back();

                if (top.isArray)
                {
                    if (top.items-- > 0)
                        readVar();
                    else
                        stack.pop_back();
                }
                else if (top.properties > 0)
                {
                    --top.properties;
                    const std::string_view name (reinterpret_cast<const char*> (p), strnlen (reinterpret_cast<const char*> (p), left()));

                    if (readString())   // a property without a name has no value after it
                    {
                        // A tree never holds two properties of one name; the framework's
                        // reader compares their values (two empty blocks: memcmp of null).
                        if (! namesOfNode.insert (name).second)
                            refusal = "a node of the data names a property twice";
                        readVar();
                    }
                }
                else if (! top.childrenRead)
                {
                    top.childrenRead = true;
                    top.items = counted (readCompressedInt());
                }
                else if (top.items-- > 0)
                {
                    // A child without a type ends its parent's children (the writer never
                    // writes one: the data does not hold all it counts).
                    if (! startTree())
                    {
                        endedEarly = true;
                        stack.pop_back();
                    }
                }
                else
                {
                    stack.pop_back();
                }

                if (p >= end && refusal.isEmpty())
                    break;   // JUCE's reader reads nothing more past the end
            }

            return verdict();
        }

    private:
        struct Frame
        {
            bool isArray = false;
            int properties = 0;
            bool childrenRead = false;
            int items = 0;
        };

        const unsigned char* const start;
        const unsigned char* p;
        const unsigned char* const end;
        std::vector<Frame> stack;
        std::unordered_set<std::string_view> namesOfNode;
        juce::String refusal;
        bool ranOut = false;       // a read wanted bytes past the data's end
        bool endedEarly = false;   // a tree's children ended before their count
        bool countedPastEnd = false;   // a count or length reached past the data's end

        juce::Result verdict() const
        {
            return refusal.isEmpty() ? juce::Result::ok() : juce::Result::fail (refusal);
        }

        size_t left() const noexcept  { return p < end ? (size_t) (end - p) : 0; }

        /** A count of things that each take at least one byte of what is left. */
        int counted (int n)
        {
            if (n > 0 && (size_t) n > left())
                { refusal = "the data counts more than it holds"; countedPastEnd = true; }
            return n;
        }

        bool push (Frame f)
        {
            if ((int) stack.size() >= maxNestingDepth)
            {
                refusal = tooDeep ("data").getErrorMessage();
                return false;
            }
            stack.push_back (f);
            return true;
        }

        /** Refuses the data when the text from p for the bytes is not well-formed UTF-8: the
            framework's reader makes its strings of them as they stand. */
        void checkText (const unsigned char* from, size_t numBytes)
        {
            if (refusal.isEmpty() && ! isWellFormedUtf8 (from, numBytes))
                refusal = "a text in the data is not well-formed UTF-8";
        }

        bool readString()
        {
            auto* zero = static_cast<const unsigned char*> (std::memchr (p, 0, left()));
            const bool notEmpty = p < end && *p != 0;
            ranOut = ranOut || zero == nullptr;
            checkText (p, (size_t) ((zero != nullptr ? zero : end) - p));
            p = zero != nullptr ? zero + 1 : end;
            return notEmpty;
        }

        int readCompressedInt()
        {
            if (p >= end)
            {
                ranOut = true;
                return 0;
            }
            const auto sizeByte = *p++;
            const int n = sizeByte & 0x7f;
            if (sizeByte == 0 || n > 4)
                return 0;
            if (left() < (size_t) n)
            {
                ranOut = true;
                p = end;
                return 0;
            }
            juce::uint32 value = 0;
            for (int i = n; --i >= 0;)
                value = (value << 8) | p[i];
            p += n;

            // As JUCE's reader makes it: the bytes as a signed 32-bit number, negated when the
            // size byte says so. Negating the smallest one overflows (in JUCE's reader too):
            // such data is refused before that reader sees it.
            const auto number = (int) value;
            if ((sizeByte & 0x80) == 0)
                return number;
            if (number == std::numeric_limits<int>::min())
            {
                refusal = "the data holds a count out of range";
                return 0;
            }
            return -number;
        }

        void skip (size_t n)
        {
            ranOut = ranOut || n > left();
            p += std::min (n, left());
        }

        /** A double as JUCE's reader reads it (eight bytes, little-endian; zero when fewer
            are left): NaN and the infinities are noted, to be mended once the tree is read. */
        void noteDouble()
        {
            if (left() < 8)
                return;

            const auto bits = (juce::uint64) juce::ByteOrder::littleEndianInt64 (p);
            double value;
            std::memcpy (&value, &bits, sizeof (value));
            if (! std::isfinite (value))
                holdsNonFinite = true;
        }

        bool startTree()
        {
            // A node's properties are all read before its children and none of them has a
            // name of its own, so the names seen belong to the node being read.
            namesOfNode.clear();

            if (! readString())
                return false;

            const auto properties = readCompressedInt();
            if (properties < 0)
            {
                endedEarly = true;   // no writer writes it, and JUCE's reader reads nothing after it
                return true;         // JUCE's reader takes the tree without properties or children
            }
            return push ({ false, counted (properties), false, 0 });
        }

        void readVar()
        {
            const int numBytes = readCompressedInt();
            if (numBytes <= 0)
                return;
            if (p >= end)
            {
                ranOut = true;
                return;
            }

            const auto marker = *p++;
            switch (marker)
            {
                case 1:  skip (4); break;   // int
                case 6:  skip (8); break;   // int64
                case 4:  noteDouble(); skip (8); break;   // double
                case 2: case 3: break;      // true, false
                case 7:  push ({ true, 0, true, counted (readCompressedInt()) }); break;   // array
                case 5:     // a string: its bytes up to its NUL are text
                {
                    const auto length = std::min ((size_t) numBytes - 1, left());
                    auto* zero = static_cast<const unsigned char*> (std::memchr (p, 0, length));
                    checkText (p, (size_t) ((zero != nullptr ? zero : p + length) - p));
                    if ((size_t) numBytes - 1 > left())
                        { refusal = "the data counts more than it holds"; countedPastEnd = true; }
                    skip ((size_t) numBytes - 1);
                    break;
                }
                default:
                    if ((size_t) numBytes - 1 > left())
                        { refusal = "the data counts more than it holds"; countedPastEnd = true; }
                    skip ((size_t) numBytes - 1);
                    break;
            }
        }
    };

    /** A number no stored double may hold made one it may: an infinity the largest double of
        its sign, NaN zero. */
    void mendNonFinite (juce::var& value)
    {
        if (value.isDouble())
        {
            if (const auto d = (double) value; std::isnan (d))
                value = 0.0;
            else if (std::isinf (d))
                value = d > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
        }
        else if (auto* items = value.getArray())
        {
            for (auto& item : *items)
                mendNonFinite (item);
        }
    }

    /** Mends every double of the tree and its children (nested within maxNestingDepth: the
        walk refused deeper data). */
    void mendNonFiniteNumbers (juce::ValueTree& tree)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            auto value = tree[name];   // an array is shared with the tree, and mended in place

            if (value.isDouble() || value.isArray())
            {
                mendNonFinite (value);
                if (value.isDouble())
                    tree.setProperty (name, value, nullptr);
            }
        }

        for (auto child : tree)
            mendNonFiniteNumbers (child);
    }

    const char* bytesOf (const juce::String& text, size_t& numBytes) noexcept
    {
        auto* raw = text.toRawUTF8();
        numBytes = std::strlen (raw);
        return raw;
    }
}

juce::Result checkJsonNesting (const char* utf8, size_t numBytes)
{
    return json::check (utf8, numBytes);
}

juce::Result checkXmlText (const char* utf8, size_t numBytes)
{
    return checkXml (utf8, numBytes);
}

juce::Result checkJsonNesting (const juce::String& text)  { return json::check (text.toRawUTF8(), text.getNumBytesAsUTF8()); }
juce::Result checkXmlText (const juce::String& text)      { return checkXmlText (text.toRawUTF8(), std::strlen (text.toRawUTF8())); }

static_assert (json::ReadLimits{}.maxDepth == maxNestingDepth);

juce::Result safeParseJson (const juce::String& text, juce::var& result)
{
    return json::parse (text, result);
}

juce::var safeParseJson (const juce::String& text)
{
    juce::var result;
    if (safeParseJson (text, result).wasOk())
        return result;
    return {};
}

juce::var safeParseJsonValue (const juce::String& text)
{
    juce::var result;
    if (json::parse (text, result, json::TopLevel::anyValue).wasOk())
        return result;
    return {};
}

std::unique_ptr<juce::XmlElement> safeParseXml (const juce::String& text, juce::String* error, bool outerElementOnly)
{
    auto* p = text.toRawUTF8();
    return readXml (p, std::strlen (p), error, outerElementOnly);
}

std::unique_ptr<juce::XmlElement> safeParseXml (const juce::File& file, juce::String* error, bool outerElementOnly)
{
    juce::String text;
    if (! readOutsideFile (file, text))
    {
        if (error != nullptr)
            *error = file.existsAsFile() ? "the file is too large or cannot be read" : "the file does not exist";
        return {};
    }

    return safeParseXml (text, error, outerElementOnly);
}

juce::Result checkTreeData (const void* data, size_t numBytes, TreeDataExtent* extent)
{
    TreeDataWalk walk (data, numBytes);
    const auto result = walk.run();
    if (extent != nullptr)
        *extent = walk.extent();
    return result;
}

juce::ValueTree safeReadTreeData (const void* data, size_t numBytes)
{
    TreeDataWalk walk (data, numBytes);
    if (walk.run().failed())
        return {};

    auto tree = juce::ValueTree::readFromData (data, numBytes);
    if (walk.holdsNonFinite)
        mendNonFiniteNumbers (tree);
    return tree;
}

namespace
{
    constexpr const char* storedTextMarker = "base64text:";

    /** Whether JUCE's settings file may read the value with JUCE's reader when it saves:
        it does for a text that starts with markup after white space, which is safe only
        when the text is what the writer makes of what the project's reader reads of it. */
    bool isSafeForJucesSettings (const juce::String& value)
    {
        if (! value.trimStart().startsWithChar ('<'))
            return true;

        if (auto xml = safeParseXml (value))
            return xml::toString (*xml, juce::XmlElement::TextFormat().singleLine().withoutHeader()) == value;

        return false;
    }
}

juce::File keepAsideIfRefused (const juce::File& xmlFile)
{
    // An empty file is what JUCE's reader starts afresh from by itself.
    if (! xmlFile.existsAsFile() || xmlFile.getSize() == 0)
        return {};

    const XmlReadLimits limits;
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::XmlElement> xml;

    if (xmlFile.getSize() <= limits.maxBytes && xmlFile.loadFileAsData (bytes))
        xml = readXml (bytes.getData(), bytes.getSize(), nullptr, false, limits);

    if (xml != nullptr)
    {
        // A value JUCE's settings file would read as XML when it saves is stored safely.
        if (xml->hasTagName ("PROPERTIES"))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->hasAttribute ("val"))
                    if (const auto text = value->getStringAttribute ("val"); ! isSafeForJucesSettings (text))
                        value->setAttribute ("val", settingsValueToStore (text));

        // JUCE's reader is to read only what the writer writes: a text that is not what the
        // writer makes of its tree (comments, instructions, another layout) is written anew.
        const auto written = xml::toString (*xml);
        if ((size_t) written.getNumBytesAsUTF8() == bytes.getSize()
             && std::memcmp (written.toRawUTF8(), bytes.getData(), bytes.getSize()) == 0)
            return {};

        if (filereplace::replaceWithText (xmlFile, written).ok)
            return {};
    }

    const auto kept = xmlFile.getSiblingFile (xmlFile.getFileName() + "."
                                              + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S") + ".damaged")
                          .getNonexistentSibling (false);
    return xmlFile.moveFileTo (kept) ? kept : juce::File();
}

juce::String settingsValueToStore (const juce::String& value)
{
    if (! value.startsWith (storedTextMarker) && isSafeForJucesSettings (value))
        return value;

    return storedTextMarker + juce::Base64::toBase64 (value.toRawUTF8(), std::strlen (value.toRawUTF8()));
}

juce::String settingsValueFromStore (const juce::String& stored)
{
    if (! stored.startsWith (storedTextMarker))
        return stored;

    juce::MemoryOutputStream bytes;
    if (! juce::Base64::convertFromBase64 (bytes, stored.substring ((int) std::strlen (storedTextMarker))))
        return stored;

    return textFromOutside (bytes.getData(), bytes.getDataSize());
}

juce::ValueTree safeParseValueTree (const juce::String& text)
{
    if (auto xml = safeParseXml (text))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

juce::ValueTree safeParseValueTree (const juce::File& file)
{
    if (auto xml = safeParseXml (file))
        return juce::ValueTree::fromXml (*xml);
    return {};
}
}
