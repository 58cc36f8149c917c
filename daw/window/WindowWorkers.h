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

    /** The export thread "daw-export": started anew for each export or measure, it runs
        doExport once (daw/export/ExportRun.cpp). */
    class ExportThread : public WorkerThread
    {
    public:
        explicit ExportThread (DawComponent& w) : WorkerThread ("daw-export"), window (w) {}
        void run() override;

    private:
        DawComponent& window;
    };
}
