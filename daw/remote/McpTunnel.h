#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include <sys/types.h>

/** The public tunnel of the remote MCP server: zrok2's public share of the server's local
    port, so that chat applications elsewhere can reach it. One per process, shared by every
    window; it outlives window changes. */
namespace mcptunnel
{
    enum State
    {
        off = 0,
        starting = 1,
        online = 2,
        notInstalled = 3,
        notEnabled = 4,
        failed = 5
    };

    /** zrok2 as QUORVEL_ZROK names it (absolute only), else the first "zrok2" in ~/bin,
        /opt/homebrew/bin, /usr/local/bin and PATH; empty when none. */
    juce::File findZrok();
    /** zrok2 has been enabled: its home (QUORVEL_ZROK_HOME when absolute, else ~/.zrok2)
        holds "environment.json". */
    bool zrokEnabled();

    namespace detail
    {
        /** A child process and the read end of its output pipe. */
        struct Child
        {
            pid_t pid = 0;
            int fd = -1;
        };

        /** Starts zrok with the arguments, standard input from /dev/null and its output
            and errors on one pipe; {0, -1} when it cannot start. */
        Child spawn (const juce::File& zrok, const juce::StringArray& arguments);
        /** Runs zrok to its end within the limit and answers its output; exitCode is -1 for
            a signal, a time-out or a start that failed. The recorded child is set while it
            runs (under the lock), so that a stop can end it. */
        juce::String runToEnd (const juce::File& zrok, const juce::StringArray& arguments, int& exitCode, int limitMs,
                               const std::function<void (Child)>& record = {});
        /** SIGTERM, then SIGKILL after the limit; closes the pipe. The child becomes {0, -1}. */
        void end (Child& child, int limitMs);
        /** The process runs a program whose file is named "zrok2". */
        bool isZrok (pid_t pid);
        /** The "msg" (else "error") of a JSON object line, else the text; trimmed, at most 200 characters. */
        juce::String lastWords (const juce::String& text);
        /** "https://" + the host an output line announces after "following endpoints"; empty otherwise. */
        juce::String addressIn (const juce::String& line);
    }

    class Tunnel : private juce::Thread
    {
    public:
        /** The process-wide tunnel, made on first use. */
        static Tunnel& shared();
        ~Tunnel() override;

        /** Shares the port, or keeps a tunnel that already shares it. Message thread. */
        void start (int port);
        /** Ends the share and the thread; state off. Returns within about 2.5 s. */
        void stop();

        int state() const;
        /** "https://" + host while online, else empty. */
        juce::String address() const;
        juce::String message() const;
        int sharedPort() const;
        /** The running share or reservation process, 0 when none (for tests). */
        pid_t childPid() const;
        bool isRunning() const;

        /** The pause before the n-th restart (from 0) is (n + 1) times this. */
        static inline int restartPauseMs = 5000;
        /** A reservation's limit. */
        static inline int reserveLimitMs = 20000;

    private:
        Tunnel();
        void run() override;
        void setState (int newState, const juce::String& newMessage, bool clearAddress = true);
        void endLeftOver();
        /** The reserved share name, reserving one when the store has none; empty after a failure. */
        juce::String reserveName (const juce::File& zrok);

        mutable juce::CriticalSection lock;
        int currentState = off;
        juce::String publicAddress, lastMessage;
        juce::File zrokFile;
        int port = 0;
        detail::Child child;
    };

    inline Tunnel& shared()   { return Tunnel::shared(); }
}
