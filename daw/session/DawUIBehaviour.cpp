#include "DawUIBehaviour.h"

#include <juce_events/juce_events.h>

namespace dawsession
{

namespace daw_ui_behaviour_detail
{
    /** Runs slices of a job until it finishes or the thread is asked to stop. */
    class TaskThread : public juce::Thread
    {
    public:
        explicit TaskThread (tracktion::engine::ThreadPoolJobWithProgress& j) : juce::Thread ("daw-task"), job (j) {}

        void run() override
        {
            while (! threadShouldExit())
                if (job.runJob() != juce::ThreadPoolJob::jobNeedsRunningAgain)
                    break;
        }

    private:
        tracktion::engine::ThreadPoolJobWithProgress& job;
    };

    constexpr int loopSliceMs = 10;
    constexpr int stopWaitMs = 10000;
}

void DawUIBehaviour::showWarningMessage (const juce::String& message)
{
    if (onWarning != nullptr)
        onWarning (message);
    else
        UIBehaviour::showWarningMessage (message);
}

void DawUIBehaviour::runTaskWithProgressBar (tracktion::engine::ThreadPoolJobWithProgress& job)
{
    using namespace daw_ui_behaviour_detail;

    auto thread = std::make_unique<TaskThread> (job);
    thread->startThread();
    bool cancelled = false;

    auto* mm = juce::MessageManager::getInstance();

    while (thread->isThreadRunning() && mm->runDispatchLoopUntil (loopSliceMs))
    {
        if (cancelled || onTaskProgress == nullptr)
            continue;

        if (onTaskProgress (job.getCurrentTaskProgress()))
        {
            cancelled = true;
            job.signalJobShouldExit();
        }
    }

    if (! cancelled)
        job.signalJobShouldExit();

    thread->signalThreadShouldExit();

    if (! thread->waitForThreadToExit (stopWaitMs))
    {
        // The job still runs on the caller's object: killing the thread could leave its
        // locks held, and returning would free the job under it. Wait for it instead.
        juce::Logger::writeToLog ("daw-task: a job is slow to stop after being told to");
        thread->waitForThreadToExit (-1);
    }

    thread.reset();
}

} // namespace dawsession
