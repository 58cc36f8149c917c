// The memory-mapped audio reader: reads agree with the ordinary stream reader, and a file
// cut short under its mapping gives data up to the cut, silence after it, no crash, and a
// marked file.
#include "engine/io/GuardedAudioReader.h"
#include "engine/io/MappedReadGuard.h"
#include "tests/support/AudioGen.h"
#include "tests/engine/BusErrorTest.h"
#include "engine/io/AudioFormats.h"
#include "engine/graph/AudioFileCache.h"

#include <thread>
#include <unistd.h>

namespace te = tracktion::engine;

namespace guarded_audio_reader_tests
{
    /** The file position of the first frame: found by walking the WAV chunk list. */
    inline juce::int64 wavDataStart (const juce::File& f)
    {
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        auto* b = static_cast<const unsigned char*> (bytes.getData());
        for (size_t pos = 12; pos + 8 <= bytes.getSize();)
        {
            auto size = (size_t) b[pos + 4] | ((size_t) b[pos + 5] << 8) | ((size_t) b[pos + 6] << 16) | ((size_t) b[pos + 7] << 24);
            if (std::memcmp (b + pos, "data", 4) == 0)
                return (juce::int64) pos + 8;
            pos += 8 + size + (size & 1);
        }
        return -1;
    }

    /** The whole file through JUCE's ordinary (stream) reader, for reference. */
    inline juce::AudioBuffer<float> streamRead (const juce::File& f, int channels)
    {
        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> r (formats.createReaderFor (f));
        juce::AudioBuffer<float> out (channels, (int) r->lengthInSamples);
        r->read (&out, 0, (int) r->lengthInSamples, 0, true, true);
        return out;
    }

    inline juce::AudioBuffer<float> readAll (te::GuardedAudioReader& r, juce::int64 start, int num, int channels, bool* ok = nullptr)
    {
        juce::AudioBuffer<float> out (channels, num);
        out.clear();
        auto result = r.read (out, 0, start, num);
        if (ok != nullptr)
            *ok = result;
        return out;
    }

    /** First index in [from, to) where a and b differ by more than tol on any channel, or -1. */
    inline int firstDifference (const juce::AudioBuffer<float>& a, int aStart, const juce::AudioBuffer<float>& b, int bStart,
                                int num, float tol = 1.0e-6f)
    {
        for (int i = 0; i < num; ++i)
            for (int c = 0; c < a.getNumChannels(); ++c)
                if (std::abs (a.getSample (c, aStart + i) - b.getSample (c, bStart + i)) > tol)
                    return i;
        return -1;
    }

    inline int firstNonZero (const juce::AudioBuffer<float>& a, int from, int to)
    {
        for (int i = from; i < to; ++i)
            for (int c = 0; c < a.getNumChannels(); ++c)
                if (a.getSample (c, i) != 0.0f)
                    return i;
        return -1;
    }

    /** A sample of the test pattern: distinct per frame and channel, spread over the range. */
    inline double patternSample (int frame, int channel)
    {
        return std::sin (0.05 * frame * (channel + 1) + 0.3 * channel) * 0.9;
    }

    /** One sample's bytes as a file of the kind stores it (WAV little-endian, 8-bit unsigned;
        AIFF big-endian, 8-bit signed; 32 bits as a float in WAV). */
    inline void writeSample (juce::MemoryOutputStream& out, double v, int bits, bool aiff)
    {
        if (bits == 8)
        {
            auto n = (int) std::lround (v * 127.0);
            out.writeByte ((char) (aiff ? n : n + 128));
        }
        else if (bits == 32 && ! aiff)
        {
            out.writeFloat ((float) v);
        }
        else
        {
            auto n = (juce::int64) std::llround (v * (double) ((1LL << (bits - 1)) - 1));
            for (int i = 0; i < bits / 8; ++i)
            {
                auto shift = aiff ? bits - 8 * (i + 1) : 8 * i;
                out.writeByte ((char) ((n >> shift) & 0xff));
            }
        }
    }

    /** A WAV (a "junk" chunk of `padBytes` before the data, an even number) or AIFF file (an
        SSND sound offset of `padBytes`) of 500 frames of the pattern, at 44.1 kHz. Answers the
        file position of the first frame. */
    inline juce::int64 writeOffsetFile (const juce::File& f, bool aiff, int bits, int channels, int padBytes)
    {
        constexpr int frames = 500;
        const int frameBytes = channels * bits / 8;
        const int dataBytes = frames * frameBytes;
        juce::MemoryOutputStream out;
        juce::int64 dataStart = 0;

        if (aiff)
        {
            const unsigned char rate[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
            out.write ("FORM", 4);
            out.writeIntBigEndian (4 + 26 + 16 + padBytes + dataBytes + (dataBytes & 1));
            out.write ("AIFF", 4);
            out.write ("COMM", 4);
            out.writeIntBigEndian (18);
            out.writeShortBigEndian ((short) channels);
            out.writeIntBigEndian (frames);
            out.writeShortBigEndian ((short) bits);
            out.write (rate, sizeof (rate));
            out.write ("SSND", 4);
            out.writeIntBigEndian (8 + padBytes + dataBytes);
            out.writeIntBigEndian (padBytes);
            out.writeIntBigEndian (0);
            out.writeRepeatedByte (0, (size_t) padBytes);
        }
        else
        {
            out.write ("RIFF", 4);
            out.writeInt (4 + 24 + 8 + padBytes + 8 + dataBytes);
            out.write ("WAVE", 4);
            out.write ("fmt ", 4);
            out.writeInt (16);
            out.writeShort (bits == 32 ? 3 : 1);
            out.writeShort ((short) channels);
            out.writeInt (44100);
            out.writeInt (44100 * frameBytes);
            out.writeShort ((short) frameBytes);
            out.writeShort ((short) bits);
            out.write ("junk", 4);
            out.writeInt (padBytes);
            out.writeRepeatedByte (0, (size_t) padBytes);
            out.write ("data", 4);
            out.writeInt (dataBytes);
        }

        dataStart = (juce::int64) out.getPosition();

        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                writeSample (out, patternSample (i, c), bits, aiff);

        if (aiff && (dataBytes & 1) != 0)
            out.writeByte (0);

        EXPECT_TRUE (f.replaceWithData (out.getData(), out.getDataSize()));
        return dataStart;
    }

    /** The file through the framework's buffered reader alone (no mapping), each channel as
        the file has it. */
    inline juce::AudioBuffer<float> bufferedRead (const juce::File& f)
    {
        std::unique_ptr<juce::AudioFormat> format;
        if (f.hasFileExtension ("aiff"))
            format = std::make_unique<juce::AiffAudioFormat>();
        else
            format = std::make_unique<juce::WavAudioFormat>();

        std::unique_ptr<juce::AudioFormatReader> r (format->createReaderFor (f.createInputStream().release(), true));
        if (r == nullptr)
            return {};

        juce::AudioBuffer<float> out ((int) r->numChannels, (int) r->lengthInSamples);
        r->read (&out, 0, (int) r->lengthInSamples, 0, true, true);
        return out;
    }
}

using namespace guarded_audio_reader_tests;

class EngineGuardedAudioReader : public engine_tests::BusErrorTest
{
protected:
    void SetUp() override
    {
        BusErrorTest::SetUp();
        te::mapped_read_guard::install();
    }
};

TEST_F (EngineGuardedAudioReader, ReadsAgreeWithTheStreamReader)
{
    struct Case { qtest::audio::Format format; int bits; int channels; const char* name; };
    const Case cases[] = {
        { qtest::audio::Format::wav, 16, 2, "wav16.wav" },
        { qtest::audio::Format::wav, 16, 1, "wav16mono.wav" },
        { qtest::audio::Format::wav, 16, 3, "wav16x3.wav" },
        { qtest::audio::Format::wav, 24, 2, "wav24.wav" },
        { qtest::audio::Format::wav, 32, 2, "wav32f.wav" },
        { qtest::audio::Format::aiff, 16, 2, "aiff16.aiff" },
        { qtest::audio::Format::aiff, 24, 1, "aiff24mono.aiff" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto f = home().getChildFile (c.name);
        ASSERT_TRUE (qtest::audio::write (f, qtest::audio::noise (0.7f, 0.25, 44100.0, c.channels, 7), 44100.0, c.bits, c.format));

        auto reader = te::GuardedAudioReader::open (f);
        ASSERT_NE (reader, nullptr);
        auto reference = streamRead (f, 2);   // a mono file is copied to both sides there too
        auto len = reader->getLengthInSamples();
        EXPECT_EQ (len, reference.getNumSamples());
        EXPECT_EQ (reader->getNumChannels(), c.channels);
        EXPECT_DOUBLE_EQ (reader->getSampleRate(), 44100.0);

        // The same values to the bit, whichever way the samples were converted.
        // A window that starts before the file and ends after it: silence on both sides.
        bool ok = false;
        auto got = readAll (*reader, -100, (int) len + 300, 2, &ok);
        EXPECT_TRUE (ok);
        EXPECT_EQ (firstNonZero (got, 0, 100), -1);
        EXPECT_EQ (firstDifference (got, 100, reference, 0, (int) len, 0.0f), -1);
        EXPECT_EQ (firstNonZero (got, 100 + (int) len, got.getNumSamples()), -1);

        // Odd-sized reads at odd places, into an offset of the destination.
        juce::AudioBuffer<float> part (2, 1000);
        part.clear();
        EXPECT_TRUE (reader->read (part, 17, 3333, 777));
        EXPECT_EQ (firstDifference (part, 17, reference, 3333, 777, 0.0f), -1);
        EXPECT_EQ (firstNonZero (part, 0, 17), -1);

        // Copied reads (offline work) give the same values, through a handle where the file
        // is 16-bit WAV and through the mapping otherwise.
        auto handle = reader->openCopyHandle();
        EXPECT_EQ (handle != nullptr, c.bits == 16 && c.format == qtest::audio::Format::wav);
        juce::AudioBuffer<float> copied (2, (int) len + 300);
        copied.clear();
        EXPECT_TRUE (reader->readCopied (handle.get(), copied.getArrayOfWritePointers(), 2, 0, -100, (int) len + 300));
        EXPECT_EQ (firstNonZero (copied, 0, 100), -1);
        EXPECT_EQ (firstDifference (copied, 100, reference, 0, (int) len, 0.0f), -1);
        EXPECT_EQ (firstNonZero (copied, 100 + (int) len, copied.getNumSamples()), -1);

        juce::Range<float> levels[2];
        ASSERT_TRUE (reader->getRange (1000, 4000, levels, 1));
        auto expected = juce::FloatVectorOperations::findMinAndMax (reference.getReadPointer (0, 1000), 4000);
        EXPECT_NEAR (levels[0].getStart(), expected.getStart(), 1.0e-4f);
        EXPECT_NEAR (levels[0].getEnd(), expected.getEnd(), 1.0e-4f);
        EXPECT_TRUE (reader->touchPages (0, len));
        EXPECT_FALSE (reader->hasFailed());
    }
}

TEST_F (EngineGuardedAudioReader, NotAMappableFileIsRefused)
{
    auto flac = home().getChildFile ("a.flac");
    ASSERT_TRUE (qtest::audio::write (flac, qtest::audio::noise (0.5f, 0.1, 44100.0), 44100.0, 16, qtest::audio::Format::flac));
    auto text = home().getChildFile ("a.wav");
    text.replaceWithText ("not audio at all");

    EXPECT_EQ (te::GuardedAudioReader::open (flac), nullptr);
    EXPECT_EQ (te::GuardedAudioReader::open (text), nullptr);
    EXPECT_EQ (te::GuardedAudioReader::open (home().getChildFile ("missing.wav")), nullptr);
}

TEST_F (EngineGuardedAudioReader, FileCutShortUnderTheMappingGivesDataThenSilenceAndIsMarked)
{
    // 24-bit frames are 6 bytes and straddle page boundaries; 16-bit frames never do. A
    // copied read (offline work, through its own file handle) meets the cut as a short read.
    struct Case { int bits; bool copied; };

    for (auto [bits, copied] : { Case { 16, false }, Case { 24, false }, Case { 16, true } })
    {
        SCOPED_TRACE (juce::String (bits) + (copied ? " copied" : ""));
        auto f = home().getChildFile ("cut" + juce::String (bits) + (copied ? "c" : "") + ".wav");
        const double rate = 48000.0;
        ASSERT_TRUE (qtest::audio::write (f, qtest::audio::noise (0.8f, 1.0, rate, 2, 3), rate, bits));
        auto reference = streamRead (f, 2);
        auto dataStart = wavDataStart (f);
        ASSERT_GT (dataStart, 0);

        auto reader = te::GuardedAudioReader::open (f);
        ASSERT_NE (reader, nullptr);
        const int len = (int) reader->getLengthInSamples();
        ASSERT_EQ (len, reference.getNumSamples());
        auto handle = copied ? reader->openCopyHandle() : nullptr;
        ASSERT_EQ (handle != nullptr, copied);

        // Cut the file in the middle of a page, on a frame boundary: frame `kept` is the
        // first frame whose bytes are gone.
        const int frameBytes = 2 * bits / 8;
        const int kept = 20011;
        const auto cutAt = dataStart + (juce::int64) kept * frameBytes;
        ASSERT_NE (cutAt % sysconf (_SC_PAGESIZE), 0);
        ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) cutAt), 0);

        // The read runs on another thread, as the render graph's would.
        bool ok = true;
        juce::AudioBuffer<float> got;
        std::thread audio ([&]
        {
            if (! copied)
            {
                got = readAll (*reader, 0, len, 2, &ok);
                return;
            }

            got.setSize (2, len);
            got.clear();
            ok = reader->readCopied (handle.get(), got.getArrayOfWritePointers(), 2, 0, 0, len);
        });
        audio.join();

        EXPECT_FALSE (ok);
        EXPECT_EQ (firstDifference (got, 0, reference, 0, kept), -1) << "data up to the cut";
        EXPECT_EQ (firstNonZero (got, kept, len), -1) << "silence after it";
        EXPECT_GT (qtest::audio::rms (reference), 0.3f) << "the lost part was not silent to begin with";
        EXPECT_TRUE (reader->hasFailed());
        EXPECT_TRUE (reader->isReaderReleaseWanted());

        // Marked: even the intact start now answers silence, and ranges stay untouched.
        auto again = readAll (*reader, 0, 1000, 2, &ok);
        EXPECT_FALSE (ok);
        EXPECT_EQ (firstNonZero (again, 0, 1000), -1);
        juce::Range<float> levels[1] = { { -5.0f, 5.0f } };
        EXPECT_FALSE (reader->getRange (0, 1000, levels, 1));
        EXPECT_EQ (levels[0], juce::Range<float> (-5.0f, 5.0f));

        // The owner drops the lost mapping, then validating maps what the file still holds.
        EXPECT_TRUE (reader->releaseReaderIfWanted());
        EXPECT_FALSE (reader->isReaderReleaseWanted());
        EXPECT_FALSE (reader->releaseReaderIfWanted()) << "nothing left to release";
        ASSERT_TRUE (reader->validate());
        EXPECT_FALSE (reader->hasFailed());
        EXPECT_EQ (reader->getLengthInSamples(), kept) << "cut to the frames the file holds";

        auto after = readAll (*reader, 0, len, 2, &ok);
        EXPECT_TRUE (ok) << "reads past the file's end are silence, not faults";
        EXPECT_EQ (firstDifference (after, 0, reference, 0, kept), -1);
        EXPECT_EQ (firstNonZero (after, kept, len), -1);
    }
}

TEST_F (EngineGuardedAudioReader, TouchingALostPageMarksTheFileAndValidateDropsTheLostMapping)
{
    auto f = home().getChildFile ("touch.wav");
    ASSERT_TRUE (qtest::audio::write (f, qtest::audio::noise (0.5f, 0.5, 44100.0, 2, 9), 44100.0, 16));
    auto reader = te::GuardedAudioReader::open (f);
    ASSERT_NE (reader, nullptr);
    const auto len = reader->getLengthInSamples();
    ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) (wavDataStart (f) + 4 * 1000)), 0);

    EXPECT_TRUE (reader->touchPages (0, 500)) << "pages before the cut are still there";
    EXPECT_FALSE (reader->touchPages (0, len));
    EXPECT_TRUE (reader->hasFailed());
    EXPECT_TRUE (reader->isReaderReleaseWanted());

    // Validate without a release first: it drops the lost mapping itself.
    ASSERT_TRUE (reader->validate());
    EXPECT_EQ (reader->getLengthInSamples(), 1000);
    EXPECT_TRUE (reader->touchPages (0, len));
}

// A file whose samples start where their converter cannot load them in place (an AIFF sound
// offset, a WAV chunk before 32-bit data) is not mapped: it is read through the buffered
// reader, and every door gives the samples the buffered reader gives, mapped or not.
TEST_F (EngineGuardedAudioReader, SamplesAtAnOffsetTheConvertersCannotLoadFromAreReadBufferedAlike)
{
    struct Case { bool aiff; int bits; int channels; int pad; bool mapped; };
    const Case cases[] = {
        // WAV: the data start is 52 + the chunk before it; chunks keep it even.
        { false, 8, 1, 2, true },   { false, 8, 2, 4, true },
        { false, 16, 1, 4, true },  { false, 16, 2, 2, true },
        { false, 24, 1, 2, true },  { false, 24, 2, 4, true },
        { false, 32, 1, 4, true },  { false, 32, 2, 4, true },
        { false, 32, 1, 2, false }, { false, 32, 2, 6, false },
        // AIFF: the data start is 54 + the sound offset, odd or even as the file says.
        { true, 8, 1, 1, true },    { true, 8, 2, 3, true },
        { true, 16, 1, 2, true },   { true, 16, 2, 0, true },
        { true, 16, 1, 1, false },  { true, 16, 2, 3, false },
        { true, 24, 1, 1, true },   { true, 24, 2, 2, true },
        { true, 32, 1, 2, true },   { true, 32, 2, 10, true },
        { true, 32, 1, 0, false },  { true, 32, 2, 1, false },
    };

    juce::AudioFormatManager formats;
    te::registerAudioFormats (formats);
    int n = 0;

    for (auto& c : cases)
    {
        const auto name = juce::String (c.aiff ? "aiff" : "wav") + juce::String (c.bits) + "_" + juce::String (c.channels)
                           + "ch_pad" + juce::String (c.pad) + "_" + juce::String (n++) + (c.aiff ? ".aiff" : ".wav");
        SCOPED_TRACE (name);
        auto f = home().getChildFile (name);
        const auto dataStart = writeOffsetFile (f, c.aiff, c.bits, c.channels, c.pad);
        const auto wordBytes = c.bits == 24 ? 1 : c.bits / 8;
        ASSERT_EQ (dataStart % wordBytes == 0, c.mapped) << "the table's case is not what it says, data at " << dataStart;

        auto reference = bufferedRead (f);
        ASSERT_EQ (reference.getNumChannels(), c.channels);
        ASSERT_EQ (reference.getNumSamples(), 500);
        ASSERT_GT (reference.getMagnitude (0, 500), 0.5f);

        // Mapped only where the samples lie aligned; then the mapping reads what the buffered
        // reader reads.
        auto mapped = te::GuardedAudioReader::open (f);
        EXPECT_EQ (mapped != nullptr, c.mapped);

        if (mapped != nullptr)
        {
            bool ok = false;
            auto got = readAll (*mapped, 0, 500, c.channels, &ok);
            EXPECT_TRUE (ok);
            EXPECT_EQ (firstDifference (got, 0, reference, 0, 500, 0.0f), -1);
        }

        // The file's length is what it holds either way.
        EXPECT_EQ (te::GuardedAudioReader::framesInFile (f), 500);

        // The engine's door (the file cache the render graph reads from): the same samples,
        // mapped or buffered; a file not mapped is never refused.
        te::AudioFileCache cache (formats);
        EXPECT_EQ (cache.getMappedReader (f) != nullptr, c.mapped);
        auto buffer = cache.getAudioAtRate (f, 44100.0);
        ASSERT_NE (buffer, nullptr);
        ASSERT_EQ (buffer->getNumSamples(), 500);
        ASSERT_EQ (buffer->getNumChannels(), juce::jmin (2, c.channels));
        EXPECT_EQ (firstDifference (*buffer, 0, reference, 0, 500, 0.0f), -1);
        EXPECT_EQ (cache.getNumFailedReads(), 0);
    }
}
