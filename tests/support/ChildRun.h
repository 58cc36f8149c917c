#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qtest
{
    /** What a finished child process left. */
    struct ChildResult
    {
        bool started = false;
        bool timedOut = false;       // killed because it ran past its time
        int exitCode = -1;           // valid when it exited normally
        int termSignal = 0;          // the signal that ended it, or 0
        std::string out, err;
    };

    /** A child process with its own environment, its output captured through pipes,
        that can be sent signals while it runs. */
    class ChildRun
    {
    public:
        /** Environment: the parent's, with these variables set (a value of std::nullopt
            removes the variable). */
        using Environment = std::map<std::string, std::optional<std::string>>;

        ChildRun() = default;
        ~ChildRun();

        bool start (const std::string& program, const std::vector<std::string>& args,
                    const Environment& env = {}, const std::string& workingDirectory = {});

        /** Sends a signal; answers false when the child is not running. */
        bool signal (int sig);

        /** Reads what the child printed so far without waiting for it to end. */
        const std::string& outputSoFar();

        /** Waits until the child has printed the text (on standard output or error),
            or the time runs out. */
        bool waitForOutput (const std::string& text, int timeoutMs);

        /** Waits for the child to end; kills it (SIGKILL) after the timeout. */
        ChildResult wait (int timeoutMs);

        int pid() const { return childPid; }

        /** True while the child has not ended (it is reaped when it has). */
        bool isRunning();

        /** Waits until the child has installed a handler for the signal (read from
            /proc), so that sending it exercises the program's own handling. */
        bool waitUntilCatching (int sig, int timeoutMs);

        /** Starts, waits and answers in one call. */
        static ChildResult run (const std::string& program, const std::vector<std::string>& args,
                                const Environment& env = {}, int timeoutMs = 30000,
                                const std::string& workingDirectory = {});

    private:
        int childPid = -1;
        std::optional<int> endedStatus;
        int outFd = -1, errFd = -1;
        ChildResult result;

        void drain (int waitMs);
        void closePipes();
    };

    /** The path of the built program. */
    std::string appPath();
}
