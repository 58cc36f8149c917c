#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qtest
{
    /** A canonical 44-byte WAV header (16-bit PCM) with the fields given, then `frames`
        frames of a 440 Hz tone at half scale; the file cut to `keepBytes` when that is
        not negative. */
    inline juce::File writeLyingWav (const juce::File& file, juce::uint32 rate, juce::uint16 channels, juce::uint32 claimedDataBytes,
                              int frames, juce::int64 keepBytes = -1)
    {
        juce::MemoryOutputStream out;
        const juce::uint16 bits = 16, blockAlign = (juce::uint16) (channels * 2);
        out.write ("RIFF", 4);
        out.writeInt ((int) (36 + claimedDataBytes));
        out.write ("WAVE", 4);
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt ((int) rate);
        out.writeInt ((int) (rate * blockAlign));
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) claimedDataBytes);

        for (int i = 0; i < frames; ++i)
        {
            const auto s = (short) std::lround (16383.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 44100.0));

            for (int c = 0; c < juce::jmax (1, (int) channels); ++c)
                out.writeShort (s);
        }

        juce::MemoryBlock bytes (out.getData(), out.getDataSize());

        if (keepBytes >= 0)
            bytes.setSize ((size_t) keepBytes);

        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    /** A 16-bit stereo WAV of `frames` frames of silence whose chunk `chunkId` (such as
        "bext" or "LIST"), placed before the audio with 64 bytes of its own, claims
        `claimedBytes`. */
    inline juce::File writeWavWithLyingChunk (const juce::File& file, const char* chunkId, juce::uint32 claimedBytes, int frames = 4410)
    {
        juce::MemoryOutputStream out;
        const int dataBytes = frames * 4;
        out.write ("RIFF", 4);
        out.writeInt (4 + 24 + 8 + 64 + 8 + dataBytes);
        out.write ("WAVE", 4);
        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (2);
        out.writeInt (44100);
        out.writeInt (44100 * 4);
        out.writeShort (4);
        out.writeShort (16);
        out.write (chunkId, 4);
        out.writeInt ((int) claimedBytes);
        out.writeRepeatedByte ('a', 64);
        out.write ("data", 4);
        out.writeInt (dataBytes);
        out.writeRepeatedByte (0, (size_t) dataBytes);

        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        return file;
    }

    constexpr int lyingRate = 44100, lyingRealFrames = 4 * lyingRate;

    /** One lying file: how it is made, and either the seconds a clip of it lasts or the
        words its refusal closes with. */
    struct LyingCase
    {
        const char* name;
        juce::uint32 rate;
        juce::uint16 channels;
        juce::uint32 claimedBytes;
        juce::int64 keepBytes;
        double seconds;        // > 0: accepted with this length
        const char* problem;   // otherwise: the refusal's reason
    };

    /** The lying files: a length past the file's end, a rate the engine does not play, no
        channels, a header cut short. */
    inline const std::vector<LyingCase>& lyingCases()
    {
        static const std::vector<LyingCase> cases {
            { "claims1GB", lyingRate, 2, 1u << 30, -1, 4.0, "" },
            { "claimsOneSecond", lyingRate, 2, (juce::uint32) (lyingRate * 4), -1, 1.0, "" },
            { "oneHz", 1, 2, (juce::uint32) (lyingRealFrames * 4), -1, 0.0, "its sample rate, 1 Hz, is outside what Quorvel plays: 8 kHz to 768 kHz" },
            { "tenMHz", 10000000, 2, (juce::uint32) (lyingRealFrames * 4), -1, 0.0,
              "its sample rate, 10000 kHz, is outside what Quorvel plays: 8 kHz to 768 kHz" },
            { "noChannels", lyingRate, 0, (juce::uint32) (lyingRealFrames * 4), -1, 0.0, "it holds no audio channels" },
            { "thirtyBytes", lyingRate, 2, (juce::uint32) (lyingRealFrames * 4), 30, 0.0,
              "it is cut short: at 30 bytes it cannot hold an audio header" },
        };
        return cases;
    }

    /** The case's file, "<name>.wav" in the folder. */
    inline juce::File writeLyingCase (const LyingCase& c, const juce::File& dir)
    {
        return writeLyingWav (dir.getChildFile (juce::String (c.name) + ".wav"), c.rate, c.channels, c.claimedBytes,
                              lyingRealFrames, c.keepBytes);
    }
}
