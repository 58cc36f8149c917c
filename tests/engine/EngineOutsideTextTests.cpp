// Bytes from outside become text only through one check: malformed UTF-8, overlong forms,
// surrogates, code points past U+10FFFF, noncharacters and NUL bytes are replaced by U+FFFD
// (or refuse the text), byte order marks are read, and clean text passes unchanged.
#include "engine/io/OutsideText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace te = tracktion::engine;

namespace outside_text_tests
{
    // Builds the input byte by byte, so zero bytes stay inside the string; a plain literal would
    // end at the first one. Values are given as ints because those above 0x7F do not fit a signed
    // char without a cast.
    std::string bytes (std::initializer_list<int> values)
    {
        std::string s;
        for (auto v : values)
            s.push_back ((char) (uint8_t) v);
        return s;
    }

    // The replacement character as a string, so that expected texts can be joined with +.
    const juce::String fffd = juce::String::charToString ((juce::juce_wchar) 0xFFFD);
}

TEST (EngineOutsideText, EachBadSequenceBecomesOneReplacementOrRefusesTheText)
{
    using namespace outside_text_tests;

    struct Case { const char* name; std::string in; juce::String replaced; };
    // The number of replacements follows how far a sequence could have been valid. E1 87 is a
    // proper start of a three-byte character, so when x follows, the two bytes together give one
    // replacement. In E0 80 AF the 80 may not follow E0, so no valid start exists beyond the first
    // byte and each of the three bytes gives its own.
    const std::vector<Case> cases {
        { "plain ascii",              "hello",                                      "hello" },
        { "two-byte e acute",         bytes ({ 'a', 0xC3, 0xA9, 'b' }),             juce::String::fromUTF8 ("a\xC3\xA9" "b") },
        { "four-byte emoji",          bytes ({ 0xF0, 0x9F, 0x8E, 0xB9 }),           juce::String::charToString ((juce::juce_wchar) 0x1F3B9) },
        { "stray continuation",       bytes ({ 'a', 0xBC, 'b' }),                   "a" + fffd + "b" },
        { "0xAF read as slash",       bytes ({ '/', 0xAF, 0, 0 }),                  "/" + fffd + fffd + fffd },
        { "lead byte at the end",     bytes ({ 'a', 0xE1 }),                        "a" + fffd },
        { "lead byte cut short",      bytes ({ 0xE1, 0x87, 'x' }),                  fffd + "x" },
        { "E1 87 C2 name bytes",      bytes ({ 0xE1, 0x87, 0xC2 }),                 fffd + fffd },
        { "overlong slash",           bytes ({ 0xC0, 0xAF }),                       fffd + fffd },
        { "overlong three-byte",      bytes ({ 0xE0, 0x80, 0xAF }),                 fffd + fffd + fffd },
        { "encoded surrogate",        bytes ({ 0xED, 0xA0, 0x80 }),                 fffd + fffd + fffd },
        { "past U+10FFFF",            bytes ({ 0xF4, 0x90, 0x80, 0x80 }),           fffd + fffd + fffd + fffd },
        { "F5 lead",                  bytes ({ 0xF5, 0x80 }),                       fffd + fffd },
        { "noncharacter FFFE",        bytes ({ 0xEF, 0xBF, 0xBE }),                 fffd },
        { "noncharacter FDD0",        bytes ({ 0xEF, 0xB7, 0x90 }),                 fffd },
        { "NUL inside",               bytes ({ 'a', 0, 'b' }),                      "a" + fffd + "b" },
        { "A0 then CRLF CRLF",        bytes ({ 0xA0, 0x0D, 0x0A, 0x0D, 0x0A }),     fffd + "\r\n\r\n" },
        { "UTF-8 byte order mark",    bytes ({ 0xEF, 0xBB, 0xBF, 'x' }),            "x" },
        { "UTF-16LE with mark",       bytes ({ 0xFF, 0xFE, 'h', 0, 'i', 0 }),       "hi" },
        { "UTF-16BE lone surrogate",  bytes ({ 0xFE, 0xFF, 0xD8, 0x00, 0, 'x' }),   fffd + "x" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto replaced = te::textFromOutside (c.in);
        EXPECT_EQ (replaced, c.replaced);
        // The one added to the byte count covers the terminating zero.
        EXPECT_TRUE (replaced.getCharPointer().isValidString (replaced.toRawUTF8(), (int) replaced.getNumBytesAsUTF8() + 1));

        juce::String strict;
        // The strict outcome is derived from the lenient one: an expected text with U+FFFD in it
        // means the input must be refused. This works only while no case holds a validly encoded
        // U+FFFD of its own.
        const auto clean = ! c.replaced.containsChar ((juce::juce_wchar) 0xFFFD);
        EXPECT_EQ (te::textFromOutsideStrict (c.in.data(), c.in.size(), strict), clean);
        // A refusal has to leave the output empty, not filled up to the bad byte.
        EXPECT_EQ (strict, clean ? c.replaced : juce::String());
    }
}

TEST (EngineOutsideText, CleanTextIsKeptByteForByteAndLongRunsAreChecked)
{
    using namespace outside_text_tests;

    juce::String text;
    // Each line mixes characters of one, two, three and four bytes, so over the whole run they
    // fall at many different offsets.
    for (int i = 0; i < 2000; ++i)
        text << "line " << i << " caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB9\n";
    const std::string raw (text.toRawUTF8());
    auto withBad = raw;
    // 0xFF occurs nowhere in valid UTF-8. The byte it overwrites here is a one-byte character,
    // which is why exactly one bad sequence and an unchanged length are expected below. Inside é
    // it would leave the other byte bad as well and give two, so changing the line text or the
    // loop count can upset those checks.
    withBad[raw.size() / 2] = (char) 0xFF;

    EXPECT_TRUE (te::isCleanUtf8 (raw.data(), raw.size()));
    EXPECT_EQ (te::textFromOutside (raw), juce::String (juce::CharPointer_UTF8 (raw.c_str())));
    EXPECT_FALSE (te::isCleanUtf8 (withBad.data(), withBad.size()));

    const auto checked = te::checkOutsideText (withBad.data(), withBad.size(), te::MalformedText::replace);
    EXPECT_EQ (checked.badSequences, 1u);
    EXPECT_EQ (checked.text.length(), text.length());
}

TEST (EngineOutsideText, FilesAreReadWithinTheirLimitAndOnlyWhenRegular)
{
    using namespace outside_text_tests;

    // createTempFile only picks an unused name; the folder itself is made by the next line.
    auto folder = juce::File::createTempFile ("outside-text");
    ASSERT_TRUE (folder.createDirectory());
    auto file = folder.getChildFile ("a.txt");
    // Four bytes, so the limit of 3 used below is one too small, while the bad byte 0xC0 alone
    // does not make the read fail.
    const auto content = bytes ({ 'o', 'k', 0xC0, '!' });
    ASSERT_TRUE (file.replaceWithData (content.data(), content.size()));

    juce::String result;
    EXPECT_TRUE (te::readOutsideFile (file, result));
    EXPECT_EQ (result, "ok" + fffd + "!");
    EXPECT_FALSE (te::readOutsideFile (file, result, 3));
    // The result still held the text of the successful read, so this shows that a failed read
    // clears it.
    EXPECT_TRUE (result.isEmpty());
    EXPECT_FALSE (te::readOutsideFile (folder, result));            // a folder
    EXPECT_FALSE (te::readOutsideFile (folder.getChildFile ("none"), result));

    // With false the stream reads the bytes in place, so content has to outlive it.
    juce::MemoryInputStream stream (content.data(), content.size(), false);
    EXPECT_TRUE (te::readOutsideStream (stream, result, 64));
    EXPECT_EQ (result, "ok" + fffd + "!");
    folder.deleteRecursively();
}

TEST (EngineOutsideText, FileStreamAndEnvironmentTextsAreCheckedAndBounded)
{
    using namespace outside_text_tests;

    auto folder = juce::File::createTempFile ("outside-text-more");
    ASSERT_TRUE (folder.createDirectory());
    auto file = folder.getChildFile ("b.txt");
    // Five bytes around an encoded surrogate: a bound of 64 lets them through with three
    // replacements, a bound of 4 refuses the whole text instead of cutting it.
    const auto content = bytes ({ 'x', 0xED, 0xA0, 0x80, 'y' });
    ASSERT_TRUE (file.replaceWithData (content.data(), content.size()));

    EXPECT_EQ (te::outsideFileText (file, 64), "x" + fffd + fffd + fffd + "y");
    EXPECT_EQ (te::outsideFileText (file, 4), juce::String()) << "larger than its bound";
    // These calls return the text directly, so a missing file and one over its bound both come
    // back as an empty string.
    EXPECT_EQ (te::outsideFileText (folder.getChildFile ("none"), 64), juce::String());

    juce::MemoryInputStream whole (content.data(), content.size(), false);
    EXPECT_EQ (te::outsideStreamText (whole, 64), "x" + fffd + fffd + fffd + "y");
    // A second stream is needed because the first has already been read.
    juce::MemoryInputStream tooLong (content.data(), content.size(), false);
    EXPECT_EQ (te::outsideStreamText (tooLong, 4), juce::String());

    // The environment belongs to the whole process, so the variable is removed before the fallback
    // is checked and again at the end.
    const char* name = "QUORVEL_OUTSIDE_TEXT_TEST_VALUE";
    ::unsetenv (name);
    EXPECT_EQ (te::environmentText (name, "fallback"), "fallback");
    ASSERT_EQ (::setenv (name, bytes ({ 'a', 0xC0, 0xAF, 'b' }).c_str(), 1), 0);
    // Bad bytes in a variable that is set are replaced; they do not bring in the fallback.
    EXPECT_EQ (te::environmentText (name, "fallback"), "a" + fffd + fffd + "b");
    ASSERT_EQ (::setenv (name, "caf\xC3\xA9", 1), 0);
    EXPECT_EQ (te::environmentText (name), juce::String::fromUTF8 ("caf\xC3\xA9"));
    ::unsetenv (name);
    folder.deleteRecursively();
}

TEST (EngineOutsideText, APieceOfTextReadsNoByteOrderMark)
{
    using namespace outside_text_tests;

    const auto feff = juce::String::charToString ((juce::juce_wchar) 0xFEFF);
    // The same bytes read in two ways: whole is expected from textFromOutside, which takes a
    // leading mark as a sign of the encoding, and piece from textFromOutsideUtf8, which does not.
    // For FF FE 68 00 the first gives "h"; the second replaces FF, FE and the zero byte one by one
    // and keeps only the h between them. A UTF-8 mark is valid UTF-8, so there it stays as the
    // character U+FEFF.
    struct Case { const char* name; std::string in; juce::String whole, piece; };
    const std::vector<Case> cases {
        { "UTF-8 mark",         bytes ({ 0xEF, 0xBB, 0xBF, 'x' }),   "x",   feff + "x" },
        { "UTF-16LE mark",      bytes ({ 0xFF, 0xFE, 'h', 0 }),      "h",   fffd + fffd + "h" + fffd },
        { "UTF-16BE mark",      bytes ({ 0xFE, 0xFF, 0, 'h' }),      "h",   fffd + fffd + fffd + "h" },
        { "clean name",         "caf\xC3\xA9.wav",                   juce::String::fromUTF8 ("caf\xC3\xA9.wav"), juce::String::fromUTF8 ("caf\xC3\xA9.wav") },
        { "bad byte",           bytes ({ 'a', 0xFF, 'b' }),          "a" + fffd + "b", "a" + fffd + "b" },
        { "empty",              "",                                  {},    {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (te::textFromOutside (c.in), c.whole);
        EXPECT_EQ (te::textFromOutsideUtf8 (c.in), c.piece);
    }
}
