#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qtest
{
    /** A JACK server of the test's own: `jackd --no-realtime -n <name> -d dummy` (no sound
        hardware, nothing outside the machine), under a name no other test process uses.
        While it lives, JACK_DEFAULT_SERVER names it, so JACK clients of this process (JUCE's
        JACK device type among them) reach it and no other server. The destructor stops it
        (SIGTERM, then SIGKILL after a bounded wait) and puts the variable back.

            qtest::JackServer jack;
            if (! jack.isInstalled()) GTEST_SKIP() << "jackd is not installed";
            ASSERT_TRUE (jack.start()) << jack.getError();
    */
    class JackServer
    {
    public:
        /** With synchronous, the server waits for every client to finish each cycle before
            the next (jackd -S), so no client is passed over on a loaded machine. */
        explicit JackServer (double sampleRate = 48000.0, int blockSize = 512, bool synchronous = false)
            : rate (sampleRate), period (blockSize), sync (synchronous)
        {
            name = poolName (0);
        }

        ~JackServer()   { stop(); }

        /** The server program, when it is installed. */
        static std::optional<juce::File> findJackd()
        {
            for (auto dir : { "/usr/bin", "/usr/local/bin", "/bin" })
                if (auto f = juce::File (dir).getChildFile ("jackd"); f.existsAsFile())
                    return f;

            return std::nullopt;
        }

        static bool isInstalled()               { return findJackd().has_value(); }

        /** Starts the server and waits (bounded) until a client can connect to it. The name
            is the first of a few that no other server holds: JACK keeps at most eight servers
            in its registry and frees the entry of a server that died only for a server of the
            same name, so names used once each would fill it after eight servers killed. Every
            process on the machine draws from the same names, so a name is taken with a lock
            file held while the server lives (the system lets it go with a process that dies),
            and passed over while a server of that name answers: a client that reached another
            test's server would play into it, and lose it when that test ends. When every name
            is in use, it waits for one. A server started again after kill() keeps its name. */
        bool start (int timeoutMs = 10000)
        {
            if (named)
                return startNamed (timeoutMs);

            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (timeoutMs, 120000);

            do
            {
                bool tried = false;

                for (int k = 0; k < poolSize; ++k)
                {
                    name = poolName (k);

                    if (! lockName())
                        continue;

                    if (canConnect())
                    {
                        // Another program's server under this name (one that takes no lock).
                        unlockName();
                        continue;
                    }

                    if (startNamed (timeoutMs))
                    {
                        named = true;
                        return true;
                    }

                    if (error != "jackd exited at start")
                        return false;

                    tried = true;
                }

                // Every free name's server exited at start: JACK itself refuses them.
                if (tried)
                    return false;

                juce::Thread::sleep (200);
            }
            while (juce::Time::getMillisecondCounter() < deadline);

            return fail ("every JACK server name of the tests was in use");
        }

    private:
        static constexpr int poolSize = 6;
        bool named = false;

        static juce::String poolName (int k)   { return "quorvel-test-" + juce::String (k); }

        /** Takes the current name for this server alone (false when another holds it). */
        bool lockName()
        {
            unlockName();
            const auto path = "/tmp/" + name.toStdString() + ".jack-lock";
            nameLock = ::open (path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);

            if (nameLock >= 0 && ::flock (nameLock, LOCK_EX | LOCK_NB) == 0)
                return true;

            unlockName();
            return false;
        }

        void unlockName()
        {
            if (nameLock >= 0)
                ::close (nameLock);

            nameLock = -1;
        }

        bool startNamed (int timeoutMs)
        {
            auto jackd = findJackd();

            if (! jackd)
                return fail ("jackd is not installed");

            const std::string path = jackd->getFullPathName().toStdString();
            const std::string serverName = name.toStdString();
            const std::string rateText = std::to_string ((int) rate), periodText = std::to_string (period);
            std::vector<const char*> argv { path.c_str(), "--no-realtime" };

            if (sync)
                argv.push_back ("-S");

            for (const char* a : { "-n", serverName.c_str(), "-d", "dummy", "-r", rateText.c_str(), "-p", periodText.c_str() })
                argv.push_back (a);

            argv.push_back (nullptr);

            setDefaultServer();

            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            // jackd is chatty; its output is of no use to the test's log.
            posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
            const auto rc = ::posix_spawn (&pid, path.c_str(), &actions, nullptr, const_cast<char**> (argv.data()), environ);
            posix_spawn_file_actions_destroy (&actions);

            if (rc != 0)
            {
                pid = -1;
                return fail ("could not start jackd");
            }

            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (juce::Time::getMillisecondCounter() < deadline)
            {
                if (hasExited())
                    return fail ("jackd exited at start");

                // A server of the same name that another test runs answers too: ours must
                // still be running.
                if (canConnect() && ! hasExited())
                    return true;

                juce::Thread::sleep (50);
            }

            return fail ("jackd did not accept clients in time");
        }

    public:

        void stop()
        {
            if (pid > 0)
            {
                ::kill (pid, SIGTERM);

                if (! waitForExit (5000))
                {
                    ::kill (pid, SIGKILL);
                    waitForExit (5000);
                }

                pid = -1;
            }

            restoreDefaultServer();
            unlockName();
            named = false;
        }

        /** Ends the server at once (SIGKILL), as a server that dies does, and reaps it;
            JACK_DEFAULT_SERVER keeps naming it, so start() brings the same server back. */
        void kill()
        {
            if (pid > 0)
            {
                ::kill (pid, SIGKILL);
                waitForExit (5000);
                pid = -1;
            }
        }

        /** Asks the server to end (SIGTERM), as a user's server stopped by hand ends, without
            waiting for it: it tells its clients while the test goes on; stop() or start()
            afterwards reaps it. JACK_DEFAULT_SERVER keeps naming it. */
        void askToEnd()
        {
            if (pid > 0)
                ::kill (pid, SIGTERM);
        }

        /** Waits for a server asked to end to end by itself, and reaps it; answers whether it
            did in time. It tells its clients first and then takes them out of its metadata
            database: a server killed meanwhile leaves the database locked, and every JACK
            client and server after it hangs on the lock. */
        bool endsWithin (int timeoutMs)
        {
            return waitForExit (timeoutMs);
        }

        bool isRunning() const noexcept                 { return pid > 0; }

        const juce::String& getName() const noexcept    { return name; }
        const juce::String& getError() const noexcept   { return error; }
        double getSampleRate() const noexcept           { return rate; }
        int getBlockSize() const noexcept               { return period; }

    private:
        bool fail (const juce::String& why)
        {
            error = why;
            stop();
            return false;
        }

        void setDefaultServer()
        {
            if (! savedServer)
            {
                const char* old = ::getenv ("JACK_DEFAULT_SERVER");
                savedServer = old != nullptr ? std::optional<std::string> (old) : std::optional<std::string>();
                hadSaved = true;
            }

            ::setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        }

        void restoreDefaultServer()
        {
            if (! hadSaved)
                return;

            if (savedServer)
                ::setenv ("JACK_DEFAULT_SERVER", savedServer->c_str(), 1);
            else
                ::unsetenv ("JACK_DEFAULT_SERVER");

            hadSaved = false;
            savedServer.reset();
        }

        bool hasExited()
        {
            int status = 0;

            if (pid > 0 && ::waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return true;
            }

            return false;
        }

        bool waitForExit (int timeoutMs)
        {
            for (int waited = 0; waited < timeoutMs; waited += 20)
            {
                if (hasExited() || pid <= 0)
                    return true;

                juce::Thread::sleep (20);
            }

            return false;
        }

        /** Opens and closes a client on the server through libjack, loaded as JUCE loads it. */
        bool canConnect() const
        {
            using OpenFn = void* (*) (const char*, int, int*, ...);
            using CloseFn = int (*) (void*);
            static void* lib = ::dlopen ("libjack.so.0", RTLD_LAZY | RTLD_LOCAL);

            if (lib == nullptr)
                return false;

            auto open = reinterpret_cast<OpenFn> (::dlsym (lib, "jack_client_open"));
            auto close = reinterpret_cast<CloseFn> (::dlsym (lib, "jack_client_close"));

            if (open == nullptr || close == nullptr)
                return false;

            constexpr int noStartServer = 0x01, serverName = 0x04;
            int status = 0;
            auto* client = open ("quorvel-probe", noStartServer | serverName, &status, name.toRawUTF8());

            if (client == nullptr)
                return false;

            close (client);
            return true;
        }

        double rate;
        int period;
        bool sync = false;
        juce::String name, error;
        pid_t pid = -1;
        std::optional<std::string> savedServer;
        bool hadSaved = false;

        int nameLock = -1;   // the open lock file of the name while this server holds it

        JUCE_DECLARE_NON_COPYABLE (JackServer)
    };
}
