#pragma once

#include <juce_osc/juce_osc.h>

#include <cstddef>
#include <vector>

/** The OSC bridge's own decoder of datagrams (OSC 1.0 messages and bundles). Every length,
    alignment, address pattern, type tag, string, blob and bundle element size is checked
    against the datagram before it is used, and text is made only of checked bytes, so any
    datagram is either decoded whole or refused whole; nothing is read past its end.

    Argument types: i f s S b h t d c r m T F N I. JUCE's message holds only int32, float32,
    string, blob and colour arguments, so the others are carried as the nearest of those:
    T and F as the int32s 1 and 0, c as an int32 of the character, h as an int32 when it
    fits and a float32 otherwise, d as a float32, t and m as blobs of their 8 and 4 bytes;
    N and I carry no value and take no argument. Arrays ('[' ']') and unknown tags are
    refused, as JUCE refused them. */
namespace oscdecode
{
    /** Bundles nested deeper than this (the datagram's outer bundle is depth 0) are passed
        over, the rest of the datagram kept. */
    constexpr int kMaxBundleDepth = 8;

    enum class Fault
    {
        none,
        empty,              ///< no bytes
        misaligned,         ///< a size that is not a multiple of 4
        badAddress,         ///< not "/" and printable ASCII (no blank, no '#'), or not ended
        badTypeTags,        ///< not "," and known tags, or not ended
        truncated,          ///< an argument, string or element runs past its end
        badString,          ///< a string argument that is not clean UTF-8
        badBlob,            ///< a negative blob size
        badBundle,          ///< a "#bundle" header, time tag or element size that does not hold
    };

    struct Decoded
    {
        /** The datagram's messages in order, its bundles opened to kMaxBundleDepth; empty when refused. */
        std::vector<juce::OSCMessage> messages;
        /** Bundles passed over for nesting past kMaxBundleDepth. */
        int bundlesTooDeep = 0;
        Fault fault = Fault::none;

        bool ok() const noexcept   { return fault == Fault::none; }
    };

    /** Decodes one datagram. */
    Decoded decode (const void* data, size_t size);

    /** A few words for a fault, for logs and tests. */
    const char* describe (Fault fault);
}
