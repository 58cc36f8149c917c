/*
 * Turns the raw bytes of an HTTP request into text and numbers, and refuses what does not fit.
 * parseRequestHead fills a RequestHead, whose headers isChunked and bodyLengthOf then read to tell
 * how the body is delimited. ChunkedDecoder gathers a chunked body over several calls and is the
 * one part here that keeps state between them. Text is made in two ways: asciiText for bytes that
 * passed isTokenByte, and strictText, which can fail, for the rest. Forms and credentials are
 * split at their separators first and percent-decoded afterwards, so an encoded separator stays
 * data.
 */
#include "McpHttp.h"
#include "engine/io/OutsideText.h"

#include <algorithm>

namespace mcphttp
{
namespace
{
    // The largest size_t, which no index into the data reaches. Compare against it before doing
    // arithmetic: adding 2 would wrap round to 1.
    constexpr size_t kNotFound = std::string::npos;
    /** Hex digits of a chunk size: 15 keep the sum of sizes far from overflowing. */
    constexpr int kMaxChunkSizeDigits = 15;
    /** Digits of a Content-Length: 18 fit in an int64_t whatever they are. */
    constexpr int kMaxLengthDigits = 18;

    // The characters HTTP allows in a token. Blanks, ':', control bytes and bytes from 0x80 up
    // fail, which is why asciiText can take a checked range without a way to fail.
    bool isTokenByte (unsigned char c) noexcept
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return true;
        switch (c)
        {
            case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
            case '-': case '.': case '^': case '_': case '`': case '|': case '~':
                return true;
            default:
                return false;
        }
    }

    bool isBlank (unsigned char c) noexcept   { return c == ' ' || c == '\t'; }

    /** Where "\r\n" starts in [from, to), or kNotFound. */
    size_t findLineEnd (const char* data, size_t from, size_t to) noexcept
    {
        // Both bytes of the pair must lie before `to`, so a CR that is the last byte so far is not
        // reported. ChunkedDecoder::feed relies on this to wait for the LF.
        for (size_t i = from; i + 1 < to; ++i)
            if (data[i] == '\r' && data[i + 1] == '\n')
                return i;
        return kNotFound;
    }

    /** The range [from, to) without blanks at either end. */
    void trimBlanks (const char* data, size_t& from, size_t& to) noexcept
    {
        while (from < to && isBlank ((unsigned char) data[from]))
            ++from;
        // Stopping at `from` makes an all-blank range come out as from == to, the empty range.
        while (to > from && isBlank ((unsigned char) data[to - 1]))
            --to;
    }

    /** Bytes already checked to be ASCII tokens, as text. */
    juce::String asciiText (const char* data, size_t from, size_t to)
    {
        return tracktion::engine::textFromOutside (data + from, to - from);
    }

    // An empty range counts as valid text and is answered here, so textFromOutsideStrict is called
    // with at least one byte.
    bool strictText (const char* data, size_t size, juce::String& out)
    {
        if (size == 0)
        {
            out = {};
            return true;
        }
        return tracktion::engine::textFromOutsideStrict (data, size, out);
    }

    bool strictText (const std::string& bytes, juce::String& out)   { return strictText (bytes.data(), bytes.size(), out); }

    // Callers must test for the negative result before using the value. 'b' gives 98 - 97 + 10 =
    // 11.
    int hexValue (unsigned char c) noexcept
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    /** The request line "METHOD SP target SP version" (runs of spaces count as one; words
        past the third are ignored). */
    bool readRequestLine (const char* data, size_t end, RequestHead& head)
    {
        // Each row holds the start and end offsets of one word: "GET /a HTTP/1.1" gives 0-3, 4-6
        // and 7-15.
        size_t words[3][2] {};
        int count = 0;
        size_t i = 0;

        while (i < end && count < 3)
        {
            while (i < end && data[i] == ' ')
                ++i;
            if (i >= end)
                break;
            const auto start = i;
            while (i < end && data[i] != ' ')
                ++i;
            words[count][0] = start;
            words[count][1] = i;
            ++count;
        }

        if (count < 3)
            return false;

        for (size_t m = words[0][0]; m < words[0][1]; ++m)
            if (! isTokenByte ((unsigned char) data[m]))
                return false;

        // Set only after every check has passed, because an empty method tells the caller that the
        // request line was unusable.
        head.method = asciiText (data, words[0][0], words[0][1]).toUpperCase();
        return true;
    }

    // Walks to the second word again, so it must follow a successful readRequestLine, which proves
    // that the word exists and is not empty.
    bool readTarget (const char* data, size_t end, RequestHead& head)
    {
        size_t i = 0;
        while (i < end && data[i] == ' ')
            ++i;
        while (i < end && data[i] != ' ')
            ++i;
        while (i < end && data[i] == ' ')
            ++i;
        const auto start = i;
        while (i < end && data[i] != ' ')
            ++i;

        // Control bytes and DEL are refused here. Bytes from 0x80 up pass and are judged by
        // strictText below.
        for (auto t = start; t < i; ++t)
        {
            const auto c = (unsigned char) data[t];
            if (c < 0x21 || c == 0x7f)
                return false;
        }

        return strictText (data + start, i - start, head.target);
    }
}

Outcome parseRequestHead (const char* data, size_t size, RequestHead& head)
{
    // Clears what an earlier attempt left, so the same object can be passed again once more bytes
    // have come. The search for the blank line restarts at the first byte each time.
    head = RequestHead();

    auto refuse = [&head] (int status)
    {
        head.refusal = status;
        return Outcome::refused;
    };

    if (data == nullptr || size == 0)
        return Outcome::needMore;

    // The blank line must arrive within the head's limit.
    const auto scan = std::min (size, kMaxHeadBytes);
    size_t end = kNotFound;
    for (size_t i = 0; i + 3 < scan; ++i)
        if (data[i] == '\r' && data[i + 1] == '\n' && data[i + 2] == '\r' && data[i + 3] == '\n')
        {
            end = i;
            break;
        }

    // A head whose blank line ends exactly at byte 16384 is still accepted. With that many bytes
    // and no blank line, waiting for more cannot help.
    if (end == kNotFound)
        return size >= kMaxHeadBytes ? refuse (431) : Outcome::needMore;

    // Lines are [start, lineEnd) each ended by CR LF; the head's own ends at `end`.
    const auto lastLineEnd = end;
    // The extra 2 brings the CR LF at `end` into the range, so a head without header lines still
    // finds its line end, with firstEnd equal to end.
    auto firstEnd = findLineEnd (data, 0, lastLineEnd + 2);

    for (size_t i = 0; i < firstEnd; ++i)
        if (data[i] == '\r' || data[i] == '\n' || data[i] == '\0')
            return refuse (400);   // method left empty: nothing usable arrived

    if (! readRequestLine (data, firstEnd, head))
    {
        head.method = {};
        return refuse (400);
    }

    // The method is already filled in here, so this refusal and the later ones can be answered,
    // unlike the two above.
    if (! readTarget (data, firstEnd, head))
        return refuse (400);

    int lines = 0;
    // After the last header line `start` becomes end + 2 and the loop stops. With no header lines
    // it begins at that value and the body never runs.
    for (size_t start = firstEnd + 2; start < lastLineEnd + 2;)
    {
        auto lineEnd = findLineEnd (data, start, lastLineEnd + 2);
        if (lineEnd == kNotFound)
            lineEnd = lastLineEnd;   // cannot happen: the head ends with CR LF CR LF

        // Counted before the line is examined, so lines that are passed over use up the limit too.
        if (++lines > kMaxHeaderLines)
            return refuse (431);

        // A folded line (one starting with a blank) is obsolete and refused.
        if (lineEnd > start && isBlank ((unsigned char) data[start]))
            return refuse (400);

        // Only the first colon separates name from value: "Host: a:80" gives the value "a:80".
        size_t colon = kNotFound;
        for (auto i = start; i < lineEnd; ++i)
        {
            const auto c = (unsigned char) data[i];
            if (c == '\r' || c == '\n' || c == 0 || c == 0x7f || (c < 0x20 && c != '\t'))
                return refuse (400);
            if (c == ':' && colon == kNotFound)
                colon = i;
        }

        if (colon != kNotFound && colon > start)
        {
            auto nameFrom = start, nameTo = colon;
            trimBlanks (data, nameFrom, nameTo);
            if (nameFrom == nameTo)
                return refuse (400);
            for (auto i = nameFrom; i < nameTo; ++i)
                if (! isTokenByte ((unsigned char) data[i]))
                    return refuse (400);

            auto valueFrom = colon + 1, valueTo = lineEnd;
            trimBlanks (data, valueFrom, valueTo);

            juce::String value;
            if (! strictText (data + valueFrom, valueTo - valueFrom, value))
                return refuse (400);

            // Lower case is what the content-length test below and the lookups in isChunked and
            // bodyLengthOf expect.
            const auto name = asciiText (data, nameFrom, nameTo).toLowerCase();

            // Two lengths that disagree leave the body's end unknown.
            if (name == "content-length" && head.headers.containsKey (name) && head.headers[name] != value)
                return refuse (400);

            // A repeated header replaces the earlier value. A content-length gets here twice only
            // with identical text: "5" and "05" count as disagreeing.
            head.headers.set (name, value);
        }
        // A line without a name before a colon carries nothing and is passed over.

        start = lineEnd + 2;
    }

    // `end` is the first byte of the closing CR LF CR LF. "GET / HTTP/1.1" with its blank line has
    // end = 14 and headBytes = 18.
    head.headBytes = end + 4;
    return Outcome::complete;
}

bool isChunked (const RequestHead& head)
{
    // An absent header reads as an empty string and gives false. The word may stand anywhere in
    // the value, as in "gzip, chunked".
    return head.headers["transfer-encoding"].containsIgnoreCase ("chunked");
}

// `present` stays false both for a chunked body and for no length at all; isChunked tells the two
// apart. Look at `refusal` before `bytes`, since a length past maxBody is stored as well.
BodyLength bodyLengthOf (const RequestHead& head, int64_t maxBody)
{
    BodyLength length;
    if (isChunked (head) || ! head.headers.containsKey ("content-length"))
        return length;

    length.present = true;
    const auto text = head.headers["content-length"];
    auto p = text.getCharPointer();

    if (p.isEmpty())
    {
        length.refusal = 400;
        return length;
    }

    if (*p == '-')
    {
        ++p;
        // The first character after the sign decides: "-5" gives 413, while "-" and "-x" give 400.
        length.refusal = (! p.isEmpty() && p.isDigit()) ? 413 : 400;
        return length;
    }

    // Leading zeros say nothing; past them, more digits than an int64_t holds is too long.
    while (*p == '0' && ! (p + 1).isEmpty())
        ++p;

    // Counts only what is left after the leading zeros: "007" is one digit with the value 7, and
    // "000" keeps its last zero and gives 0.
    int digits = 0;
    int64_t value = 0;
    for (; ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < '0' || c > '9')
        {
            length.refusal = 400;
            return length;
        }
        if (++digits > kMaxLengthDigits)
        {
            // Every remaining character must still be a digit for 413 rather than 400.
            for (auto q = p; ! q.isEmpty(); ++q)
                if (*q < '0' || *q > '9')
                {
                    length.refusal = 400;
                    return length;
                }
            length.refusal = 413;
            return length;
        }
        // At most 18 digits reach this line, so the value stays below 10^18 and cannot overflow.
        value = value * 10 + (int64_t) (c - '0');
    }

    length.bytes = value;
    if (value > maxBody)
        length.refusal = 413;
    return length;
}

//==============================================================================
Outcome ChunkedDecoder::feed (const char* data, size_t size)
{
    // A result other than needMore is final, and bytes arriving later do not change it.
    if (outcome != Outcome::needMore)
        return outcome;

    auto refuse = [this] (int code)
    {
        status = code;
        decoded.clear();
        return outcome = Outcome::refused;
    };

    // Each pass takes one whole chunk. needMore leaves `at` on that chunk's size line, so the next
    // call reads the line again. `at` counts from the start of the body, so each call must pass
    // the same bytes as before, with new ones only at the end.
    for (;;)
    {
        if (at > size)
            return Outcome::needMore;

        // Room for a line of 1024 bytes and its CR LF. If 1026 bytes from `at` hold no line end,
        // the line is too long; with fewer, the end may still arrive.
        const auto limit = std::min (size, at + kMaxChunkLine + 2);
        const auto lineEnd = findLineEnd (data, at, limit);
        if (lineEnd == kNotFound)
            return size - at > kMaxChunkLine + 1 ? refuse (400) : Outcome::needMore;

        // The size in hex, then extensions after ';', blanks allowed around the size.
        auto sizeFrom = at, sizeTo = lineEnd;
        for (auto i = at; i < lineEnd; ++i)
            if (data[i] == ';')
            {
                sizeTo = i;
                break;
            }
        trimBlanks (data, sizeFrom, sizeTo);

        // Digits are counted as written, leading zeros included, so a size of sixteen zeros gets
        // 413.
        if (sizeFrom == sizeTo || sizeTo - sizeFrom > (size_t) kMaxChunkSizeDigits)
            return refuse (sizeTo - sizeFrom > (size_t) kMaxChunkSizeDigits ? 413 : 400);

        int64_t chunkSize = 0;
        for (auto i = sizeFrom; i < sizeTo; ++i)
        {
            const auto digit = hexValue ((unsigned char) data[i]);
            if (digit < 0)
                return refuse (400);
            // "1A" gives 1, then 1 * 16 + 10 = 26.
            chunkSize = chunkSize * 16 + digit;
        }

        // The size digits are already checked, so this is for the extensions: a lone CR or LF or
        // another control byte is refused there, while a tab may stay.
        for (auto i = at; i < lineEnd; ++i)
        {
            const auto c = (unsigned char) data[i];
            if (c == 0 || c == '\n' || c == '\r' || c == 0x7f || (c < 0x20 && c != '\t'))
                return refuse (400);
        }

        // Tests the announced size before the chunk's data is there, so a chunk that is too large
        // is refused without waiting for it.
        if ((int64_t) decoded.size() + chunkSize > maxBody)
            return refuse (413);

        if (chunkSize == 0)
            return outcome = Outcome::complete;

        const auto dataStart = lineEnd + 2;
        // For "5", CR LF, "hello", CR LF: lineEnd is 1, dataStart 3 and next 3 + 5 + 2 = 10, with
        // the closing CR LF at 8 and 9.
        const auto next = dataStart + (size_t) chunkSize + 2;
        if (size < next)
            return Outcome::needMore;

        if (data[next - 2] != '\r' || data[next - 1] != '\n')
            return refuse (400);

        // Counted only once the chunk is complete, so reading its size line again on later calls
        // does not count it twice. The closing zero-size chunk is not counted.
        if (++chunks > maxChunks)
            return refuse (413);

        decoded.append (data + dataStart, (size_t) chunkSize);
        at = next;
    }
}

// Starts a new decoder on each call, so a needMore keeps no progress. `body` and `refusal` are
// overwritten whatever the outcome, and null data gives needMore.
Outcome decodeChunkedBody (const char* data, size_t size, int64_t maxBody, int maxChunks, std::string& body, int& refusal)
{
    ChunkedDecoder decoder (maxBody, maxChunks);
    const auto outcome = data != nullptr ? decoder.feed (data, size) : Outcome::needMore;
    refusal = outcome == Outcome::refused ? decoder.refusal() : 0;
    body = outcome == Outcome::complete ? std::move (decoder.body()) : std::string();
    return outcome;
}

//==============================================================================
std::string percentDecodeBytes (const char* data, size_t size)
{
    // "a%20b+c%2" becomes "a b c%2". The result can hold a NUL or broken UTF-8 ("%00", "%ff"), so
    // it must pass strictText before it is used as text. It is never longer than the input, so the
    // reserve is enough.
    std::string out;
    out.reserve (size);

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = data[i];
        if (c == '+')
        {
            out += ' ';
        }
        else if (c == '%' && i + 2 < size
                 && hexValue ((unsigned char) data[i + 1]) >= 0 && hexValue ((unsigned char) data[i + 2]) >= 0)
        {
            out += (char) (hexValue ((unsigned char) data[i + 1]) * 16 + hexValue ((unsigned char) data[i + 2]));
            i += 2;
        }
        else
        {
            out += c;
        }
    }
    return out;
}

bool parseForm (const char* data, size_t size, juce::StringPairArray& out)
{
    out.clear();
    if (data == nullptr || size == 0)
        return true;

    int pairs = 0;
    for (size_t start = 0; start <= size;)
    {
        size_t end = start;
        while (end < size && data[end] != '&')
            ++end;

        // Empty stretches, as in "a=1&&b=2" or after a last '&', are skipped and not counted as
        // pairs.
        if (end > start)
        {
            if (++pairs > kMaxFormPairs)
            {
                out.clear();
                return false;
            }

            // Without a '=' the whole stretch is the name and the value stays empty. Looking for
            // it before decoding keeps "a%3Db=1" as the name "a=b" with the value "1".
            size_t eq = end;
            for (auto i = start; i < end; ++i)
                if (data[i] == '=')
                {
                    eq = i;
                    break;
                }

            juce::String name, value;
            if (! strictText (percentDecodeBytes (data + start, eq - start), name)
                || (eq < end && ! strictText (percentDecodeBytes (data + eq + 1, end - eq - 1), value)))
            {
                out.clear();
                return false;
            }

            if (name.isNotEmpty() && ! out.containsKey (name))
                out.set (name, value);
        }

        start = end + 1;
    }
    return true;
}

//==============================================================================
bool decodeBase64 (const char* data, size_t size, std::string& bytes)
{
    bytes.clear();
    if (data == nullptr)
        return size == 0;

    auto valueOf = [] (unsigned char c) -> int
    {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };

    // Padding only at the end, at most two, and only to a whole group of four.
    size_t length = size;
    // A third '=' is left inside `length` and fails in the loop below, as valueOf does not know
    // it.
    size_t padding = 0;
    while (length > 0 && data[length - 1] == '=' && padding < 2)
    {
        --length;
        ++padding;
    }
    if (padding > 0 && size % 4 != 0)
        return false;
    // One character past a group of four carries 6 bits, too few for a byte. Two or three left
    // over give one or two bytes.
    if (length % 4 == 1)
        return false;

    uint32_t accumulator = 0;
    int bits = 0;
    bytes.reserve (length * 3 / 4);

    for (size_t i = 0; i < length; ++i)
    {
        const auto v = valueOf ((unsigned char) data[i]);
        if (v < 0)
        {
            bytes.clear();
            return false;
        }
        // Fewer than 8 bits wait from earlier characters, so 24 are ample and the mask only drops
        // bits already written out. "TWE=" has 6, then 12 bits (writes 'M', keeps 4), then 10
        // (writes 'a', keeps 2, which are dropped).
        accumulator = ((accumulator << 6) | (uint32_t) v) & 0xffffff;
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            bytes += (char) ((accumulator >> bits) & 0xff);
        }
    }
    return true;
}

bool parseBasicCredentials (const char* data, size_t size, juce::String& id, juce::String& secret)
{
    id = {};
    secret = {};

    std::string decoded;
    if (! decodeBase64 (data, size, decoded))
        return false;

    // The first ':' splits, so the secret may contain more of them, while one inside the id must
    // come as "%3A".
    const auto colon = decoded.find (':');
    if (colon == std::string::npos)
        return false;

    juce::String givenId, givenSecret;
    if (! strictText (percentDecodeBytes (decoded.data(), colon), givenId)
        || ! strictText (percentDecodeBytes (decoded.data() + colon + 1, decoded.size() - colon - 1), givenSecret))
        return false;

    // Assigned only when both sides have decoded, so a false result leaves both outputs empty.
    id = givenId;
    secret = givenSecret;
    return true;
}
}
