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
    // Nothing is written into a scratch folder.
    if (isScratch())
        return;

    {
        const juce::ScopedLock sl (renameLock);

        if (! pendingRenames.isEmpty())
            dawsession::parkPendingRenames (getBrainFolder(), pendingRenames);
    }

    juce::StringArray queue;
    std::vector<dawsession::CoeditSent> sent;
    {
        const juce::ScopedLock sl (coeditLock);
        queue.swapWith (coeditQueue);
        sent.swap (coeditSent);
    }

    if (queue.isEmpty() || dawsession::parkOwedCoedits (getBrainFolder(), dawsession::coeditEntries (queue, sent)))
        return;

    // Not parked: they go back in front of whatever was queued meanwhile.
    const juce::ScopedLock sl (coeditLock);
    queue.addArray (coeditQueue);
    coeditQueue.swapWith (queue);
    sent.insert (sent.end(), coeditSent.begin(), coeditSent.end());
    coeditSent.swap (sent);
}
