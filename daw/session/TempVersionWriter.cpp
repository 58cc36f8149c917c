/*
 * Runs one background thread that writes the newest posted edit state to its temporary file. A job
 * passes from post through the single waiting slot to run, which calls write and then reports the
 * outcome through the callback. The lock guards the slot and the writing flag; wake tells the
 * thread of new work, and idle stays signalled while nothing is waiting or being written, which is
 * what settle waits for.
 */
#include "TempVersionWriter.h"
#include "engine/io/FileReplace.h"
#include "engine/io/XmlWriter.h"

dawsession::TempVersionWriter::TempVersionWriter (Landed onLanded)
    : juce::Thread ("daw-temp-version"), landed (std::move (onLanded))
{
    idle.signal();
    startThread();
}

dawsession::TempVersionWriter::~TempVersionWriter()
{
    {
        // The slot is emptied before the thread is told to exit, so at most the write in progress
        // is waited for, without a time limit.
        const juce::ScopedLock sl (lock);
        waiting.reset();
    }

    signalThreadShouldExit();
    wake.signal();
    stopThread (-1);
}

void dawsession::TempVersionWriter::post (Job job)
{
    {
        const juce::ScopedLock sl (lock);
        waiting = std::move (job);
        // Reset under the same lock that fills the slot, so settle cannot see a stale idle signal
        // beside a waiting job.
        idle.reset();
    }

    wake.signal();
}

bool dawsession::TempVersionWriter::settle (int timeoutMs, bool dropWaiting)
{
    {
        const juce::ScopedLock sl (lock);

        if (dropWaiting)
            waiting.reset();

        if (! writing && ! waiting.has_value())
            return true;
    }

    return idle.wait (timeoutMs);
}

dawsession::TempVersionWriter::Outcome dawsession::TempVersionWriter::write (const Job& job)
{
    auto xml = job.state.createXml();

    if (xml == nullptr || job.target == juce::File())
        return Outcome::failed;

    // The same text a save writes, so that it can be told apart from the saved file.
    juce::MemoryOutputStream text;
    tracktion::engine::xml::writeTo (*xml, text);

    // Sizes are compared first, so the saved file is loaded only when it could match.
    if (job.savedFile.existsAsFile() && job.savedFile.getSize() == (juce::int64) text.getDataSize())
    {
        juce::MemoryBlock saved;

        if (job.savedFile.loadFileAsData (saved) && saved.getSize() == text.getDataSize()
             && std::memcmp (saved.getData(), text.getData(), saved.getSize()) == 0)
        {
            // An older temporary version would be offered over the very state that is saved.
            job.target.deleteFile();
            return Outcome::sameAsSaved;
        }
    }

    // Written beside the target, checked, synced and moved over it, so a failed write never
    // leaves half a file.
    const auto outcome = tracktion::engine::filereplace::replaceWithData (job.target, text.getData(), text.getDataSize());
    return outcome.ok && job.target.getSize() > 0 ? Outcome::written : Outcome::failed;
}

void dawsession::TempVersionWriter::run()
{
    while (! threadShouldExit())
    {
        std::optional<Job> job;
        {
            const juce::ScopedLock sl (lock);
            job = std::exchange (waiting, std::nullopt);
            writing = job.has_value();

            if (! writing)
                idle.signal();
        }

        if (! job.has_value())
        {
            // A post between releasing the lock and this wait is not lost, because wake stays
            // signalled until a wait takes it.
            wake.wait (500);
            continue;
        }

        const auto outcome = write (*job);

        // Called without the lock and before writing is cleared, so the callback may post another
        // job, and settle does not report completion until it has returned.
        if (landed != nullptr)
            landed (*job, outcome);

        const juce::ScopedLock sl (lock);
        writing = false;

        if (! waiting.has_value())
            idle.signal();
    }

    const juce::ScopedLock sl (lock);
    writing = false;
    idle.signal();
}
