// The start-up prompts: one call shows what the last session left to say, in a fixed order,
// and the automatic update check waits while a dialog is open.
#include "daw/app/CrashReporter.h"
#include "daw/app/PelvaronDawApplication.h"
#include "daw/app/Updater.h"
#include "daw/plugins/PluginStartupCheck.h"
#include "tests/daw/DawUpdateSupport.h"

namespace startup_prompts_tests
{
    // One delayed call caught by the fixture instead of being put on a timer, so a test can check
    // its delay and decide when, or whether, it runs.
    struct Scheduled
    {
        int ms = 0;
        std::function<void()> call;
    };
}

using namespace startup_prompts_tests;

// Swaps the application's static scheduling hook for one that records calls, for the length of one
// test.
class DawStartupPrompts : public DawUpdateTest
{
protected:
    void SetUp() override
    {
        DawUpdateTest::SetUp();
        previousSchedule = PelvaronDawApplication::scheduleAfterDelay;
        // The lambda captures the fixture, so the hook must not outlive it; TearDown puts the
        // earlier one back.
        PelvaronDawApplication::scheduleAfterDelay = [this] (int ms, std::function<void()> call)
        {
            scheduled.push_back ({ ms, std::move (call) });
        };
    }

    void TearDown() override
    {
        PelvaronDawApplication::scheduleAfterDelay = previousSchedule;
        // The report is a global, so a value left here would reach the prompts of a later test.
        dawguard::g_lastStartupReport = {};
        DawUpdateTest::TearDown();
    }

    std::function<void (int, std::function<void()>)> previousSchedule;
    std::vector<Scheduled> scheduled;
};

TEST_F (DawStartupPrompts, ThePromptsComeInTheirOrderAndEachOnlyWithSomethingToSay)
{
    struct Case { bool guard, crash, update; };
    // The rows are nothing, everything, all but the guard and all but the crash, so a missing
    // first or middle prompt must not hold up or reorder the rest.
    const Case cases[] = { { false, false, false }, { true, true, true }, { false, true, true }, { true, false, true } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.guard) + juce::String ((int) c.crash) + juce::String ((int) c.update));
        // Recorded dialogs, the global report, the crash files and the update result all outlast
        // one pass of the loop, so each row clears them first.
        asked.clear();
        dawguard::g_lastStartupReport = {};
        dawguard::g_lastStartupReport.pedalFound = c.guard;
        // A suspect is named in every row, so with pedalFound false the list alone must not raise
        // the guard's prompt.
        dawguard::g_lastStartupReport.suspects = { "Shaky Verb" };

        const auto logs = crashreport::reportDir();
        logs.createDirectory();
        for (auto& f : logs.findChildFiles (juce::File::findFiles, false, "crash-*.log"))
            f.deleteFile();
        crashreport::ackFile().deleteFile();
        if (c.crash)
            logs.getChildFile ("crash-100-7.log").replaceWithText ("x");

        const auto result = qupdate::stateDir().getChildFile ("update.result");
        qupdate::stateDir().createDirectory();
        result.deleteFile();
        if (c.update)
            result.replaceWithText ("failed\n1962\nthe disk was full\n");

        {
            PelvaronDawApplication app;
            app.runStartupPrompts();
        }

        juce::StringArray titles;
        for (auto& a : asked)
            titles.add (a.shown.title);

        juce::StringArray expected;
        if (c.guard)  expected.add ("Plug-in crash guard");
        if (c.crash)  expected.add ("Quorvel crashed last time");
        if (c.update) expected.add ("Update not installed");
        EXPECT_EQ (titles, expected);

        if (c.update)
        {
            // The second and third lines of the result file supply the build number and the reason
            // in this text.
            EXPECT_TRUE (asked.back().shown.text.startsWith ("The update to build 1962 was not installed: the disk was full.\n\nYou are still on Quorvel "));
            // Showing the prompt adds a "told" line and keeps the three lines already there.
            EXPECT_EQ (result.loadFileAsString(), "failed\n1962\nthe disk was full\ntold\n");
        }
    }
}

TEST_F (DawStartupPrompts, TheAutomaticCheckWaitsWhileADialogIsOpenAtMost240Times)
{
    auto app = std::make_unique<PelvaronDawApplication>();

    app->checkForUpdatesAfterLaunchPrompts (240);
    EXPECT_TRUE (scheduled.empty()) << "no dialog open: the check runs at once";

    juce::Component dialog;
    dialog.enterModalState (false);
    ASSERT_GT (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    app->checkForUpdatesAfterLaunchPrompts (0);
    EXPECT_TRUE (scheduled.empty()) << "no tries left: the check runs even with the dialog open";

    app->checkForUpdatesAfterLaunchPrompts (240);
    int waits = 0;

    // The cap of 1000 ends the loop if the tries never run out; the count below then fails instead
    // of the test hanging.
    while (! scheduled.empty() && waits < 1000)
    {
        // Taken out of the vector before it runs, because the call may push the next wait onto
        // that same vector.
        auto next = std::move (scheduled.front());
        scheduled.erase (scheduled.begin());
        EXPECT_EQ (next.ms, 5000);
        ++waits;
        next.call();
    }

    EXPECT_EQ (waits, 240) << "each call takes one try; after the 240th wait it runs anyway";

    app->checkForUpdatesAfterLaunchPrompts (240);
    ASSERT_EQ (scheduled.size(), 1u);
    app.reset();
    // The entry is run in place and not erased, so the count stays at one unless the call
    // schedules another.
    scheduled.front().call();
    EXPECT_EQ (scheduled.size(), 1u) << "with the application gone the delayed call does nothing";

    dialog.exitModalState (0);
}
