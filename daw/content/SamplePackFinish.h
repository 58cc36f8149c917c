#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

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

    /** finishPack up to its archive: everything but the archive, on the message thread (it
        reads only the files' headers). With `zip` and no problem, `archiveOwed` is set and the
        reply still lacks "zip": writePackArchive and then archiveWritten finish it. */
    juce::String finishPackBeforeArchive (const juce::File& packFolder, bool zip, juce::var& reply, bool& archiveOwed);

    /** What a running archive is told and asked: `progress` (files written, files in all),
        called on the writing thread as each file begins and once at the end; `cancel`,
        read before every write. Either may be empty. */
    struct ArchiveWatch
    {
        std::function<void (int done, int total)> progress;
        const std::atomic<bool>* cancel = nullptr;
    };

    /** Writes "<pack>.zip" beside the pack folder through a hidden temporary file and puts it
        in place of the old one; any thread, no other store call. Empty when written, else
        "could not write " and the archive's path (the old archive left whole, as after a
        cancel). */
    juce::String writePackArchive (const juce::File& packFolder, const ArchiveWatch& watch);

    /** The archive's end of pack.finish, on the message thread: "zip" in the reply and the
        pack listing rescanned. */
    void archiveWritten (const juce::File& packFolder, juce::var& reply);

    /** The archive of a pack: "<pack>.zip" beside its folder. */
    juce::File archiveOf (const juce::File& packFolder);

    /** For tests: the largest file and archive (in bytes, below 4 GiB in the program) and the
        most entries (65535) an archive may hold; 0 puts a limit back to the program's. */
    void setArchiveLimitsForTesting (juce::int64 mostBytes, int mostEntries);

    /** For tests: called on the writing thread as each file of an archive begins (its index),
        so that a test can hold the writer there; empty for none. */
    void setArchiveGateForTesting (std::function<void (int begun)> gate);
}
