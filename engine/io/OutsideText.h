#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/** The one way bytes from outside the program (sockets, files, pipes, datagrams, archives,
    other processes) become a juce::String.

    JUCE's string code trusts that what it holds is well-formed UTF-8: a stray continuation
    byte, a lead byte whose sequence runs past the end of the text, an overlong form or an
    encoded surrogate make it read past its buffer or see characters that are not there (it
    reads 0xBC as '<' and 0xAF as '/'). So nothing from outside is handed to the framework
    before it has been checked here: each malformed sequence, overlong form, surrogate, code
    point past U+10FFFF, noncharacter and NUL byte is either replaced by U+FFFD or makes the
    whole text refused.

    A leading byte order mark is dropped; text that starts with a UTF-16 byte order mark is
    decoded as UTF-16 under the same rules (unpaired surrogates are malformed). */
namespace tracktion::engine
{
    enum class MalformedText
    {
        replace,   ///< each bad sequence becomes U+FFFD
        refuse     ///< any bad sequence fails the whole text
    };

    /** How a text from outside measured up: how many sequences were bad (replaced, or the
        reason it was refused). */
    struct OutsideTextResult
    {
        juce::String text;
        size_t badSequences = 0;
        bool refused = false;
    };

    /** Checks and converts; see the namespace's note. */
    OutsideTextResult checkOutsideText (const void* data, size_t numBytes, MalformedText mode);

    /** The bytes as text with every bad sequence replaced by U+FFFD. */
    juce::String textFromOutside (const void* data, size_t numBytes);
    juce::String textFromOutside (std::string_view bytes);
    juce::String textFromOutside (const juce::MemoryBlock& bytes);

    /** The bytes as UTF-8 text with every bad sequence replaced by U+FFFD, with no byte
        order mark looked for: for a name, a line or a piece of a longer text, where a leading
        U+FEFF is a character of the text and 0xFF 0xFE are two bad bytes. */
    juce::String textFromOutsideUtf8 (const void* data, size_t numBytes);
    juce::String textFromOutsideUtf8 (std::string_view bytes);

    /** The bytes as text, or false (and `result` left empty) when any sequence is bad. */
    bool textFromOutsideStrict (const void* data, size_t numBytes, juce::String& result);

    /** Whether the bytes are well-formed UTF-8 (no malformed or overlong sequence, no
        surrogate, nothing past U+10FFFF, no NUL), noncharacters and a byte order mark
        allowed: what the framework's string code may be handed as it stands. */
    bool isWellFormedUtf8 (const void* data, size_t numBytes) noexcept;

    /** Whether the bytes are well-formed UTF-8 that textFromOutside would keep unchanged
        (no NUL, no noncharacter, no byte order mark at the start). */
    bool isCleanUtf8 (const void* data, size_t numBytes) noexcept;

    /** A whole file as checked text (bad sequences replaced), or false when it cannot be read
        or is larger than maxBytes. */
    bool readOutsideFile (const juce::File& file, juce::String& result,
                          int64_t maxBytes = (int64_t) 256 * 1024 * 1024);

    /** The rest of a stream as checked text, reading at most maxBytes (false when it held
        more, with `result` left empty). */
    bool readOutsideStream (juce::InputStream& stream, juce::String& result,
                            int64_t maxBytes = (int64_t) 256 * 1024 * 1024);

    /** Sizes past which a file the program reads as text is taken as damaged and left unread. */
    struct OutsideTextLimits
    {
        static constexpr int64_t markerFile   = 64 * 1024;                  ///< a lock, version, marker, command or address file
        static constexpr int64_t settingsFile = 16 * 1024 * 1024;           ///< settings, state, index, manifest and preset files
        static constexpr int64_t logFile      = 64 * 1024 * 1024;           ///< a log, a report or a chat transcript
        static constexpr int64_t editFile     = (int64_t) 256 * 1024 * 1024; ///< an edit, as its reader bounds it
    };

    /** A whole file as checked text, or empty text when it cannot be read or is larger than
        maxBytes (as juce::File::loadFileAsString gives for a missing file). */
    juce::String outsideFileText (const juce::File& file, int64_t maxBytes);

    /** The rest of a stream as checked text, or empty text when it held more than maxBytes. */
    juce::String outsideStreamText (juce::InputStream& stream, int64_t maxBytes);

    /** An environment variable's value as checked text, or `fallback` when it is not set. */
    juce::String environmentText (const juce::String& name, const juce::String& fallback = {});
}
