#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace samplepacks
{
    /** The session's writer of pack archives (dawcore::BackgroundSounds): pack.finish checks
        and stamps the pack on the message thread, and the archive, which reads and compresses
        every file of the pack, is written here on a thread of its own, one archive at a time in
        the order asked. Its
        progress and its end come back on the message thread; none comes after the writer is
        destroyed, which cancels what is running (the old archive then stays whole) and drops
        what waits. */
    class ArchiveJobs
    {
    public:
        /** On the message thread: files written so far and files in all. */
        using Progress = std::function<void (int done, int total)>;
        /** On the message thread: empty when the archive is in place, else why not. */
        using Done = std::function<void (const juce::String& error)>;

        ArchiveJobs();
        ~ArchiveJobs();

        /** Queues the archive of the pack folder. Message thread. */
        void write (const juce::File& packFolder, Progress progress, Done done);

        /** Archives queued or being written. Message thread. */
        int pending() const noexcept { return queued; }

    private:
        struct Job
        {
            juce::File folder;
            Progress progress;
            Done done;
        };

        class Worker;
        std::unique_ptr<Worker> worker;
        std::shared_ptr<std::atomic<bool>> alive;
        int queued = 0;

        JUCE_DECLARE_NON_COPYABLE (ArchiveJobs)
    };
}
