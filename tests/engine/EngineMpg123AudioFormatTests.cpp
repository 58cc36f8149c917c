// MP3 files read by libmpg123: a file sox writes comes back with the exact length its frames
// make and the samples sox's own decoder gives, reads from anywhere agree with a decode from
// the start, a file cut short reads as far as it goes, and files that are not MP3 (a frame
// header over garbage, an ID3 tag over garbage, text) are refused or read safely.
#include "engine/io/AudioFileChecks.h"
#include "engine/io/AudioFormats.h"
#include "engine/io/Mpg123AudioFormat.h"
#include "engine/model/clips/AudioFile.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/SoundFileTools.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <random>

namespace te = tracktion::engine;

namespace mpg123_format_tests
{
    /** Frames of 1152 samples in an MPEG-1 layer 3 file with no tag frame, counted by walking
        its frame headers (the reference for the reader's length). */
    juce::int64 samplesByFrameHeaders (const juce::File& f)
    {
        static const int kbps[16] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 };
        static const int rates[4] = { 44100, 48000, 32000, 0 };
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        auto* b = static_cast<const unsigned char*> (bytes.getData());
        juce::int64 frames = 0;

        for (size_t pos = 0; pos + 4 <= bytes.getSize();)
        {
            if (b[pos] != 0xff || (b[pos + 1] & 0xfe) != 0xfa)
                return -1;

            const int bitrate = kbps[b[pos + 2] >> 4] * 1000, rate = rates[(b[pos + 2] >> 2) & 3];
            if (bitrate == 0 || rate == 0)
                return -1;

            pos += (size_t) (144 * bitrate / rate + ((b[pos + 2] >> 1) & 1));
            ++frames;
        }

        return frames * 1152;
    }

    juce::AudioBuffer<float> readAll (juce::AudioFormatReader& r, juce::int64 start, int num)
    {
        juce::AudioBuffer<float> out ((int) r.numChannels, num);
        out.clear();
        r.read (&out, 0, num, start, true, true);
        return out;
    }

    float largestDifference (const juce::AudioBuffer<float>& a, int aStart, const juce::AudioBuffer<float>& b, int bStart, int num)
    {
        float most = 0.0f;
        for (int c = 0; c < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++c)
            for (int i = 0; i < num; ++i)
                most = juce::jmax (most, std::abs (a.getSample (c, aStart + i) - b.getSample (c, bStart + i)));
        return most;
    }

    float peak (const juce::AudioBuffer<float>& a)
    {
        return a.getMagnitude (0, a.getNumSamples());
    }

    /** Runs sox with the arguments; answers whether the output file was made. */
    bool sox (const juce::StringArray& args, const juce::File& made)
    {
        juce::StringArray all { "sox" };
        all.addArray (args);
        qtest::tools::run (all);
        return made.existsAsFile() && made.getSize() > 0;
    }

    juce::MemoryBlock randomBytes (size_t n, unsigned seed)
    {
        std::mt19937 rng (seed);
        juce::MemoryBlock b (n);
        for (size_t i = 0; i < n; ++i)
            static_cast<unsigned char*> (b.getData())[i] = (unsigned char) rng();
        return b;
    }

    /** An ID3v2.4 tag of the given body size (a synchsafe size), its body the given bytes. */
    juce::MemoryBlock id3Tag (const juce::MemoryBlock& body)
    {
        juce::MemoryOutputStream out;
        out.write ("ID3\x04\x00\x00", 6);
        const auto n = (juce::uint32) body.getSize();
        for (int shift : { 21, 14, 7, 0 })
            out.writeByte ((char) ((n >> shift) & 0x7f));
        out.write (body.getData(), body.getSize());
        return { out.getData(), out.getDataSize() };
    }
}

using namespace mpg123_format_tests;

class EngineMpg123AudioFormat : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        te::registerAudioFormats (formats);
        ASSERT_TRUE (qtest::tools::hasSox()) << "the MP3 tests write their files with sox (tools/setup.sh)";
        stereo = home().getChildFile ("tones.mp3");
        ASSERT_TRUE (sox ({ "-n", "-r", "44100", "-c", "2", stereo.getFullPathName(), "synth", "1.5", "sine", "440", "sine", "660" }, stereo))
            << "sox writes MP3 files with libsox-fmt-mp3 (tools/setup.sh)";
    }

    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& f)
    {
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f));
    }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        auto f = home().getChildFile (name);
        EXPECT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
        return f;
    }

    juce::AudioFormatManager formats;
    juce::File stereo;
};

TEST_F (EngineMpg123AudioFormat, IsTheFormatOfMp3FilesAndWritesNothing)
{
    auto* mp3 = formats.findFormatForFileExtension ("mp3");
    ASSERT_NE (mp3, nullptr);
    EXPECT_EQ (mp3->getFormatName(), te::Mpg123AudioFormat::formatName);
    EXPECT_TRUE (mp3->isCompressed());
    juce::MemoryOutputStream out;
    EXPECT_EQ (mp3->createWriterFor (&out, 44100.0, 2, 16, {}, 0), nullptr);

    auto reader = open (stereo);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->getFormatName(), te::Mpg123AudioFormat::formatName);
}

TEST_F (EngineMpg123AudioFormat, ASoxFileHasTheLengthOfItsFramesAndTheSamplesSoxDecodes)
{
    auto reader = open (stereo);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_TRUE (reader->usesFloatingPointData);

    const auto frames = samplesByFrameHeaders (stereo);
    ASSERT_GT (frames, 66150) << "sox writes 1.5 s as whole frames of 1152 samples with no tag frame";
    EXPECT_EQ (reader->lengthInSamples, frames);

    // sox's own decode (libmad) gives the same samples; it leaves out the last frame.
    const auto wav = home().getChildFile ("tones.wav");
    ASSERT_TRUE (sox ({ stereo.getFullPathName(), "-e", "floating-point", "-b", "32", wav.getFullPathName() }, wav));
    std::unique_ptr<juce::AudioFormatReader> reference (formats.createReaderFor (wav));
    ASSERT_NE (reference, nullptr);
    ASSERT_GE (reader->lengthInSamples, reference->lengthInSamples);
    EXPECT_LE (reader->lengthInSamples - reference->lengthInSamples, 1152);

    const auto ours = readAll (*reader, 0, (int) reader->lengthInSamples);
    const auto theirs = readAll (*reference, 0, (int) reference->lengthInSamples);
    EXPECT_GT (peak (ours), 0.5f);
    EXPECT_LT (largestDifference (ours, 0, theirs, 0, (int) reference->lengthInSamples), 1.0e-4f);

    // Past the length: silence.
    const auto after = readAll (*reader, reader->lengthInSamples, 4096);
    EXPECT_EQ (peak (after), 0.0f);
}

TEST_F (EngineMpg123AudioFormat, ReadsFromAnywhereAgreeWithADecodeFromTheStart)
{
    auto reader = open (stereo);
    ASSERT_NE (reader, nullptr);
    const auto whole = readAll (*reader, 0, (int) reader->lengthInSamples);

    for (juce::int64 start : { (juce::int64) 50000, (juce::int64) 1, (juce::int64) 1152, (juce::int64) 33333, (juce::int64) 0, reader->lengthInSamples - 100 })
    {
        const int num = (int) juce::jmin ((juce::int64) 3000, reader->lengthInSamples - start);
        auto fresh = open (stereo);
        for (auto* r : { reader.get(), fresh.get() })
        {
            const auto part = readAll (*r, start, num);
            EXPECT_LT (largestDifference (part, 0, whole, (int) start, num), 1.0e-6f) << "from " << start;
        }
    }
}

TEST_F (EngineMpg123AudioFormat, MonoAndOtherRatesComeAsTheyAre)
{
    const auto mono = home().getChildFile ("mono.mp3");
    ASSERT_TRUE (sox ({ "-n", "-r", "22050", "-c", "1", mono.getFullPathName(), "synth", "0.5", "sine", "300" }, mono));
    auto reader = open (mono);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 22050.0);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_GE (reader->lengthInSamples, 11025);
    EXPECT_LE (reader->lengthInSamples, 11025 + 2 * 1152);
    EXPECT_GT (peak (readAll (*reader, 0, (int) reader->lengthInSamples)), 0.5f);
}

TEST_F (EngineMpg123AudioFormat, AStreamWhoseRateChangesIsReadAtItsFirstRate)
{
    // Two files joined: 1.5 s of stereo at 44.1 kHz, then 1 s of mono at 32 kHz.
    const auto later = home().getChildFile ("later.mp3");
    ASSERT_TRUE (sox ({ "-n", "-r", "32000", "-c", "1", later.getFullPathName(), "synth", "1", "sine", "500" }, later));
    juce::MemoryBlock joined, second;
    stereo.loadFileAsData (joined);
    later.loadFileAsData (second);
    joined.append (second.getData(), second.getSize());
    const auto file = write ("joined.mp3", joined);

    auto first = open (stereo);
    auto reader = open (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    // The library counts the later frames' own samples (it resamples them as it decodes):
    // the length covers the second part, and reads stop at the length.
    EXPECT_GE (reader->lengthInSamples, first->lengthInSamples + 32000) << "the second part counts";

    juce::AudioBuffer<float> all (2, (int) reader->lengthInSamples);
    EXPECT_TRUE (reader->read (&all, 0, all.getNumSamples(), 0, true, true));
    EXPECT_LT (largestDifference (all, 0, readAll (*first, 0, 40000), 0, 40000), 1.0e-6f);
    EXPECT_GT (all.getMagnitude ((int) first->lengthInSamples + 5000, 20000), 0.5f) << "the second part plays";
}

TEST_F (EngineMpg123AudioFormat, AFileCutShortReadsAsFarAsItGoes)
{
    juce::MemoryBlock bytes;
    stereo.loadFileAsData (bytes);
    auto whole = open (stereo);
    ASSERT_NE (whole, nullptr);

    for (double keep : { 0.6, 0.1 })
    {
        juce::MemoryBlock part (bytes.getData(), (size_t) ((double) bytes.getSize() * keep));
        const auto cutFile = write ("cut" + juce::String (keep) + ".mp3", part);
        auto reader = open (cutFile);
        ASSERT_NE (reader, nullptr) << keep;
        EXPECT_LT (reader->lengthInSamples, whole->lengthInSamples) << keep;
        EXPECT_GT (reader->lengthInSamples, (juce::int64) ((double) whole->lengthInSamples * keep) - 3 * 1152) << keep;

        // What it holds is the whole file's beginning (the frame cut in two aside).
        const int num = (int) reader->lengthInSamples - 1152;
        const auto ours = readAll (*reader, 0, (int) reader->lengthInSamples + 1000);
        const auto theirs = readAll (*whole, 0, num);
        EXPECT_LT (largestDifference (ours, 0, theirs, 0, num), 1.0e-6f) << keep;
        EXPECT_EQ (ours.getMagnitude ((int) reader->lengthInSamples, 1000), 0.0f) << keep;

        const te::AudioFile audio (cutFile);
        EXPECT_TRUE (audio.isValid()) << audio.getProblem();
        EXPECT_EQ (audio.getLengthInSamples(), reader->lengthInSamples);
    }
}

TEST_F (EngineMpg123AudioFormat, FilesThatAreNotMp3AreRefusedOrReadSafely)
{
    // A frame header of MPEG-1 layer 3 (joint stereo with intensity stereo, 32 kHz) over 16
    // bytes of garbage: JUCE's decoder wrote past its sample buffer on it (xr[0][576] in its
    // intensity stereo). It and another like it are kept in fuzz/crashes/mp3/.
    const unsigned char pastTheBuffer[] = { 0xff, 0xfb, 0x98, 0x78, 0x00, 0x10, 0x4f, 0xbe, 0x81, 0xe9,
                                            0x5f, 0xb9, 0x16, 0x66, 0xfc, 0xc3, 0x3c, 0x8f, 0x0e, 0x7a };
    const juce::MemoryBlock frameOverGarbage (pastTheBuffer, sizeof (pastTheBuffer));

    struct Case { const char* name; juce::MemoryBlock bytes; };
    std::vector<Case> cases {
        { "frameOverGarbage", frameOverGarbage },
        { "id3OverGarbage", [] { auto b = id3Tag (randomBytes (300, 3)); b.append (randomBytes (5000, 4).getData(), 5000); return b; }() },
        { "id3Only", id3Tag (randomBytes (64, 5)) },
        { "id3ClaimingMore", [] { auto b = id3Tag (randomBytes (10, 6)); static_cast<char*> (b.getData())[6] = 0x7f; return b; }() },
        { "text", juce::MemoryBlock ("this is not an mp3 file\n", 24) },
        { "empty", juce::MemoryBlock() },
        { "garbage", randomBytes (20000, 8) },
    };

    for (const auto& f : qtest::sourceDir().getChildFile ("fuzz/crashes/mp3").findChildFiles (juce::File::findFiles, false))
    {
        juce::MemoryBlock kept;
        f.loadFileAsData (kept);
        cases.push_back ({ "kept", kept });
    }

    ASSERT_GT (cases.size(), 7u) << "the crash inputs of fuzz/crashes/mp3/ are read too";

    for (const auto& c : cases)
    {
        const auto file = write (juce::String (c.name) + ".mp3", c.bytes);
        auto reader = open (file);

        if (reader == nullptr)
            continue;

        // Read safely: a length the file can hold, MPEG's formats, every frame readable.
        EXPECT_TRUE (te::audiocheck::checkReader (*reader, file.getSize(), true).wasOk()) << c.name;
        EXPECT_LE (reader->numChannels, 2u) << c.name;
        EXPECT_LE (reader->lengthInSamples, (file.getSize() + 1) * 1152) << c.name;
        const auto all = readAll (*reader, 0, (int) reader->lengthInSamples);
        EXPECT_FALSE (std::isnan (all.getMagnitude (0, all.getNumSamples()))) << c.name;
    }

    // Text, nothing at all and a tag alone are not MP3 files.
    for (auto* name : { "text", "empty", "id3Only" })
        EXPECT_EQ (open (home().getChildFile (juce::String (name) + ".mp3")), nullptr) << name;
}

TEST_F (EngineMpg123AudioFormat, ABroughtInMp3HasTheReadersLength)
{
    const te::AudioFile audio (stereo);
    ASSERT_TRUE (audio.isValid()) << audio.getProblem();
    EXPECT_EQ (audio.getFormatName(), te::Mpg123AudioFormat::formatName);
    EXPECT_EQ (audio.getLengthInSamples(), samplesByFrameHeaders (stereo));
    EXPECT_NEAR (audio.getLength(), (double) samplesByFrameHeaders (stereo) / 44100.0, 1.0e-9);
}
