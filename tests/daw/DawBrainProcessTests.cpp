// The brain process against the real stand-in brain: where the brain is looked for, the
// launch (argument list, environment, listening line), brain.log rotation, the heartbeat,
// and a start that fails before handshaking.

#include "tests/support/TestPaths.h"
#include "daw/agent/BrainProcess.h"
#include "tests/support/GtestFixtures.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace brain_process_tests_detail
{
    inline juce::File standIn() { return qtest::sourceDir().getChildFile ("tools/brain/pelvaron_daw_brain"); }

    /** Sets (or unsets, with an empty value) an environment variable for one test. */
    class ScopedEnv
    {
    public:
        // Keeps the pointer n as it is, without copying the text, so the name has to outlive the
        // object; the callers here pass string literals.
        ScopedEnv (const char* n, const juce::String& value) : name (n)
        {
            // The old value is copied at once, because the pointer from getenv may stop being
            // valid when the variable is changed on the next line.
            if (auto* old = std::getenv (n)) previous = std::string (old);
            if (value.isEmpty()) ::unsetenv (n); else ::setenv (n, value.toRawUTF8(), 1);
        }
        ~ScopedEnv()
        {
            // A variable that was set but empty comes back as empty, and one that was absent is
            // removed again: previous holds a string only if getenv found something.
            if (previous) ::setenv (name, previous->c_str(), 1); else ::unsetenv (name);
        }
    private:
        const char* name;
        std::optional<std::string> previous;
    };

    /** The NUL-separated entries of a /proc file (juce::String stops at a NUL). */
    inline juce::StringArray procEntries (const juce::File& f)
    {
        // /proc files report a size of 0, so they are read as a stream to the end.
        std::ifstream in (f.getFullPathName().toStdString(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration. A file that can't be opened gives empty data, and so an empty
        // list.
        const std::string data ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        juce::StringArray out;
        auto* bytes = data.data();
        size_t start = 0;
        // Runs one step past the last byte so that a final entry with no closing NUL is still
        // added; the size test comes first, so bytes is not read there. For "a", NUL, "bc" the
        // size is 4: i = 1 adds "a" and moves start to 2, then i = 4 adds "bc".
        for (size_t i = 0; i <= data.size(); ++i)
            if (i == data.size() || bytes[i] == 0)
            {
                // Empty entries are dropped, so an empty argument in a cmdline would shift the
                // indexes of those after it.
                if (i > start)
                    out.add (juce::String::fromUTF8 (bytes + start, (int) (i - start)));
                start = i + 1;
            }
        return out;
    }

    /** The /proc folder of our own child whose environment carries this heartbeat path. */
    inline juce::File procOfChildWith (const juce::String& heartbeatPath)
    {
        // Compared with whole environment entries, so a longer path that merely begins the same
        // way does not match.
        const auto wanted = "PELVARON_DAW_HEARTBEAT=" + heartbeatPath;
        for (auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
        {
            auto dir = entry.getFile();
            // Only all-digit folder names are processes. An environ that may not be read, such as
            // another user's, gives no entries and is passed over. The first match wins.
            if (dir.getFileName().containsOnly ("0123456789") && procEntries (dir.getChildFile ("environ")).contains (wanted))
                return dir;
        }
        // An empty File means no such process; callers compare with juce::File() before using the
        // result.
        return {};
    }

    /** The command line of our own child whose environment carries this heartbeat path. */
    inline juce::StringArray cmdlineOfChildWith (const juce::String& heartbeatPath)
    {
        const auto dir = procOfChildWith (heartbeatPath);
        return dir == juce::File() ? juce::StringArray() : procEntries (dir.getChildFile ("cmdline"));
    }

    /** What the descriptors of a process's fd folder that are sockets link to ("socket:[inode]"). */
    inline juce::StringArray socketLinks (const juce::File& fdFolder)
    {
        // The number in the link identifies the socket itself, so the same text under two
        // processes means both hold the same socket, whatever their descriptor numbers are.
        juce::StringArray out;
        for (auto& entry : juce::RangedDirectoryIterator (fdFolder, false, "*", juce::File::findFilesAndDirectories))
        {
            // readlink adds no terminating NUL; the zeroed buffer and the length of one less than
            // its size guarantee one.
            char target[256] {};
            const auto n = ::readlink (entry.getFile().getFullPathName().toRawUTF8(), target, sizeof (target) - 1);
            // n is -1 when the link can't be read, for instance when the descriptor was closed
            // after being listed. Such entries are skipped.
            if (n > 0 && juce::String (target).startsWith ("socket:"))
                out.add (target);
        }
        return out;
    }

    // Returns only the permission bits, or -1 when stat fails, so a missing file can't pass a
    // comparison with 0600.
    inline int modeOf (const juce::File& f)
    {
        struct stat st {};
        return ::stat (f.getFullPathName().toRawUTF8(), &st) == 0 ? (int) (st.st_mode & 0777) : -1;
    }
}

using namespace brain_process_tests_detail;

class DawBrainProcess : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, since everything below is built on home().
        TempHomeTest::SetUp();
        logs = home().getChildFile ("logs");
        // The space in the name matters to the launch test, which expects the project path to
        // arrive as one argument.
        project = home().getChildFile ("Songs/My Song");
        project.createDirectory();
        logEnv = std::make_unique<ScopedEnv> ("QUORVEL_LOG_DIR", logs.getFullPathName());
    }
    // Undoes SetUp in reverse: the log variable is restored before the base class tears down.
    void TearDown() override { logEnv.reset(); TempHomeTest::TearDown(); }

    juce::File logs, project;
    // Held by pointer because its value depends on home(), which is first used in SetUp, and so
    // that TearDown can choose when it is restored.
    std::unique_ptr<ScopedEnv> logEnv;
};

TEST_F (DawBrainProcess, SearchTableFollowsOnlyTheEnvironmentAndTheExecutable)
{
    auto folder = home().getChildFile ("brainfolder");
    folder.createDirectory();
    auto inFolder = folder.getChildFile ("pelvaron_daw_brain");
    inFolder.replaceWithText ("#!/bin/sh\n");
    auto missing = home().getChildFile ("nowhere/pelvaron_daw_brain");

    struct Case { juce::String overridePath; juce::File expected; };
    const Case cases[] = {
        { standIn().getFullPathName(), standIn() },   // a file names itself
        { folder.getFullPathName(),    inFolder },    // a folder yields its brain
        { missing.getFullPathName(),   missing },     // missing: returned so the start reports it
    };
    for (auto& c : cases)
    {
        // Lives for one pass of the loop, so each case starts from the surrounding environment.
        ScopedEnv brain ("PELVARON_DAW_BRAIN", c.overridePath);
        EXPECT_EQ (dawsession::resolveBrainCommand (project).binary, c.expected) << c.overridePath;
    }

    ScopedEnv brain ("PELVARON_DAW_BRAIN", missing.getFullPathName());
    BrainProcess p;
    juce::String error;
    EXPECT_FALSE (p.ensureStarted (project, error));
    EXPECT_EQ (error, "brain binary not found: " + missing.getFullPathName());
    // A missing binary is reported before any launch is counted.
    EXPECT_EQ (p.getLaunchCount(), 0);
}

TEST_F (DawBrainProcess, WorkingDirectoryAndProjectGrandparentAreNeverSearched)
{
    // A downloaded tree that looks like a checkout, holding the project two levels down.
    auto tree = home().getChildFile ("Downloads/tree");
    tree.getChildFile ("orchestrator/daw_server.py").create();
    tree.getChildFile ("server/.venv/bin/python").create();
    // Two levels below the tree, so the project's grandparent is the tree itself, which is also
    // the working directory during the lookups.
    auto downloadedProject = tree.getChildFile ("songs/song");
    downloadedProject.createDirectory();

    // The working directory belongs to the whole process, so it is changed only around the two
    // lookups and put back before anything is checked.
    auto previousCwd = juce::File::getCurrentWorkingDirectory();
    tree.setAsCurrentWorkingDirectory();
    // Empty values unset all three variables, so none of them can decide the outcome of the
    // lookups.
    ScopedEnv repo ("PELVARON_REPO", {}), python ("PELVARON_DAW_PYTHON", {}), server ("PELVARON_DAW_SERVER", {});

    auto found = dawsession::findDevRepo();
    auto cmd = dawsession::resolveBrainCommand (downloadedProject);
    previousCwd.setAsCurrentWorkingDirectory();

    EXPECT_NE (found, tree);
    EXPECT_FALSE (cmd.python.isAChildOf (tree)) << cmd.python.getFullPathName();
    EXPECT_FALSE (cmd.server.isAChildOf (tree)) << cmd.server.getFullPathName();

    // The interpreter route names its missing file exactly; without a checkout, the default.
    BrainProcess p;
    juce::String error;
    EXPECT_FALSE (p.start ({}, {}, project, error));
    EXPECT_EQ (error, "python not found: server/.venv/bin/python");
    // Neither file exists yet and the interpreter is the one reported, so it is checked first.
    // Creating py, even as an empty file, moves the error on to the server script.
    EXPECT_FALSE (p.start (home().getChildFile ("py"), home().getChildFile ("s.py"), project, error));
    EXPECT_EQ (error, "python not found: " + home().getChildFile ("py").getFullPathName());
    home().getChildFile ("py").create();
    EXPECT_FALSE (p.start (home().getChildFile ("py"), home().getChildFile ("s.py"), project, error));
    EXPECT_EQ (error, "daw_server.py not found: " + home().getChildFile ("s.py").getFullPathName());
}

TEST_F (DawBrainProcess, LaunchReadsTheListeningLineAndPassesProjectAndHeartbeat)
{
    ScopedEnv brain ("PELVARON_DAW_BRAIN", standIn().getFullPathName());
    BrainProcess p;
    juce::String error;
    ASSERT_TRUE (p.ensureStarted (project, error)) << error;

    EXPECT_GT (p.getPort(), 0);
    EXPECT_EQ (p.getToken().length(), 32);
    EXPECT_TRUE (p.getToken().containsOnly ("0123456789abcdef"));

    auto hb = p.getHeartbeatFile();
    EXPECT_TRUE (hb.getFileName().endsWith (".pelvaron-brain.hb"));
    // The child is found by its heartbeat path, which ties the arguments to this launch and shows
    // that the variable reached it.
    auto args = cmdlineOfChildWith (hb.getFullPathName());
    ASSERT_FALSE (args.isEmpty());
    EXPECT_EQ (args[args.size() - 1], project.getFullPathName());

    // The heartbeat is touched about once a second.
    auto before = hb.getLastModificationTime();
    // Two full intervals and a margin leave room for at least one touch after the time was read,
    // even if the timer runs a little late.
    juce::Thread::sleep (BrainProcess::heartbeatIntervalMs * 2 + 200);
    EXPECT_GT (hb.getLastModificationTime(), before);

    auto log = logs.getChildFile ("brain.log");
    EXPECT_EQ (modeOf (log), 0600);
    EXPECT_TRUE (log.loadFileAsString().contains ("PELVARON_LISTENING port=" + juce::String (p.getPort())));

    p.stop();
    EXPECT_FALSE (hb.exists());
}

TEST_F (DawBrainProcess, RelaunchKeepsThePreviousLogAsBrainPrev)
{
    ScopedEnv brain ("PELVARON_DAW_BRAIN", standIn().getFullPathName());
    BrainProcess p;
    juce::String error;
    ASSERT_TRUE (p.ensureStarted (project, error)) << error;
    // Read before the restart, since getPort() is later expected to give the second launch's port.
    const auto firstPort = p.getPort();
    p.stop();
    ASSERT_TRUE (p.ensureStarted (project, error)) << error;

    auto prev = logs.getChildFile ("brain-prev.log");
    ASSERT_TRUE (prev.existsAsFile());
    // The trailing space ends the number: without it, a search for port 4100 would also match
    // 41000.
    EXPECT_TRUE (prev.loadFileAsString().contains ("port=" + juce::String (firstPort) + " "));
    EXPECT_TRUE (logs.getChildFile ("brain.log").loadFileAsString().contains ("port=" + juce::String (p.getPort()) + " "));
    EXPECT_EQ (modeOf (logs.getChildFile ("brain.log")), 0600);
}

TEST_F (DawBrainProcess, ExitBeforeHandshakeWritesTheFailureLogAndBacksOff)
{
    auto script = home().getChildFile ("script.json");
    script.replaceWithText (R"({"startup":{"mode":"exit","exit_code":7}})");
    ScopedEnv brain ("PELVARON_DAW_BRAIN", standIn().getFullPathName());

    BrainProcess p;
    // Set on this BrainProcess and not in the test's own environment. The name should show up in
    // the failure log, its value should not.
    p.env.set ("PELVARON_STANDIN_SCRIPT", script.getFullPathName());
    p.env.set ("9BAD", "x");          // not a shell name: neither passed nor listed
    p.env.set ("EMPTY_ONE", {});      // empty: neither passed nor listed
    juce::String error;
    const auto began = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (p.ensureStarted (project, error));
    // Ending in under half the handshake limit shows that the child's exit is noticed and the
    // limit is not waited out. The unsigned subtraction stays right if the counter wraps.
    EXPECT_LT (juce::Time::getMillisecondCounter() - began, (juce::uint32) BrainProcess::handshakeLimitMs / 2);
    EXPECT_TRUE (error.startsWith ("no handshake from brain server (child EXITED before handshaking, exit code 7)")) << error;

    auto fail = BrainProcess::failureLogFile().loadFileAsString();
    EXPECT_TRUE (fail.startsWith ("cmd: [")) << fail;
    EXPECT_TRUE (fail.contains ("child EXITED before handshaking, exit code 7"));
    EXPECT_TRUE (fail.contains ("(values not recorded)"));
    EXPECT_TRUE (fail.contains ("PELVARON_STANDIN_SCRIPT"));
    EXPECT_FALSE (fail.contains (script.getFullPathName()));   // values never recorded
    EXPECT_FALSE (fail.contains ("9BAD"));
    EXPECT_FALSE (fail.contains ("EMPTY_ONE"));

    // Within the back-off the same error comes back without a second launch.
    juce::String again;
    EXPECT_FALSE (p.ensureStarted (project, again));
    EXPECT_EQ (again, error);
    // The failed launch counts as one, so a total still at 1 proves that the second call started
    // nothing.
    EXPECT_EQ (p.getLaunchCount(), 1);
    EXPECT_EQ (BrainProcess::retryBackoffMs, 30000u);
}

TEST_F (DawBrainProcess, TheStartedBrainHoldsNoneOfTheWorkstationsSockets)
{
    // Sockets the workstation holds while it starts its brain: an OSC port and a listener.
    juce::DatagramSocket osc;
    // Port 0 lets the system pick a free port, so the test can't collide with one already in use.
    ASSERT_TRUE (osc.bindToPort (0, "127.0.0.1"));
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    // Taken before the launch, while both sockets are open, as these are the descriptors a child
    // could inherit.
    const auto ours = socketLinks (juce::File ("/proc/self/fd"));
    // At least two, not exactly two, because the test process may hold other sockets.
    ASSERT_GE (ours.size(), 2);

    ScopedEnv brain ("PELVARON_DAW_BRAIN", standIn().getFullPathName());
    BrainProcess p;
    juce::String error;
    ASSERT_TRUE (p.ensureStarted (project, error)) << error;

    const auto child = procOfChildWith (p.getHeartbeatFile().getFullPathName());
    ASSERT_NE (child, juce::File());
    // Has to be read while the brain is running, so p.stop() comes last.
    const auto theirs = socketLinks (child.getChildFile ("fd"));
    // Without this check an empty list would let the loop below pass without comparing anything.
    EXPECT_FALSE (theirs.isEmpty()) << "the brain's own listening socket";

    for (const auto& link : theirs)
        EXPECT_FALSE (ours.contains (link)) << link << " is the workstation's";

    p.stop();
}
