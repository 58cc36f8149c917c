// The OSC bridge's own decoder: hostile datagrams (the 4-byte one that crashed the program,
// sizes not a multiple of 4, addresses and type tags that do not end, blob sizes past the
// end or negative, bundles nested deep or with element sizes that do not hold) refused
// whole; every argument type decoded; JUCE's sender's datagrams read back as it wrote them;
// and the bridge taking a decoded datagram's commands in order.
#include "daw/remote/OscBridge.h"
#include "daw/remote/OscDecode.h"

#include <gtest/gtest.h>

#include <juce_osc/juce_osc.h>

#include <cstring>
#include <limits>

namespace osc_decode_tests
{
    /** OSC bytes written by hand, each piece padded as OSC pads it. */
    struct OscBytes
    {
        // Each writer appends here and returns the object, so a chain of calls lays the bytes down
        // in wire order.
        std::string bytes;

        // Writes the zero that ends the string, then pads to a multiple of 4: "/a" takes 4 bytes,
        // "/abc" takes 8, because its own zero opens a new group. The padding counts everything
        // written so far, so it fits the string only when the bytes before it already end on a
        // multiple of 4.
        OscBytes& text (const std::string& s)
        {
            bytes += s;
            bytes += '\0';
            while (bytes.size() % 4 != 0)
                bytes += '\0';
            return *this;
        }

        // Adds neither an ending zero nor padding, which is how the tests write pieces that do not
        // end or do not line up. Bytes holding zeros must come in with an explicit length, since a
        // string made from a bare literal stops at its first zero.
        OscBytes& raw (const std::string& s)   { bytes += s; return *this; }

        // Most significant byte first, whatever the machine's own order: 0x11223344 becomes 11 22
        // 33 44.
        OscBytes& u32 (uint32_t v)
        {
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes += (char) ((v >> shift) & 0xff);
            return *this;
        }

        // The high half goes first, so -3 is written as ff ff ff ff, then ff ff ff fd.
        OscBytes& u64 (uint64_t v)   { return u32 ((uint32_t) (v >> 32)).u32 ((uint32_t) v); }

        OscBytes& f32 (float f)
        {
            // The bits are copied, not the value converted: 0.25f goes out as 3e 80 00 00, where a
            // cast to an integer would give 0.
            uint32_t v;
            std::memcpy (&v, &f, 4);
            return u32 (v);
        }

        OscBytes& f64 (double d)
        {
            uint64_t v;
            std::memcpy (&v, &d, 8);
            return u64 (v);
        }

        /** A bundle element: its size, then its bytes. */
        OscBytes& element (const OscBytes& inner)   { return u32 ((uint32_t) inner.bytes.size()).raw (inner.bytes); }

        // Sixteen bytes: the tag with its own zero, then a time tag of 1. The length 8 keeps that
        // zero in the string.
        static OscBytes bundleHead()   { OscBytes b; b.raw (std::string ("#bundle\0", 8)).u64 (1); return b; }
    };

    // The comma is put before the tags here, so empty tags still write a "," string. The arguments
    // are chained on by the caller and nothing checks them against the tags, which lets a case
    // promise an int and leave it out. A chain on the returned temporary has to be copied, as
    // `.bytes` does, before its statement ends.
    OscBytes message (const std::string& address, const std::string& tags)
    {
        OscBytes b;
        b.text (address).text ("," + tags);
        return b;
    }

    oscdecode::Decoded decodeExact (const std::string& bytes)
    {
        // A buffer of exactly the datagram's size: a read past it is caught by the sanitizers.
        std::vector<char> exact (bytes.begin(), bytes.end());
        // A std::string keeps a readable zero after its last byte, so an address like "/abc" could
        // seem to end there. For an empty datagram the pointer may be null and the size of 0 is
        // all the decoder has to go by.
        return oscdecode::decode (exact.data(), exact.size());
    }

    /** Bundles nested `levels` deep, each holding "/track/1/volume" with its depth, then the next. */
    OscBytes nested (int levels, int depth = 0)
    {
        auto b = OscBytes::bundleHead();
        // The message goes in before the deeper bundle, so reading the datagram from front to back
        // meets the depths in rising order.
        b.element (message ("/track/1/volume", "i").u32 ((uint32_t) depth));
        if (depth + 1 < levels)
            b.element (nested (levels, depth + 1));
        return b;
    }
}

using namespace osc_decode_tests;
using oscdecode::Fault;

TEST (DawOscDecode, HostileDatagramsAreRefusedWhole)
{
    struct Case { const char* name; std::string bytes; Fault fault; };
    // The smallest good message, 8 bytes: the padded address and a lone comma. The cases put it
    // next to a broken piece, so that the fault can come from that piece alone.
    const auto ok = message ("/a", "");

    // Sizes too large and sizes below zero are told apart: a blob of 5 with 4 bytes left is
    // truncated, one of 0xffffffff is a bad blob. The element of size 4 covers only "/abc" of
    // "/abcdef", so its address has no end inside the element, though the zero follows in the
    // datagram. The bytes 00 00 'x' 'x' read as an element size of 0x7878, or 30840, with nothing
    // after it. The string "\xed\xa0\x80" would be U+D800, which UTF-8 does not allow.
    const Case cases[] = {
        { "the 4-byte datagram", std::string ("/\xaf\0\0", 4), Fault::badAddress },
        { "nothing", "", Fault::empty },
        { "three bytes", std::string ("/a\0", 3), Fault::misaligned },
        { "five bytes", std::string ("/a\0\0\0", 5), Fault::misaligned },
        { "a good message and one byte", ok.bytes + "x", Fault::misaligned },
        { "an address that does not end", "/abc", Fault::badAddress },
        { "an address without its slash", std::string ("a\0\0\0", 4), Fault::badAddress },
        { "an empty address", std::string ("\0\0\0\0", 4), Fault::badAddress },
        { "a blank in the address", OscBytes().text ("/a b").bytes, Fault::badAddress },
        { "a '#' in the address", OscBytes().text ("/a#b").bytes, Fault::badAddress },
        { "a control byte in the address", OscBytes().text ("/a\x01").bytes, Fault::badAddress },
        { "UTF-8 in the address", OscBytes().text ("/\xc3\xa9").bytes, Fault::badAddress },
        { "an overlong slash in the address", OscBytes().text ("/a\xc0\xaf").bytes, Fault::badAddress },
        { "type tags past the end", OscBytes().text ("/a").raw (",iii").bytes, Fault::badTypeTags },
        { "type tags without a comma", OscBytes().text ("/a").text ("i").u32 (1).bytes, Fault::badTypeTags },
        { "an unknown type tag", message ("/a", "x").bytes, Fault::badTypeTags },
        { "an array", message ("/a", "[i]").u32 (1).bytes, Fault::badTypeTags },
        { "an int past the end", message ("/a", "i").bytes, Fault::truncated },
        { "a 64-bit int cut in half", message ("/a", "h").u32 (1).bytes, Fault::truncated },
        { "a double past the end", message ("/a", "d").bytes, Fault::truncated },
        { "a time tag past the end", message ("/a", "t").u32 (0).bytes, Fault::truncated },
        { "a MIDI message past the end", message ("/a", "im").u32 (1).bytes, Fault::truncated },
        { "a string that does not end", message ("/a", "s").raw ("abcd").bytes, Fault::truncated },
        { "a string that is not text", message ("/a", "s").text ("\xff").bytes, Fault::badString },
        { "a string cut in UTF-8", message ("/a", "s").text ("ab\xe2\x82").bytes, Fault::badString },
        { "a string with a surrogate", message ("/a", "S").text ("\xed\xa0\x80").bytes, Fault::badString },
        { "a blob size past the end", message ("/a", "b").u32 (100).raw ("abcd").bytes, Fault::truncated },
        { "a blob size of 2^31-1", message ("/a", "b").u32 (0x7fffffff).bytes, Fault::truncated },
        { "a negative blob size", message ("/a", "b").u32 (0xffffffff).raw ("abcd").bytes, Fault::badBlob },
        { "the most negative blob size", message ("/a", "b").u32 (0x80000000).bytes, Fault::badBlob },
        { "a blob one byte past the end", message ("/a", "b").u32 (5).raw ("abcd").bytes, Fault::truncated },
        { "bytes after the arguments", message ("/a", "i").u32 (1).u32 (2).bytes, Fault::truncated },
        { "a bundle tag alone", std::string ("#bundle\0", 8), Fault::badBundle },
        { "a bundle without its time tag", std::string ("#bundle\0", 8) + std::string ("\0\0\0\0", 4), Fault::badBundle },
        { "a misspelt bundle tag", OscBytes().raw (std::string ("#bundlX\0", 8)).u64 (1).bytes, Fault::badBundle },
        { "an element size past the end", OscBytes::bundleHead().u32 (64).raw (ok.bytes).bytes, Fault::badBundle },
        { "a negative element size", OscBytes::bundleHead().u32 (0xfffffffc).raw (ok.bytes).bytes, Fault::badBundle },
        { "an element size of 0", OscBytes::bundleHead().u32 (0).raw (ok.bytes).bytes, Fault::badBundle },
        { "an element size not a multiple of 4", OscBytes::bundleHead().u32 (6).raw (ok.bytes).bytes, Fault::badBundle },
        { "an element size cut short", OscBytes::bundleHead().raw (std::string ("\0\0", 2)).raw ("xx").bytes, Fault::badBundle },
        { "an element shorter than its message", OscBytes::bundleHead().u32 (4).raw (message ("/abcdef", "").bytes).bytes, Fault::badAddress },
        { "a bad message inside a bundle", OscBytes::bundleHead().element (OscBytes().raw (std::string ("/\xaf\0\0", 4))).bytes, Fault::badAddress },
        { "a good message then a bad one", OscBytes::bundleHead().element (ok).element (message ("/a", "i")).bytes, Fault::truncated },
        { "a bad bundle inside a bundle", OscBytes::bundleHead().element (OscBytes().raw (std::string ("#bundle\0", 8))).bytes, Fault::badBundle },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto decoded = decodeExact (c.bytes);
        EXPECT_EQ (decoded.fault, c.fault) << oscdecode::describe (decoded.fault);
        // This matters most where a good message stands before the bad one: what was already
        // decoded has to be dropped as well.
        EXPECT_TRUE (decoded.messages.empty());
    }
}

TEST (DawOscDecode, BundlesNestedPastTheBoundArePassedOverAndTheRestKept)
{
    // Ten levels: the messages of depths 0 to 8 are kept, the tenth bundle passed over.
    const auto ten = decodeExact (nested (10).bytes);
    ASSERT_TRUE (ten.ok()) << oscdecode::describe (ten.fault);
    ASSERT_EQ (ten.messages.size(), (size_t) oscdecode::kMaxBundleDepth + 1);
    // Each message carries its depth as its argument, so this shows both which levels were kept
    // and that they come outermost first.
    for (size_t i = 0; i < ten.messages.size(); ++i)
        EXPECT_EQ (ten.messages[i][0].getInt32(), (int) i);
    EXPECT_EQ (ten.bundlesTooDeep, 1);

    // A thousand levels (the most a datagram holds is a few thousand) cost no more stack.
    const auto deep = nested (1000);
    // A level takes 48 bytes: 16 of head, 4 of size and 24 of message, then 4 for the next
    // bundle's size. The last level has no next one, so a thousand come to 47996 bytes.
    ASSERT_LT (deep.bytes.size(), (size_t) 65536);
    const auto decoded = decodeExact (deep.bytes);
    ASSERT_TRUE (decoded.ok());
    // The bundle at depth 9 holds the 991 deepest levels, so leaving it out drops them all
    // together.
    EXPECT_EQ (decoded.messages.size(), (size_t) oscdecode::kMaxBundleDepth + 1);

    // Nine levels are kept whole.
    EXPECT_EQ (decodeExact (nested (9).bytes).bundlesTooDeep, 0);
    EXPECT_EQ (decodeExact (nested (9).bytes).messages.size(), (size_t) 9);

    // An empty bundle holds nothing and is no fault.
    const auto empty = decodeExact (OscBytes::bundleHead().bytes);
    // The head with its time tag is enough, 16 bytes in all; the 8 bytes of the tag alone are
    // refused as a bad bundle.
    EXPECT_TRUE (empty.ok());
    EXPECT_TRUE (empty.messages.empty());
}

TEST (DawOscDecode, EveryArgumentTypeIsDecoded)
{
    const auto bytes = message ("/all/types", "ifsSbhhtdcrmTFNI")
                           .u32 ((uint32_t) -7).f32 (0.25f).text ("caf\xc3\xa9").text ("sym")
                           .u32 (5).raw (std::string ("blob\x01\0\0\0", 8))
                           .u64 ((uint64_t) -3).u64 (1ull << 40)
                           .u64 (0x0102030405060708ull).f64 (-1.5).u32 ('Q').u32 (0x11223344).raw (std::string ("\x90\x3c\x7f\x00", 4))
                           .bytes;
    const auto decoded = decodeExact (bytes);
    ASSERT_TRUE (decoded.ok()) << oscdecode::describe (decoded.fault);
    ASSERT_EQ (decoded.messages.size(), (size_t) 1);
    const auto& m = decoded.messages[0];
    EXPECT_EQ (m.getAddressPattern().toString(), "/all/types");
    ASSERT_EQ (m.size(), 14);

    EXPECT_EQ (m[0].getInt32(), -7);
    EXPECT_EQ (m[1].getFloat32(), 0.25f);
    // The explicit UTF-8 pointer is needed because JUCE's plain `const char*` constructor expects
    // ASCII.
    EXPECT_EQ (m[2].getString(), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));
    EXPECT_EQ (m[3].getString(), "sym");
    ASSERT_TRUE (m[4].isBlob());
    // The blob's size is 5 although 8 bytes were written: the three padding zeros are skipped and
    // stay out of it.
    EXPECT_EQ (m[4].getBlob(), juce::MemoryBlock ("blob\x01", 5));
    // A 64-bit int that fits 32 bits stays an int; 2^40 does not fit and comes back as a float,
    // which holds that power of two exactly.
    EXPECT_EQ (m[5].getInt32(), -3);
    ASSERT_TRUE (m[6].isFloat32());
    EXPECT_EQ (m[6].getFloat32(), (float) (1ull << 40));
    ASSERT_TRUE (m[7].isBlob());
    // A time tag is handed on as its 8 bytes in wire order.
    EXPECT_EQ (m[7].getBlob(), juce::MemoryBlock ("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    EXPECT_EQ (m[8].getFloat32(), -1.5f);
    EXPECT_EQ (m[9].getInt32(), 'Q');
    ASSERT_TRUE (m[10].isColour());
    EXPECT_EQ (m[10].getColour().toInt32(), 0x11223344u);
    EXPECT_EQ (m[11].getBlob(), juce::MemoryBlock ("\x90\x3c\x7f\x00", 4));
    EXPECT_EQ (m[12].getInt32(), 1);
    EXPECT_EQ (m[13].getInt32(), 0);

    // A double past a float's range is an infinity of its sign, never an undefined cast.
    const auto huge = decodeExact (message ("/d", "dd").f64 (1e300).f64 (-1e300).bytes);
    ASSERT_TRUE (huge.ok());
    EXPECT_EQ (huge.messages[0][0].getFloat32(), std::numeric_limits<float>::infinity());
    EXPECT_EQ (huge.messages[0][1].getFloat32(), -std::numeric_limits<float>::infinity());

    // A message without type tags (old senders) has no arguments; one with only ","
    // neither.
    for (const auto& plain : { OscBytes().text ("/transport/play").bytes, message ("/transport/play", "").bytes })
    {
        // The first datagram stops after its 16 address bytes, the second has 4 more for the
        // comma. Tags may be left out only when nothing follows the address: in the refused cases,
        // "i" standing where the comma belongs is a fault.
        const auto d = decodeExact (plain);
        ASSERT_TRUE (d.ok());
        ASSERT_EQ (d.messages.size(), (size_t) 1);
        EXPECT_TRUE (d.messages[0].isEmpty());
    }
}

TEST (DawOscDecode, JucesSenderIsReadBackAsItWrote)
{
    juce::DatagramSocket listener (false);
    // Port 0 lets the system pick a free port. The socket has to be bound before anything is sent,
    // as a UDP datagram to a port without a listener is lost.
    ASSERT_TRUE (listener.bindToPort (0, "127.0.0.1"));
    juce::OSCSender sender;
    ASSERT_TRUE (sender.connect ("127.0.0.1", listener.getBoundPort()));

    juce::OSCMessage sent ("/cmd/track.add", juce::String (R"({"name":"Keys"})"), 42, 0.5f);
    sent.addBlob (juce::MemoryBlock ("abc", 3));
    // Four different bytes, so that a swapped channel would show.
    sent.addColour (juce::OSCColour::fromInt32 (0xa1b2c3d4));
    juce::OSCBundle inner;
    inner.addElement (juce::OSCMessage ("/track/0/mute", 1.0f));
    juce::OSCBundle outer;
    outer.addElement (sent);
    outer.addElement (inner);

    // More than the largest UDP payload, so no datagram is cut short on reading.
    std::vector<char> buffer (65536);
    auto receive = [&]
    {
        // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns
        // one.
        EXPECT_EQ (listener.waitUntilReady (true, 5000), 1);
        const auto got = listener.read (buffer.data(), (int) buffer.size(), false);
        // A failed read gives a negative count. Raised to 0 it decodes as an empty datagram, while
        // cast as it is it would become a huge size.
        return oscdecode::decode (buffer.data(), (size_t) juce::jmax (0, got));
    };

    ASSERT_TRUE (sender.send (sent));
    const auto one = receive();
    ASSERT_TRUE (one.ok()) << oscdecode::describe (one.fault);
    ASSERT_EQ (one.messages.size(), (size_t) 1);

    ASSERT_TRUE (sender.send (outer));
    const auto two = receive();
    ASSERT_TRUE (two.ok()) << oscdecode::describe (two.fault);
    ASSERT_EQ (two.messages.size(), (size_t) 2);

    // The same five arguments must come back whether the message travelled alone or as the first
    // element of a bundle.
    for (const auto* m : { &one.messages[0], &two.messages[0] })
    {
        EXPECT_EQ (m->getAddressPattern().toString(), "/cmd/track.add");
        ASSERT_EQ (m->size(), 5);
        EXPECT_EQ ((*m)[0].getString(), R"({"name":"Keys"})");
        EXPECT_EQ ((*m)[1].getInt32(), 42);
        EXPECT_EQ ((*m)[2].getFloat32(), 0.5f);
        EXPECT_EQ ((*m)[3].getBlob(), juce::MemoryBlock ("abc", 3));
        EXPECT_EQ ((*m)[4].getColour().toInt32(), 0xa1b2c3d4u);
    }
    // The inner bundle leaves no trace of its own: its message simply follows the outer one's in
    // the same list.
    EXPECT_EQ (two.messages[1].getAddressPattern().toString(), "/track/0/mute");
    EXPECT_EQ (two.messages[1][0].getFloat32(), 1.0f);
}

TEST (DawOscDecode, TheBridgeTakesADatagramsCommandsInOrderAndNoneOfARefusedOne)
{
    // The bridge asks this function for a track's ID by index; only index 0 has one here.
    oscbridge::OscBridge bridge ([] (int index) { return index == 0 ? juce::String ("t0") : juce::String(); });
    juce::StringArray taken;
    // The commands arrive before takeDatagram returns, which is why the list can be read straight
    // after the call.
    bridge.onCommand = [&taken] (const juce::String& key, const juce::var& args)
    {
        taken.add (key + " " + juce::JSON::toString (args, true));
    };

    auto bundle = OscBytes::bundleHead();
    bundle.element (message ("/track/0/mute", "T"));
    bundle.element (message ("/cmd/zz.first", "s").text (R"({"a":1})"));
    bundle.element (message ("/transport/seek", "d").f64 (2.5));
    bundle.element (message ("/track/0/volume", "f").f32 (std::numeric_limits<float>::quiet_NaN()));
    // The datagram as a whole is taken even though its last message, the NaN level, gives no
    // command.
    EXPECT_TRUE (bridge.takeDatagram (bundle.bytes.data(), bundle.bytes.size()));
    EXPECT_EQ (taken, juce::StringArray ({ R"(track.set_mute {"track": "t0", "muted": true})", R"(zz.first {"a": 1})",
                                           R"(transport.seek {"position_s": 2.5})" }))
        << "a level that is not a number is no command";

    taken.clear();
    auto spoiled = OscBytes::bundleHead();
    // A good command ahead of the bad message: a bridge that acted while still decoding would have
    // passed it on.
    spoiled.element (message ("/cmd/zz.first", ""));
    spoiled.element (OscBytes().raw (std::string ("/\xaf\0\0", 4)));
    EXPECT_FALSE (bridge.takeDatagram (spoiled.bytes.data(), spoiled.bytes.size()));
    EXPECT_TRUE (taken.isEmpty()) << taken.joinIntoString ("\n");
}
