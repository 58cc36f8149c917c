// The texts the application's and the brain's sources write, read from the source files
// themselves: none may write a key as the command, option or shift glyph (a Linux keyboard
// says Ctrl, Alt and Shift). Reads source text only: no window, no engine.
#include "tests/support/TestPaths.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
    /** The string literals of a C++ or Python source text, comments left out, each as written
        between its quotes (escapes kept as they stand). */
    juce::StringArray linuxTextsLiterals (const juce::String& code, bool python)
    {
        juce::StringArray literals;
        const auto text = code.toUTF32();
        const auto n = (int) text.length();
        int i = 0;

        while (i < n)
        {
            const auto c = text[i];

            if (! python && c == '/' && i + 1 < n && text[i + 1] == '/')
                while (i < n && text[i] != '\n') ++i;
            else if (python && c == '#')
                while (i < n && text[i] != '\n') ++i;
            else if (! python && c == '/' && i + 1 < n && text[i + 1] == '*')
            {
                i += 2;
                while (i + 1 < n && ! (text[i] == '*' && text[i + 1] == '/')) ++i;
                i += 2;
            }
            else if (! python && c == 'R' && i + 1 < n && text[i + 1] == '"')
            {
                // A raw string: R"delimiter( ... )delimiter"
                juce::String delimiter;
                int j = i + 2;
                while (j < n && text[j] != '(') delimiter += juce::String::charToString (text[j++]);
                const auto close = ")" + delimiter + "\"";
                juce::String body;
                ++j;
                auto closesAt = [&] (int at)
                {
                    for (int k = 0; k < close.length(); ++k)
                        if (at + k >= n || text[at + k] != close[k])
                            return false;
                    return true;
                };
                while (j < n && ! closesAt (j)) body += juce::String::charToString (text[j++]);
                literals.add (body);
                i = j + close.length();
            }
            else if (python && (c == '"' || c == '\'') && i + 2 < n && text[i + 1] == c && text[i + 2] == c)
            {
                // A triple-quoted text, over as many lines as it takes.
                juce::String body;
                i += 3;
                while (i < n && ! (text[i] == c && i + 2 < n && text[i + 1] == c && text[i + 2] == c))
                    body += juce::String::charToString (text[i++]);
                literals.add (body);
                i += 3;
            }
            else if (c == '"' || c == '\'')
            {
                juce::String body;
                ++i;
                while (i < n && text[i] != c && text[i] != '\n')
                {
                    if (text[i] == '\\' && i + 1 < n)
                        body += juce::String::charToString (text[i++]);
                    body += juce::String::charToString (text[i++]);
                }
                ++i;
                if (c == '"' || python)
                    literals.add (body);
            }
            else
                ++i;
        }

        return literals;
    }

    /** The key glyph a literal holds, written as the glyph itself or as an escape of it. */
    juce::String linuxTextsGlyphIn (const juce::String& literal)
    {
        const char* const glyphs[] { "\xe2\x8c\x98", "\xe2\x8c\xa5", "\xe2\x87\xa7" };
        const char* const escapes[3][3] { { "\\xe2\\x8c\\x98", "\\u2318", "\\U00002318" },
                                          { "\\xe2\\x8c\\xa5", "\\u2325", "\\U00002325" },
                                          { "\\xe2\\x87\\xa7", "\\u21e7", "\\U000021e7" } };

        for (int g = 0; g < 3; ++g)
        {
            const auto glyph = juce::String::fromUTF8 (glyphs[g]);
            if (literal.contains (glyph))
                return glyph;
            for (auto* e : escapes[g])
                if (literal.containsIgnoreCase (e))
                    return glyph;
        }

        return {};
    }
}

TEST (HarnessLinuxTexts, NoTextInTheSourceWritesAKeyAsAGlyph)
{
    // The check itself: glyphs and their escapes in literals, never in comments.
    const std::vector<std::pair<const char*, bool>> cases {
        { "a = \"\\xe2\\x8c\\x98Z undoes.\";", true },
        { "a = \"Drag (\\xE2\\x87\\xA7 fine)\";", true },
        { "a = \"\\u2325-click\";", true },
        { "a = u8\"\xe2\x8c\xa5-click\";", true },
        { "a = R\"x(\xe2\x87\xa7)x\";", true },
        { "a = \"Ctrl+Z undoes, Alt-click resets, (Shift fine)\";", false },
        { "// \xe2\x8c\xa5-click resets\na = \"Alt-click\";", false },
        { "/** \xe2\x8c\x98Z and \\xe2\\x8c\\x98 */ a = '\"';", false },
        { "a = \"http://x\"; b = \"\xe2\x8c\x98S\";", true },
    };

    for (auto& [code, hasGlyph] : cases)
    {
        bool found = false;
        for (auto& literal : linuxTextsLiterals (juce::String::fromUTF8 (code), false))
            found = found || linuxTextsGlyphIn (literal).isNotEmpty();
        EXPECT_EQ (found, hasGlyph) << code;
    }

    EXPECT_TRUE (linuxTextsGlyphIn (linuxTextsLiterals ("x = 'Press \\u2318S'  # \\u2325", true)[0]).isNotEmpty());
    EXPECT_EQ (linuxTextsLiterals ("x = 1  # 'not a text'", true).size(), 0);
    EXPECT_EQ (linuxTextsLiterals (juce::String::fromUTF8 ("def f():\n    \"\"\"Don't\n    \xe2\x87\xa7 here.\"\"\"\n"), true),
               juce::StringArray (juce::String::fromUTF8 ("Don't\n    \xe2\x87\xa7 here.")));

    // Every text of the application and the brain as the source writes it.
    const auto root = qtest::sourceDir();
    int files = 0;
    auto scan = [&] (const juce::File& folder, const juce::String& patterns, bool python)
    {
        for (auto& file : folder.findChildFiles (juce::File::findFiles, true, patterns))
        {
            if (python && file.getFullPathName().contains ("/tests/"))
                continue;
            ++files;
            for (auto& literal : linuxTextsLiterals (file.loadFileAsString(), python))
                if (const auto glyph = linuxTextsGlyphIn (literal); glyph.isNotEmpty())
                    ADD_FAILURE() << file.getRelativePathFrom (root) << " writes " << glyph << " in \"" << literal.substring (0, 200) << "\"";
        }
    };
    scan (root.getChildFile ("daw"), "*.cpp;*.h;*.inc;*.in", false);
    scan (root.getChildFile ("tools/brain"), "*.py;pelvaron_daw_brain", true);
    EXPECT_GT (files, 1000) << "the scan reads the program's sources";
}
