#include "daw/window/DawComponent.h"

void DawComponent::flushCoeditsNow (int budgetMs)
{
    int queued = 0, renames = 0;
    {
        const juce::ScopedLock sl (coeditLock);
        queued = coeditQueue.size();
    }
    {
        const juce::ScopedLock sl (renameLock);
        renames = pendingRenames.size();
    }

    if ((queued == 0 && renames == 0) || runThread.isThreadRunning()
         || ! brain.isConnected() || brain.hasDied())
        return;

    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) budgetMs;
    const juce::ScopedLock sl (coeditLock);

    while (! coeditQueue.isEmpty() && juce::Time::getMillisecondCounter() < until)
    {
        if (! brain.sendLine (coeditQueue[0]))
            break;
        coeditQueue.remove (0);
    }
}

void DawComponent::saveChatHistory (bool)
{
    // Chat sessions are written by the engineer panel; with no panel there is no transcript.
}

void DawComponent::parkUnheardCoedits()
{
    // Co-edits the brain never heard stay queued in memory; parking them on disk comes
    // with the project's side files.
}
