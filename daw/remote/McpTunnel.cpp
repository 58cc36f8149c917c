#include "McpTunnel.h"

#include "McpAuthStore.h"
#include "engine/io/OutsideText.h"

#include <cerrno>
#include <string>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace mcptunnel
{

namespace
{
    /** The longest line of the tool's output kept whole. */
    constexpr size_t kMaxOutputLine = 65536;

    /** The store's zrok pid, under its mutex, after its load. */
    int storedPid()
    {
        auto& store = mcpauth::store();
        std::lock_guard<std::mutex> l (store.mutex);
        store.load();
        return store.zrokPid;
    }

    void storePid (int pid)
    {
        auto& store = mcpauth::store();
        std::lock_guard<std::mutex> l (store.mutex);
        store.load();
        store.zrokPid = pid;
        store.save();
    }
}

Tunnel& Tunnel::shared()
{
    static Tunnel tunnel;
    return tunnel;
}

Tunnel::Tunnel() : juce::Thread ("Quorvel zrok tunnel") {}

Tunnel::~Tunnel()
{
    stop();
}

int Tunnel::state() const                 { const juce::ScopedLock sl (lock); return currentState; }
juce::String Tunnel::address() const      { const juce::ScopedLock sl (lock); return publicAddress; }
juce::String Tunnel::message() const      { const juce::ScopedLock sl (lock); return lastMessage; }
int Tunnel::sharedPort() const            { const juce::ScopedLock sl (lock); return port; }
pid_t Tunnel::childPid() const            { const juce::ScopedLock sl (lock); return child.pid; }
bool Tunnel::isRunning() const            { return isThreadRunning(); }

void Tunnel::setState (int newState, const juce::String& newMessage, bool clearAddress)
{
    const juce::ScopedLock sl (lock);
    currentState = newState;
    lastMessage = newMessage;

    if (clearAddress)
        publicAddress.clear();
}

void Tunnel::start (int newPort)
{
    {
        const juce::ScopedLock sl (lock);

        if (isThreadRunning() && newPort == port && (currentState == starting || currentState == online))
            return;
    }

    stop();
    const auto zrok = findZrok();
    const juce::ScopedLock sl (lock);
    port = newPort;
    publicAddress.clear();
    lastMessage.clear();

    if (zrok == juce::File())
    {
        currentState = notInstalled;
    }
    else if (zrokEnabled())
    {
        zrokFile = zrok;
        currentState = starting;
        startThread();
    }
    else
    {
        currentState = notEnabled;
    }
}

void Tunnel::stop()
{
    signalThreadShouldExit();

    // The share or a reservation in hand ends; the thread notices within 200 ms.
    {
        const juce::ScopedLock sl (lock);

        if (child.pid > 0)
            ::kill (child.pid, SIGTERM);
    }

    if (isThreadRunning())
        waitForThreadToExit (-1);

    const juce::ScopedLock sl (lock);

    if (child.pid > 0 || child.fd >= 0)
        detail::end (child, 2000);

    currentState = off;
    publicAddress.clear();
}

void Tunnel::endLeftOver()
{
    const int pid = storedPid();

    if (pid <= 0)
        return;

    // Only a process that still runs zrok2: a pid taken since by another program is left alone.
    if (detail::isZrok (pid))
    {
        ::kill (pid, SIGTERM);

        for (int check = 0; check < 100 && detail::isZrok (pid); ++check)
            juce::Thread::sleep (20);

        if (detail::isZrok (pid))
            ::kill (pid, SIGKILL);
    }

    storePid (0);
}

juce::String Tunnel::reserveName (const juce::File& zrok)
{
    juce::String name;
    {
        auto& store = mcpauth::store();
        std::lock_guard<std::mutex> l (store.mutex);
        store.load();
        name = store.zrokName;
    }

    if (name.isNotEmpty() || threadShouldExit())
        return name;

    for (int attempt = 0; attempt < 3 && ! threadShouldExit(); ++attempt)
    {
        const auto candidate = "qor" + mcpauth::randomHex (5);
        int exitCode = -1;
        const auto output = detail::runToEnd (zrok, { "create", "name", candidate }, exitCode, reserveLimitMs,
                                              [this] (detail::Child running)
                                              {
                                                  const juce::ScopedLock sl (lock);
                                                  child = running;
                                              });

        if (exitCode == 0)
        {
            auto& store = mcpauth::store();
            std::lock_guard<std::mutex> l (store.mutex);
            store.load();
            store.zrokName = candidate;
            store.save();
            return candidate;
        }

        if (exitCode != 2)
        {
            setState (failed, "zrok could not reserve an address: " + detail::lastWords (output));
            return {};
        }
    }

    if (! threadShouldExit())
        setState (failed, "zrok could not reserve an address");

    return {};
}

void Tunnel::run()
{
    juce::File zrok;
    int sharedTo = 0;
    {
        const juce::ScopedLock sl (lock);
        zrok = zrokFile;
        sharedTo = port;
    }

    endLeftOver();
    const auto name = reserveName (zrok);

    if (name.isEmpty())
        return;

    for (int restarts = 0; ! threadShouldExit();)
    {
        juce::String lastLine;
        auto started = detail::spawn (zrok, { "share", "public", "127.0.0.1:" + juce::String (sharedTo), "--headless", "-n", "public:" + name });

        if (started.pid <= 0)
        {
            setState (failed, "could not start zrok2");
            return;
        }

        {
            const juce::ScopedLock sl (lock);
            child = started;
            currentState = starting;
        }

        storePid ((int) started.pid);

        // The output, line by line, until it ends; the address line puts the share online.
        // Lines are cut from the bytes and each made text whole, so that a character split
        // between two reads stays one; a line longer than any the tool writes is cut.
        std::string pending;

        for (;;)
        {
            pollfd p { started.fd, POLLIN, 0 };
            const int ready = ::poll (&p, 1, 200);

            if (ready < 0 && errno != EINTR)
                break;

            if (ready <= 0)
            {
                if (threadShouldExit())
                    break;

                continue;
            }

            char buffer[4096];
            const auto got = ::read (started.fd, buffer, sizeof (buffer));

            if (got <= 0)
                break;

            pending.append (buffer, (size_t) got);

            if (pending.find ('\n') == std::string::npos && pending.size() > kMaxOutputLine)
                pending += '\n';

            for (auto newline = pending.find ('\n'); newline != std::string::npos; newline = pending.find ('\n'))
            {
                const auto line = tracktion::engine::textFromOutside (pending.data(), newline);
                pending.erase (0, newline + 1);

                if (const auto address = detail::addressIn (line); address.isNotEmpty())
                {
                    const juce::ScopedLock sl (lock);
                    publicAddress = address;
                    currentState = online;
                    lastMessage.clear();
                    restarts = 0;
                }
                else if (line.trim().isNotEmpty())
                {
                    lastLine = line;
                }
            }
        }

        {
            const juce::ScopedLock sl (lock);
            detail::end (child, 2000);
        }

        storePid (0);

        if (threadShouldExit())
            return;

        if (restarts >= 3)
        {
            setState (failed, "zrok stopped: " + detail::lastWords (lastLine));
            return;
        }

        setState (starting, detail::lastWords (lastLine));

        for (int waited = 0; waited < (restarts + 1) * restartPauseMs && ! threadShouldExit(); waited += 200)
            juce::Thread::sleep (juce::jmin (200, (restarts + 1) * restartPauseMs - waited));

        ++restarts;
    }
}

}
