// The texts a user of this Linux program reads, taken from the running code: the MCP server's
// instructions, tools, pages and refusals, the confirmations, the status lines, the command
// catalogue and every tooltip, button and label of a session window. None may speak of
// another platform's computer or keys. (What the sources write is scanned in
// tests/harness/HarnessLinuxTextsTests.cpp.)
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/AgentGuards.h"
#include "daw/plugins/PluginScanPanel.h"
#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpJsonRpc.h"
#include "daw/snapshot/AgentPictures.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/StandInRecord.h"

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
