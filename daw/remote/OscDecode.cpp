/*
 * Turns one OSC datagram into a list of messages, or into a single fault and no messages. decode
 * checks the size, then readElement looks at the first byte and goes on to readMessage or to
 * readBundle, which calls readElement again for the elements inside. A Reader carries the position
 * through one element and keeps reads within that element's end; a bundle gives its elements
 * Readers of their own over the same bytes. A fault stops the work and travels up through the
 * false results to decode, which throws away what had been gathered.
 */
#include "OscDecode.h"
#include "engine/io/OutsideText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace oscdecode
{
namespace
{
    constexpr char kBundleTag[8] = { '#', 'b', 'u', 'n', 'd', 'l', 'e', '\0' };

    // 5 becomes 8, while 8 and 0 stay as they are.
    size_t paddedTo4 (size_t n) noexcept   { return (n + 3) & ~(size_t) 3; }

    // Both at and end are offsets into the whole datagram, and at must not pass end: left() is
    // unsigned and would wrap to a huge count. So a read has to check left() before it moves at.
    struct Reader
    {
        const uint8_t* bytes;
        size_t end;      // one past the last byte of this element
        size_t at;
        Fault fault = Fault::none;

        size_t left() const noexcept   { return end - at; }

        // Keeps the first fault, the one nearest the cause, when callers further up report their
        // own. The result is false so that a caller can record the fault and give up in one
        // statement.
        bool fail (Fault f) noexcept
        {
            if (fault == Fault::none)
                fault = f;
            return false;
        }

        bool read32 (uint32_t& v) noexcept
        {
            if (left() < 4)
                return fail (Fault::truncated);
            v = ((uint32_t) bytes[at] << 24) | ((uint32_t) bytes[at + 1] << 16) | ((uint32_t) bytes[at + 2] << 8) | (uint32_t) bytes[at + 3];
            at += 4;
            return true;
        }

        bool read64 (uint64_t& v) noexcept
        {
            uint32_t hi = 0, lo = 0;
            // All 8 bytes are checked up front, so neither half can fail below and their results
            // need no test.
            if (left() < 8)
                return fail (Fault::truncated);
            read32 (hi);
            read32 (lo);
            v = ((uint64_t) hi << 32) | lo;
            return true;
        }

        /** An OSC string: bytes up to a NUL within this element, padded to 4. Gives where
            its bytes start and how many there are (without the NUL). */
        bool readStringBytes (size_t& start, size_t& length, Fault ifUnended) noexcept
        {
            start = at;
            const auto* nul = static_cast<const uint8_t*> (std::memchr (bytes + at, 0, left()));
            if (nul == nullptr)
                return fail (ifUnended);
            // "/abc" has length 4 and its NUL makes 5, so at moves on by 8; "abc" with its NUL
            // fills 4 exactly.
            length = (size_t) (nul - (bytes + at));
            const auto padded = paddedTo4 (length + 1);
            if (padded > left())
                return fail (ifUnended);
            at += padded;
            return true;
        }
    };

    bool isAddressByte (uint8_t c) noexcept
    {
        return c >= 0x21 && c <= 0x7e && c != '#';
    }

    // A tag accepted here needs its own case in readMessage if it carries data: without one it
    // would reach the default there and leave its bytes unread. Array brackets are not listed, so
    // a message that uses them is refused.
    bool isKnownTag (uint8_t c) noexcept
    {
        switch (c)
        {
            case 'i': case 'f': case 's': case 'S': case 'b': case 'h': case 't': case 'd':
            case 'c': case 'r': case 'm': case 'T': case 'F': case 'N': case 'I':
                return true;
            default:
                return false;
        }
    }

    /** A double as a float: one past a float's range becomes an infinity of its sign
        (a cast would be undefined), NaN stays NaN. */
    float nearestFloat (double d) noexcept
    {
        if (std::isnan (d))
            return std::numeric_limits<float>::quiet_NaN();
        if (d > (double) std::numeric_limits<float>::max())
            return std::numeric_limits<float>::infinity();
        if (d < -(double) std::numeric_limits<float>::max())
            return -std::numeric_limits<float>::infinity();
        return (float) d;
    }

    juce::MemoryBlock blobOf (const uint8_t* data, size_t size)   { return juce::MemoryBlock (data, size); }

    bool readMessage (Reader& r, std::vector<juce::OSCMessage>& out)
    {
        size_t addressAt = 0, addressLength = 0;
        if (! r.readStringBytes (addressAt, addressLength, Fault::badAddress))
            return false;
        if (addressLength == 0 || r.bytes[addressAt] != '/')
            return r.fail (Fault::badAddress);
        for (size_t i = addressAt; i < addressAt + addressLength; ++i)
            if (! isAddressByte (r.bytes[i]))
                return r.fail (Fault::badAddress);

        // Printable ASCII by now: the check keeps it unchanged.
        const auto addressText = tracktion::engine::textFromOutside (r.bytes + addressAt, addressLength);

        // A message without a type tag string (allowed by old senders) has no arguments.
        size_t tagsAt = 0, tagCount = 0;
        if (r.left() > 0)
        {
            if (r.bytes[r.at] != ',')
                return r.fail (Fault::badTypeTags);
            if (! r.readStringBytes (tagsAt, tagCount, Fault::badTypeTags))
                return false;
            // The string begins with the ',' just checked, so tagCount is at least 1 and cannot
            // wrap below zero. ",if" leaves 2 tags.
            ++tagsAt;      // past the ','
            --tagCount;
            for (size_t i = tagsAt; i < tagsAt + tagCount; ++i)
                if (! isKnownTag (r.bytes[i]))
                    return r.fail (Fault::badTypeTags);
        }

        // The message starts with a plain "/" so that it can be declared outside the try and used
        // after it. The constructor of the real pattern can throw, and that has to end as a fault,
        // not as an exception in the caller.
        juce::OSCMessage message { juce::OSCAddressPattern ("/") };
        try
        {
            message.setAddressPattern (juce::OSCAddressPattern (addressText));
        }
        catch (const juce::OSCFormatError&)
        {
            return r.fail (Fault::badAddress);
        }

        for (size_t i = tagsAt; i < tagsAt + tagCount; ++i)
        {
            const auto tag = r.bytes[i];
            uint32_t v32 = 0;
            uint64_t v64 = 0;

            switch (tag)
            {
                case 'i':
                    if (! r.read32 (v32)) return false;
                    message.addInt32 ((juce::int32) v32);
                    break;

                case 'f':
                {
                    if (! r.read32 (v32)) return false;
                    float f;
                    std::memcpy (&f, &v32, sizeof (f));
                    message.addFloat32 (f);
                    break;
                }

                case 's':
                case 'S':
                {
                    size_t at = 0, length = 0;
                    if (! r.readStringBytes (at, length, Fault::truncated))
                        return false;
                    juce::String text;
                    if (length > 0 && ! tracktion::engine::textFromOutsideStrict (r.bytes + at, length, text))
                        return r.fail (Fault::badString);
                    message.addString (text);
                    break;
                }

                case 'b':
                {
                    if (! r.read32 (v32)) return false;
                    const auto size = (int32_t) v32;
                    if (size < 0)
                        return r.fail (Fault::badBlob);
                    // A blob of 5 bytes takes up 8, so its padding must fit as well, or at would
                    // pass the end.
                    if ((size_t) size > r.left() || paddedTo4 ((size_t) size) > r.left())
                        return r.fail (Fault::truncated);
                    message.addBlob (blobOf (r.bytes + r.at, (size_t) size));
                    r.at += paddedTo4 ((size_t) size);
                    break;
                }

                case 'h':
                {
                    if (! r.read64 (v64)) return false;
                    const auto value = (int64_t) v64;
                    // 2147483647 stays an integer, while 3000000000 goes on as a float, which
                    // keeps only about 7 digits.
                    if (value >= std::numeric_limits<juce::int32>::min() && value <= std::numeric_limits<juce::int32>::max())
                        message.addInt32 ((juce::int32) value);
                    else
                        message.addFloat32 ((float) value);
                    break;
                }

                case 'd':
                {
                    if (! r.read64 (v64)) return false;
                    double d;
                    std::memcpy (&d, &v64, sizeof (d));
                    message.addFloat32 (nearestFloat (d));
                    break;
                }

                case 't':
                    if (r.left() < 8) return r.fail (Fault::truncated);
                    // The 8 bytes are handed on in the order they were sent, so a receiver that
                    // wants the number must put it together from big-endian bytes.
                    message.addBlob (blobOf (r.bytes + r.at, 8));
                    r.at += 8;
                    break;

                case 'm':
                    if (r.left() < 4) return r.fail (Fault::truncated);
                    message.addBlob (blobOf (r.bytes + r.at, 4));
                    r.at += 4;
                    break;

                case 'c':
                    if (! r.read32 (v32)) return false;
                    message.addInt32 ((juce::int32) (v32 & 0xff));
                    break;

                case 'r':
                    if (! r.read32 (v32)) return false;
                    message.addColour (juce::OSCColour::fromInt32 (v32));
                    break;

                // True and false become integers that the bridge's numberOf can read: T sent to a
                // track's mute address gives 1, which is at least 0.5 and mutes it.
                case 'T': message.addInt32 (1); break;
                case 'F': message.addInt32 (0); break;
                // No argument is added, so later ones move down: ",Ni" puts the integer at index
                // 0.
                default:  break;   // N and I carry nothing
            }
        }

        // Bytes after the last argument belong to nothing.
        if (r.left() != 0)
            return r.fail (Fault::truncated);

        out.push_back (std::move (message));
        return true;
    }

    bool readElement (Reader& r, int depth, Decoded& decoded);

    bool readBundle (Reader& r, int depth, Decoded& decoded)
    {
        // The length test comes first, so that memcmp stays within the element. A bundle of just
        // these 16 bytes is accepted and holds no messages.
        if (r.left() < 16 || std::memcmp (r.bytes + r.at, kBundleTag, sizeof (kBundleTag)) != 0)
            return r.fail (Fault::badBundle);
        // The time is not looked at, so a bundle meant for later is handed on like one meant for
        // now.
        r.at += 16;   // the tag and the time tag

        while (r.left() > 0)
        {
            uint32_t sizeField = 0;
            if (! r.read32 (sizeField))
                return r.fail (Fault::badBundle);

            const auto size = (int32_t) sizeField;
            // A size field with its top bit set turns negative and is refused here, before the
            // cast to size_t could make it huge.
            if (size <= 0 || (size % 4) != 0 || (size_t) size > r.left())
                return r.fail (Fault::badBundle);

            // The inner Reader ends with this element, so a string or blob inside it cannot run on
            // into the next one.
            Reader inner { r.bytes, r.at + (size_t) size, r.at };
            if (! readElement (inner, depth + 1, decoded))
                return r.fail (inner.fault);
            r.at += (size_t) size;
        }
        return true;
    }

    bool readElement (Reader& r, int depth, Decoded& decoded)
    {
        if (r.left() == 0)
            return r.fail (Fault::empty);

        if (r.bytes[r.at] == '#')
        {
            // The datagram itself is at depth 0, and a bundle at exactly kMaxBundleDepth is still
            // read. A deeper one has its header checked, is counted and then skipped with its
            // contents unread. That bounds the recursion, while the messages beside it are kept.
            if (depth > kMaxBundleDepth)
            {
                if (r.left() < 16 || std::memcmp (r.bytes + r.at, kBundleTag, sizeof (kBundleTag)) != 0)
                    return r.fail (Fault::badBundle);
                ++decoded.bundlesTooDeep;
                r.at = r.end;
                return true;
            }
            return readBundle (r, depth, decoded);
        }

        return readMessage (r, decoded.messages);
    }
}

Decoded decode (const void* data, size_t size)
{
    Decoded decoded;

    if (data == nullptr || size == 0)
        decoded.fault = Fault::empty;
    else if (size % 4 != 0)
        decoded.fault = Fault::misaligned;
    else
    {
        Reader r { static_cast<const uint8_t*> (data), size, 0 };
        if (! readElement (r, 0, decoded))
            decoded.fault = r.fault != Fault::none ? r.fault : Fault::truncated;
    }

    // A datagram counts as a whole or not at all: if the third message of a bundle is bad, the two
    // already gathered go too, so a caller cannot act on half a bundle.
    if (! decoded.ok())
    {
        decoded.messages.clear();
        decoded.bundlesTooDeep = 0;
    }
    return decoded;
}

// The texts are string literals, so the pointer stays valid and is not to be freed. The return
// after the switch serves a value that matches no case.
const char* describe (Fault fault)
{
    switch (fault)
    {
        case Fault::none:        return "decoded";
        case Fault::empty:       return "an empty datagram or element";
        case Fault::misaligned:  return "a size that is not a multiple of 4";
        case Fault::badAddress:  return "an address pattern that is not one";
        case Fault::badTypeTags: return "type tags that are not OSC's";
        case Fault::truncated:   return "an argument or string past its end";
        case Fault::badString:   return "a string that is not clean UTF-8";
        case Fault::badBlob:     return "a negative blob size";
        case Fault::badBundle:   return "a bundle header or element size that does not hold";
    }
    return "refused";
}
}
