// The pack archives written off the message thread: a queue, one thread, and the posts that
// carry a job's progress and end back to the window while it lives.
#include "daw/content/PackArchiveJobs.h"

#include "daw/content/SamplePackFinish.h"

namespace samplepacks
{
// One thread writes the queued archives in the order they were added; it starts with the first job
// and then sleeps on wake between jobs.
class ArchiveJobs::Worker : public juce::Thread
{
public:
    explicit Worker (std::shared_ptr<std::atomic<bool>> owner) : juce::Thread ("pack archive"), alive (std::move (owner)) {}

    ~Worker() override
    {
        // The exit flags go up before wake, or the thread could wake, see no reason to leave and
        // wait again. stopThread (-1) then waits for as long as it takes; jobs still queued are
        // dropped without a done call.
        cancel = true;
        signalThreadShouldExit();
        wake.signal();
        stopThread (-1);
    }

    void add (Job job)
    {
        {
            const juce::ScopedLock sl (lock);
            jobs.push_back (std::move (job));
        }

        if (! isThreadRunning())
            startThread (juce::Thread::Priority::low);

        wake.signal();
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            Job job;
            bool got = false;

            {
                // Held just to take a job, so add is not blocked while an archive is written.
                const juce::ScopedLock sl (lock);

                if (! jobs.empty())
                {
                    job = std::move (jobs.front());
                    jobs.pop_front();
                    got = true;
                }
            }

            if (! got)
            {
                wake.wait (-1);
                continue;
            }

            ArchiveWatch watch;
            watch.cancel = &cancel;
            watch.progress = [this, progress = job.progress] (int done, int total)
            {
                if (progress != nullptr)
                    post ([progress, done, total] { progress (done, total); });
            };

            const auto error = writePackArchive (job.folder, watch);

            if (cancel)
                return;

            post ([done = job.done, error] { if (done != nullptr) done (error); });
        }
    }

private:
    /** Runs f on the message thread unless the writer has gone by then. */
    void post (std::function<void()> f)
    {
        // The flag is tested on the message thread when the call runs. owner is a shared copy, so
        // the test works after ArchiveJobs has gone.
        juce::MessageManager::callAsync ([owner = alive, f = std::move (f)]
        {
            if (owner->load())
                f();
        });
    }

    std::shared_ptr<std::atomic<bool>> alive;
    std::atomic<bool> cancel { false };
    juce::CriticalSection lock;
    juce::WaitableEvent wake;
    std::deque<Job> jobs;
};

ArchiveJobs::ArchiveJobs() : alive (std::make_shared<std::atomic<bool>> (true))
{
    worker = std::make_unique<Worker> (alive);
}

ArchiveJobs::~ArchiveJobs()
{
    // Lowered first, so calls already posted do nothing once the worker has shut down.
    alive->store (false);
    worker.reset();
}

void ArchiveJobs::write (const juce::File& packFolder, Progress progress, Done done)
{
    ++queued;
    worker->add ({ packFolder, std::move (progress),
                   [this, done = std::move (done)] (const juce::String& error)
                   {
                       // This runs on the message thread before the caller's done, which therefore
                       // sees a count without its own job.
                       --queued;

                       if (done != nullptr)
                           done (error);
                   } });
}
}
