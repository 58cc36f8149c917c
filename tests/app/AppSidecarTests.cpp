// The sidecar supervisor, each test with its own instance against a stand-in sidecar (a
// small shell script that records its arguments and environment) and short periods.
#include "daw/app/SidecarManager.h"
#include "tests/support/ChildRun.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace app_sidecar_tests
{
    /** Processes of the group that have not ended (zombies left to an init that does not
        reap them do not count). */
    int livingInGroup (int group)
    {
        // Counted afresh on each call, so callers can poll it until a group has gone or grown.
        int living = 0;

        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            // Processes are the entries whose names are digits only; others, such as "self" or
            // "meminfo", have no group to compare.
            if (! entry.getFile().getFileName().containsOnly ("0123456789"))
                continue;

            // The name stands in parentheses and may itself hold spaces or ")", so the text is cut
            // after the last ")". From "812 (my (x) sh) S 1 800 ..." this leaves "S 1 800 ...",
            // where fields[0] is "S" and fields[2] is 800. A process that ends between the listing
            // and this read gives too few fields and is passed over.
            const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");

            // After the name: state, parent, group.
            if (fields.size() > 2 && fields[2].getIntValue() == group && fields[0] != "Z" && fields[0] != "X")
                ++living;
        }

        return living;
    }

    /** The system names of this process's threads. */
    juce::StringArray threadNames()
    {
        juce::StringArray names;
        // Each task folder is one thread; its "comm" file ends in a newline, which has to go
        // before whole names can be compared.
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
            names.add (entry.getFile().getChildFile ("comm").loadFileAsString().trim());
        return names;
    }


    /** What one launch of the stand-in recorded. */
    struct Launch
    {
        // The arguments in order, one entry each, without the script's own path.
        juce::StringArray args;
        juce::String heartbeatVariable;
    };

    /** A temporary root with a stand-in sidecar. Its behaviour is read from the file
        "mode" on every start: "listen" (announce "PELVARON_LISTENING port=51234", then run
        until the mode changes), "bad" (announce 0, then "abc", then 51234 after a pause),
        "die" (exit at once), "quiet" (announce nothing; a child of its own in the
        background). */
    class SidecarRoot
    {
    public:
        // The odd name replaces only the folder that holds the supervisor's places. The mode file
        // and the records stay beside it under the plain base, so the script's own bookkeeping
        // does not depend on the odd characters.
        explicit SidecarRoot (const juce::String& oddName = {})
        {
            base = qtest::makeTempFolder ("quorvel-sidecar");
            records = base.getChildFile ("records");
            records.createDirectory();
            root = oddName.isEmpty() ? base.getChildFile ("root") : base.getChildFile (oddName);
            root.createDirectory();

            places.program = root.getChildFile ("Resources/pelvaron-sidecar");
            // Not created here: the tests check that launching the program makes this folder and
            // that an override's launch does not.
            places.workingFolder = root.getChildFile ("home/.local/share/Pelvaron/plugin-project");
            places.overrideFile = root.getChildFile ("home/.local/share/Pelvaron/sidecar-dev.cmd");
            places.tempFolder = root.getChildFile ("tmp");
            places.tempFolder.createDirectory();
            setMode ("listen");
        }

        ~SidecarRoot()  { base.deleteRecursively(); }

        /** Writes the stand-in at the path given (the program's place by default). */
        void writeStandIn (juce::File at = {})
        {
            if (at == juce::File())
                at = places.program;

            at.getParentDirectory().createDirectory();
            // Inside single quotes the shell expands nothing, so the path needs no other escaping
            // as long as it holds no single quote.
            const auto q = [] (const juce::File& f) { return "'" + f.getFullPathName() + "'"; };
            // The record's number is the count of files already there, so the first launch writes
            // launch-0000.txt and launches must follow one another. The record is written under a
            // ".tmp" name and then moved, so launches() cannot pick up a half-written one.
            // Recording comes before the mode is read, which is why even "die" leaves a record.
            // The closing loop compares the mode every 50 ms and ends the script once it changes.
            at.replaceWithText ("#!/bin/sh\n"
                                "n=$(ls " + q (records) + " | wc -l)\n"
                                "rec=" + q (records) + "/launch-$(printf %04d $n).txt\n"
                                "{ for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done; printf 'hb=%s\\n' \"$PELVARON_HEARTBEAT\"; } > \"$rec.tmp\"\n"
                                "mv \"$rec.tmp\" \"$rec\"\n"
                                "mode=$(cat " + q (modeFile()) + ")\n"
                                "case \"$mode\" in\n"
                                "  die) exit 3 ;;\n"
                                "  bad) echo 'PELVARON_LISTENING port=0'; sleep 0.3; echo 'PELVARON_LISTENING port=abc'; sleep 0.3;"
                                " echo 'PELVARON_LISTENING port=51234' ;;\n"
                                "  quiet) sleep 600 & ;;\n"
                                "  *) echo 'PELVARON_LISTENING port=51234' ;;\n"
                                "esac\n"
                                "while [ \"$(cat " + q (modeFile()) + ")\" = \"$mode\" ]; do sleep 0.05; done\n",
                                false, false, "\n");
            ::chmod (at.getFullPathName().toRawUTF8(), 0755);
        }

        juce::File modeFile() const         { return base.getChildFile ("mode"); }
        void setMode (const char* mode)     { modeFile().replaceWithText (mode); }

        /** Every launch recorded so far, in order. */
        std::vector<Launch> launches() const
        {
            std::vector<Launch> list;
            auto files = records.findChildFiles (juce::File::findFiles, false, "launch-*.txt");
            // A folder listing has no promised order. The numbers are padded to four digits, so
            // sorting by name is sorting by launch: 0002 comes before 0010.
            std::sort (files.begin(), files.end(), [] (auto& a, auto& b) { return a.getFileName() < b.getFileName(); });

            for (auto& f : files)
            {
                Launch launch;
                juce::StringArray lines;
                lines.addLines (f.loadFileAsString());

                for (auto& line : lines)
                {
                    // Cutting the four characters of "arg=" keeps an empty argument as an empty
                    // entry, so the count of arguments stays right.
                    if (line.startsWith ("arg="))
                        launch.args.add (line.substring (4));
                    else if (line.startsWith ("hb="))
                        launch.heartbeatVariable = line.substring (3);
                }

                list.push_back (launch);
            }

            return list;
        }

        // Waits for at least this many records. A record shows that the script started, not that
        // it has announced a port or ended.
        bool waitForLaunches (size_t count, int timeoutMs = 10000) const
        {
            return qtest::sleepUntil ([&] { return launches().size() >= count; }, timeoutMs);
        }

        // By default the supervisor's period is an hour, so its thread makes no check of its own
        // during a test and healthCheck() is called by hand. The last period, 100 ms, is that of
        // the heartbeat.
        std::unique_ptr<SidecarManager> make (int supervisorMs = 3600000) const
        {
            return std::make_unique<SidecarManager> (places, SidecarManager::Periods { supervisorMs, 20, 100 });
        }

        /** The stand-in in the program's place in this mode, and a supervisor acquired
            once; `launched` tells whether its first launch was recorded in time. */
        std::unique_ptr<SidecarManager> acquired (const char* mode, bool& launched)
        {
            // The script and its mode have to be in place before acquire(), which launches at
            // once.
            writeStandIn();
            setMode (mode);
            auto m = make();
            m->acquire();
            launched = waitForLaunches (1);
            return m;
        }

        // The tests declare the root before the supervisor, so the supervisor is destroyed first,
        // while these folders still exist.
        juce::File base, records, root;
        SidecarManager::Places places;
    };

    bool waitUntilDead (SidecarManager& m, int timeoutMs = 10000)
    {
        // False if the process still runs when the time is up. Checks that should restart it wait
        // for this first, since only a dead one is restarted.
        return qtest::sleepUntil ([&] { return ! m.status().running; }, timeoutMs);
    }

//==============================================================================
TEST (AppSidecar, TheLastReleaseEndsTheWholeGroupAndClearsItsFiles)
{
    SidecarRoot r;
    r.writeStandIn();
    // "quiet" serves two ends here: without an announcement the reader thread goes on running, and
    // the background child gives the group a second process.
    r.setMode ("quiet");
    auto m = r.make();

    m->release();
    EXPECT_EQ (m->status().references, 0) << "a release without an acquisition does nothing";
    EXPECT_FALSE (m->status().supervised);

    // Two acquisitions share one process, so the first release below may only lower the count and
    // the second has to end everything.
    m->acquire();
    m->acquire();
    ASSERT_TRUE (r.waitForLaunches (1));
    // Taken while it runs: after the last release the status reports group 0, and the group and
    // file paths are still needed for the checks.
    const auto started = m->status();
    ASSERT_GT (started.processGroup, 0);
    ASSERT_TRUE (qtest::sleepUntil ([&] { return livingInGroup (started.processGroup) >= 2; }, 5000)) << "the stand-in and its child";

    // The reader (no port announced yet), the heartbeat and the supervisor, under the
    // first 15 bytes of their names.
    for (auto* name : { "pelvaron-sideca", "pelvaron-heartb", "pelvaron-superv" })
        EXPECT_TRUE (threadNames().contains (name)) << name << ": " << threadNames().joinIntoString (", ");

    m->release();
    EXPECT_TRUE (m->status().running);
    EXPECT_EQ (m->status().references, 1);
    EXPECT_TRUE (started.logFile.existsAsFile());
    EXPECT_TRUE (started.heartbeatFile.existsAsFile());

    m->release();
    // The child sleeps for 600 seconds and would outlive its shell, so an empty group within 3
    // seconds shows that the release reached more than the process it launched.
    EXPECT_TRUE (qtest::sleepUntil ([&] { return livingInGroup (started.processGroup) == 0; }, 3000)) << "the background child ended too";
    EXPECT_FALSE (started.logFile.exists());
    EXPECT_FALSE (started.heartbeatFile.exists());
    EXPECT_EQ (m->port.load(), 0);
    EXPECT_EQ (m->status().processGroup, 0);

    // One release too many must leave the count at 0; at -1, a later acquisition would not bring
    // it to 1.
    m->release();
    EXPECT_EQ (m->status().references, 0);
}

TEST (AppSidecar, PortHeartbeatAndFileNames)
{
    SidecarRoot r;
    bool launched = false;
    auto m = r.acquired ("bad", launched);
    ASSERT_TRUE (launched);

    // "port=0" and "port=abc" come first and leave the port at 0; the reader goes on.
    const auto s = m->status();
    EXPECT_TRUE (qtest::sleepUntil ([&] { return s.logFile.loadFileAsString().contains ("port=abc"); }, 5000));
    EXPECT_EQ (m->port.load(), 0);
    EXPECT_TRUE (qtest::sleepUntil ([&] { return m->port.load() == 51234; }, 5000)) << s.logFile.loadFileAsString();

    EXPECT_EQ (s.logFile.getParentDirectory(), r.places.tempFolder);
    // For "pelvaron-sidecar-1700000000000.log" this leaves "1700000000000", the launch time in
    // milliseconds, which must lie within a minute of now.
    const auto stamp = s.logFile.getFileNameWithoutExtension().fromFirstOccurrenceOf ("pelvaron-sidecar-", false, false);
    EXPECT_TRUE (s.logFile.getFileName().startsWith ("pelvaron-sidecar-") && s.logFile.getFileName().endsWith (".log"));
    EXPECT_TRUE (stamp.containsOnly ("0123456789") && std::abs (stamp.getLargeIntValue() - juce::Time::currentTimeMillis()) < 60000) << stamp;
    // Both files share one stamp and differ only in the extension, so either path can be derived
    // from the other.
    EXPECT_EQ (s.heartbeatFile, s.logFile.withFileExtension ("hb"));
    EXPECT_EQ (r.launches()[0].heartbeatVariable, s.heartbeatFile.getFullPathName());

    // The heartbeat holds the time in milliseconds and is rewritten every period (100 ms here).
    const auto first = s.heartbeatFile.loadFileAsString();
    EXPECT_TRUE (first.containsOnly ("0123456789")) << first;
    EXPECT_LT (std::abs (first.getLargeIntValue() - juce::Time::currentTimeMillis()), 5000);
    // An empty read counts as "not yet", so a read that falls into the middle of a rewrite does
    // not upset the comparison.
    EXPECT_TRUE (qtest::sleepUntil ([&] { auto now = s.heartbeatFile.loadFileAsString();
                                return now.isNotEmpty() && now.getLargeIntValue() > first.getLargeIntValue(); }, 5000));
    m->release();
}

TEST (AppSidecar, AnnouncementsAreReadLineByLine)
{
    // Every announcement is a line: only a finished line counts, and a bad value does not
    // hide a good one written after it.
    SidecarRoot r;
    bool launched = false;
    auto m = r.acquired ("quiet", launched);
    ASSERT_TRUE (launched);
    const auto log = m->status().logFile;

    // Each case gives the text appended and the port expected afterwards. The last two form one
    // line: "port=512" has no newline and must not be read as port 512, then "34" and a newline
    // complete it to 51234.
    struct Case { const char* appended; int port; };
    for (const auto& c : { Case { "PELVARON_LISTENING port=0\n", 0 }, Case { "PELVARON_LISTENING port=abc\n", 0 },
                           Case { "PELVARON_LISTENING port=-5\n", 0 }, Case { "PELVARON_LISTENING port=512", 0 },
                           Case { "34\n", 51234 } })
    {
        log.appendText (c.appended);
        // A fixed pause instead of polling: most cases expect the port to stay 0, which a poll
        // would find true before the reader had seen the text.
        juce::Thread::sleep (150);
        EXPECT_EQ (m->port.load(), c.port) << c.appended;
    }

    m->release();
}

//==============================================================================
TEST (AppSidecar, CommandsOfTheProgramAndOfTheOverride)
{
    {
        SidecarRoot r;
        bool launched = false;
        // With "die" every launch ends by itself, so the next check has something to restart.
        auto m = r.acquired ("die", launched);
        ASSERT_TRUE (launched);
        EXPECT_TRUE (r.places.workingFolder.isDirectory());
        EXPECT_EQ (r.launches()[0].args, juce::StringArray (r.places.workingFolder.getFullPathName(), "--fresh"));

        // A restart, and a later launch in the same process, leave the fresh start out.
        ASSERT_TRUE (waitUntilDead (*m));
        // The first check after a first death restarts without delay, so one call is enough for
        // the second launch.
        m->healthCheck();
        ASSERT_TRUE (r.waitForLaunches (2));
        // The count goes to 0 and back to 1, so the third launch comes from acquire() and not from
        // a check. That it lacks "--fresh" too shows that the instance remembers its first launch
        // beyond a release.
        m->release();
        r.setMode ("listen");
        m->acquire();
        ASSERT_TRUE (r.waitForLaunches (3));
        EXPECT_EQ (r.launches()[1].args, juce::StringArray ({ r.places.workingFolder.getFullPathName() }));
        EXPECT_EQ (r.launches()[2].args, juce::StringArray ({ r.places.workingFolder.getFullPathName() }));
        m->release();
    }
    {
        // Only the override: its command runs as written; " --fresh" goes on later launches.
        SidecarRoot r;
        // Outside the program's place, which stays empty, so only the override can provide a
        // command.
        const auto standIn = r.base.getChildFile ("tools/standin");
        r.writeStandIn (standIn);
        r.places.overrideFile.getParentDirectory().createDirectory();
        // The quotes are shell syntax: 'two words' has to arrive as one argument. The blanks in
        // front and the newline at the end must not matter.
        r.places.overrideFile.replaceWithText ("  '" + standIn.getFullPathName() + "' one 'two words' --fresh\n");
        r.setMode ("die");
        auto m = r.make();
        m->acquire();
        ASSERT_TRUE (r.waitForLaunches (1));
        EXPECT_EQ (r.launches()[0].args, juce::StringArray ({ "one", "two words", "--fresh" }));
        EXPECT_FALSE (r.places.workingFolder.exists()) << "only the program's launch makes it";

        ASSERT_TRUE (waitUntilDead (*m));
        m->healthCheck();
        ASSERT_TRUE (r.waitForLaunches (2));
        EXPECT_EQ (r.launches()[1].args, juce::StringArray ({ "one", "two words" }));
        // The status is read after the restart, so this compares the second launch with the
        // heartbeat file that the supervisor names now.
        EXPECT_EQ (r.launches()[1].heartbeatVariable, m->status().heartbeatFile.getFullPathName());
        m->release();

        r.places.overrideFile.replaceWithText ("'" + standIn.getFullPathName() + "' plain\n");
        // A new instance, because only a first launch could show a "--fresh" that the command does
        // not contain; a later launch would have it removed anyway.
        auto fresh = r.make();
        fresh->acquire();
        ASSERT_TRUE (r.waitForLaunches (3));
        EXPECT_EQ (r.launches()[2].args, juce::StringArray ({ "plain" })) << "no --fresh added";
        fresh->release();
    }
    {
        // Neither: nothing starts and the port reads 8765; a blank override is none.
        SidecarRoot r;
        r.places.overrideFile.getParentDirectory().createDirectory();
        // The file exists but holds only white space, which has to count the same as no override
        // file.
        r.places.overrideFile.replaceWithText (" \n ");
        auto m = r.make();
        m->acquire();
        const auto s = m->status();
        EXPECT_EQ (m->port.load(), SidecarManager::portWithoutCommand);
        EXPECT_FALSE (s.supervised);
        EXPECT_EQ (s.processGroup, 0);
        // With nothing supervised there is nothing to restart, so a check must leave the count at
        // 0.
        m->healthCheck();
        EXPECT_EQ (m->status().restarts, 0);
        m->release();
        // The fallback port lasts only as long as the acquisition does.
        EXPECT_EQ (m->port.load(), 0);
    }
}

TEST (AppSidecar, PathsWithShellCharactersReachTheSidecarAsPlainArguments)
{
    // Spaces, double quotes, both forms of command substitution and a backslash: all of them
    // change or run something if a shell reads the path unquoted or within double quotes. There is
    // no single quote, since writeStandIn() and the override below quote with those.
    const juce::String odd ("app \"root\" $(touch pwned) `touch pwned` \\ end");

    for (const bool viaOverride : { false, true })
    {
        SidecarRoot r (odd);
        const auto standIn = viaOverride ? r.root.getChildFile ("tools $(touch pwned)/standin") : r.places.program;
        r.writeStandIn (standIn);

        if (viaOverride)
        {
            r.places.overrideFile.getParentDirectory().createDirectory();
            r.places.overrideFile.replaceWithText ("'" + standIn.getFullPathName() + "' --fresh");
        }

        auto m = r.make();
        m->acquire();
        ASSERT_TRUE (r.waitForLaunches (1)) << viaOverride;
        EXPECT_TRUE (qtest::sleepUntil ([&] { return m->port.load() == 51234; }, 5000)) << "the log went to its odd path";

        const auto s = m->status();
        const auto launch = r.launches()[0];
        EXPECT_EQ (launch.heartbeatVariable, s.heartbeatFile.getFullPathName());
        EXPECT_EQ (s.logFile.getParentDirectory(), r.places.tempFolder);
        EXPECT_TRUE (s.logFile.loadFileAsString().contains ("PELVARON_LISTENING port=51234"));

        if (viaOverride)
            EXPECT_EQ (launch.args, juce::StringArray ({ "--fresh" }));
        else
            EXPECT_EQ (launch.args, juce::StringArray (r.places.workingFolder.getFullPathName(), "--fresh"));

        m->release();

        // A substitution that ran would leave a file "pwned" in the shell's current folder, so
        // both the whole temporary tree and the folder of the test itself are searched.
        EXPECT_TRUE (r.base.findChildFiles (juce::File::findFilesAndDirectories, true, "pwned*").isEmpty());
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    }
}

//==============================================================================
TEST (AppSidecar, RestartsBackOffUpToEightChecksAndStartOverOnceAPortIsHeard)
{
    SidecarRoot r;
    bool launched = false;
    auto m = r.acquired ("die", launched);
    ASSERT_TRUE (launched);

    // One check at a time, each once the last launch has ended: record which checks restart.
    auto checkOnce = [&]
    {
        // The lambda compares the restart count around a single check and returns whether that
        // check restarted. Waiting for the death first matters: a check on a living process would
        // be counted as skipped.
        const auto before = m->status().restarts;
        EXPECT_TRUE (waitUntilDead (*m));
        m->healthCheck();
        const auto after = m->status().restarts;
        EXPECT_GE (after, before) << "the count only grows";
        return after > before;
    };

    // One entry per restart: how many checks passed without one since the restart before.
    std::vector<int> skipped;
    int sinceLast = 0;

    while (skipped.size() < 11)
    {
        if (checkOnce())
        {
            skipped.push_back (sinceLast);
            sinceLast = 0;
            // The first launch came from acquire() and is no restart, so after 3 restarts there
            // must be 4 records.
            ASSERT_TRUE (r.waitForLaunches ((size_t) m->status().restarts + 1));
        }
        else
        {
            ++sinceLast;
        }
    }

    // The first check restarts at once, then one is skipped, then two, up to eight, where it
    // stays. The eleven restarts therefore take 52 skipped checks and 63 checks in all.
    EXPECT_EQ (skipped, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8 }));

    // A check that finds the lock held does nothing, even when a restart is due.
    while (m->status().coolDown > 0)
        checkOnce();

    {
        // The loop above ended with the cool-down at 0 and the process dead, so the very next
        // check would restart. Whatever keeps the count still below can only be the lock.
        const auto restarts = m->status().restarts;
        std::atomic<bool> holding { false }, done { false };
        // The lock is held on another thread, so the checks on this one meet an owner other than
        // themselves. It stays held as long as `held` lives, that is until `done` is set.
        std::thread holder ([&]
        {
            const auto held = m->holdLock();
            holding = true;
            while (! done)
                juce::Thread::sleep (1);
        });

        ASSERT_TRUE (qtest::sleepUntil ([&] { return holding.load(); }, 5000));
        for (int i = 0; i < 3; ++i)
            m->healthCheck();
        // Has to come before join(), which otherwise waits for a loop that does not end.
        done = true;
        holder.join();
        EXPECT_EQ (m->status().restarts, restarts);
        EXPECT_EQ (m->status().coolDown, 0);
    }

    // The next launch lives and announces its port: the back-off starts over.
    r.setMode ("listen");
    // This is the restart that was due before the lock was taken. The mode was changed first, so
    // the new process stays alive.
    EXPECT_TRUE (checkOnce());
    ASSERT_TRUE (qtest::sleepUntil ([&] { return m->port.load() == 51234; }, 5000));
    // The back-off is looked at after one more check, made once the port is known.
    m->healthCheck();
    EXPECT_EQ (m->status().backOff, 0);
    EXPECT_EQ (m->status().coolDown, 0);

    // Its death is restarted at the first check.
    const auto restarts = m->status().restarts;
    r.setMode ("die");
    EXPECT_TRUE (checkOnce());
    EXPECT_EQ (m->status().restarts, restarts + 1);
    EXPECT_EQ (m->port.load(), 0) << "a restart forgets the port until the new one is heard";
    m->release();
}

TEST (AppSidecar, TheSupervisorThreadRestartsADeadSidecar)
{
    SidecarRoot r;
    r.writeStandIn();
    r.setMode ("die");
    // A period of 50 ms lets the supervisor's thread do the checks. By the back-off the third
    // launch needs at least three of them: one restarts, one is skipped, one restarts again.
    auto m = r.make (50);
    m->acquire();
    EXPECT_TRUE (r.waitForLaunches (3, 20000)) << "restarted by the supervisor's own checks";
    m->release();
    const auto count = r.launches().size();
    // Six periods of the supervisor, enough for several checks if its thread were still running.
    juce::Thread::sleep (300);
    EXPECT_EQ (r.launches().size(), count) << "nothing restarts after the last release";
}

//==============================================================================
TEST (AppSidecarChildProbe, AcquiresAndExitsWithoutReleasing)
{
    // In an ordinary run the variable is not set and the test is skipped, since it leaves a
    // sidecar acquired on purpose.
    if (juce::SystemStats::getEnvironmentVariable ("QUORVEL_TEST_SIDECAR_CHILD", {}).isEmpty())
        GTEST_SKIP() << "only run as a child of AppSidecar.AProcessThatExitsEndsItsSidecar";

    auto& m = SidecarManager::getInstance();
    m.acquire();
    // The parent test finds the group by this exact text in the output; flushing sends it out
    // before the process goes on to its end.
    std::printf ("[sidecar-child] group=%d\n", m.status().processGroup);
    std::fflush (stdout);
    // Waiting for the port makes sure that the exit meets a sidecar that is fully up, with its
    // reader at work.
    EXPECT_TRUE (qtest::sleepUntil ([&] { return m.port.load() == 51234; }, 10000));
}

TEST (AppSidecar, AProcessThatExitsEndsItsSidecar)
{
    // The process-wide supervisor on its real places: the override under the child's
    // home, the log and heartbeat in its temporary folder.
    SidecarRoot r;
    // The places of `r` are not used here: the child works out its own from HOME and TMPDIR, and
    // only the script, the mode and the records are shared with it.
    const auto home = r.base.getChildFile ("home");
    const auto temp = r.base.getChildFile ("tmp");
    temp.createDirectory();
    const auto standIn = r.base.getChildFile ("tools/standin");
    r.writeStandIn (standIn);
    const auto overrideFile = home.getChildFile (".local/share/Pelvaron/sidecar-dev.cmd");
    overrideFile.getParentDirectory().createDirectory();
    overrideFile.replaceWithText ("'" + standIn.getFullPathName() + "'");

    qtest::ChildRun::Environment env { { "QUORVEL_TEST_SIDECAR_CHILD", "1" }, { "HOME", home.getFullPathName().toStdString() },
                                       { "TMPDIR", temp.getFullPathName().toStdString() } };
    // Runs this same test program again, limited to the probe, so that a real process exit can be
    // observed from outside.
    auto result = qtest::ChildRun::run (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                                        { "--gtest_filter=AppSidecarChildProbe.*" }, env, 60000);
    ASSERT_TRUE (result.started);
    EXPECT_EQ (result.exitCode, 0) << result.out << result.err;

    // The number is read up to the first character that is not a digit. If the text is missing the
    // result is 0, which the next line rejects.
    const auto group = juce::String (result.out).fromFirstOccurrenceOf ("[sidecar-child] group=", false, false).getIntValue();
    ASSERT_GT (group, 0) << result.out;
    EXPECT_EQ (r.launches().size(), 1u);
    EXPECT_TRUE (qtest::sleepUntil ([&] { return livingInGroup (group) == 0; }, 3000));
    // The exit has to remove the log and the heartbeat file as well, just as a last release does.
    EXPECT_TRUE (temp.findChildFiles (juce::File::findFiles, false, "pelvaron-sidecar-*").isEmpty());
}

} // namespace app_sidecar_tests
