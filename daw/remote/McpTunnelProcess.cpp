// The tunnel's process work: finding zrok2, starting it with its output on a pipe, running a
// command to its end within a limit, ending a child, and reading zrok2's output lines.
#include "McpTunnel.h"
#include "engine/io/OutsideText.h"
#include "engine/io/SafeParse.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace mcptunnel
{

juce::File findZrok()
{
    const auto given = juce::SystemStats::getEnvironmentVariable ("QUORVEL_ZROK", {});

    // A name given is the only one tried, and only as a full path: a relative one would
    // depend on the folder the program happens to run in.
    if (given.isNotEmpty())
        return juce::File::isAbsolutePath (given) ? juce::File (given) : juce::File();

    juce::StringArray folders { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("bin").getFullPathName(),
                                "/opt/homebrew/bin", "/usr/local/bin" };
    // PATH comes after the fixed folders, so a zrok2 in ~/bin wins over one that PATH names first.
    // Relative PATH entries drop out in the loop below.
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", "");

    for (const auto& folder : folders)
        if (juce::File::isAbsolutePath (folder))
            if (auto candidate = juce::File (folder).getChildFile ("zrok2"); candidate.existsAsFile())
                return candidate;

    return {};
}

bool zrokEnabled()
{
    const auto given = juce::SystemStats::getEnvironmentVariable ("QUORVEL_ZROK_HOME", {});
    // An unset variable is not an absolute path either, so unset and relative values both fall
    // back to the home folder.
    const auto home = juce::File::isAbsolutePath (given) ? juce::File (given)
                                                         : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".zrok2");
    return home.getChildFile ("environment.json").existsAsFile();
}

namespace detail
{
    namespace
    {
        /** The child has exited (it is not reaped: its pid stays its own until it is). */
        bool hasExited (pid_t pid)
        {
            // waitid also returns 0 when WNOHANG finds no exit yet, so the zeroed si_pid is what
            // tells the two cases apart. WNOWAIT leaves the child to a later waitpid, which still
            // gets its exit status.
            siginfo_t info {};
            return ::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
        }

        /** What can be read now without waiting. */
        void drain (int fd, juce::MemoryBlock& out)
        {
            for (;;)
            {
                pollfd p { fd, POLLIN, 0 };

                // With a time-out of zero poll answers at once, so read runs only when there are
                // bytes, an end of file or an error to report. Without it, a silent pipe that a
                // grandchild holds open would block here.
                if (::poll (&p, 1, 0) <= 0)
                    return;

                char buffer[4096];
                const auto got = ::read (fd, buffer, sizeof (buffer));

                if (got <= 0)
                    return;

                out.append (buffer, (size_t) got);
            }
        }

        juce::String decode (const juce::MemoryBlock& bytes)
        {
            return tracktion::engine::textFromOutside (bytes);
        }
    }

    Child spawn (const juce::File& zrok, const juce::StringArray& arguments)
    {
        int fds[2];

        if (::pipe (fds) != 0)
            return {};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 2);
        posix_spawn_file_actions_addclose (&actions, fds[0]);
        posix_spawn_file_actions_addclose (&actions, fds[1]);

        // The arguments go to zrok2 as they are: no shell reads them.
        std::vector<std::string> texts { zrok.getFullPathName().toStdString() };

        for (const auto& argument : arguments)
            texts.push_back (argument.toStdString());

        // argv holds pointers into texts, so it is built only once texts has its final size: a
        // later push_back could move the strings. The closing null marks the end of the list.
        std::vector<char*> argv;

        for (auto& text : texts)
            argv.push_back (text.data());

        argv.push_back (nullptr);

        pid_t pid = 0;
        // posix_spawn takes the path as given, without searching PATH, and returns an error number
        // instead of setting errno. The parent's write end is closed next in either case: while it
        // stayed open, reading the pipe could not reach end of file.
        const int failed = ::posix_spawn (&pid, texts.front().c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        if (failed != 0)
        {
            ::close (fds[0]);
            return {};
        }

        ::fcntl (fds[0], F_SETFD, FD_CLOEXEC);
        // The caller now owns both: the pid has to be reaped and the descriptor closed, as end and
        // runToEnd do.
        return { pid, fds[0] };
    }

    void end (Child& child, int limitMs)
    {
        if (child.pid > 0)
        {
            ::kill (child.pid, SIGTERM);
            const auto start = juce::Time::getMillisecondCounter();
            int status = 0;

            for (;;)
            {
                // Zero means still running. The pid means it was reaped just now, and -1 that the
                // wait failed, so both leave the loop.
                if (::waitpid (child.pid, &status, WNOHANG) != 0)
                    break;

                // The unsigned difference stays right when the millisecond counter wraps. With a
                // limit of 200 and naps of 20, SIGKILL follows a little over 200 ms after SIGTERM,
                // and the blocking waitpid then collects the child.
                if ((int) (juce::Time::getMillisecondCounter() - start) > limitMs)
                {
                    ::kill (child.pid, SIGKILL);
                    ::waitpid (child.pid, &status, 0);
                    break;
                }

                juce::Thread::sleep (20);
            }
        }

        if (child.fd >= 0)
            ::close (child.fd);

        // Once cleared, a second call on the same Child does nothing, so it cannot hit a pid or
        // descriptor that has since been reused.
        child = {};
    }

    juce::String runToEnd (const juce::File& zrok, const juce::StringArray& arguments, int& exitCode, int limitMs,
                           const std::function<void (Child)>& record)
    {
        exitCode = -1;
        auto child = spawn (zrok, arguments);

        if (child.pid <= 0)
            return "could not start " + zrok.getFileName();

        if (record)
            record (child);

        const auto start = juce::Time::getMillisecondCounter();
        juce::MemoryBlock output;
        bool exited = false;

        // Until the output ends or the child has exited (a grandchild may keep the pipe
        // open), and never past the limit, the wait for the exit included.
        for (;;)
        {
            pollfd p { child.fd, POLLIN, 0 };
            // Waking after at most 100 ms lets the exit and the limit be checked even while the
            // child is silent.
            const int ready = ::poll (&p, 1, 100);

            if (ready > 0)
            {
                char buffer[4096];
                const auto got = ::read (child.fd, buffer, sizeof (buffer));

                if (got <= 0)
                    break;

                output.append (buffer, (size_t) got);
            }
            else if (ready < 0 && errno != EINTR)
            {
                break;
            }

            if (hasExited (child.pid))
            {
                // Output written just before the exit may still sit in the pipe, so it is taken
                // before leaving the loop.
                drain (child.fd, output);
                exited = true;
                break;
            }

            if ((int) (juce::Time::getMillisecondCounter() - start) > limitMs)
            {
                // The record is cleared before end reaps the child; after that the pid may belong
                // to another process, and a stop must not signal it.
                if (record)
                    record ({});

                end (child, 200);
                return "timed out";
            }
        }

        // End of file shows only that the output was closed; the process may run on. The limit
        // still counts from the start of the child, not from here.
        while (! exited && ! hasExited (child.pid))
        {
            if ((int) (juce::Time::getMillisecondCounter() - start) > limitMs)
            {
                if (record)
                    record ({});

                end (child, 200);
                return "timed out";
            }

            juce::Thread::sleep (20);
        }

        if (record)
            record ({});

        int status = 0;
        ::waitpid (child.pid, &status, 0);
        ::close (child.fd);
        // A child that ends with exit code 3 gives 3; one killed by a signal has no exit code and
        // gives -1.
        exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        return decode (output);
    }

    bool isZrok (pid_t pid)
    {
        if (pid <= 0)
            return false;

        char path[4096];
        const auto length = ::readlink (("/proc/" + juce::String ((int) pid) + "/exe").toRawUTF8(), path, sizeof (path) - 1);

        if (length <= 0)
            return false;

        auto file = tracktion::engine::textFromOutside (path, (size_t) length);

        // Linux adds these 10 characters when the program's file was removed while it runs, as an
        // upgrade may do. Such a process still counts as zrok2.
        if (file.endsWith (" (deleted)"))
            file = file.dropLastCharacters (10);

        return juce::File::createFileWithoutCheckingPath (file).getFileName() == "zrok2";
    }

    juce::String lastWords (const juce::String& text)
    {
        auto words = text;
        const auto parsed = tracktion::engine::safeParseJson (text);

        if (auto* o = parsed.getDynamicObject())
        {
            if (o->hasProperty ("msg"))
                words = o->getProperty ("msg").toString();
            else if (o->hasProperty ("error"))
                words = o->getProperty ("error").toString();
        }

        return words.trim().substring (0, 200);
    }

    juce::String addressIn (const juce::String& line)
    {
        const auto parsed = tracktion::engine::safeParseJson (line);
        const auto message = parsed.isObject() ? parsed.getProperty ("msg", {}).toString() : line;

        if (! message.contains ("following endpoints"))
            return {};

        // The first trim drops a line break right after the colon, so the cut at the next one
        // keeps the first endpoint only. Without the colon form the host comes out empty and is
        // refused below.
        auto host = message.fromFirstOccurrenceOf ("endpoints:", false, false).trim();
        host = host.upToFirstOccurrenceOf ("\n", false, false).trim();

        if (host.contains ("://"))
            host = host.fromLastOccurrenceOf ("://", false, false);

        // What follows the scheme must be a bare host: a path, or even a trailing slash, makes the
        // answer empty and is not cut off.
        if (host.isEmpty() || host.containsAnyOf (" /\"<>"))
            return {};

        return "https://" + host;
    }
}

}
