/*
 * Runs a program as a child process, collects its output through two pipes and reports how it
 * ended. After start(), the waiting calls all read the pipes through drain(), which adds to one
 * shared result. An exit status can be collected only once, so isRunning() stores it in
 * endedStatus for wait() to pick up. wait() ends the run and clears the pid; the destructor kills
 * a child that was never reaped.
 */
#include "ChildRun.h"

#include "daw/platform/SharedMemory.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qtest
{

namespace
{
    std::vector<std::string> buildEnvironment (const ChildRun::Environment& changes)
    {
        std::map<std::string, std::string> env;

        for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        {
            std::string entry (*e);
            // Split at the first '=' only, so "A=b=c" is the variable A with the value "b=c".
            auto eq = entry.find ('=');
            if (eq != std::string::npos)
                env[entry.substr (0, eq)] = entry.substr (eq + 1);
        }

        for (auto& [name, value] : changes)
        {
            if (value.has_value())
                env[name] = *value;
            else
                env.erase (name);
        }

        std::vector<std::string> out;
        for (auto& [name, value] : env)
            out.push_back (name + "=" + value);
        return out;
    }

    long long nowMs()
    {
        // The steady clock keeps timeouts right when the system time is changed.
        return std::chrono::duration_cast<std::chrono::milliseconds> (
                   std::chrono::steady_clock::now().time_since_epoch()).count();
    }
}

ChildRun::~ChildRun()
{
    if (childPid > 0 && ! endedStatus.has_value())
    {
        ::kill (childPid, SIGKILL);
        int status = 0;
        ::waitpid (childPid, &status, 0);
        sharedmem::releaseSegmentsCreatedBy (childPid);
    }
    closePipes();
}

bool ChildRun::start (const std::string& program, const std::vector<std::string>& args,
                      const Environment& env, const std::string& workingDirectory)
{
    // Close-on-exec keeps these descriptors out of other programs started meanwhile; a stray copy
    // of a write end would hold back end-of-file. The copies dup2 makes lack the flag, so the
    // child's own output survives execve.
    int outPipe[2], errPipe[2];
    if (::pipe2 (outPipe, O_CLOEXEC) != 0)
        return false;
    if (::pipe2 (errPipe, O_CLOEXEC) != 0)
    {
        ::close (outPipe[0]); ::close (outPipe[1]);
        return false;
    }

    // Everything the child needs is prepared before the fork.
    auto envStrings = buildEnvironment (env);
    // These pointers refer into envStrings, which must not change until execve has used them. argv
    // below depends on argStrings in the same way.
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back (s.data());
    envp.push_back (nullptr);

    std::vector<std::string> argStrings { program };
    argStrings.insert (argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back (s.data());
    argv.push_back (nullptr);

    auto pid = ::fork();
    if (pid < 0)
        return false;

    if (pid == 0)
    {
        ::dup2 (outPipe[1], STDOUT_FILENO);
        ::dup2 (errPipe[1], STDERR_FILENO);
        int devnull = ::open ("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2 (devnull, STDIN_FILENO);
        // start() has already answered true in the parent by this route, so failures here show up
        // only as exit codes: 126 for the directory, 127 for execve. The directory changes first,
        // so a relative program path is resolved from there. _exit skips the exit handlers and
        // stream buffers inherited from the parent.
        if (! workingDirectory.empty() && ::chdir (workingDirectory.c_str()) != 0)
            ::_exit (126);
        ::execve (program.c_str(), argv.data(), envp.data());
        ::_exit (127);
    }

    ::close (outPipe[1]);
    ::close (errPipe[1]);
    // The parent has closed its write ends by now; otherwise reading would never reach
    // end-of-file.
    outFd = outPipe[0];
    errFd = errPipe[0];
    childPid = pid;
    endedStatus.reset();
    result = {};
    result.started = true;
    return true;
}

bool ChildRun::isRunning()
{
    if (childPid <= 0 || endedStatus.has_value())
        return false;

    int status = 0;
    if (::waitpid (childPid, &status, WNOHANG) == childPid)
    {
        endedStatus = status;
        sharedmem::releaseSegmentsCreatedBy (childPid);
        return false;
    }

    return true;
}

bool ChildRun::waitUntilCatching (int sig, int timeoutMs)
{
    const auto deadline = nowMs() + timeoutMs;
    const auto status = "/proc/" + std::to_string (childPid) + "/status";

    while (nowMs() < deadline && isRunning())
    {
        // Keeps the pipes from filling up, which could block the child before it installs its
        // handler.
        drain (0);
        auto text = juce::File (status).loadFileAsString();
        auto mask = text.fromFirstOccurrenceOf ("SigCgt:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();

        // SigCgt is a hexadecimal mask with signal 1 in the lowest bit, so SIGTERM (15) is bit 14,
        // or 4000.
        if (mask.isNotEmpty() && (((unsigned long long) mask.getHexValue64() >> (sig - 1)) & 1ull) != 0)
            return true;

        ::usleep (10000);
    }

    return false;
}

bool ChildRun::signal (int sig)
{
    // A reaped child's pid may be given to another process, so it must not be signalled any more.
    return childPid > 0 && ! endedStatus.has_value() && ::kill (childPid, sig) == 0;
}

void ChildRun::drain (int waitMs)
{
    pollfd fds[2];
    int n = 0;
    if (outFd >= 0) fds[n++] = { outFd, POLLIN, 0 };
    if (errFd >= 0) fds[n++] = { errFd, POLLIN, 0 };
    if (n == 0)
        return;

    if (::poll (fds, (nfds_t) n, waitMs) <= 0)
        return;

    for (int i = 0; i < n; ++i)
    {
        // A hang-up counts as readable too: the read then takes what is left or returns 0, which
        // closes the descriptor.
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;

        char buffer[4096];
        auto got = ::read (fds[i].fd, buffer, sizeof (buffer));
        auto& target = fds[i].fd == outFd ? result.out : result.err;

        if (got > 0)
        {
            target.append (buffer, (size_t) got);
        }
        else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
        {
            ::close (fds[i].fd);
            (fds[i].fd == outFd ? outFd : errFd) = -1;
        }
    }
}

const std::string& ChildRun::outputSoFar()
{
    drain (0);
    return result.out;
}

bool ChildRun::waitForOutput (const std::string& text, int timeoutMs)
{
    const auto deadline = nowMs() + timeoutMs;
    while (nowMs() < deadline)
    {
        if (result.out.find (text) != std::string::npos || result.err.find (text) != std::string::npos)
            return true;
        if (outFd < 0 && errFd < 0)
            break;
        drain (20);
    }
    // Looks once more, since the last drain may have brought the text just as the time ran out or
    // the pipes closed.
    return result.out.find (text) != std::string::npos || result.err.find (text) != std::string::npos;
}

ChildResult ChildRun::wait (int timeoutMs)
{
    if (childPid <= 0)
        return result;

    const auto deadline = nowMs() + timeoutMs;
    int status = 0;

    for (;;)
    {
        // Draining on every pass lets a child that prints more than a pipe holds go on and finish.
        drain (10);

        if (endedStatus.has_value())
        {
            status = *endedStatus;
            break;
        }

        auto done = ::waitpid (childPid, &status, WNOHANG);

        if (done == childPid)
        {
            sharedmem::releaseSegmentsCreatedBy (childPid);
            break;
        }

        if (nowMs() >= deadline)
        {
            // The status then reports SIGKILL, so termSignal is 9 and exitCode stays -1.
            result.timedOut = true;
            ::kill (childPid, SIGKILL);
            ::waitpid (childPid, &status, 0);
            sharedmem::releaseSegmentsCreatedBy (childPid);
            break;
        }
    }

    // With the pid cleared, a second wait() returns the stored result and the destructor has
    // nothing to kill.
    childPid = -1;
    endedStatus.reset();

    // Whatever is still in the pipes (a grandchild may keep them open: don't wait long).
    for (int i = 0; i < 50 && (outFd >= 0 || errFd >= 0); ++i)
        drain (10);
    closePipes();

    if (WIFEXITED (status))
        result.exitCode = WEXITSTATUS (status);
    else if (WIFSIGNALED (status))
        result.termSignal = WTERMSIG (status);

    return result;
}

void ChildRun::closePipes()
{
    if (outFd >= 0) { ::close (outFd); outFd = -1; }
    if (errFd >= 0) { ::close (errFd); errFd = -1; }
}

ChildResult ChildRun::run (const std::string& program, const std::vector<std::string>& args,
                           const Environment& env, int timeoutMs, const std::string& workingDirectory)
{
    ChildRun child;
    if (! child.start (program, args, env, workingDirectory))
        return {};
    return child.wait (timeoutMs);
}

} // namespace qtest
