#include "XmlNames.h"
#include "OutsideText.h"

#include <expat.h>

#include <string>

namespace tracktion::engine::xmlnames
{
namespace xmlnames_detail
{
    constexpr std::string_view prefix { "_-" };

    constexpr bool isAsciiNameStart (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    constexpr bool isAsciiNameChar (char c) noexcept
    {
        return isAsciiNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    /** Whether libexpat reads "<name/>" as one element of that name: the one sure answer
        for names beyond ASCII, whose rules differ between editions of XML. */
    bool expatReadsName (std::string_view utf8)
    {
        std::string text;
        text.reserve (utf8.size() + 3);
        text += '<';
        text.append (utf8);
        text += "/>";

        struct Seen { std::string_view expected; bool same = false; int elements = 0; } seen { utf8 };
        auto* parser = XML_ParserCreate ("UTF-8");
        if (parser == nullptr)
            return false;

        XML_SetUserData (parser, &seen);
        XML_SetStartElementHandler (parser, [] (void* user, const XML_Char* name, const XML_Char** atts)
        {
            auto& s = *static_cast<Seen*> (user);
            s.same = ++s.elements == 1 && atts[0] == nullptr && std::string_view (name) == s.expected;
        });

        const auto ok = XML_Parse (parser, text.data(), (int) text.size(), XML_TRUE) == XML_STATUS_OK;
        XML_ParserFree (parser);
        return ok && seen.same && seen.elements == 1;
    }

    int hexValue (char c) noexcept
    {
        if (c >= '0' && c <= '9')  return c - '0';
        if (c >= 'a' && c <= 'f')  return c - 'a' + 10;
        return -1;
    }
}

bool isReadableName (std::string_view utf8)
{
    using namespace xmlnames_detail;

    if (utf8.empty())
        return false;

    bool ascii = isAsciiNameStart (utf8[0]);
    for (size_t i = 1; ascii && i < utf8.size(); ++i)
        ascii = isAsciiNameChar (utf8[i]);

    if (ascii)
        return true;

    // Plain ASCII that is no name stays no name; anything beyond ASCII is asked of the reader.
    for (auto c : utf8)
        if ((unsigned char) c >= 0x80)
            return isCleanUtf8 (utf8.data(), utf8.size()) && expatReadsName (utf8);

    return false;
}

bool needsEncoding (std::string_view utf8)
{
    return utf8.substr (0, xmlnames_detail::prefix.size()) == xmlnames_detail::prefix || ! isReadableName (utf8);
}

juce::String encoded (const juce::String& name)
{
    // The bytes as held: a string holding malformed UTF-8 counts its bytes otherwise.
    const std::string_view utf8 (name.toRawUTF8());
    if (! needsEncoding (utf8))
        return name;

    static constexpr char digits[] = "0123456789abcdef";
    std::string out (xmlnames_detail::prefix);
    out.reserve (out.size() + 2 * utf8.size());

    for (auto c : utf8)
    {
        out += digits[((unsigned char) c) >> 4];
        out += digits[((unsigned char) c) & 15];
    }

    return textFromOutside (out);   // ASCII: taken as it stands
}

bool isEncoded (std::string_view utf8) noexcept
{
    using namespace xmlnames_detail;

    if (utf8.size() < prefix.size() || utf8.substr (0, prefix.size()) != prefix || (utf8.size() - prefix.size()) % 2 != 0)
        return false;

    for (size_t i = prefix.size(); i < utf8.size(); ++i)
        if (hexValue (utf8[i]) < 0)
            return false;

    return true;
}

juce::String decoded (std::string_view utf8)
{
    using namespace xmlnames_detail;

    std::string bytes;
    bytes.reserve ((utf8.size() - prefix.size()) / 2);

    for (size_t i = prefix.size(); i + 1 < utf8.size(); i += 2)
        bytes += (char) ((hexValue (utf8[i]) << 4) | hexValue (utf8[i + 1]));

    return textFromOutside (bytes);
}
}
