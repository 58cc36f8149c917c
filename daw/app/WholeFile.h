#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** Whole-file writes: the new content replaces the old completely, or the old file stays
    as it was — also across a system crash or power loss. Every settings, state and side
    file the program writes itself goes through here, and through the engine's one file
    replacer (engine/io/FileReplace.h). None creates missing folders; each may run on any
    thread, and when given `whyNot` leaves there what failed (empty on success). */
namespace wholefile
{
    /** Writes the text as UTF-8 (no byte-order mark) with the given line ending, "\r\n"
        or "\n". With "\r\n" every lone line feed becomes a pair (existing pairs stay
        single); with "\n" every carriage return is dropped. True when the new content
        is in place. */
    bool write (const juce::File& target, const juce::String& text, const char* lineEnding,
                juce::String* whyNot = nullptr);

    /** The same, for a file only its owner may read: it is made with mode 0600 from the
        start, so it never holds the content with a wider mode. */
    bool writePrivate (const juce::File& target, const juce::String& text, const char* lineEnding,
                       juce::String* whyNot = nullptr);

    /** Writes the bytes as they are; size 0 leaves an empty file. */
    bool writeData (const juce::File& target, const void* data, size_t size, juce::String* whyNot = nullptr);

    /** Blocks of bytes that make one file together, in their order. */
    using Pieces = std::vector<std::shared_ptr<const juce::MemoryBlock>>;
    /** Writes the pieces one after another as the file's bytes. */
    bool writeData (const juce::File& target, const Pieces& pieces, juce::String* whyNot = nullptr);

    /** How a damaged file was kept aside. */
    enum class Kept { no, moved, copied };

    /** Keeps a file that could not be read under another name beside it, byte for byte, so
        that nothing the program writes later replaces it: moved there, or copied when the
        move fails. Nothing is done when `aside` already exists (another kept file). */
    Kept keepAside (const juce::File& file, const juce::File& aside);

    /** The sibling name a damaged file is kept under: its name without extension,
        ".corrupt-", the stamp and its extension ("prefs.json" -> "prefs.corrupt-<stamp>.json"). */
    juce::File corruptSibling (const juce::File& file, const juce::String& stamp);
}
