/*
 * Drives the crash reporter in a temporary home, once through a real crash and otherwise through
 * its single steps. The crash happens in a forked child, which installs the reporter, leaves a
 * breadcrumb and raises SIGSEGV, while the parent waits and then reads the report from disk. The
 * other tests fill the reporter's global buffers by hand and call the functions that read them.
 * Those globals belong to the whole process, so values set in the parent stay until overwritten.
 */
#include "daw/app/CrashReporter.h"
#include "tests/support/GtestFixtures.h"

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class DawCrashReporter : public qtest::TempHomeTest {};

TEST_F (DawCrashReporter, FatalSignalWritesAPrivateReportAndStillDies)
{
    auto logDir = crashreport::reportDir();
    EXPECT_EQ (logDir, juce::File (juce::SystemStats::getEnvironmentVariable ("QUORVEL_LOG_DIR", {})));

    auto pid = ::fork();
    ASSERT_GE (pid, 0);

    if (pid == 0)
    {
        // The child stands for a crashing program: stderr is dropped to keep the test log clean.
        ::freopen ("/dev/null", "w", stderr);
        crashreport::install ("9.9.9 (42)", {});
        crashreport::copyBounded (crashreport::g_breadcrumb, "command: track.rename");
        ::raise (SIGSEGV);
        ::_exit (0);
    }

    int status = 0;
    ::waitpid (pid, &status, 0);
    // A death by signal makes WIFEXITED false; status 0 could come only from the _exit (0) after
    // raise, which means the crash was survived.
    EXPECT_FALSE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the process must not survive the crash";

    auto report = crashreport::latestReport();
    ASSERT_TRUE (report.existsAsFile());
    // The crash time is not known here, so it is taken from the name itself; the child's pid and
    // the fixed parts are what this checks.
    EXPECT_EQ (report.getFileName(), "crash-" + report.getFileName().fromFirstOccurrenceOf ("crash-", false, false)
                                                    .upToFirstOccurrenceOf ("-", false, false)
                                     + "-" + juce::String (pid) + ".log");

    struct stat st {};
    ASSERT_EQ (::stat (report.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0600u);

    auto lines = juce::StringArray::fromLines (report.loadFileAsString());
    ASSERT_GT (lines.size(), 14);
    EXPECT_EQ (lines[0], "");
    EXPECT_EQ (lines[1], "*** Quorvel crashed. Report: " + report.getFullPathName());
    EXPECT_EQ (lines[2], juce::String::fromUTF8 ("Quorvel \xe2\x80\x94 crash report"));
    EXPECT_TRUE (lines[3].startsWith ("time (unix): "));
    EXPECT_EQ (lines[4], "version:     9.9.9 (42)");
    EXPECT_TRUE (lines[5].startsWith ("os:          "));
    EXPECT_TRUE (lines[8].startsWith ("juce:        JUCE v7"));
    EXPECT_EQ (lines[9], "signal/code: " + juce::String (SIGSEGV));
    EXPECT_EQ (lines[10], "project:     (unset)");
    EXPECT_EQ (lines[11], "last action: command: track.rename");
    EXPECT_EQ (lines[12], "active plugins: (none)");
    EXPECT_EQ (lines[14], "stack backtrace:");
    EXPECT_FALSE (lines[15].isEmpty());
}

TEST_F (DawCrashReporter, RescueLineOnlyWithinTwoMinutes)
{
    auto out = home().getChildFile ("report.txt");

    auto render = [&] (long long savedAt, long long now)
    {
        // O_TRUNC empties the file, so each call returns just its own output.
        int fd = ::open (out.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        crashreport::g_rescueSavedAt = savedAt;
        crashreport::copyBounded (crashreport::g_rescueSavedProject, "/p/song");
        auto saved = ::dup (STDERR_FILENO);
        ::freopen ("/dev/null", "w", stderr);
        crashreport::putRescueSave (fd, now);
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
        ::close (fd);
        return out.loadFileAsString();
    };

    // The window includes its edge: 1120 - 1000 = 120 s gives the line, 121 s does not. A saved
    // time of 0 counts as no save, though 50 - 0 lies within the window.
    EXPECT_EQ (render (1000, 1120), "unsaved work: saved 120 s before | /p/song\n");
    EXPECT_EQ (render (1000, 1121), "");
    EXPECT_EQ (render (0, 50), "");
    crashreport::g_rescueSavedAt = 0;
}

TEST_F (DawCrashReporter, PathIsCutToFitAndAcknowledgementHidesSeenReports)
{
    char path[1400];
    crashreport::copyBounded (crashreport::g_reportDir, "/logs");
    // The minus sign of the time does not reach the name.
    crashreport::buildReportPath (path, -1700000000, 4321);
    EXPECT_STREQ (path, "/logs/crash-1700000000-4321.log");

    std::string longDir ("/");
    longDir.append (1020, 'd');
    crashreport::copyBounded (crashreport::g_reportDir, longDir.c_str());
    crashreport::buildReportPath (path, 1, 2);
    EXPECT_LE (std::strlen (path), 1399u);

    auto dir = crashreport::reportDir();
    dir.createDirectory();
    EXPECT_EQ (crashreport::unacknowledgedReport(), juce::File());

    auto older = dir.getChildFile ("crash-100-1.log");
    auto newer = dir.getChildFile ("crash-200-1.log");
    older.replaceWithText ("a");
    newer.replaceWithText ("b");
    // Both files were just written, so explicit times decide which is newer.
    older.setLastModificationTime (juce::Time (2020, 1, 1, 0, 0));
    newer.setLastModificationTime (juce::Time (2021, 1, 1, 0, 0));

    EXPECT_EQ (crashreport::unacknowledgedReport(), newer);
    crashreport::markAcknowledged (newer);
    EXPECT_EQ (crashreport::ackFile().loadFileAsString(), "crash-200-1.log");
    // Acknowledging the newer report hides the older one too.
    EXPECT_EQ (crashreport::unacknowledgedReport(), juce::File());

    auto newest = dir.getChildFile ("crash-300-1.log");
    newest.replaceWithText ("c");
    EXPECT_EQ (crashreport::unacknowledgedReport(), newest);
}
