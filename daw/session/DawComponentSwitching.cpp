#include "daw/window/DawComponent.h"

#include "daw/plugins/PluginGuard.h"

bool DawComponent::stopWorkers (int joinMs)
{
    bool allStopped = true;

    for (WorkerThread* worker : { static_cast<WorkerThread*> (&runThread), static_cast<WorkerThread*> (&exportThread) })
    {
        if (! worker->isThreadRunning())
            continue;

        if (worker == &runThread)
        {
            brain.cancelRun();
            brain.stopping.store (1, std::memory_order_release);
        }

        worker->signalThreadShouldExit();
        worker->wake.signal();
        // Only wait: juce::Thread::stopThread kills a thread that outlives the wait, and a
        // thread cancelled inside the window's code aborts the whole process.
        allStopped = worker->waitForThreadToExit (joinMs) && allStopped;
    }

    return allStopped;
}

void DawComponent::setAsideUnderWorker()
{
    stopTimer();
    setVisible (false);

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    if (frontProject == this)
        frontProject = nullptr;

    abandoned().push_back (this);
}

bool DawComponent::retire (std::unique_ptr<DawComponent>& slot)
{
    if (slot == nullptr)
        return true;

    if (slot->stopWorkers (workerJoinMs))
    {
        slot.reset();
        return true;
    }

    // A worker is still inside: keep the window in memory for good rather than free it under the thread.
    auto* window = slot.release();
    window->setAsideUnderWorker();
    return false;
}

int DawComponent::settleAbandonedAtExit()
{
    int settled = 0;

    for (auto* w : abandoned())
    {
        if (w == nullptr)
            continue;

        dawguard::g_livePluginRegistry.remove (w->pedalKey);
        dawguard::g_livePluginRegistry.flush (dawguard::defaultPaths());
        w->engine.getPropertyStorage().flushSettingsToDisk();
        ++settled;
    }

    return settled;
}
