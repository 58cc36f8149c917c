#include "PluginScanner.h"
#include "Engine.h"
#include "PluginManager.h"
#include "PluginScanChild.h"
#include "../core/ChildDescriptors.h"
#include "../io/SafeParse.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tracktion::engine
{
namespace
{
    /** How often a wait for the child looks at the abort flag. */
    constexpr int abortPollMs = 20;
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
    return juce::String::fromUTF8 (bytes, (int) raw.getSize()).trimEnd();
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

        // "pid (comm) state ppid ...": comm may hold spaces and brackets. A child that has
        // ended but is not reaped yet ("Z") is not live.
        auto stat = dir.getChildFile ("stat").loadFileAsString();
        auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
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
    void handleMessageFromWorker (const juce::MemoryBlock& mb) override
    {
        {
            const juce::ScopedLock sl (lock);
            reply = mb;
        }
        answered.signal();
    }

    void handleConnectionLost() override
    {
        lost = true;
        answered.signal();
    }

    juce::MemoryBlock takeReply()
    {
        const juce::ScopedLock sl (lock);
        return std::move (reply);
    }

    juce::WaitableEvent answered;
    std::atomic<bool> lost { false };

private:
    juce::CriticalSection lock;
    juce::MemoryBlock reply;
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

    coordinator->answered.reset();
    if (! coordinator->sendMessageToWorker (pluginscan::asMessage (request)))
    {
        endChild();
        return false;
    }

    auto deadline = juce::Time::getMillisecondCounterHiRes() + manager.scanTimeoutMs;

    while (! coordinator->answered.wait (abortPollMs))
    {
        if (abortRequested.exchange (false) || shouldExit() || juce::Time::getMillisecondCounterHiRes() > deadline)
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

    auto reply = tracktion::engine::safeParseXml (coordinator->takeReply().toString());
    if (reply == nullptr || ! reply->hasTagName ("FOUND") || reply->hasAttribute ("error"))
        return false;

    for (auto* child : reply->getChildIterator())
    {
        auto d = std::make_unique<juce::PluginDescription>();
        if (d->loadFromXml (*child))
            result.add (d.release());
    }

    return true;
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
