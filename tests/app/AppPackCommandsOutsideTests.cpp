// The sample packs from outside: the built program with the stand-in brain and a packs
// folder of 40 generated packs tells the brain about them in its snapshot, and a scripted
// pack.create leaves a new pack with its manifest and the packs folder among the browser's
// places.
#include "daw/content/FileBrowserPanel.h"
#include "daw/content/SamplePacks.h"
#include "tests/support/PackTestSupport.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

#include <csignal>

namespace pack_commands_outside_tests
{
    /** The "sample_packs" of the last snapshot sent before the line. */
    juce::var packsSentBefore (const juce::Array<juce::var>& lines, int line)
    {
        // The search runs backwards from the line just above, so the nearest earlier snapshot
        // wins. A line of 0 or -1 (no such reply) skips the loop.
        for (int i = line - 1; i >= 0; --i)
            if (lines[i]["method"] == juce::var ("edit_state") && lines[i]["params"].isObject())
                return lines[i]["params"]["sample_packs"];

        // Looking up "list" or "total" in this empty value gives another empty value, so a missing
        // snapshot shows as failed expectations and not as a crash.
        return {};
    }

    class AppPackCommandsOutside : public qtest::DisplayHomeTest {};

    TEST_F (AppPackCommandsOutside, TheSnapshotCarriesThePacksAndAScriptedCreateMakesOne)
    {
        // The packs are made in this process before the program starts, so they are on disk when
        // it first looks. Padding gives "Generated 00" to "Generated 39", whose text order is also
        // their number order.
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ (samplepacks::create ("Generated " + juce::String (i).paddedLeft ('0', 2), "made by the test"), "");

        const auto project = folderInHome ("Song");
        const auto record = home().getChildFile ("received.jsonl");
        const auto script = home().getChildFile ("script.json");
        // The two requests are answered under the ids 1 and 2 in this order. Listing comes first,
        // so its count does not include "Drum Hits".
        ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":[
            {"daw_request":"pack.list","args":{}},
            {"daw_request":"pack.create","args":{"name":"Drum Hits"}}]}}})"));

        // This is a copy: the three entries reach the child process and leave the test's own
        // environment as it was.
        auto env = environment();
        env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
        env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
        env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();

        qtest::ChildRun app;
        ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
        ASSERT_NE (qtest::x11::waitForWindow (project.getFileName()), 0) << app.outputSoFar();
        // Another process writes the record, so the file is read again at each poll until the
        // reply to pack.create is in it.
        ASSERT_TRUE (qtest::sleepUntil ([&] { return qtest::standInReplyLine (qtest::standInReceived (record), 2) >= 0; }, 60000))
            << app.outputSoFar();

        const auto lines = qtest::standInReceived (record);
        const auto listed = lines[qtest::standInReplyLine (lines, 1)]["result"];
        EXPECT_EQ ((int) listed["total"], 40) << juce::JSON::toString (listed).substring (0, 300);

        // Taken before the reply to pack.list, this snapshot dates from before the scripted
        // create.
        const auto packs = packsSentBefore (lines, qtest::standInReplyLine (lines, 1));
        // The snapshot names at most 32 packs while "total" counts them all: with 40 packs, 8 go
        // unnamed. A run with 32 packs or fewer would not show the difference.
        EXPECT_EQ (packs["list"].size(), 32) << juce::JSON::toString (packs);
        EXPECT_EQ ((int) packs["total"], 40) << juce::JSON::toString (packs);
        EXPECT_EQ (packs["list"][0].toString(), "Generated 00");

        const auto made = lines[qtest::standInReplyLine (lines, 2)]["result"];
        EXPECT_TRUE ((bool) made["ok"]) << juce::JSON::toString (made);
        EXPECT_TRUE ((bool) made["browser_place_added"]) << juce::JSON::toString (made);

        const auto manifest = samplepacks::userRoot().getChildFile ("Drum Hits/pack.json");
        // Joining the keys checks their order in the file as well as their presence.
        EXPECT_EQ (packtest::keysOf (juce::JSON::parse (manifest.loadFileAsString())).joinIntoString (","), "quorvel,format,name,description,created,sounds,instruments");

        const auto places = FileBrowserPanel::listFilePath ("browser_places.txt");
        // The text is split into lines first so that the root has to be a whole line, not part of
        // a longer path.
        EXPECT_TRUE (juce::StringArray::fromLines (places.loadFileAsString()).contains (samplepacks::userRoot().getFullPathName()))
            << places.loadFileAsString();

        // The picture has to be taken while the program still runs, so it comes before the signal.
        qtest::x11::saveScreenshot (display->getName(), "pack-create-outside.png");
        app.signal (SIGTERM);
        // This checks that the program ends in time after SIGTERM; its exit code is not looked at.
        EXPECT_FALSE (app.wait (30000).timedOut);
    }
}
