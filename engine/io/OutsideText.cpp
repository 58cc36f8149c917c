/*
 * Turns raw bytes from files, streams and the environment into juce::String text that holds no
 * malformed sequence, NUL or Unicode noncharacter. Bytes go first to checkOutsideText, which picks
 * UTF-16 or UTF-8 by the byte order mark, or straight to checkUtf8 where a mark has no special
 * meaning. Both decoders count bad sequences and either put U+FFFD in their place or stop at the
 * first one, as the MalformedText mode says. The file and stream readers add a size limit in front
 * of this and always decode in replace mode. No state is kept between calls.
 */
#include "OutsideText.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include <sys/stat.h>

namespace tracktion::engine
{
namespace
{
    constexpr const char replacementUtf8[] = "\xEF\xBF\xBD";

    inline bool isNoncharacter (uint32_t cp) noexcept
    {
        // The mask drops the lowest bit and the plane number, so the second test matches the last
        // two code points of each plane: U+FFFE and U+FFFF, but also U+1FFFF, as 0x1FFFF & 0xFFFE
        // is 0xFFFE.
        return (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
    }

    inline bool isContinuation (uint8_t b) noexcept   { return (b & 0xC0) == 0x80; }

    /** One UTF-8 sequence at p (p < end): its length when well formed and allowed, or 0 with
        `skip` set to the length of its longest well-formed prefix (at least 1), as Unicode's
        "maximal subpart" rule gives for the replacement of a bad sequence. */
    inline size_t sequenceAt (const uint8_t* p, const uint8_t* end, size_t& skip, bool noncharactersAllowed = false) noexcept
    {
        const auto b0 = p[0];
        // Stays at 1 for a bad first byte, so a caller that steps over the bad part by this amount
        // moves forward and its loop ends.
        skip = 1;

        // NUL is valid UTF-8 but is reported as bad here, whatever noncharactersAllowed says.
        if (b0 < 0x80)
            return b0 == 0 ? 0 : 1;

        size_t length = 0;
        // These bounds hold for the second byte only; later bytes need just be continuations.
        // Narrowing them is what rejects surrogates and overlong forms: in ED A0 80 the A0 is
        // above 0x9F, so the result is 0 with skip 1, and the two bytes left are then bad by
        // themselves, three replacements in all.
        uint8_t lo = 0x80, hi = 0xBF;

        if (b0 >= 0xC2 && b0 <= 0xDF)       length = 2;
        else if (b0 == 0xE0)                { length = 3; lo = 0xA0; }
        else if (b0 >= 0xE1 && b0 <= 0xEC)  length = 3;
        else if (b0 == 0xED)                { length = 3; hi = 0x9F; }   // no surrogates
        else if (b0 >= 0xEE && b0 <= 0xEF)  length = 3;
        else if (b0 == 0xF0)                { length = 4; lo = 0x90; }   // no overlong forms
        else if (b0 >= 0xF1 && b0 <= 0xF3)  length = 4;
        else if (b0 == 0xF4)                { length = 4; hi = 0x8F; }   // nothing past U+10FFFF
        else
            return 0;

        const auto available = (size_t) (end - p);

        if (available < 2 || p[1] < lo || p[1] > hi)
            return 0;
        skip = 2;

        for (size_t i = 2; i < length; ++i)
        {
            if (i >= available || ! isContinuation (p[i]))
                return 0;
            // Grows with each byte that fits, so a cut sequence is replaced as one unit: E2 82 41
            // fails at 41 with skip 2, giving one U+FFFD, and 41 is then read afresh as "A".
            skip = i + 1;
        }

        uint32_t cp = 0;
        if (length == 2)       cp = ((uint32_t) (b0 & 0x1F) << 6) | (p[1] & 0x3F);
        else if (length == 3)  cp = ((uint32_t) (b0 & 0x0F) << 12) | ((uint32_t) (p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        else                   cp = ((uint32_t) (b0 & 0x07) << 18) | ((uint32_t) (p[1] & 0x3F) << 12)
                                    | ((uint32_t) (p[2] & 0x3F) << 6) | (p[3] & 0x3F);

        // By now skip equals the full length, so a rejected noncharacter becomes a single
        // replacement and not one for each byte.
        if (! noncharactersAllowed && isNoncharacter (cp))
            return 0;

        return length;
    }

    // Does no checking of its own: cp must be a scalar value up to U+10FFFF. checkUtf16 ensures
    // this by pairing or rejecting surrogates before it calls.
    void appendUtf8 (std::string& out, uint32_t cp)
    {
        if (cp < 0x80)
        {
            out.push_back ((char) cp);
        }
        else if (cp < 0x800)
        {
            out.push_back ((char) (0xC0 | (cp >> 6)));
            out.push_back ((char) (0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            out.push_back ((char) (0xE0 | (cp >> 12)));
            out.push_back ((char) (0x80 | ((cp >> 6) & 0x3F)));
            out.push_back ((char) (0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back ((char) (0xF0 | (cp >> 18)));
            out.push_back ((char) (0x80 | ((cp >> 12) & 0x3F)));
            out.push_back ((char) (0x80 | ((cp >> 6) & 0x3F)));
            out.push_back ((char) (0x80 | (cp & 0x3F)));
        }
    }

    // Needs bytes that have passed the checks above, since juce::CharPointer_UTF8 decodes without
    // validating and a NUL would end the string early.
    juce::String stringOfCleanUtf8 (const char* p, size_t n)
    {
        if (n == 0)
            return {};
        return juce::String (juce::CharPointer_UTF8 (p), juce::CharPointer_UTF8 (p + n));
    }

    // Expects p just past the byte order mark. In refuse mode it returns at the first bad unit
    // with empty text and a count of 1; in replace mode the count covers the whole input.
    OutsideTextResult checkUtf16 (const uint8_t* p, size_t n, bool bigEndian, MalformedText mode)
    {
        OutsideTextResult result;
        std::string out;
        // A two-byte unit becomes at most three bytes of UTF-8, and a four-byte surrogate pair
        // becomes four, so half as much again holds all whole units.
        out.reserve (n + n / 2);

        const auto unitAt = [&] (size_t i) -> uint32_t
        {
            return bigEndian ? (uint32_t) ((p[i] << 8) | p[i + 1]) : (uint32_t) ((p[i + 1] << 8) | p[i]);
        };

        size_t i = 0;
        while (i + 1 < n)
        {
            auto unit = unitAt (i);
            uint32_t cp = 0;
            // Stays 2 for an unpaired surrogate, so the unit after it is still decoded by itself:
            // D83D 0041 gives U+FFFD and then "A".
            size_t used = 2;
            bool good = true;

            if (unit >= 0xD800 && unit <= 0xDBFF)
            {
                if (i + 3 < n && unitAt (i + 2) >= 0xDC00 && unitAt (i + 2) <= 0xDFFF)
                {
                    // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    cp = 0x10000 + ((unit - 0xD800) << 10) + (unitAt (i + 2) - 0xDC00);
                    used = 4;
                }
                else
                {
                    good = false;
                }
            }
            else if (unit >= 0xDC00 && unit <= 0xDFFF)
            {
                good = false;
            }
            else
            {
                cp = unit;
            }

            if (good && (cp == 0 || isNoncharacter (cp)))
                good = false;

            if (good)
            {
                appendUtf8 (out, cp);
            }
            else
            {
                ++result.badSequences;
                if (mode == MalformedText::refuse)
                {
                    result.refused = true;
                    return result;
                }
                out.append (replacementUtf8);
            }

            i += used;
        }

        if (i < n)   // an odd byte left over
        {
            ++result.badSequences;
            if (mode == MalformedText::refuse)
            {
                result.refused = true;
                return result;
            }
            out.append (replacementUtf8);
        }

        result.text = stringOfCleanUtf8 (out.data(), out.size());
        return result;
    }
}

namespace
{
    /** The UTF-8 part of checkOutsideText: no byte order mark is looked for. */
    OutsideTextResult checkUtf8 (const uint8_t* p, size_t numBytes, MalformedText mode);
}

// True when checkOutsideText would keep the bytes as they are, its size limit aside. A leading
// UTF-8 byte order mark therefore makes the answer false although it is well formed, because that
// function strips it. Empty input is clean.
bool isCleanUtf8 (const void* data, size_t numBytes) noexcept
{
    auto p = static_cast<const uint8_t*> (data);
    const auto end = p + numBytes;

    if (numBytes >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return false;

    while (p < end)
    {
        // Runs of plain ASCII (no NUL) go eight bytes at a time.
        while (end - p >= 8)
        {
            uint64_t word;
            // Copied because p can stand at any alignment after a multi-byte sequence.
            std::memcpy (&word, p, 8);
            const auto hasHigh = (word & 0x8080808080808080ull) != 0;
            // Subtracting 1 from a zero byte borrows and sets its top bit, while ~word masks out
            // bytes whose top bit was set already. Both tests ask only whether such a byte exists,
            // so the machine's byte order does not matter.
            const auto hasZero = ((word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull) != 0;
            if (hasHigh || hasZero)
                break;
            p += 8;
        }

        // The word loop can end exactly at the end, as with 16 ASCII bytes, and sequenceAt must
        // have at least one byte to read.
        if (p >= end)
            break;

        size_t skip = 0;
        const auto length = sequenceAt (p, end, skip);
        if (length == 0)
            return false;
        p += length;
    }

    return true;
}

// Looser than isCleanUtf8: noncharacters and a leading byte order mark pass. NUL still fails, as
// it misses the ASCII shortcut and sequenceAt rejects it.
bool isWellFormedUtf8 (const void* data, size_t numBytes) noexcept
{
    auto p = static_cast<const uint8_t*> (data);
    const auto end = p + numBytes;

    while (p < end)
    {
        if (*p != 0 && *p < 0x80)
        {
            ++p;
            continue;
        }

        size_t skip = 0;
        const auto length = sequenceAt (p, end, skip, true);
        if (length == 0)
            return false;
        p += length;
    }

    return true;
}

OutsideTextResult checkOutsideText (const void* data, size_t numBytes, MalformedText mode)
{
    auto p = static_cast<const uint8_t*> (data);

    if (p == nullptr || numBytes == 0)
        return {};

    // juce::String counts its bytes in an int.
    if (numBytes >= (size_t) std::numeric_limits<int>::max() / 2)
    {
        // Refused in replace mode too, so callers that take only the text get an empty string.
        OutsideTextResult tooLarge;
        tooLarge.refused = true;
        tooLarge.badSequences = 1;
        return tooLarge;
    }

    // Neither FF nor FE can occur in UTF-8, so these marks cannot be mistaken for the start of
    // UTF-8 text.
    if (numBytes >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        return checkUtf16 (p + 2, numBytes - 2, false, mode);
    if (numBytes >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        return checkUtf16 (p + 2, numBytes - 2, true, mode);

    if (numBytes >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
    {
        p += 3;
        numBytes -= 3;
    }

    return checkUtf8 (p, numBytes, mode);
}

// Looks for no byte order mark: FF FE at the start becomes two replacements, and EF BB BF stays in
// the text as U+FEFF. The size limit is repeated here because this path goes round
// checkOutsideText.
juce::String textFromOutsideUtf8 (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes >= (size_t) std::numeric_limits<int>::max() / 2)
        return {};

    return checkUtf8 (static_cast<const uint8_t*> (data), numBytes, MalformedText::replace).text;
}

juce::String textFromOutsideUtf8 (std::string_view bytes)
{
    return textFromOutsideUtf8 (bytes.data(), bytes.size());
}

namespace
{
OutsideTextResult checkUtf8 (const uint8_t* p, size_t numBytes, MalformedText mode)
{
    OutsideTextResult result;

    // Clean input, the usual quick case, becomes a string straight from the caller's bytes without
    // the intermediate copy.
    if (isCleanUtf8 (p, numBytes))
    {
        result.text = stringOfCleanUtf8 (reinterpret_cast<const char*> (p), numBytes);
        return result;
    }

    std::string out;
    out.reserve (numBytes + 16);
    const auto end = p + numBytes;
    // Start of the good bytes not yet copied. They are appended as one run when a bad sequence or
    // the end is met: 61 FF 62 appends "a", U+FFFD, then "b".
    auto runStart = p;

    while (p < end)
    {
        size_t skip = 0;
        const auto length = sequenceAt (p, end, skip);

        if (length > 0)
        {
            p += length;
            continue;
        }

        ++result.badSequences;
        if (mode == MalformedText::refuse)
        {
            result.refused = true;
            return result;
        }

        out.append (reinterpret_cast<const char*> (runStart), (size_t) (p - runStart));
        out.append (replacementUtf8);
        p += skip;
        runStart = p;
    }

    out.append (reinterpret_cast<const char*> (runStart), (size_t) (end - runStart));
    result.text = stringOfCleanUtf8 (out.data(), out.size());
    return result;
}
}

juce::String textFromOutside (const void* data, size_t numBytes)
{
    return checkOutsideText (data, numBytes, MalformedText::replace).text;
}

juce::String textFromOutside (std::string_view bytes)
{
    return textFromOutside (bytes.data(), bytes.size());
}

juce::String textFromOutside (const juce::MemoryBlock& bytes)
{
    return textFromOutside (bytes.getData(), bytes.getSize());
}

// Empty or null input succeeds with an empty string, so the return value alone tells a refusal
// from empty text.
bool textFromOutsideStrict (const void* data, size_t numBytes, juce::String& result)
{
    auto checked = checkOutsideText (data, numBytes, MalformedText::refuse);
    result = checked.refused ? juce::String() : std::move (checked.text);
    return ! checked.refused;
}

bool readOutsideStream (juce::InputStream& stream, juce::String& result, int64_t maxBytes)
{
    result = {};
    juce::MemoryBlock bytes;
    constexpr size_t chunk = 64 * 1024;
    int64_t total = 0;

    for (;;)
    {
        const auto want = (int64_t) chunk;
        const auto before = bytes.getSize();
        // Grows by a full chunk before each read and is trimmed to the bytes received after it, so
        // the block never keeps unread space that would be decoded as text.
        bytes.setSize (before + chunk, false);
        const auto got = stream.read (static_cast<char*> (bytes.getData()) + before, (int) want);
        if (got <= 0)
        {
            bytes.setSize (before, false);
            break;
        }
        bytes.setSize (before + (size_t) got, false);
        total += got;
        // Exactly maxBytes is accepted. The test follows the read, so up to one chunk beyond the
        // limit may have been taken from the stream; result is still empty then.
        if (total > maxBytes)
            return false;
    }

    result = textFromOutside (bytes);
    return true;
}

bool readOutsideFile (const juce::File& file, juce::String& result, int64_t maxBytes)
{
    result = {};

    if (! file.existsAsFile())
        return false;

    // Only regular files: a FIFO or a device would never end.
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    // Turns a large file away before it is opened; readOutsideStream counts again, which covers a
    // file that grows meanwhile.
    if ((int64_t) info.st_size > maxBytes)
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    return readOutsideStream (in, result, maxBytes);
}

// A failed read and an empty file both give an empty string; use readOutsideFile to tell them
// apart.
juce::String outsideFileText (const juce::File& file, int64_t maxBytes)
{
    juce::String text;
    return readOutsideFile (file, text, maxBytes) ? text : juce::String();
}

juce::String outsideStreamText (juce::InputStream& stream, int64_t maxBytes)
{
    juce::String text;
    return readOutsideStream (stream, text, maxBytes) ? text : juce::String();
}

juce::String environmentText (const juce::String& name, const juce::String& fallback)
{
    const auto* value = std::getenv (name.toRawUTF8());
    // The fallback stands in only for an unset variable; one set to nothing gives an empty string.
    return value != nullptr ? textFromOutsideUtf8 (value, std::strlen (value)) : fallback;
}
}
