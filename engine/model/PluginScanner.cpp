#include "PluginScanner.h"
#include "Engine.h"
#include "PluginManager.h"
#include "PluginScanChild.h"
#include "../core/ChildDescriptors.h"
#include "../io/OutsideText.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tracktion::engine
{
namespace
{
    /** How often a wait for the child looks at the abort flag. */
    constexpr int abortPollMs = 20;

    /** A process's state letter from /proc ("R", "S", "Z" …) and its parent's id; empty
        when the process is gone. "pid (comm) state ppid ...": comm may hold spaces and
        brackets. */
    juce::StringArray processStateAndParent (int pid)
    {
        juce::String stat;
        if (! readOutsideFile (juce::File ("/proc/" + juce::String (pid)).getChildFile ("stat"), stat, 4096))
            return {};
        auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
        fields.removeRange (2, fields.size());
        return fields.size() == 2 ? fields : juce::StringArray();
    }
}

//==============================================================================
juce::String PluginScanner::commandLineOfProcess (int pid)
{
    juce::MemoryBlock raw;
    juce::File ("/proc/" + juce::String (pid)).getChildFile ("cmdline").loadFileAsData (raw);
    auto* bytes = static_cast<char*> (raw.getData());
    for (size_t i = 0; i < raw.getSize(); ++i)
        if (bytes[i] == 0)
            bytes[i] = ' ';
    return textFromOutside (bytes, raw.getSize()).trimEnd();
}

juce::Array<int> PluginScanner::findScannerChildren()
{
    juce::Array<int> pids;
    auto mark = juce::String ("--") + pluginscan::childCommandLineId + ":";
    auto self = juce::String ((int) ::getpid());

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        auto dir = entry.getFile();
        auto pid = dir.getFileName().getIntValue();
        if (pid <= 0)
            continue;

        // A child that has ended but is not reaped yet ("Z") is not live.
        auto fields = processStateAndParent (pid);
        if (fields.size() < 2 || fields[1] != self || fields[0] == "Z")
            continue;

        if (commandLineOfProcess (pid).contains (mark))
            pids.add (pid);
    }

    return pids;
}

//==============================================================================
/** The host's end of the pipe to one scanner child. Its callbacks arrive on the
    connection's own thread, so the scanning thread may wait for them. */
class PluginScanner::Coordinator final : public juce::ChildProcessCoordinator
{
public:
    /** Keeps the first message after a request; a message longer than any reply is kept
        as its size only (it is never copied). */
    void handleMessageFromWorker (const juce::MemoryBlock& mb) override
    {
        {
            const juce::ScopedLock sl (lock);

            if (hasReply)
                return;

            hasReply = true;
            replySize = mb.getSize();

            if (mb.getSize() <= pluginscan::maxReplyBytes)
                reply = juce::MemoryBlock (mb.getData(), mb.getSize());
        }
        answered.signal();
    }

    void handleConnectionLost() override
    {
        lost = true;
        answered.signal();
    }

    /** Forgets any earlier message before a new request. */
    void expectReply()
    {
        const juce::ScopedLock sl (lock);
        hasReply = false;
        replySize = 0;
        reply.reset();
        answered.reset();
    }

    /** The reply to the request, or an empty block with its size when it was too long. */
    juce::MemoryBlock takeReply (size_t& sizeSent)
    {
        const juce::ScopedLock sl (lock);
        sizeSent = replySize;
        // Copied, then emptied: a moved-from MemoryBlock keeps its size without its data.
        auto taken = reply;
        reply.reset();
        return taken;
    }

    juce::WaitableEvent answered;
    std::atomic<bool> lost { false };

private:
    juce::CriticalSection lock;
    juce::MemoryBlock reply;
    size_t replySize = 0;
    bool hasReply = false;
};

//==============================================================================
PluginScanner::PluginScanner (PluginManager& m) : manager (m) {}

PluginScanner::~PluginScanner()
{
    endChild();
}

bool PluginScanner::scansOutOfProcess (const juce::AudioPluginFormat& format) const
{
    // LV2 descriptions come from the bundles' data files; only VST3 runs plug-in code.
    return format.getName() == "VST3" && manager.engine.getEngineBehaviour().canScanPluginsOutOfProcess();
}

bool PluginScanner::findPluginTypesFor (juce::AudioPluginFormat& format,
                                        juce::OwnedArray<juce::PluginDescription>& result,
                                        const juce::String& fileOrIdentifier)
{
    if (! scansOutOfProcess (format))
    {
        format.findAllTypesForFile (result, fileOrIdentifier);
        return true;
    }

    return scanInChild (format, result, fileOrIdentifier);
}

bool PluginScanner::scanInChild (juce::AudioPluginFormat& format,
                                 juce::OwnedArray<juce::PluginDescription>& result,
                                 const juce::String& fileOrIdentifier)
{
    // A child that cannot be started says nothing about the file: it is not found, and
    // not blacklisted either.
    if (! ensureChild())
        return true;

    juce::XmlElement request ("SCAN");
    request.setAttribute ("format", format.getName());
    request.setAttribute ("file", fileOrIdentifier);

    coordinator->expectReply();
    if (! coordinator->sendMessageToWorker (pluginscan::asMessage (request)))
    {
        endChild();
        return false;
    }

    auto deadline = juce::Time::getMillisecondCounterHiRes() + manager.scanTimeoutMs;

    while (! coordinator->answered.wait (abortPollMs))
    {
        // A child that crashed inside the plug-in is seen at once, not when its pipe times out.
        if (abortRequested.exchange (false) || shouldExit() || juce::Time::getMillisecondCounterHiRes() > deadline
             || childHasEnded())
        {
            endChild();
            return false;
        }
    }

    if (coordinator->lost)
    {
        endChild();
        return false;
    }

    size_t sizeSent = 0;
    auto reply = coordinator->takeReply (sizeSent);

    if (sizeSent > pluginscan::maxReplyBytes)
    {
        endChild();
        return false;
    }

    juce::String why;
    auto verdict = pluginscan::readReply (reply, format.getName(), fileOrIdentifier, result, &why);

    // What else the child sent cannot be trusted to be in step with the next request.
    if (verdict == pluginscan::ReplyVerdict::malformed)
        endChild();

    return verdict == pluginscan::ReplyVerdict::found;
}

bool PluginScanner::childHasEnded() const
{
    if (childPid <= 0)
        return false;

    // A child that has ended stays a zombie ("Z") until endChild reaps it.
    auto fields = processStateAndParent (childPid);
    return fields.isEmpty() || fields[0] == "Z" || fields[0] == "X";
}

bool PluginScanner::ensureChild()
{
    if (coordinator != nullptr && ! coordinator->lost)
        return true;

    endChild();

    auto before = findScannerChildren();
    auto c = std::make_unique<Coordinator>();

    markDescriptorsCloseOnExec();

    if (! c->launchWorkerProcess (manager.getScannerExecutable(), pluginscan::childCommandLineId,
                                  pluginscan::childPingTimeoutMs, 0))
    {
        // A child that started but never connected must not linger.
        for (auto pid : findScannerChildren())
            if (! before.contains (pid))
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
            }
        return false;
    }

    for (auto pid : findScannerChildren())
        if (! before.contains (pid))
            childPid = pid;

    coordinator = std::move (c);
    return true;
}

void PluginScanner::endChild()
{
    if (coordinator != nullptr)
    {
        coordinator->killWorkerProcess();
        coordinator.reset();
    }

    // The child may be stuck inside plug-in code where it hears nothing: end it for sure,
    // and reap it so that no process is left behind.
    if (childPid > 0)
    {
        ::kill (childPid, SIGKILL);
        ::waitpid (childPid, nullptr, 0);
        childPid = 0;
    }
}

void PluginScanner::scanFinished()
{
    endChild();
    abortRequested = false;
}

void PluginScanner::abort()
{
    abortRequested = true;
}

} // namespace tracktion::engine
