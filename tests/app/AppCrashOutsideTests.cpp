// The crash handling of the built program, run from outside: HOME and the QUORVEL_* paths in
// a temporary folder, a virtual display of the test's own, QUORVEL_LOG_DIR set.
#include "engine/io/MappedReadGuard.h"
#include "tests/support/ChildRun.h"
#include "tests/support/DisplayFixture.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/X11.h"

#include <csignal>

class AppCrashOutside : public qtest::DisplayHomeTest {};

TEST_F (AppCrashOutside, ABusErrorSentToTheRunningProgramWritesOneCrashLogAndEndsIt)
{
    const auto project = folderInHome ("Crashing");
    const auto logs = home().getChildFile ("logs");
    qtest::ChildRun app;
    startWithoutBrain (app, project, { { "QUORVEL_LOG_DIR", logs.getFullPathName().toStdString() } });
    if (HasFatalFailure())
        return;
    ASSERT_TRUE (app.waitUntilCatching (SIGBUS, 20000));

    // Past the engine guard's re-installation, so that both of the program's bus-error
    // handlers have taken their final order.
    qtest::pumpFor ((int) (2 * tracktion::engine::mapped_read_guard::reinstallIntervalMs + 500));
    ASSERT_TRUE (app.signal (SIGBUS));
    const auto end = app.wait (20000);

    EXPECT_FALSE (end.timedOut);
    EXPECT_NE (end.termSignal, 0) << "the program ends, answered by no zero page";
    const auto written = logs.findChildFiles (juce::File::findFiles, false, "crash-*.log");
    ASSERT_EQ (written.size(), 1) << app.outputSoFar();
    const auto lines = juce::StringArray::fromLines (written[0].loadFileAsString());
    ASSERT_GT (lines.size(), 10);
    EXPECT_EQ (lines[9], "signal/code: " + juce::String (SIGBUS));
    EXPECT_FALSE (lines.joinIntoString ("\n").contains ("lost file maps: ")) << "a sent bus error is no lost file map";
}
