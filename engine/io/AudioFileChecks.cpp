/*
 * Decides whether an audio file can be opened, and gives a readable reason when it cannot. The WAV
 * and AIFF checks walk the chunks of a stream from its current position, refusing fields that are
 * out of range, chunks that are read but cut short, and texts that end badly; they put the
 * position back and hand out the facts they found only on success. Both share the helpers in the
 * detail namespace for bounded reads, byte order and field limits. A separate check judges a
 * reader that is already open, and the file check rules out folders, devices and pipes before it
 * tries the known formats in turn.
 */
#include "AudioFileChecks.h"

#include "CheckedAudioFormat.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace tracktion::engine::audiocheck
{
namespace audio_file_checks_detail
{
    // Stands in for the length of a stream that cannot tell its own. A quarter of the largest
    // value leaves room to add a position and a chunk length without overflow: two such values sum
    // to only half the range.
    constexpr juce::int64 unknownSize = std::numeric_limits<juce::int64>::max() / 4;

    /** Reads exactly n bytes at a position of the stream, or answers false. */
    bool readAt (juce::InputStream& in, juce::int64 position, void* dest, int n)
    {
        // A negative position is refused before the stream sees it, and a short read counts as a
        // failure, so a caller that gets true can use all n bytes.
        return position >= 0 && in.setPosition (position) && in.read (dest, n) == n;
    }

    // These build numbers byte by byte, so the result does not depend on the byte order of the
    // machine. The casts to unsigned come before the shifts because a plain byte promotes to a
    // signed int, and shifting a high byte by 24 would reach its sign bit.
    juce::uint32 le32 (const unsigned char* p) noexcept   { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24); }
    juce::uint16 le16 (const unsigned char* p) noexcept   { return (juce::uint16) (p[0] | (p[1] << 8)); }
    juce::uint32 be32 (const unsigned char* p) noexcept   { return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3]; }
    juce::uint16 be16 (const unsigned char* p) noexcept   { return (juce::uint16) ((p[0] << 8) | p[1]); }
    juce::uint64 le64 (const unsigned char* p) noexcept   { return (juce::uint64) le32 (p) | ((juce::uint64) le32 (p + 4) << 32); }

    // Compares exactly four bytes, so p must have four readable ones and the tag must be four
    // characters long, trailing space included, as in "fmt ".
    bool isTag (const unsigned char* p, const char* tag) noexcept  { return std::memcmp (p, tag, 4) == 0; }

    /** The chunks the framework's WAV reader reads (and allocates for) rather than skips. */
    bool isReadWavChunk (const unsigned char* tag) noexcept
    {
        for (auto* t : { "fmt ", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "Trkn", "LIST", "acid" })
            if (isTag (tag, t))
                return true;

        return false;
    }

    /** The same for its AIFF reader. */
    bool isReadAiffChunk (const unsigned char* tag) noexcept
    {
        for (auto* t : { "COMM", "FVER", "MARK", "COMT", "INST", "basc", "cate" })
            if (isTag (tag, t))
                return true;

        return false;
    }

    /** A chunk's four letters for a message, with anything unprintable shown as '?'. */
    juce::String tagName (const unsigned char* p)
    {
        juce::String s;
        for (int i = 0; i < 4; ++i)
            s << (p[i] >= 0x20 && p[i] < 0x7f ? (char) p[i] : '?');
        return s.quoted();
    }

    /** A rate for a message, in whole hertz. */
    juce::String hz (double rate)
    {
        // llround has no defined result for NaN, infinity or values beyond its integer type, so
        // those rates are printed as plain floating-point numbers instead.
        return std::isfinite (rate) && std::abs (rate) < 1.0e15 ? juce::String ((juce::int64) std::llround (rate)) + " Hz"
                                                                : juce::String (rate) + " Hz";
    }

    /** Puts the stream back where it was when the walk is over. */
    struct RestorePosition
    {
        // The position is taken on construction, so this object must exist before the first read.
        // The destructor then restores it on each return path, failures included.
        explicit RestorePosition (juce::InputStream& s) : in (s), start (s.getPosition()) {}
        ~RestorePosition()     { in.setPosition (start); }
        juce::InputStream& in;
        const juce::int64 start;
    };

    // The limits shared by the WAV and AIFF walks. Bits that pass are whole bytes, so the callers'
    // channels * bits / 8 divides without remainder: 2 channels of 24 bits give 6 bytes per frame.
    juce::Result checkFormatFields (const char* kind, int channels, int bits, double rate, bool floatingPoint)
    {
        if (channels < 1 || channels > mostChannels)
            return juce::Result::fail (juce::String (kind) + " header says it has " + juce::String (channels)
                                         + " channels (1 to " + juce::String (mostChannels) + " can be read)");

        if (floatingPoint ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
            return juce::Result::fail (juce::String (kind) + " header says its samples have " + juce::String (bits)
                                         + (floatingPoint ? " bits (floating-point samples must have 32)"
                                                          : " bits (8, 16, 24 or 32 can be read)"));

        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too.
        if (! (rate >= lowestSampleRate && rate <= highestSampleRate))
            return juce::Result::fail (juce::String (kind) + " header says its sample rate is " + hz (rate)
                                         + " (" + hz (lowestSampleRate) + " to " + hz (highestSampleRate) + " can be read)");

        return juce::Result::ok();
    }

    /** The framework's string code reads past the end of a text whose last character is cut
        (a lead byte without all of its continuation bytes). Text fields that end so are
        refused; a field that ends in an ASCII byte or a NUL, as written text does, passes. */
    bool endsInsideACharacter (const unsigned char* p, size_t n) noexcept
    {
        // Steps back from the last byte until it meets one that is not a continuation byte, at
        // most four bytes since no UTF-8 character is longer.
        for (size_t back = 1; back <= 4 && back <= n; ++back)
        {
            const auto b = p[n - back];

            if ((b & 0xc0) == 0x80)
                continue;   // a continuation byte: look further back for its lead

            if (b < 0x80)
                return false;

            // The lead byte tells how many bytes its character needs, and back is how many are
            // there. A text ending in e2 82 needs 3 and has 2, so it is cut; one ending in e2 82
            // ac has all 3 and passes.
            const size_t needed = (b & 0xe0) == 0xc0 ? 2 : (b & 0xf0) == 0xe0 ? 3 : (b & 0xf8) == 0xf0 ? 4 : 1;
            return needed > back;
        }

        return false;
    }

    /** Reads a text field of a chunk (bounded by the caller) and checks its end. */
    bool textFieldEndsWell (juce::InputStream& in, juce::int64 position, juce::int64 length)
    {
        // An empty field has no last character to be cut, and returning here also keeps a zero
        // length from reaching the read below.
        if (length <= 0)
            return true;

        // The last four bytes are enough to find the lead of the final character, so a long text
        // is not read whole. A tail that cannot be read counts as a bad ending.
        unsigned char tail[4] = {};
        const auto n = (int) juce::jmin ((juce::int64) 4, length);
        return readAt (in, position + length - n, tail, n) && ! endsInsideACharacter (tail, (size_t) n);
    }

    /** The sub-chunks of a LIST chunk (INFO texts, adtl labels, notes and regions): each must
        lie inside the list, with room for the fields the reader takes from it. */
    juce::Result checkListChunk (juce::InputStream& in, juce::int64 body, juce::int64 end)
    {
        unsigned char kind[4];

        if (end - body < 4 || ! readAt (in, body, kind, 4))
            return juce::Result::fail ("WAV file's \"LIST\" chunk is too short");

        const bool info = isTag (kind, "INFO") || isTag (kind, "info"), adtl = isTag (kind, "adtl");

        // Lists of other kinds pass without a look at their entries.
        if (! info && ! adtl)
            return juce::Result::ok();

        // Fewer than 8 bytes left over cannot hold another entry header, so the walk ends there
        // without an error.
        for (auto pos = body + 4; pos + 8 <= end;)
        {
            unsigned char head[8];

            if (! readAt (in, pos, head, 8))
                break;

            const auto length = (juce::int64) le32 (head + 4);
            const auto text = pos + 8;

            if (text + length > end)
                return juce::Result::fail ("WAV file's " + tagName (head) + " entry runs past the end of its list");

            // The bytes of fixed fields that come before an entry's text. An "ltxt" entry of 20
            // bytes passes with an empty text, while one of 19 is refused because the fields
            // themselves do not fit.
            juce::int64 fixed = 0;

            if (adtl && (isTag (head, "labl") || isTag (head, "note")))
                fixed = 4;
            else if (adtl && isTag (head, "ltxt"))
                fixed = 20;

            if (length < fixed)
                return juce::Result::fail ("WAV file's " + tagName (head) + " entry is too short");

            // INFO entries are text from their first byte, so they are checked with fixed at 0. An
            // adtl entry of another kind has fixed at 0 as well, but is only held to the list's
            // bounds.
            if ((info || fixed > 0) && ! textFieldEndsWell (in, text + fixed, length - fixed))
                return juce::Result::fail ("WAV file's " + tagName (head) + " text ends inside a character");

            // Entries start at even offsets: an odd length is followed by a pad byte that the
            // length does not count, so 5 bytes of text advance by 6.
            pos = text + length + (length & 1);
        }

        return juce::Result::ok();
    }

    /** JUCE's own byte-by-byte walk over an AIFF "cate" chunk's tags, made on a copy of the
        chunk: a walk that would read past the end is refused. */
    juce::Result checkCategories (const unsigned char* d, juce::int64 n)
    {
        auto upper = [] (unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
        auto lower = [] (unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
        // Reads three bytes from p, so the caller must first make sure that p + 2 lies inside the
        // chunk.
        auto validAt = [&] (juce::int64 p) { return upper (d[p]) && lower (d[p + 1]) && lower (d[p + 2]); };
        static const char* const genres[] = { "Rock/Blues", "Electronic/Dance", "Jazz", "Urban", "World/Ethnic",
                                              "Cinematic/New Age", "Orchestral", "Country/Folk", "Experimental",
                                              "Other Genre" };

        // This pass comes first so that the walk below meets only single-byte characters, where a
        // byte offset and a character offset are the same.
        for (juce::int64 p = 0; p < n; ++p)
            if (d[p] >= 0x80)
                return juce::Result::fail ("AIFF file's \"cate\" chunk holds text that is not ASCII");

        for (juce::int64 p = 0; p < n;)
        {
            // With n = 50 a first step of 50 ends the walk cleanly, but with n = 52 only two bytes
            // remain at offset 50, too few for validAt, and the chunk is refused.
            if (p + 3 > n)
                return juce::Result::fail ("AIFF file's \"cate\" chunk ends inside a tag");

            bool isGenre = false;

            if (validAt (p))
            {
                // The length is bounded by what is left of the chunk, since the text may have no
                // NUL before the end. Comparing lengths first means a genre matches only as a
                // whole word, not as a prefix.
                auto len = (juce::int64) strnlen (reinterpret_cast<const char*> (d + p), (size_t) (n - p));

                for (auto* g : genres)
                    if ((juce::int64) std::strlen (g) == len && std::memcmp (g, d + p, (size_t) len) == 0)
                        isGenre = true;
            }

            // Both steps are positive, so the walk must end. A tag reading "Jazz" at offset 0
            // moves p to 118; any other tag moves it to 50.
            p += isGenre ? 118 : 50;

            // On a NUL the next tag is looked for at three distances, nearest first. Each test
            // proves that the third byte validAt reads is inside the chunk: p + 52 < n covers
            // offsets p + 50 to p + 52. If none fits, p stays and the loop takes its usual step
            // from there.
            if (p < n && d[p] == 0)
            {
                if (p + 52 < n && validAt (p + 50))          p += 50;
                else if (p + 120 < n && validAt (p + 118))   p += 118;
                else if (p + 170 < n && validAt (p + 168))   p += 168;
            }
        }

        return juce::Result::ok();
    }

    /** An AIFF marker ("MARK") or comment ("COMT") chunk: the count it starts with must be
        the entries that lie in it (the reader makes three metadata values of each, whatever
        the chunk holds), and each entry's text must end well. */
    juce::Result checkAiffEntries (juce::InputStream& in, const unsigned char* tag, juce::int64 body, juce::int64 length)
    {
        const bool markers = isTag (tag, "MARK");
        unsigned char head[8];

        if (length < 2 || ! readAt (in, body, head, 2))
            return juce::Result::fail ("AIFF file's " + tagName (tag) + " chunk is too short");

        // The count is only a claim by the file, so each entry is bounds-checked before it is
        // accepted. A count of 0 passes with nothing further read.
        const int count = be16 (head);
        const auto end = body + length;
        auto pos = body + 2;

        for (int i = 0; i < count; ++i)
        {
            // A marker has 7 bytes before its text, the last being a one-byte text length; a
            // comment has 8, ending in a two-byte length.
            const int fixed = markers ? 7 : 8;

            if (pos + fixed > end || ! readAt (in, pos, head, fixed))
                return juce::Result::fail ("AIFF file's " + tagName (tag) + " chunk says it holds " + juce::String (count)
                                             + " entries, more than lie in it");

            const juce::int64 textBytes = markers ? head[6] : be16 (head + 6);
            const auto text = pos + fixed;
            // A marker's length byte and text together take an even number of bytes, so an even
            // text gets the pad: 4 characters advance by 5, 3 by 3. A comment's text is padded
            // when its own length is odd.
            const auto padded = markers ? textBytes + ((textBytes & 1) == 0 ? 1 : 0) : textBytes + (textBytes & 1);

            // Only the text must fit, not its pad byte, so a last entry without padding passes. If
            // more entries are claimed, the test at the top of the loop catches the overrun.
            if (text + textBytes > end)
                return juce::Result::fail ("AIFF file's " + tagName (tag) + " entry runs past the end of its chunk");

            if (! textFieldEndsWell (in, text, textBytes))
                return juce::Result::fail ("AIFF file's " + tagName (tag) + " text ends inside a character");

            pos = text + padded;
        }

        return juce::Result::ok();
    }

    // The whole frames that are really present: the claimed bytes or what the stream holds after
    // dataStart, whichever is less. With data at 44, 1000 bytes claimed, a size of 444 and 4 bytes
    // per frame, 400 bytes count and the answer is 100. A partial last frame is dropped.
    juce::int64 framesIn (juce::int64 dataStart, juce::int64 claimedBytes, juce::int64 size, int bytesPerFrame) noexcept
    {
        // A frame size of zero is caught here, before the division.
        if (bytesPerFrame <= 0 || dataStart > size || claimedBytes <= 0)
            return 0;

        return juce::jmin (claimedBytes, size - dataStart) / bytesPerFrame;
    }
}

//==============================================================================
juce::Result checkWavHeader (juce::InputStream& in, HeaderFacts* factsOut)
{
    using namespace audio_file_checks_detail;
    RestorePosition restore (in);
    // Chunk positions are counted from here rather than from 0, so a WAV that begins partway into
    // a stream can be checked.
    const auto start = restore.start;
    const auto total = in.getTotalLength();
    const auto size = total >= 0 ? total : unknownSize;   // positions below are the stream's own

    unsigned char head[12];

    if (! readAt (in, start, head, 12) || ! (isTag (head, "RIFF") || isTag (head, "RF64")) || ! isTag (head + 8, "WAVE"))
        return juce::Result::fail ("not a WAV file");

    const bool rf64 = isTag (head, "RF64");
    juce::int64 end = start + 8 + (juce::int64) le32 (head + 4);
    juce::int64 pos = start + 12, rf64DataBytes = 0;

    if (rf64)
    {
        // RF64 keeps its 64-bit sizes in a "ds64" chunk that must come first: 8 bytes of chunk
        // header, then at least 28 of body, of which the RIFF and data sizes are used.
        unsigned char ds64[8 + 28];

        if (! readAt (in, pos, ds64, (int) sizeof (ds64)) || ! isTag (ds64, "ds64") || le32 (ds64 + 4) < 28)
            return juce::Result::fail ("RF64 file has no size chunk");

        const auto riffBytes = le64 (ds64 + 8), dataBytes = le64 (ds64 + 16);

        // Compared while still unsigned, because a size with its top bit set would turn negative
        // in the casts below and slip under the limit.
        if (riffBytes > (juce::uint64) unknownSize || dataBytes > (juce::uint64) unknownSize)
            return juce::Result::fail ("RF64 file's sizes are out of range");

        end = start + 8 + (juce::int64) riffBytes;
        rf64DataBytes = (juce::int64) dataBytes;
        // Steps by the chunk's own length, as it may be longer than the 28 bytes read.
        const auto length = (juce::int64) le32 (ds64 + 4);
        pos += 8 + length + (length & 1);
    }

    HeaderFacts facts;
    bool haveFormat = false, haveData = false;
    juce::int64 dataStart = 0, dataBytes = 0;
    int bytesPerFrame = 0;

    // Two limits hold: the end that the file claims, and room for a whole chunk header in the
    // stream. Bytes after the claimed end are not looked at.
    while (pos < end && pos + 8 <= size)
    {
        unsigned char chunk[8];

        if (! readAt (in, pos, chunk, 8))
            break;

        const auto length = (juce::int64) le32 (chunk + 4);
        const auto body = pos + 8;
        auto next = body + length + (length & 1);

        // Handled before the bounds check below, so a data chunk that runs past the end of the
        // file is not an error; framesIn later counts only what is there.
        if (isTag (chunk, "data"))
        {
            haveData = true;
            dataStart = body;
            dataBytes = rf64 ? rf64DataBytes : length;

            // The 64-bit size decides where the next chunk starts. When it is zero, the step falls
            // back to the 32-bit length in the chunk header.
            if (rf64 && rf64DataBytes > 0)
                next = body + rf64DataBytes + (rf64DataBytes & 1);

            pos = next;
            continue;
        }

        // A chunk the reader only skips may be cut short (a file cut after its data): the
        // walk ends there, as the reader's does. A chunk it reads must lie in the file.
        if (body + length > size)
        {
            if (! isReadWavChunk (chunk))
                break;

            return juce::Result::fail ("WAV file's " + tagName (chunk) + " chunk runs past the end of the file");
        }

        if (isTag (chunk, "fmt "))
        {
            // Filled with zeros because a format chunk may hold as few as 16 bytes; only the
            // extensible branch uses the later ones, after checking that all 40 were there.
            unsigned char f[40] = {};

            if (length < 16 || ! readAt (in, body, f, (int) juce::jmin ((juce::int64) 40, length)))
                return juce::Result::fail ("WAV file's format chunk is too short");

            const auto tag = le16 (f);
            // Channels and bits are read as signed 16-bit values, so 65535 channels become -1 and
            // are refused by checkFormatFields.
            const auto channels = (int) (juce::int16) le16 (f + 2);
            const auto rate = (double) le32 (f + 4);
            const auto bits = (int) (juce::int16) le16 (f + 14);
            bool floatingPoint = tag == 3;

            if (tag == 0xfffe)
            {
                static const unsigned char pcm[16]   = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
                static const unsigned char ieee[16]  = { 3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
                static const unsigned char ambi[16]  = { 1, 0, 0, 0, 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0, 0, 0 };

                // The subformat compared below fills bytes 24 to 39, so a shorter chunk would be
                // judged on zeros instead of its own content.
                if (length < 40)
                    return juce::Result::fail ("WAV file's extensible format chunk is too short");

                floatingPoint = std::memcmp (f + 24, ieee, 16) == 0;

                if (! floatingPoint && std::memcmp (f + 24, pcm, 16) != 0 && std::memcmp (f + 24, ambi, 16) != 0)
                    return juce::Result::fail ("WAV file's samples are neither PCM nor floating point");
            }
            else if (tag != 1 && tag != 3)
            {
                return juce::Result::fail ("WAV file's samples are neither PCM nor floating point (format "
                                             + juce::String (tag) + ")");
            }

            // Runs before any fact is stored, so bytesPerFrame is computed only from limited
            // values. A later format chunk that passes replaces the facts of an earlier one.
            if (auto r = checkFormatFields ("WAV file's", channels, bits, rate, floatingPoint); r.failed())
                return r;

            haveFormat = true;
            facts.numChannels = channels;
            facts.bitsPerSample = bits;
            facts.sampleRate = rate;
            facts.floatingPoint = floatingPoint;
            bytesPerFrame = channels * bits / 8;
        }
        else
        {
            // The size limit covers only chunks that are read. One that is merely skipped may be
            // of any length that fits in the file.
            if (isReadWavChunk (chunk) && length > mostMetadataChunkBytes)
                return juce::Result::fail ("WAV file's " + tagName (chunk) + " chunk is too large ("
                                             + juce::String (length) + " bytes)");

            if (isTag (chunk, "LIST"))
            {
                if (auto r = checkListChunk (in, body, body + length); r.failed())
                    return r;
            }
            else if (isTag (chunk, "axml") || isTag (chunk, "iXML") || isTag (chunk, "Trkn"))
            {
                if (! textFieldEndsWell (in, body, length))
                    return juce::Result::fail ("WAV file's " + tagName (chunk) + " text ends inside a character");
            }
            else if (isTag (chunk, "bext"))
            {
                constexpr juce::int64 codingHistory = 602;   // where the broadcast chunk's free text starts

                if (length > codingHistory && ! textFieldEndsWell (in, body + codingHistory, length - codingHistory))
                    return juce::Result::fail ("WAV file's \"bext\" text ends inside a character");
            }
        }

        pos = next;
    }

    if (! haveFormat)
        return juce::Result::fail ("WAV file has no format chunk");

    facts.dataStart = dataStart;
    // Worked out after the walk, so the format chunk may come before or after the data. A file
    // without a data chunk still passes, holding 0 frames.
    facts.framesHeld = haveData ? framesIn (dataStart, dataBytes, size, bytesPerFrame) : 0;

    // The caller may pass null when only the verdict matters. On failure its facts are left
    // untouched.
    if (factsOut != nullptr)
        *factsOut = facts;

    return juce::Result::ok();
}

//==============================================================================
juce::Result checkAiffHeader (juce::InputStream& in, HeaderFacts* factsOut)
{
    using namespace audio_file_checks_detail;
    RestorePosition restore (in);
    const auto start = restore.start;
    const auto total = in.getTotalLength();
    const auto size = total >= 0 ? total : unknownSize;

    unsigned char head[12];

    if (! readAt (in, start, head, 12) || ! isTag (head, "FORM") || ! (isTag (head + 8, "AIFF") || isTag (head + 8, "AIFC")))
        return juce::Result::fail ("not an AIFF file");

    // The size is taken as signed. One with the top bit set puts the end before the first chunk,
    // so the walk never starts and the file is refused for having no common chunk.
    const juce::int64 end = start + 8 + (juce::int64) (juce::int32) be32 (head + 4);
    juce::int64 pos = start + 12, claimedFrames = 0, dataStart = 0, dataChunkEnd = 0;
    HeaderFacts facts;
    bool haveCommon = false, haveData = false;
    int bytesPerFrame = 0;

    while (pos < end && pos + 8 <= size)
    {
        unsigned char chunk[8];

        if (! readAt (in, pos, chunk, 8))
            break;

        const auto length = (juce::int64) be32 (chunk + 4);
        const auto body = pos + 8;
        const auto chunkEnd = body + length;

        if (isTag (chunk, "SSND"))
        {
            // Only the first 4 of the sound chunk's 8 leading bytes are needed, the offset to the
            // samples, but all 8 must be there since dataStart skips them.
            unsigned char s[4];

            if (length < 8 || ! readAt (in, body, s, 4))
                return juce::Result::fail ("AIFF file's sound chunk is too short");

            const auto offset = (juce::int64) (juce::int32) be32 (s);

            // An offset equal to length - 8 is allowed and means no samples. For a chunk of 1008
            // bytes the valid offsets are 0 to 1000.
            if (offset < 0 || offset > length - 8)
                return juce::Result::fail ("AIFF file's sound chunk says its samples start outside it");

            haveData = true;
            // As with WAV data, the chunk may claim more than the file holds; framesIn applies the
            // real size after the walk.
            dataStart = body + 8 + offset;
            dataChunkEnd = chunkEnd;
        }
        else
        {
            if (chunkEnd > size)
            {
                if (! isReadAiffChunk (chunk))
                    break;

                return juce::Result::fail ("AIFF file's " + tagName (chunk) + " chunk runs past the end of the file");
            }

            if (isTag (chunk, "COMM"))
            {
                // The basic fields take 18 bytes and the compression tag 4 more. The buffer is
                // zeroed, so a tag that is only partly present is compared with zeros in its
                // missing bytes.
                unsigned char c[22] = {};

                if (length < 18 || ! readAt (in, body, c, (int) juce::jmin ((juce::int64) 22, length)))
                    return juce::Result::fail ("AIFF file's common chunk is too short");

                const auto channels = (int) (juce::int16) be16 (c);
                claimedFrames = (juce::int64) (juce::int32) be32 (c + 2);
                const auto bits = (int) (juce::int16) be16 (c + 6);
                const auto* rateBytes = c + 8;
                bool floatingPoint = false;

                // The rate as an 80-bit extended float: sign, 15-bit exponent, 64-bit mantissa.
                const auto exponent = (int) (be16 (rateBytes) & 0x7fff) - 16383;
                const auto mantissa = ((juce::uint64) be32 (rateBytes + 2) << 32) | be32 (rateBytes + 6);
                // The mantissa has 63 bits after its leading one, hence exponent - 63. For 44100
                // Hz the unbiased exponent is 15 and the mantissa is 44100 shifted left by 48, so
                // scaling by 2^-48 gives 44100. Negative rates and those outside 1 Hz to 2^32 Hz
                // become 0.0 before the range check.
                const double rate = (rateBytes[0] & 0x80) != 0 || exponent < 0 || exponent > 31
                                      ? 0.0 : std::ldexp ((double) mantissa, exponent - 63);

                if (length > 18)
                {
                    if (isTag (c + 18, "fl32") || isTag (c + 18, "FL32"))
                        floatingPoint = true;
                    else if (! isTag (c + 18, "NONE") && ! isTag (c + 18, "twos") && ! isTag (c + 18, "sowt"))
                        return juce::Result::fail ("AIFF file's samples are compressed (" + tagName (c + 18) + ")");
                }

                if (claimedFrames < 0)
                    return juce::Result::fail ("AIFF file says it holds " + juce::String (claimedFrames) + " frames");

                if (auto r = checkFormatFields ("AIFF file's", channels, bits, rate, floatingPoint); r.failed())
                    return r;

                // The framework's reader takes the rate's whole hertz.
                haveCommon = true;
                facts.numChannels = channels;
                facts.bitsPerSample = bits;
                // The range check above used the unrounded rate; only the stored fact is cut, so
                // 22050.7 is reported as 22050.
                facts.sampleRate = std::floor (rate);
                facts.floatingPoint = floatingPoint;
                bytesPerFrame = channels * bits / 8;
            }
            else if (isTag (chunk, "INST") || isTag (chunk, "MARK") || isTag (chunk, "COMT") || isTag (chunk, "cate"))
            {
                // Must come before the "cate" branch, which allocates length bytes and narrows the
                // length to int.
                if (length > mostMetadataChunkBytes)
                    return juce::Result::fail ("AIFF file's " + tagName (chunk) + " chunk is too large ("
                                                 + juce::String (length) + " bytes)");

                if (isTag (chunk, "cate"))
                {
                    if (length < 4)
                        return juce::Result::fail ("AIFF file's \"cate\" chunk is too short");

                    juce::HeapBlock<unsigned char> bytes ((size_t) length);

                    if (! readAt (in, body, bytes.get(), (int) length))
                        return juce::Result::fail ("AIFF file's \"cate\" chunk cannot be read");

                    // The first 4 bytes are left out of the walk, so its offsets count from the
                    // byte after them. The minimum length above keeps the remainder from being
                    // negative.
                    if (auto r = checkCategories (bytes.get() + 4, length - 4); r.failed())
                        return r;
                }
                else if (! isTag (chunk, "INST"))
                {
                    // Only "MARK" and "COMT" get here; an "INST" chunk has to meet just the size
                    // and bounds limits.
                    if (auto r = checkAiffEntries (in, chunk, body, length); r.failed())
                        return r;
                }
            }
            else if (isTag (chunk, "FVER"))
            {
                // Stopping here ends the whole walk, so chunks after it go unchecked. If the
                // common chunk has not been seen by then, the file is refused below.
                unsigned char v[4];

                // The framework's reader stops at a version it does not know.
                if (length >= 4 && readAt (in, body, v, 4) && be32 (v) != 0 && be32 (v) != 0xa2805140)
                    break;
            }
        }

        // Padding follows the parity of the position in the stream, not of the length as in the
        // WAV walk: a chunk ending at 57 puts the next one at 58.
        pos = chunkEnd + (chunkEnd & 1);
    }

    if (! haveCommon)
        return juce::Result::fail ("AIFF file has no common chunk");

    facts.dataStart = dataStart;
    // Three limits apply: the frames the common chunk claims, the sound chunk's own length, and
    // the bytes the stream holds. The smallest wins, so a cut file reports only what is left.
    facts.framesHeld = haveData ? juce::jmin (claimedFrames,
                                              framesIn (dataStart, dataChunkEnd - dataStart, size, bytesPerFrame))
                                : 0;

    if (factsOut != nullptr)
        *factsOut = facts;

    return juce::Result::ok();
}

//==============================================================================
juce::Result checkReader (const juce::AudioFormatReader& r, juce::int64 streamBytes, bool compressed)
{
    const auto name = r.getFormatName();

    if (r.numChannels < 1 || r.numChannels > (unsigned int) mostChannels)
        return juce::Result::fail (name + " has " + juce::String ((juce::int64) r.numChannels) + " channels (1 to "
                                     + juce::String (mostChannels) + " can be read)");

    if (! (r.sampleRate >= lowestSampleRate && r.sampleRate <= highestSampleRate))
        return juce::Result::fail (name + " has a sample rate of " + audio_file_checks_detail::hz (r.sampleRate)
                                     + " (" + audio_file_checks_detail::hz (lowestSampleRate) + " to "
                                     + audio_file_checks_detail::hz (highestSampleRate) + " can be read)");

    if (r.bitsPerSample > 64)
        return juce::Result::fail (name + " has samples of " + juce::String ((juce::int64) r.bitsPerSample) + " bits");

    if (r.lengthInSamples < 0)
        return juce::Result::fail (name + " says it holds " + juce::String (r.lengthInSamples) + " frames");

    // The extra byte keeps the allowance above zero even for an empty stream. The test catches a
    // header that claims a huge length over a tiny body.
    if (compressed && streamBytes >= 0 && r.lengthInSamples > (streamBytes + 1) * mostFramesPerCompressedByte)
        return juce::Result::fail (name + " says it holds " + juce::String (r.lengthInSamples)
                                     + " frames, more than its " + juce::String (streamBytes) + " bytes can hold");

    return juce::Result::ok();
}

// stat follows symbolic links, so a link to a regular file passes. An empty path, or one that stat
// cannot reach, answers false.
bool isRegularFile (const juce::File& file)
{
    struct stat info;
    const auto& path = file.getFullPathName();
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

// An empty answer means either a regular file or a path that stat could not examine, so it does
// not prove that the file exists. The words are phrased to follow "it" in checkFile's message.
juce::String notAFileReason (const juce::File& file)
{
    struct stat info;
    const auto& path = file.getFullPathName();
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0 || S_ISREG (info.st_mode))
        return {};

    if (S_ISDIR (info.st_mode))
        return "is a folder";
    if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
        return "is a device";
    if (S_ISFIFO (info.st_mode))
        return "is a pipe (FIFO)";
    if (S_ISSOCK (info.st_mode))
        return "is a socket";
    return "is not a regular file";
}

juce::Result checkFile (juce::AudioFormatManager& formats, const juce::File& file)
{
    // Has to come before any stream is opened, because opening a pipe for reading can block until
    // something writes to it.
    if (const auto why = notAFileReason (file); why.isNotEmpty())
        return juce::Result::fail ("it " + why + ", not an audio file");

    // The answer when no format accepts the file. Each format that tries and fails replaces it, so
    // the caller gets the reason of the last one tried.
    auto reason = juce::Result::fail ("not a file of a known audio format");

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);

        if (! format->canHandleFile (file))
            continue;

        // A new stream is made for each format because release() below gives it away, leaving
        // nothing to rewind for the next one.
        auto in = file.createInputStream();

        if (in == nullptr)
            return juce::Result::fail ("the file cannot be read");

        // Lives for one turn of the loop: the file is opened only to prove that it can be, and the
        // reader is dropped on return.
        std::unique_ptr<juce::AudioFormatReader> reader;

        // A checked format explains its own failure, while for others a null reader gives only the
        // general message. createReaderFor is told to delete the stream if it fails.
        if (auto* checked = dynamic_cast<CheckedAudioFormat*> (format))
            reason = checked->open (in.release(), reader);
        else if (reader.reset (format->createReaderFor (in.release(), true)); reader == nullptr)
            reason = juce::Result::fail ("not a readable " + format->getFormatName());

        if (reader != nullptr)
            return juce::Result::ok();
    }

    return reason;
}

} // namespace tracktion::engine::audiocheck
