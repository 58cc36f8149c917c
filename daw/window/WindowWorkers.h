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

    /** The errand thread "daw-agent-run": started anew for each errand, it runs the
        dispatcher once, then settles the chat's open tool rows and drains asynchronous
        chat answers (daw/agent/DawComponentErrands.cpp). */
    class RunThread : public WorkerThread
    {
    public:
        explicit RunThread (DawComponent& w) : WorkerThread ("daw-agent-run"), window (w) {}
        void run() override;

    private:
        DawComponent& window;
    };
}
