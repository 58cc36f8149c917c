// Retiring a project window: its session's worker threads are stopped within a limit
// (dawcore::closing::stopWorkers) and the window destroyed; a window whose worker will not stop is set aside instead (hidden, disconnected,
// never freed) and settled when the process ends.
#include "daw/window/DawComponent.h"

#include "daw/agent/AgentGlow.h"
#include "daw/core/project/Closing.h"
#include "daw/plugins/PluginGuard.h"

#include <algorithm>
#include <cstdio>

bool DawComponent::stopWorkers (int joinMs, int factoryJoinMs)
{
    return dawcore::closing::stopWorkers (*session, joinMs, factoryJoinMs);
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
