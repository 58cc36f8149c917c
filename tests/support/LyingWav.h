#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>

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
}
