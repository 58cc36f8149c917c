/*
 * Runs the installer shell script for real, under /bin/sh, against a fake installation, and judges
 * it by what it leaves on disk. InstallerBench installs build 1963 and writes the script,
 * release() zips a new app root, args() puts the script's arguments in order and run() waits for
 * the exit code. The tests then read update.result, update.log and the installed build number, and
 * look for leftover folders beside the app. The new build's start is played by a starter script
 * that writes update.started, while a reopener script just leaves a file that shows the app was
 * relaunched. Fake apps loop until killed, which the fixture's TearDown does by looking for the
 * home path in command lines.
 */
#include "tests/daw/DawUpdateSupport.h"

using namespace update_test;

namespace
{
    /** A fake installation: the installed app root, a release archive, the log folder and
        the installer script, all in the test's home. */
    struct InstallerBench
    {
        // The folder name is a parameter so that a test can install under a name that is awkward
        // for a shell.
        explicit InstallerBench (const juce::File& home, const juce::String& appFolderName = "Quorvel")
            : home (home), target (home.getChildFile ("apps").getChildFile (appFolderName)), logs (qupdate::stateDir())
        {
            // The installed build is 1963 and the offered one 1964, so the build file alone tells
            // which of them is in place after a run.
            makeAppRoot (target, 1963, "while :; do sleep 1; done");
            script = home.getChildFile ("quorvel-install-update.sh");
            writeLf (script, qupdate::installerScriptText());
            // Stands in for a new build that reports its start: it writes 1964 into
            // update.started. It finds the folder through QUORVEL_LOG_DIR, which has to be in the
            // environment it is launched with.
            starter = writeScript (home.getChildFile ("starter.sh"),
                                   "printf '1964\\n' > \"$QUORVEL_LOG_DIR/update.started\"");
            reopened = home.getChildFile ("reopened");
            // Unlike the starter it writes no update.started, so it suits runs that end in a
            // refusal, where just the relaunch matters.
            reopener = writeScript (home.getChildFile ("reopener.sh"), "touch \"" + reopened.getFullPathName() + "\"");
        }

        /** An archive whose app root (at the given place inside it) says the build and runs the body. */
        juce::File release (juce::int64 build, const juce::String& innerPath = "Quorvel",
                            const juce::String& body = "while :; do sleep 1; done")
        {
            // The counter gives each release its own stage and archive (stage-1 and release-1.zip,
            // then stage-2 and release-2.zip), so a test can hold several at once.
            auto stage = home.getChildFile ("stage-" + juce::String (++releases));
            // A negative build asks for an archive without a build file: -1 is first written as 0,
            // and the file is then deleted below.
            makeAppRoot (stage.getChildFile (innerPath), std::max<juce::int64> (build, 0), body);
            if (build < 0)
                stage.getChildFile (innerPath).getChildFile ("Resources/build-number").deleteFile();
            // The content of the stage is zipped, not the stage itself, so innerPath is exactly
            // where the app root lies inside the archive.
            return zipFolder (stage, home.getChildFile ("release-" + juce::String (releases) + ".zip"));
        }

        // The script path goes first and becomes $0, so args[0] is the script's $1. A run that has
        // to sit through a long wait needs a larger timeout than the default.
        qtest::ChildResult run (const std::vector<std::string>& args, int timeoutMs = 30000)
        {
            std::vector<std::string> all { script.getFullPathName().toStdString() };
            all.insert (all.end(), args.begin(), args.end());
            return qtest::ChildRun::run ("/bin/sh", all, {}, timeoutMs);
        }

        /** The eight arguments, with a dead process id. */
        std::vector<std::string> args (const juce::File& archive, const juce::String& digest, const juce::File& relaunch,
                                       const juce::String& team = "-", const juce::String& build = "1964",
                                       const juce::String& wait = "120")
        {
            // The script reads these by position: process id, archive, target, digest, relaunch
            // command, team, build, wait in seconds. An empty File turns into "-", which makes the
            // script start the new build itself. Because the process id is dead, there is no
            // application to wait for.
            return { std::to_string (deadProcessId()), archive.getFullPathName().toStdString(),
                     target.getFullPathName().toStdString(), digest.toStdString(),
                     relaunch == juce::File() ? std::string ("-") : relaunch.getFullPathName().toStdString(),
                     team.toStdString(), build.toStdString(), wait.toStdString() };
        }

        // Three lines: the outcome, the build and the reason, which is empty on success
        // ("ok\n1964\n\n"). A missing file reads as an empty string.
        juce::String result() const   { return logs.getChildFile ("update.result").loadFileAsString(); }
        juce::String log() const      { return logs.getChildFile ("update.log").loadFileAsString(); }
        juce::String installedBuild() const { return target.getChildFile ("Resources/build-number").loadFileAsString(); }
        // The suffix is added to the whole path, so the folder lies next to the app: apps/Quorvel
        // becomes apps/Quorvel.quorvel-old.
        juce::File sibling (const char* suffix) const { return juce::File (target.getFullPathName() + suffix); }

        juce::File home, target, logs, script, starter, reopened, reopener;
        int releases = 0;
    };

    // The complete text of update.result after a failure. The tests compare the whole file, so
    // changing the wording of a reason in the script means changing it here too.
    juce::String failed (const juce::String& build, const juce::String& reason)
    {
        return "failed\n" + build + "\n" + reason + "\n";
    }
}

TEST_F (DawUpdateTest, TheInstallerScriptIsValidPosixShell)
{
    auto script = home().getChildFile ("s.sh");
    writeLf (script, qupdate::installerScriptText());
    // With -n the shell parses the script without running any of it.
    auto checked = qtest::ChildRun::run ("/bin/sh", { "-n", script.getFullPathName().toStdString() });
    EXPECT_EQ (checked.exitCode, 0) << checked.err;
    // Ignoring HUP and INT is behaviour that a syntax check cannot see, so the line is looked for
    // in the text.
    EXPECT_TRUE (juce::String (qupdate::installerScriptText()).contains ("trap '' HUP INT"));
}

TEST_F (DawUpdateTest, AGoodArchiveIsSwappedInAndTheStartIsAwaited)
{
    InstallerBench bench (home());
    auto archive = bench.release (1964);
    // Taken before the run, because a successful install deletes the archive.
    auto digest = qupdate::sha256Of (archive);

    auto r = bench.run (bench.args (archive, digest, bench.starter, "ABCDEF0123"));
    EXPECT_EQ (r.exitCode, 0) << bench.log();
    EXPECT_EQ (bench.result(), "ok\n1964\n\n");
    EXPECT_TRUE (bench.log().contains ("== done"));
    EXPECT_TRUE (bench.log().contains ("install " + archive.getFullPathName() + " -> " + bench.target.getFullPathName() + " (build 1964)"));
    EXPECT_EQ (bench.installedBuild(), "1964\n");
    EXPECT_FALSE (bench.sibling (".quorvel-old").exists()) << "removed once the marker exists";
    EXPECT_FALSE (bench.sibling (".quorvel-new").exists());
    EXPECT_FALSE (archive.exists());
    EXPECT_TRUE (bench.log().contains ("up to 120 s"));
}

TEST_F (DawUpdateTest, InstallerRefusalsLeaveTheInstalledBuild)
{
    InstallerBench bench (home());
    auto good = bench.release (1964);
    auto goodDigest = qupdate::sha256Of (good);

    struct Case
    {
        const char* why;
        // A function, so that a case builds its archive when its turn comes.
        std::function<std::vector<std::string>()> args;
        juce::String reason;
        bool reopens;
    };

    // Each case is sound up to the one point it tests, so that no other check answers first. The
    // archive with build 1965, for example, comes with its own true digest, and the malformed team
    // id comes with a good archive and digest.
    const Case cases[] = {
        { "wrong digest",
          [&] { return bench.args (good, juce::String::repeatedString ("0", 64), bench.reopener); },
          "the download did not match the published build (sha mismatch: " + goodDigest + ")", true },
        { "another build inside",
          [&] { auto a = bench.release (1965); return bench.args (a, qupdate::sha256Of (a), bench.reopener); },
          "the download is build 1965, not the build 1964 that was offered, so nothing was installed", true },
        { "app root two folders deep",
          [&] { auto a = bench.release (1964, "a/b/Quorvel"); return bench.args (a, "-", bench.reopener); },
          "the download holds no app (no app folder in zip)", true },
        { "no build file",
          [&] { auto a = bench.release (-1); return bench.args (a, "-", bench.reopener); },
          "the download does not say which build it is, so nothing was installed (no Resources/build-number)", true },
        { "team that is not an id",
          [&] { return bench.args (good, goodDigest, bench.reopener, "A-B"); },
          "the expected signing team is not a team id, so nothing was installed ('A-B')", true },
        { "team without a digest",
          [&] { return bench.args (good, "-", bench.reopener, "ABCDEF0123"); },
          "the new build's signature does not verify (no digest to check it against)", true },
        { "not a zip",
          [&] { auto a = bench.home.getChildFile ("junk.zip"); writeLf (a, "junk"); return bench.args (a, "-", bench.reopener); },
          "the download could not be unpacked (unzip failed)", true },
    };

    for (auto& c : cases)
    {
        // Otherwise the file left by the case before would pass for a relaunch in this one.
        bench.reopened.deleteFile();
        auto r = bench.run (c.args());
        EXPECT_EQ (r.exitCode, 1) << c.why << "\n" << bench.log();
        EXPECT_EQ (bench.result(), failed ("1964", c.reason)) << c.why;
        EXPECT_EQ (bench.installedBuild(), "1963\n") << c.why;
        EXPECT_FALSE (bench.sibling (".quorvel-new").exists()) << c.why;
        // The reopener may finish after the script has exited, so its file is polled for up to 5
        // s.
        EXPECT_TRUE (qtest::pumpUntil ([&] { return bench.reopened.exists(); }, 5000) == c.reopens) << c.why;
    }

    // A digest "-" skips the check (and the team check needs none).
    auto r = bench.run (bench.args (good, "-", bench.starter));
    // This run uses the same archive that three of the refused runs were given, so a refusal must
    // also leave the download in place.
    EXPECT_EQ (r.exitCode, 0) << bench.log();
    EXPECT_EQ (bench.result(), "ok\n1964\n\n");
}

TEST_F (DawUpdateTest, SevenArgumentsRefuseOnlyAfterTheAppHasQuit)
{
    InstallerBench bench (home());
    auto archive = bench.release (1964);

    qtest::ChildRun app;
    // Plays the application that is about to quit: it lives for one second.
    ASSERT_TRUE (app.start ("/bin/sleep", { "1" }));
    auto start = juce::Time::getMillisecondCounterHiRes();
    // The wait argument is missing: the relaunch command is the fifth.
    qtest::ChildRun installer;
    ASSERT_TRUE (installer.start ("/bin/sh", { bench.script.getFullPathName().toStdString(), std::to_string (app.pid()),
                                               archive.getFullPathName().toStdString(), bench.target.getFullPathName().toStdString(),
                                               "-", bench.reopener.getFullPathName().toStdString(), "-", "1964" }));
    // Recognised by a sleep process whose parent has the application's id as its third command
    // line word, after the shell and the script.
    ASSERT_TRUE (qtest::sleepUntil ([&] { return installerWaitsFor (app.pid()); }, 10000)) << "the installer waits";
    EXPECT_FALSE (bench.logs.getChildFile ("update.result").exists()) << "nothing is decided while the application runs";
    // Until it is reaped, an ended child remains as a zombie that still holds its process id.
    app.wait (5000);  // reaped here, so the installer sees it end
    auto r = installer.wait (30000);
    // The clock was started just after the application, so slightly less than its full second may
    // be measured; 800 ms leaves room for that.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 800.0) << "it waited for the application";
    EXPECT_EQ (r.exitCode, 1);
    EXPECT_EQ (bench.result(), failed ("1964", "the installer was handed 7 arguments instead of 8, so nothing was installed"));
    EXPECT_TRUE (qtest::pumpUntil ([&] { return bench.reopened.exists(); }, 5000)) << "the app is reopened";
    EXPECT_EQ (bench.installedBuild(), "1963\n");
}

TEST_F (DawUpdateTest, ACopyStillRunningStopsTheSwap)
{
    InstallerBench bench (home());
    auto archive = bench.release (1964);

    qtest::ChildRun copy;
    // Started from the installed folder and unrelated to the process id in the arguments, so the
    // script has to find it by itself.
    ASSERT_TRUE (copy.start (bench.target.getChildFile ("bin/Quorvel").getFullPathName().toStdString(), {}));
    auto r = bench.run (bench.args (archive, "-", bench.reopener));
    EXPECT_EQ (r.exitCode, 1);
    EXPECT_EQ (bench.result(), failed ("1964", "Quorvel is still open - a second copy of it, or it was opened again while "
                                               "the update was being installed - so nothing was replaced; quit it and update again"));
    EXPECT_FALSE (bench.sibling (".quorvel-new").exists());
    // An absence cannot be polled for, so a wrongly started reopener gets 300 ms to leave its
    // file.
    qtest::pumpFor (300);
    EXPECT_FALSE (bench.reopened.exists()) << "nothing is reopened while a copy runs";
    EXPECT_EQ (bench.installedBuild(), "1963\n");
    copy.signal (SIGKILL);
    copy.wait (5000);
}

TEST_F (DawUpdateTest, ANewBuildThatDoesNotStartIsRolledBack)
{
    InstallerBench bench (home());
    auto archive = bench.release (1964, "Quorvel", "exit 0");

    // No relaunch command: the new build itself is started, and it exits at once. After
    // 40 half-second steps with nothing running the previous build goes back and starts.
    auto start = juce::Time::getMillisecondCounterHiRes();
    // The wait alone takes 40 x 0.5 s = 20 s, hence the 60 s timeout here and the lower bound of
    // 19 s below.
    auto r = bench.run (bench.args (archive, "-", {}), 60000);
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 19000.0);
    EXPECT_EQ (r.exitCode, 1);
    EXPECT_EQ (bench.result(), failed ("1964", "the new build did not start, so the previous one was put back"));
    EXPECT_EQ (bench.installedBuild(), "1963\n");
    EXPECT_FALSE (bench.sibling (".quorvel-bad").exists());
    EXPECT_FALSE (bench.sibling (".quorvel-old").exists());
    // The old build's body loops, so once started it stays visible as a running instance.
    EXPECT_TRUE (qtest::pumpUntil ([&] { return qupdate::otherInstanceRunning (bench.target); }, 5000))
        << "the previous build was started again";
}

TEST_F (DawUpdateTest, ANewBuildThatRunsWithoutReportingKeepsThePreviousOne)
{
    InstallerBench bench (home());
    auto archive = bench.release (1964);

    // A wait of 0 reads as 1 s: two steps, with the silent new build running.
    auto r = bench.run (bench.args (archive, "-", {}, "-", "1964", "0"));
    EXPECT_EQ (r.exitCode, 0);
    // Neither success nor failure is recorded: the new build runs but has not reported, so the old
    // folder stays as a way back.
    EXPECT_FALSE (bench.logs.getChildFile ("update.result").exists());
    EXPECT_TRUE (bench.sibling (".quorvel-old").isDirectory());
    EXPECT_EQ (bench.installedBuild(), "1964\n");
    EXPECT_TRUE (bench.log().contains ("up to 1 s"));
    EXPECT_TRUE (bench.log().contains ("has not said it started; the previous one is kept at " + bench.sibling (".quorvel-old").getFullPathName()));

    // A wait that is not a number reads as 120 s (the silent build is stopped first).
    killProcessesMentioning (bench.target.getFullPathName());
    auto second = bench.release (1964);
    // The starter reports, so the 120 s are not waited out.
    bench.run (bench.args (second, "-", bench.starter, "-", "1964", "x"));
    EXPECT_TRUE (bench.log().contains ("up to 120 s"));
}

TEST_F (DawUpdateTest, PathsWithBlanksAndQuotesInstall)
{
    // If the script ever let the shell evaluate the path again, the $(...) part would run and
    // create a file named "pwned".
    InstallerBench bench (home(), "My \"Quorvel\" $(touch pwned) app");
    // The app root in the archive is still called Quorvel, so the installed name has to come from
    // the target argument.
    auto archive = bench.release (1964);
    auto r = bench.run (bench.args (archive, qupdate::sha256Of (archive), bench.starter));
    EXPECT_EQ (r.exitCode, 0) << bench.log();
    EXPECT_EQ (bench.result(), "ok\n1964\n\n");
    EXPECT_EQ (bench.installedBuild(), "1964\n");
    // The file would appear in the directory the command ran in, so both the working directory and
    // the home are checked.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (bench.home.getChildFile ("pwned").exists());
}
