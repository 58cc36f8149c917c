// The texts a user of this Linux program reads, taken from the running code: the MCP server's
// instructions, tools, pages and refusals, the confirmations, the status lines, the command
// catalogue and every tooltip, button and label of a session window, and every text the
// application's and the brain's sources write. None may speak of another platform's computer
// or keys, nor write a key as the command, option or shift glyph.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/AgentGuards.h"
#include "daw/plugins/PluginScanPanel.h"
#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpJsonRpc.h"
#include "daw/snapshot/AgentPictures.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
    class AppLinuxTexts : public qtest::TempHomeTest {};

    /** The word of another platform the text holds, or empty text. */
    juce::String linuxTextsForeignWord (const juce::String& text)
    {
        for (auto* glyph : { "\xe2\x8c\x98", "\xe2\x8c\xa5", "\xe2\x87\xa7" })   // the command, option and shift key glyphs
            if (text.contains (juce::String::fromUTF8 (glyph)))
                return juce::String::fromUTF8 (glyph);

        if (text.containsIgnoreCase ("macOS"))
            return "macOS";

        // Whole words only: "Macro" and "Machine" are fine.
        auto words = juce::StringArray::fromTokens (text, " \n\t.,;:!?()[]{}'\"/-+", "");
        for (auto& w : words)
            if (w == "Mac" || w == "Mac's" || w == "Cmd")
                return w;

        if (text.contains ("Option-") || text.contains ("Option+") || text.contains ("Option key"))
            return "Option";
        return {};
    }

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

    void linuxTextsAddStrings (const juce::var& value, const juce::String& where, juce::StringPairArray& into)
    {
        if (value.isString())
            into.set (where + " #" + juce::String (into.size()), value.toString());
        else if (auto* list = value.getArray())
            for (auto& item : *list)
                linuxTextsAddStrings (item, where, into);
        else if (auto* object = value.getDynamicObject())
            for (auto& p : object->getProperties())
                linuxTextsAddStrings (p.value, where + "." + p.name.toString(), into);
    }

    void linuxTextsAddComponents (juce::Component& c, juce::StringPairArray& into)
    {
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c); tip != nullptr && tip->getTooltip().isNotEmpty())
            into.set ("tooltip of " + c.getName() + " #" + juce::String (into.size()), tip->getTooltip());
        if (auto* button = dynamic_cast<juce::Button*> (&c); button != nullptr && button->getButtonText().isNotEmpty())
            into.set ("button #" + juce::String (into.size()), button->getButtonText());
        if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->getText().isNotEmpty())
            into.set ("label #" + juce::String (into.size()), label->getText());
        for (auto* child : c.getChildren())
            linuxTextsAddComponents (*child, into);
    }
}

TEST_F (AppLinuxTexts, NoUserFacingTextNamesAnotherPlatform)
{
    // The check itself, on texts the program used to show.
    for (auto* old : { "open on the user's Mac", "this Mac's audio", "then \xe2\x8c\x98S again", "one Cmd-Z a track",
                       "macOS built-ins skipped", "\xe2\x8c\xa5-click", "Drag (\xe2\x87\xa7 fine)" })
        EXPECT_TRUE (linuxTextsForeignWord (juce::String::fromUTF8 (old)).isNotEmpty()) << old;
    for (auto* fine : { "Macro knobs", "Machine", "this computer", "Ctrl+S", "Options" })
        EXPECT_TRUE (linuxTextsForeignWord (fine).isEmpty()) << fine;

    qtest::ScopedEnv storeFile ("QUORVEL_REMOTE_MCP_FILE", home().getChildFile ("remote_mcp.json").getFullPathName());
    mcpauth::store().reloadForTests();

    auto folder = folderInHome ("Song");
    auto window = std::make_unique<DawComponent> (folder);
    window->setSize (1400, 900);
    juce::StringPairArray texts;

    // The MCP server: instructions, tools, refusals and pages.
    auto handlers = window->mcpHandlers (std::make_shared<std::atomic<bool>> (false));
    texts.set ("MCP instructions", handlers.instructions);
    linuxTextsAddStrings (DawComponent::mcpToolDefs(), "MCP tool", texts);
    texts.set ("MCP refusal", window->mcpRefusal ("record.arm", juce::var (new juce::DynamicObject())));
    texts.set ("MCP refusal of a settings command", window->mcpRefusal ("audio.set_device", juce::var (new juce::DynamicObject())));
    texts.set ("waiting page", mcpauth::waitingPage ("0123", "App"));
    juce::String refusal;
    mcpauth::store().registerClient (juce::JSON::parse (R"({"redirect_uris": ["http://192.0.2.1/cb"]})"), refusal);
    texts.set ("registration refusal", refusal);

    // Confirmations and status lines.
    for (auto* key : { "plugin.scan", "project.import_track" })
        texts.set (juce::String ("confirmation of ") + key,
                   dawcmd::confirmQuestion ("Confirm", key, juce::var (new juce::DynamicObject()), "Song", {}));
    texts.set ("plug-in scan status", PluginScanPanel::scanStatusText (false, 3, 1, 1, 2));
    auto notPicture = home().getChildFile ("x.png");
    notPicture.replaceWithText ("not a picture");
    texts.set ("picture refusal", agentpictures::prepareFile (notPicture).error);

    folder.getChildFile ("session.tracktionedit").deleteFile();
    folder.getChildFile ("session.tracktionedit/inside").create();
    EXPECT_FALSE (window->saveSession());
    texts.set ("save failure", window->statusText);

    // The command catalogue as the brain and chat apps read it.
    linuxTextsAddStrings (dawcmd::catalogToVar (nullptr), "command", texts);

    // What the window shows: every tooltip, button and label.
    linuxTextsAddComponents (*window, texts);

    EXPECT_GT (texts.size(), 200) << "the table is the program's texts";
    for (int i = 0; i < texts.size(); ++i)
    {
        const auto& text = texts.getAllValues()[i];
        EXPECT_TRUE (linuxTextsForeignWord (text).isEmpty())
            << texts.getAllKeys()[i] << " says \"" << linuxTextsForeignWord (text) << "\": " << text.substring (0, 300);
    }

    window.reset();
    mcpauth::store().reloadForTests();
}

TEST_F (AppLinuxTexts, NoTextInTheSourceWritesAKeyAsAGlyph)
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
