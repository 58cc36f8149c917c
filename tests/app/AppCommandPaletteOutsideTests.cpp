// The command palette from outside: the built program, on a generated project with the
// stand-in brain, opens and closes it when the brain asks, and the snapshot it sends with
// each reply says so; the display with the palette open is saved as a picture.
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <csignal>

namespace
{
    /** The index in the record of the reply to request `id`, -1 while there is none. */
    int paletteReplyAt (const juce::Array<juce::var>& lines, int id)
    {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].hasProperty ("daw_reply") && (int) lines[i]["daw_reply"] == id)
                return i;

        return -1;
    }

    /** Whether the snapshot sent with the reply at line `reply` (the window pushes a fresh one
        just before each reply) holds the palette key, or lacks it for false. */
    bool paletteSnapshotSays (const juce::Array<juce::var>& lines, int reply, bool open)
    {
        for (int i = reply - 1; i >= 0; --i)
            if (lines[i]["method"] == juce::var ("edit_state") && lines[i]["params"].isObject())
                return (lines[i]["params"].hasProperty ("command_palette_open")
                        && (bool) lines[i]["params"]["command_palette_open"]) == open;

        return false;
    }

    juce::String paletteRecordSummary (const juce::Array<juce::var>& lines)
    {
        juce::StringArray kinds;

        for (const auto& line : lines)
            kinds.add (line.hasProperty ("method") ? line["method"].toString()
                                                   : juce::JSON::toString (line, true).substring (0, 60));

        return kinds.joinIntoString (" | ");
    }
}

class AppCommandPaletteOutside : public qtest::DisplayHomeTest {};

TEST_F (AppCommandPaletteOutside, TheBrainOpensAndClosesThePaletteAndItsSnapshotsSaySo)
{
    const auto project = folderInHome ("Song");
    const auto record = home().getChildFile ("received.jsonl");
    const auto script = home().getChildFile ("script.json");
    // The pause keeps the palette open while the display is read.
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[
        {"daw_request":"view.command_palette","args":{"on":true}},
        {"sleep_ms":3000},
        {"daw_request":"view.command_palette","args":{"on":false}}]}}})"));

    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
    ASSERT_NE (qtest::x11::waitForWindow (project.getFileName()), 0) << app.outputSoFar();

    ASSERT_TRUE (qtest::sleepUntil ([&] { return paletteReplyAt (qtest::standInReceived (record), 1) >= 0; }, 60000)) << app.outputSoFar();
    auto lines = qtest::standInReceived (record);
    const auto opened = lines[paletteReplyAt (lines, 1)]["result"];
    EXPECT_TRUE ((bool) opened["ok"]) << juce::JSON::toString (opened);
    EXPECT_TRUE ((bool) opened["open"]) << juce::JSON::toString (opened);
    EXPECT_TRUE (paletteSnapshotSays (lines, paletteReplyAt (lines, 1), true)) << paletteRecordSummary (lines);

    // The command opened the palette before it answered: the display shows it now.
    qtest::x11::saveScreenshot (display->getName(), "command-palette-open.png");

    ASSERT_TRUE (qtest::sleepUntil ([&] { return paletteReplyAt (qtest::standInReceived (record), 2) >= 0; }, 60000)) << app.outputSoFar();
    lines = qtest::standInReceived (record);
    const auto closed = lines[paletteReplyAt (lines, 2)]["result"];
    EXPECT_TRUE ((bool) closed["ok"]);
    EXPECT_FALSE ((bool) closed["open"]);
    EXPECT_TRUE (paletteSnapshotSays (lines, paletteReplyAt (lines, 2), false)) << paletteRecordSummary (lines);

    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (30000).timedOut);
}
