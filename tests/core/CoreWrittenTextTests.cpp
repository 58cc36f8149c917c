// What the session writes is read by standard readers: a track renamed remotely to a name
// holding any control character reaches the brain's snapshot line and an MCP answer as JSON
// that Python's json module reads, and a name holding an emoji is saved as XML that
// Python's ElementTree reads and is the same name when the project opens again.
#include "tests/support/CoreNoBrainFixture.h"

#include "daw/agent/BrainClient.h"
#include "daw/core/RemoteTools.h"
#include "daw/remote/McpJsonRpc.h"

namespace core_written_text_tests
{
    namespace te = tracktion::engine;

    juce::String writtenUtf8 (const char* text) { return juce::String::fromUTF8 (text); }
    juce::String writtenResultText (const juce::var& result) { return result["content"][0]["text"].toString(); }
    bool writtenResultFailed (const juce::var& result) { return (bool) result.getProperty ("isError", false); }

    /** A session on three tracks, the third "Bass"; no brain. */
    class CoreWrittenText : public qtest::WithoutBrain<qtest::SessionTest>
    {
    protected:
        void SetUp() override
        {
            qtest::WithoutBrain<qtest::SessionTest>::SetUp();

            if (HasFatalFailure())
                return;

            setTrackCount (3);
            track (2).setName ("Bass");
        }

        te::AudioTrack& track (int index) { return *te::getAudioTracks (edit())[index]; }

        juce::var call (const juce::String& tool, const juce::var& args)
        {
            return dawcore::remotetools::call (*session, tool, args);
        }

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

        static juce::var renameArgs (const juce::String& from, const juce::String& to)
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

using namespace core_written_text_tests;

TEST_F (CoreWrittenText, ANameAskedWithAnyControlCharacterReachesTheSnapshotAndAnMcpAnswerAsJson)
{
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
        const auto renamed = call ("run_command", renameArgs (current, asked));
        ASSERT_FALSE (writtenResultFailed (renamed)) << code << ": " << writtenResultText (renamed);
        ASSERT_EQ (track (2).getName(), name) << code;
        current = name;

        // The snapshot as the brain receives it, and get_project as an MCP client does.
        const auto line = BrainClient::toLine (BrainClient::object ({ { "method", "edit_state" },
                                                                      { "params", session->snapshot() } }));
        const auto answer = mcpbridge::detail::compact (mcpbridge::detail::rpcResult (1, call ("get_project", juce::JSON::parse ("{}"))));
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

TEST_F (CoreWrittenText, AnEmojiNameIsSavedAsXmlThatStandardReadersReadAndOpensAgain)
{
    const auto keys = writtenUtf8 ("\xf0\x9f\x8e\xb9 Keys");   // U+1F3B9

    // As a Python client sends it: the character as a surrogate pair of escapes.
    const auto renamed = call ("run_command", juce::JSON::parse (R"({"command":"track.rename","args":"{\"track\":\"Bass\",\"name\":\"\\ud83c\\udfb9 Keys\"}"})"));
    ASSERT_FALSE (writtenResultFailed (renamed)) << writtenResultText (renamed);
    ASSERT_EQ (track (2).getName(), keys);
    juce::String error;
    ASSERT_TRUE (session->save (&error)) << error;

    const auto editFile = folder.getChildFile ("session.tracktionedit");
    ASSERT_TRUE (editFile.existsAsFile());
    EXPECT_FALSE (editFile.loadFileAsString().contains ("&#55356;"));

    const auto read = python (R"PY(
import sys
import xml.etree.ElementTree as tree
names = [t.get('name') for t in tree.parse(sys.argv[1]).getroot().iter('TRACK')]
print(' '.join('%X' % ord(n[0]) for n in names if n))
)PY", { editFile.getFullPathName() });
    EXPECT_TRUE (read.contains ("1F3B9")) << read;

    reopen (false);
    juce::StringArray names;
    for (auto* t : te::getAudioTracks (edit()))
        names.add (t->getName());
    EXPECT_TRUE (names.contains (keys)) << names.joinIntoString (", ");
}
