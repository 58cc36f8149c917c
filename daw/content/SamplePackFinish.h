#pragma once

#include <juce_core/juce_core.h>

namespace samplepacks
{
    /** pack.finish: checks every file the manifest names against what it says (on the disk,
        readable, 24-bit 44.1 kHz, its length, its channels, a loop exactly its beats), lists
        the pack's audio the manifest does not name, stamps the manifest finished when nothing
        is wrong (and takes the stamp away when something is), writes README.txt and, with
        `zip` and no problem, the archive "<pack>.zip" beside the pack folder. Empty when done,
        the reply then set ("ok" false with "problems" and "error" when problems were found);
        otherwise the message, and the reply is not set. Message thread. */
    juce::String finishPack (const juce::File& packFolder, bool zip, juce::var& reply);

    /** For tests: the largest file and archive (in bytes, below 4 GiB in the program) and the
        most entries (65535) an archive may hold; 0 puts a limit back to the program's. */
    void setArchiveLimitsForTesting (juce::int64 mostBytes, int mostEntries);
}
