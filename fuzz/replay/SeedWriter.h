#pragma once

#include <juce_core/juce_core.h>

namespace fuzzseeds
{
    /** Writes the seed corpora below the folder (one folder per entry, as fuzz/corpus holds
        them), each made by the program's own writers where it has one: saved edits, presets,
        settings, messages, audio files. Answers the number of files written; 0 on failure. */
    int writeSeeds (const juce::File& corpus);
}
