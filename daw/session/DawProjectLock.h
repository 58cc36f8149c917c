#pragma once

#include <juce_core/juce_core.h>

/** The project lock ".quorvel.lock": the decimal process id of the copy of the program
    that holds the project, then a space and that process's start time (clock ticks since
    boot), which tells it from a later process given the same id. Older copies wrote the id
    alone. */
namespace dawsession
{
    /** The process id of another live copy of this program that holds the lock, else 0.
        Dead ids, this process's own id, text that is not a number, ids now used by a
        program of another name, by a thread rather than a process, or by a process started
        later than the one the lock names, and a holder that ended but is not reaped yet (a
        zombie) do not count. */
    int liveForeignLockHolder (const juce::File& lockFile);

    /** What this process writes into the lock: its id and its start time. */
    juce::String lockTextOfThisProcess();
}
