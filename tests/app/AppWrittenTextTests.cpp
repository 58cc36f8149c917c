// What the program writes is read by standard readers: a track renamed remotely to a name
// holding any control character reaches the brain's snapshot line and an MCP answer as JSON
// that Python's json module reads, and a name holding an emoji is saved as XML that
// Python's ElementTree reads and is the same name when the project opens again.
#include "AppMcpWindowFixture.h"

#include "daw/agent/BrainClient.h"

using namespace mcpwindowtest;

namespace
{
    class AppWrittenText : public McpWindowTest
    {
    protected:
        /** Runs Python 3 on the script with the arguments; answers what it printed. */
        juce::String python (const juce::String& script, const juce::StringArray& arguments)
        {
            const auto file = home().getChildFile ("check.py");
            file.replaceWithText (script);
            juce::StringArray command { "python3", file.getFullPathName() };
            command.addArray (arguments);
            juce::ChildProcess child;
            if (! child.start (command))
                return "python3 did not start";
            const auto out = child.readAllProcessOutput();
            child.waitForProcessToFinish (60000);
            return out;
        }

        juce::var renameArgs (const juce::String& from, const juce::String& to)
        {
            auto* args = new juce::DynamicObject();
            args->setProperty ("track", from);
            args->setProperty ("name", to);
            auto* o = new juce::DynamicObject();
            o->setProperty ("command", "track.rename");
            o->setProperty ("args", juce::var (args));
            return juce::var (o);
        }
    };

    // For each file "<kind>-<hex code>.json": reads it whole, and every string inside that
    // reads as a JSON text (an MCP tool's answer); names the file when it cannot be read or
    // the renamed track's name is not among the strings read.
    const char* const writtenTextJsonCheck = R"PY(
import json, os, sys

def strings(value, found):
    if isinstance(value, dict):
        for v in value.values():
            strings(v, found)
    elif isinstance(value, list):
        for v in value:
            strings(v, found)
    elif isinstance(value, str):
        found.append(value)
        if value[:1] in ('{', '['):
            try:
                inner = json.loads(value)
            except ValueError:
                return   # text that only looks like JSON; an unreadable answer misses the name
            strings(inner, found)

bad = []
for path in sys.argv[1:]:
    code = int(os.path.basename(path).split('-')[1].split('.')[0], 16)
    try:
        found = []
        text = open(path, encoding='utf-8').read()
        strings(json.loads(text), found)
        if 'B ss%02x' % code not in found:
            bad.append('%s: name missing' % os.path.basename(path))
    except ValueError as e:
        at = getattr(e, 'pos', 0) or 0
        bad.append('%s: %s near %r' % (os.path.basename(path), e, text[max(0, at - 40):at + 40]))
print('read %d' % len(sys.argv[1:]))
for b in bad:
    print(b)
)PY";
}

TEST_F (AppWrittenText, ANameAskedWithAnyControlCharacterReachesTheSnapshotAndAnMcpAnswerAsJson)
{
    window = openProject();
    auto texts = home().getChildFile ("texts");
    ASSERT_TRUE (texts.createDirectory().wasOk());
    juce::StringArray files;
    juce::String current = "Bass";

    for (juce::juce_wchar c = 1; c < 0x20; ++c)
    {
        const auto code = juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        // The character becomes a space as the name is set; the code keeps each name new.
        const auto asked = "B" + juce::String::charToString (c) + "ss" + code;
        const auto name = "B ss" + code;
        const auto renamed = window->mcpCall ("run_command", renameArgs (current, asked));
        ASSERT_FALSE (isError (renamed)) << code << ": " << textOf (renamed);
        ASSERT_EQ (track (2).getName(), name) << code;
        current = name;

        // The snapshot as the brain receives it, and get_project as an MCP client does.
        const auto line = BrainClient::toLine (BrainClient::object ({ { "method", "edit_state" },
                                                                      { "params", window->buildEditSnapshot (true) } }));
        const auto answer = mcpbridge::detail::compact (mcpbridge::detail::rpcResult (1, call ("get_project")));
        EXPECT_FALSE (line.trimCharactersAtEnd ("\n").containsChar (c)) << code << ": the line holds the raw character";
        EXPECT_FALSE (answer.containsChar (c)) << code;

        for (const auto& [kind, text] : { std::pair { "snapshot", line }, std::pair { "mcp", answer } })
        {
            auto f = texts.getChildFile (juce::String (kind) + "-" + code + ".json");
            ASSERT_TRUE (f.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));
            files.add (f.getFullPathName());
        }
    }

    EXPECT_EQ (python (writtenTextJsonCheck, files).trim(), "read " + juce::String (files.size()));
}

TEST_F (AppWrittenText, AnEmojiNameIsSavedAsXmlThatStandardReadersReadAndOpensAgain)
{
    window = openProject();
    const auto keys = u8 ("\xf0\x9f\x8e\xb9 Keys");   // U+1F3B9

    // As a Python client sends it: the character as a surrogate pair of escapes.
    const auto renamed = call ("run_command", R"({"command":"track.rename","args":"{\"track\":\"Bass\",\"name\":\"\\ud83c\\udfb9 Keys\"}"})");
    ASSERT_FALSE (isError (renamed)) << textOf (renamed);
    ASSERT_EQ (track (2).getName(), keys);
    ASSERT_TRUE (window->saveSession()) << window->statusText;

    const auto editFile = home().getChildFile ("Song/session.tracktionedit");
    ASSERT_TRUE (editFile.existsAsFile());
    EXPECT_FALSE (editFile.loadFileAsString().contains ("&#55356;"));

    const auto read = python (R"PY(
import sys
import xml.etree.ElementTree as tree
names = [t.get('name') for t in tree.parse(sys.argv[1]).getroot().iter('TRACK')]
print(' '.join('%X' % ord(n[0]) for n in names if n))
)PY", { editFile.getFullPathName() });
    EXPECT_TRUE (read.contains ("1F3B9")) << read;

    window.reset();
    window = std::make_unique<DawComponent> (home().getChildFile ("Song"));
    qtest::pumpFor (20);
    juce::StringArray names;
    for (auto* t : te::getAudioTracks (*window->getEdit()))
        names.add (t->getName());
    EXPECT_TRUE (names.contains (keys)) << names.joinIntoString (", ");
}
