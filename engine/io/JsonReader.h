#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The one reader of every JSON text that came from outside the program (files, sockets,
    the brain, other processes).

    It makes the values juce::JSON::parse makes of a well-formed text (objects as
    juce::DynamicObject with their members in the order written, a repeated name keeping its
    first place and its last value; arrays; whole numbers as int below 2^31 in magnitude,
    else as int64; other numbers as double; true, false, null as an empty var; strings) and
    takes the same liberties JUCE's reader takes, which stored files may rely on: strings in
    single quotes as values, the escapes \a and \' and any other escaped character standing
    for itself, a comma before a closing bracket, white space between a minus sign and its
    digits, and anything after the top-level value.

    It differs where JUCE's reader overflows, reads past the text or reads something that is
    not there:
    - it nests at most ReadLimits::maxDepth objects and arrays (its stack is its own: no
      recursion), and reads at most ReadLimits::maxBytes;
    - the bytes are checked as UTF-8 first (OutsideText.h): a malformed sequence, a surrogate,
      a noncharacter or a leading byte order mark becomes U+FFFD (the mark is dropped);
    - a "\u" escape of a high surrogate followed by one of a low surrogate is the one
      character the pair encodes; an unpaired surrogate escape is U+FFFD; "\u0000" is
      refused, as JUCE refuses it;
    - a minus sign must be followed by a digit; a whole number past the range of int64 is
      read as the nearest double (JUCE's reader overflows there); a number whose
      magnitude is past the largest double (1e400, 1e4002256442544) is clamped to
      ±std::numeric_limits<double>::max(), one too small for a double reads as zero, so no
      infinity or NaN ever comes out; doubles are rounded correctly (JUCE drops digits past
      the eighteenth);
    - an object holds at most ReadLimits::maxMembers members, and the objects built hold at
      most ReadLimits::maxMemberLookups in all of the sum, over each member, of the members
      before it in its object: juce::NamedValueSet looks each new name up among those before
      it, so without these bounds a few megabytes of one object's members would take
      minutes (262 144 members: 17 s). Objects passed over are not built and cost nothing.

    A refused text gives a failed Result with the reason, as "line:column: error: message"
    for a syntax error (as JUCE words it) or "the text nests deeper than 256 levels". */
namespace tracktion::engine::json
{
    /** The bounds every read keeps to. */
    struct ReadLimits
    {
        int maxDepth = 256;                             ///< objects and arrays inside each other
        size_t maxBytes = (size_t) 256 * 1024 * 1024;   ///< the text's length in bytes
        int maxMembers = 1 << 15;                       ///< members of one object
        juce::int64 maxMemberLookups = (juce::int64) 1 << 30;   ///< see the note above
    };

    /** What may stand at the top level. */
    enum class TopLevel
    {
        objectOrArray,   ///< as juce::JSON::parse: an object or an array; an empty text is an empty var
        anyValue         ///< as juce::JSON::fromString: any value
    };

    /** Reads the text into result (an empty var when it fails). */
    juce::Result parse (const char* utf8, size_t numBytes, juce::var& result,
                        TopLevel top = TopLevel::objectOrArray, const ReadLimits& limits = {});

    juce::Result parse (const juce::String& text, juce::var& result,
                        TopLevel top = TopLevel::objectOrArray, const ReadLimits& limits = {});

    /** Reads the text as parse does without building anything: whether parse would accept it. */
    juce::Result check (const char* utf8, size_t numBytes, TopLevel top = TopLevel::objectOrArray,
                        const ReadLimits& limits = {});

    /** One member of the top-level object that readTopMembers is to keep. */
    struct WantedMember
    {
        const char* name = nullptr;      ///< the member's name
        juce::var* value = nullptr;      ///< when given, the value is built here
        bool* isObject = nullptr;        ///< when given, set to whether the value is an object
    };

    /** Reads a text as parse does, but builds only the wanted members of its top-level
        object (the last of a repeated name, as parse keeps it); every other value is checked
        and passed over without being built. Fails as parse fails, and when the top level is
        not an object. */
    juce::Result readTopMembers (const char* utf8, size_t numBytes, WantedMember* wanted, size_t numWanted,
                                 const ReadLimits& limits = {});
}
