#pragma once

#include <juce_core/juce_core.h>

class DawComponent;

/** The session window's worker threads. */
namespace dawwindow
{
    /** A worker thread of the window; started with its first job. */
    class WorkerThread : public juce::Thread
    {
    public:
        using juce::Thread::Thread;
        void run() override;
        juce::WaitableEvent wake;
    };
}
