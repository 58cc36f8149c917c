// Retiring a project window: its worker threads are stopped within a limit and the window
// destroyed; a window whose worker will not stop is set aside instead (hidden, disconnected,
// never freed) and settled when the process ends.
#include "daw/window/DawComponent.h"

#include "daw/agent/AgentGlow.h"
#include "daw/plugins/PluginGuard.h"

#include <algorithm>
#include <cstdio>

bool DawComponent::stopWorkers (int joinMs, int factoryJoinMs)
{
    // A run in progress is cancelled at the brain; the export and every wait on the
    // brain give up.
    if (runThread.isThreadRunning())
        brain.cancelRun();

    exportCancel.store (true, std::memory_order_release);
    brain.stopping.store (true, std::memory_order_release);

    // Each worker is asked to exit, woken and waited for on its own limit; a worker
    // that was not running counts as stopped.
    bool allStopped = true;

    for (juce::Thread* worker : { static_cast<juce::Thread*> (&runThread), &exportThread })
    {
        if (! worker->isThreadRunning())
            continue;

        worker->signalThreadShouldExit();
        if (worker == &runThread)
            runThread.wake.signal();
        // Only wait: juce::Thread::stopThread kills a thread that outlives the wait, and a
        // thread cancelled inside the window's code aborts the whole process.
        allStopped = worker->waitForThreadToExit (joinMs) && allStopped;
    }

    // The sound factory, when the window made one: on its own limit, at most its own
    // leave time unless the caller gives one.
    if (soundFactory != nullptr)
    {
        const int limit = factoryJoinMs >= 0 ? factoryJoinMs : std::min (joinMs, soundfactory::Factory::workerLeaveMs);
        allStopped = soundFactory->stop (limit) && allStopped;
    }

    return allStopped;
}

juce::String DawComponent::setAsideMessage() const
{
    return "a worker thread of " + projectFolder.getFileName() + " had not stopped " + juce::String (workerJoinMs / 1000)
         + " s after the project was closed"
         + (exportThread.isThreadRunning() ? " (the export's render)"
            : runThread.isThreadRunning() || soundFactory == nullptr || ! soundFactory->isRunning() ? " (the engineer's)"
                                                                                                    : " (the sound render)")
         + "; the project is set aside, not freed";
}

void DawComponent::setAsideUnderWorker()
{
    if (frontProject == this)
        frontProject = nullptr;

    stopTimer();
    rescuesave::remove (this);
    agentglow::Registry::global().forgetScope (this);

    closeOwnedWindows();
    setVisible (false);

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    const auto message = setAsideMessage();
    std::fprintf (stderr, "[daw] %s\n", message.toRawUTF8());
    std::fflush (stderr);
    juce::Logger::writeToLog (message);
}

bool DawComponent::retire (std::unique_ptr<DawComponent>& slot)
{
    if (slot == nullptr)
        return true;

    if (slot->stopWorkers (workerJoinMs))
    {
        slot->brain.stopping.store (false, std::memory_order_release);
        slot.reset();
        return true;
    }

    // A worker is still inside: keep the window in memory for good rather than free it under the thread.
    slot->setAsideUnderWorker();
    abandoned().push_back (slot.release());
    return false;
}

int DawComponent::settleAbandonedAtExit()
{
    int settled = 0;

    for (auto* w : abandoned())
    {
        if (w == nullptr)
            continue;

        // Its plug-ins do not count as live at the next start.
        dawguard::g_livePluginRegistry.remove (w->pedalKey);
        dawguard::g_livePluginRegistry.flush (dawguard::defaultPaths());
        w->engine.getPropertyStorage().getPropertiesFile().saveIfNeeded();
        ++settled;
    }

    return settled;
}
