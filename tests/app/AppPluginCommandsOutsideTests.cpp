// The hosted plug-in and metronome commands from outside: the built program opens a project
// whose "Keys" track hosts QTestGain, the stand-in brain asks for the commands while the
// program waits for its observations, and the user's yes is given on the program's own
// confirmation windows through the display.
#include "tests/app/AppPluginCommandsReplies.h"
#include "tests/app/AppPluginGuardSupport.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/StandInRecord.h"

#include <csignal>

class AppPluginCommandsOutside : public qtest::DisplayHomeTest {};

TEST_F (AppPluginCommandsOutside, TheBuiltProgramRunsTheBrainsPlugInCommandsAndAsksBeforeTheSafetyList)
{
    // The project: a track "Keys" hosting QTestGain, saved with its bundle path.
    const auto project = folderInHome ("Song");
    {
        auto w = plugin_guard_tests::openWindow (project);
        auto& keys = plugin_guard_tests::trackOf (*w->getEdit(), 0, "Keys");
        ASSERT_NE (plugin_guard_tests::hostTestPlugin (*w->getEdit(), keys, "QTestGain"), nullptr);
        ASSERT_TRUE (w->saveSession());
    }

    const auto record = home().getChildFile ("received.jsonl");
    const auto script = home().getChildFile ("script.json");
    ASSERT_TRUE (script.replaceWithText (R"({"methods":{"observations":{"before":)" + juce::String (plugin_command_replies::requests)
                                         + "}}}"));

    auto env = environment();
    env["PELVARON_DAW_BRAIN"] = qtest::standInBrain().getFullPathName().toStdString();
    env["PELVARON_STANDIN_RECORD"] = record.getFullPathName().toStdString();
    env["PELVARON_STANDIN_SCRIPT"] = script.getFullPathName().toStdString();

    qtest::ChildRun app;
    ASSERT_TRUE (app.start (qtest::appPath(), { project.getFullPathName().toStdString() }, env));
    ASSERT_NE (qtest::x11::waitForWindow (project.getFileName()), 0) << app.outputSoFar();

    // The two commands that need the user's yes each open a confirmation: a yes is a click or
    // Tab to "Do it" on purpose; Return and Space alone do nothing.
    for (int request : { 5, 6 })
    {
        const auto alert = qtest::x11::waitForWindow ("^Confirm$");
        ASSERT_NE (alert, 0) << "no question for request " << request << "\n" << app.outputSoFar();
        qtest::x11::keyInWindow (alert, "Return");
        qtest::x11::key ("space");
        qtest::x11::key ("Tab");
        qtest::x11::key ("Return");

        for (int waited = 0; waited < 20000 && plugin_command_replies::replyLine (record, request).isVoid(); waited += 100)
            juce::Thread::sleep (100);

        ASSERT_FALSE (plugin_command_replies::replyLine (record, request).isVoid()) << "request " << request << " was not answered";
    }

    plugin_command_replies::expectReplies (record);

    EXPECT_TRUE (app.waitUntilCatching (SIGTERM, 20000));
    app.signal (SIGTERM);
    EXPECT_FALSE (app.wait (30000).timedOut);
}
