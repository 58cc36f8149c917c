#pragma once

#include <juce_core/juce_core.h>

/** The project lock ".quorvel.lock": the decimal process id of the copy of the program
    that holds the project. */
namespace dawsession
{
    /** The process id of another live copy of this program that holds the lock, else 0.
        Dead ids, this process's own id, text that is not a number and ids now used by a
        program of another name do not count. */
    int liveForeignLockHolder (const juce::File& lockFile);
}
