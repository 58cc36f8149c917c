#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>

namespace dawsession
{
    /** Writes an edit's temporary version (what recovery offers after a crash) off the
        message thread, so that neither the window nor a running errand waits for the disk.
        The session window hands it a copy of the edit's state taken on the message thread;
        the writer turns the copy into the edit file's text and writes it whole (through a
        hidden file beside it), unless that text equals the saved edit file byte for byte:
        then no temporary version is left at all, since there is nothing to recover. A copy
        handed over while an earlier one waits replaces it. */
    class TempVersionWriter : private juce::Thread
    {
    public:
        enum class Outcome { written, sameAsSaved, failed };

        struct Job
        {
            juce::ValueTree state;          // a copy no one else changes
            juce::File target, savedFile;   // the temporary version, and the edit file
            juce::int64 version = 0;        // the edit version the copy holds
            int generation = 0;             // the window's count of saves when it was taken
        };

        /** Told of each finished job on the writer's thread. */
        using Landed = std::function<void (const Job&, Outcome)>;

        explicit TempVersionWriter (Landed onLanded);
        /** Waits for a write that has begun; one not begun is dropped. */
        ~TempVersionWriter() override;

        void post (Job job);

        /** Drops a job not yet begun (when asked) and waits up to the time for the one being
            written; true when nothing is left running. */
        bool settle (int timeoutMs, bool dropWaiting);

        /** One job's write, on the calling thread. */
        static Outcome write (const Job& job);

    private:
        void run() override;

        Landed landed;
        juce::CriticalSection lock;
        std::optional<Job> waiting;
        bool writing = false;
        juce::WaitableEvent wake, idle { true };
    };
}
