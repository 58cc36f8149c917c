/*
 * Starts, hands out and stops the one brain process that the session windows share. A caller gets
 * the port and token from ensure, which reuses a live brain, holds back after a failed start or
 * repeated deaths, and otherwise launches a new process and connects to it. One lock covers the
 * whole of a start, so a second caller waits and then finds the brain running.
 */
#include "SharedBrain.h"

SharedBrain& SharedBrain::instance()
{
    static SharedBrain brain;
    return brain;
}

SharedBrain::~SharedBrain()
{
    const juce::ScopedLock sl (lock);
    dropClient();
}

// Call with the lock held. The connection is stopped before the process it talks to.
void SharedBrain::dropClient()
{
    if (client != nullptr)
        client->stop();
    client.reset();
    if (process != nullptr)
        process->stop();
    process.reset();
}

bool SharedBrain::isRunning()
{
    const juce::ScopedLock sl (lock);
    return client != nullptr && process != nullptr && client->getPort() > 0 && process->isRunning();
}

int SharedBrain::ensure (const juce::File& projectFolder, const juce::StringPairArray& env, juce::String& error,
                         juce::String& tokenOut, std::function<bool()> shouldCancel)
{
    const juce::ScopedLock sl (lock);

    if (client != nullptr && process != nullptr && client->getPort() > 0 && process->isRunning())
    {
        tokenOut = client->getToken();
        return client->getPort();
    }

    // The unsigned subtraction stays right when the millisecond counter wraps.
    if (failedAt != 0 && juce::Time::getMillisecondCounter() - failedAt < backoffMs)
    {
        error = lastFailure;
        return 0;
    }

    // A brain that died is started again, but only a few times a minute: one that dies at
    // every start is not restarted in a loop.
    const auto now = juce::Time::getMillisecondCounter();
    if (process != nullptr && client != nullptr && client->getPort() > 0 && ! process->isRunning())
    {
        deaths.push_back (now);
        dropClient();       // counted once: the dead brain is forgotten here
    }
    while (! deaths.empty() && now - deaths.front() >= restartWindowMs)
        deaths.erase (deaths.begin());
    // With the limit at 3, the fourth death within the window is refused. If the oldest was 12000
    // ms ago, the text says (60000 - 12000) / 1000 + 1 = 49 s.
    if ((int) deaths.size() > restartsPerWindow)
    {
        error = "the engineer stopped " + juce::String ((int) deaths.size()) + " times within a minute; it starts again in "
              + juce::String ((int) ((restartWindowMs - (now - deaths.front())) / 1000) + 1) + " s";
        return 0;
    }

    dropClient();
    process = std::make_unique<BrainProcess>();
    client = std::make_unique<BrainClient>();
    process->env = env;
    process->shouldCancelStart = shouldCancel;
    ++startCount;

    auto cmd = dawsession::resolveBrainCommand (projectFolder);
    bool ok = cmd.binary != juce::File() ? process->startBundled (cmd.binary, projectFolder, error)
                                         : process->start (cmd.python, cmd.server, projectFolder, error);
    // The cancel test belongs to this caller's start, so the process does not keep it.
    process->shouldCancelStart = nullptr;

    // The supervising connection: it authenticates and then idles, so that a brain that
    // accepts no connection counts as a failed start.
    if (ok && ! client->connectOnly (process->getPort(), error, process->getToken()))
        ok = false;

    if (ok)
    {
        client->connected = true;
        failedAt = 0;
        tokenOut = client->getToken();
        return client->getPort();
    }

    dropClient();
    // A cancelled start is not recorded as a failure, so the next call tries at once.
    if (shouldCancel != nullptr && shouldCancel())
        return 0;
    lastFailure = error;
    // Zero means no failure, hence at least 1.
    failedAt = juce::jmax ((juce::uint32) 1, juce::Time::getMillisecondCounter());
    return 0;
}

void SharedBrain::discard()
{
    const juce::ScopedLock sl (lock);
    dropClient();
    failedAt = 0;
    deaths.clear();
}
