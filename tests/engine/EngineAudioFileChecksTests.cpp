// WAV and AIFF files whose headers lie or are broken (channel counts of -1, 0 or 32767, bits
// of 0, 7 or 33, a rate of 0 or 4 GHz, chunks that run past the end of the file, a data
// size of 4 GB in a 225-byte file, headers cut short), and a FLAC file claiming 2^36 frames
// in 42 bytes, go through every reader the program
// opens files with: the format manager, the mapped reader and the engine's view of a file
// brought in (a drop, an import). Each is refused with its reason, or read as far as the
// file really goes, and never makes the framework allocate what the header claims: each is
// opened again in a child process whose address space is held to half a gigabyte more than
// the test's.
#include "engine/io/AudioFileChecks.h"
#include "engine/io/AudioFormats.h"
#include "engine/io/GuardedAudioReader.h"
#include "engine/model/clips/AudioFile.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace te = tracktion::engine;

namespace audio_file_checks_tests
{
    //==============================================================================
    /** Little- and big-endian writers of the header fields. */
    struct Bytes
    {
        juce::MemoryOutputStream out;

        Bytes& tag (const char* t)             { out.write (t, 4); return *this; }
        Bytes& text (const char* t)            { out.write (t, std::strlen (t)); return *this; }
        Bytes& le32 (juce::uint32 v)           { out.writeInt ((int) v); return *this; }
        Bytes& le16 (juce::uint16 v)           { out.writeShort ((short) v); return *this; }
        Bytes& be32 (juce::uint32 v)           { out.writeIntBigEndian ((int) v); return *this; }
        Bytes& be16 (juce::uint16 v)           { out.writeShortBigEndian ((short) v); return *this; }
        Bytes& le64 (juce::uint64 v)           { out.writeInt64 ((juce::int64) v); return *this; }
        Bytes& raw (const juce::MemoryBlock& b) { out.write (b.getData(), b.getSize()); return *this; }
        Bytes& fill (size_t n, juce::uint8 v)  { for (size_t i = 0; i < n; ++i) out.writeByte ((char) v); return *this; }
        juce::MemoryBlock block() const        { return { out.getData(), out.getDataSize() }; }
    };

    /** One chunk: its tag, body and, when not -1, the length its header claims. */
    struct Chunk
    {
        const char* tag;
        juce::MemoryBlock body;
        juce::int64 claimed = -1;
    };

    juce::MemoryBlock fmtBody (juce::uint16 formatTag, juce::uint16 channels, juce::uint32 rate, juce::uint16 bits)
    {
        const auto align = (juce::uint16) (channels * bits / 8);
        return Bytes().le16 (formatTag).le16 (channels).le32 (rate).le32 (rate * align).le16 (align).le16 (bits).block();
    }

    /** Frames of a quiet ramp, 16 bits, little-endian. */
    juce::MemoryBlock pcm16 (int frames, int channels)
    {
        Bytes b;
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                b.le16 ((juce::uint16) (juce::int16) ((i * 37 + c * 1000) % 8000 - 4000));
        return b.block();
    }

    /** A RIFF, RF64 or FORM container of the chunks, its lengths in the given byte order; the
        outer length is the real one unless given. */
    juce::MemoryBlock container (const char* outer, const char* kind, const std::vector<Chunk>& chunks, bool bigEndian,
                                 juce::int64 outerLength = -1)
    {
        auto length = [bigEndian] (Bytes& b, juce::int64 v) -> Bytes& { return bigEndian ? b.be32 ((juce::uint32) v) : b.le32 ((juce::uint32) v); };
        Bytes body;
        body.tag (kind);

        for (auto& c : chunks)
        {
            length (body.tag (c.tag), c.claimed >= 0 ? c.claimed : (juce::int64) c.body.getSize()).raw (c.body);
            if (c.claimed < 0 && (c.body.getSize() & 1) != 0)
                body.fill (1, 0);
        }

        auto inner = body.block();
        Bytes whole;
        length (whole.tag (outer), outerLength >= 0 ? outerLength : (juce::int64) inner.getSize()).raw (inner);
        return whole.block();
    }

    juce::MemoryBlock riff (const std::vector<Chunk>& chunks, const char* form = "RIFF", juce::int64 riffLength = -1)
    {
        return container (form, "WAVE", chunks, false, riffLength);
    }

    juce::MemoryBlock goodWav (int frames = 100, int channels = 2)
    {
        return riff ({ { "fmt ", fmtBody (1, (juce::uint16) channels, 44100, 16) }, { "data", pcm16 (frames, channels) } });
    }

    juce::MemoryBlock cut (juce::MemoryBlock b, size_t keep)
    {
        b.setSize (juce::jmin (keep, b.getSize()));
        return b;
    }

    /** 44100 Hz as an 80-bit extended float; another rate's bytes when given. */
    juce::MemoryBlock extendedRate (double rate)
    {
        Bytes b;
        if (rate <= 0.0)
            return b.fill (10, 0).block();
        int exponent = 0;
        const auto mantissa = std::frexp (rate, &exponent);
        b.be16 ((juce::uint16) (16383 + exponent - 1));
        const auto bits = (juce::uint64) std::ldexp (mantissa, 64);
        b.be32 ((juce::uint32) (bits >> 32)).be32 ((juce::uint32) bits);
        return b.block();
    }

    juce::MemoryBlock commBody (juce::uint16 channels, juce::uint32 frames, juce::uint16 bits, double rate)
    {
        return Bytes().be16 (channels).be32 (frames).be16 (bits).raw (extendedRate (rate)).block();
    }

    /** An AIFF file of the chunks (big-endian lengths). */
    juce::MemoryBlock form (const std::vector<Chunk>& chunks)
    {
        return container ("FORM", "AIFF", chunks, true);
    }

    juce::MemoryBlock ssndBody (int frames, int channels, juce::uint32 offset = 0)
    {
        Bytes b;
        b.be32 (offset).be32 (0).fill (offset, 0);
        for (int i = 0; i < frames * channels; ++i)
            b.be16 ((juce::uint16) (juce::int16) (i % 2000 - 1000));
        return b.block();
    }

    juce::MemoryBlock goodAiff (int frames = 100, int channels = 2)
    {
        return form ({ { "COMM", commBody ((juce::uint16) channels, (juce::uint32) frames, 16, 44100.0) },
                       { "SSND", ssndBody (frames, channels) } });
    }

    /** A FLAC file of its stream header alone, claiming the given frames. */
    juce::MemoryBlock flacStreamHeader (juce::uint32 rate, int channels, int bits, juce::uint64 frames)
    {
        Bytes b;
        b.tag ("fLaC").be32 (0x80000022).be16 (4096).be16 (4096).fill (6, 0);
        const auto packed = ((juce::uint64) rate << 44) | ((juce::uint64) (channels - 1) << 41)
                          | ((juce::uint64) (bits - 1) << 36) | (frames & 0xfffffffffULL);
        b.be32 ((juce::uint32) (packed >> 32)).be32 ((juce::uint32) packed).fill (16, 0);
        return b.block();
    }

    //==============================================================================
    /** A file and what must come of it: refused (frames < 0) with words its reason holds,
        or opened with exactly this many frames. */
    struct HostileCase
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes;
        juce::int64 frames;
        const char* reason;
    };

    std::vector<HostileCase> hostileCases()
    {
        const auto fmt16 = fmtBody (1, 2, 44100, 16);
        const auto someFrames = pcm16 (40, 2);

        // The 225-byte file: a canonical header, then 181 bytes of frames under a data size of 4 GB.
        auto fourGb = riff ({ { "fmt ", fmt16 }, { "data", pcm16 (46, 2), 0xffffffffLL } });
        fourGb.setSize (225);

        // An RF64 file whose size chunk claims 4 GB of data in a file of a few hundred bytes,
        // and one whose sizes do not fit a signed count.
        auto rf64 = [&] (juce::uint64 dataBytes)
        {
            return riff ({ { "ds64", Bytes().le64 (1000).le64 (dataBytes).le64 (0).le32 (0).block() },
                           { "fmt ", fmt16 }, { "data", someFrames, 0xffffffffLL } }, "RF64", 0xffffffffLL);
        };

        std::vector<HostileCase> cases {
            { "good", "wav", goodWav(), 100, "" },
            { "sixtyFourChannels", "wav", goodWav (10, 64), 10, "" },
            { "channelsMinusOne", "wav", riff ({ { "fmt ", fmtBody (1, 0xffff, 44100, 16) }, { "data", someFrames } }), -1, "-1 channels" },
            { "channelsZero", "wav", riff ({ { "fmt ", fmtBody (1, 0, 44100, 16) }, { "data", someFrames } }), -1, "0 channels" },
            { "channels65", "wav", riff ({ { "fmt ", fmtBody (1, 65, 44100, 16) }, { "data", someFrames } }), -1, "65 channels" },
            { "channels32767", "wav", riff ({ { "fmt ", fmtBody (1, 32767, 44100, 16) }, { "data", someFrames } }), -1, "32767 channels" },
            { "bits0", "wav", riff ({ { "fmt ", fmtBody (1, 2, 44100, 0) }, { "data", someFrames } }), -1, "0 bits" },
            { "bits7", "wav", riff ({ { "fmt ", fmtBody (1, 2, 44100, 7) }, { "data", someFrames } }), -1, "7 bits" },
            { "bits33", "wav", riff ({ { "fmt ", fmtBody (1, 2, 44100, 33) }, { "data", someFrames } }), -1, "33 bits" },
            { "bits65535", "wav", riff ({ { "fmt ", fmtBody (1, 2, 44100, 0xffff) }, { "data", someFrames } }), -1, "-1 bits" },
            { "float64", "wav", riff ({ { "fmt ", fmtBody (3, 2, 44100, 64) }, { "data", someFrames } }), -1, "64 bits" },
            { "rate0", "wav", riff ({ { "fmt ", fmtBody (1, 2, 0, 16) }, { "data", someFrames } }), -1, "sample rate is 0 Hz" },
            { "rate4GHz", "wav", riff ({ { "fmt ", fmtBody (1, 2, 0xffffffff, 16) }, { "data", someFrames } }), -1, "sample rate is 4294967295 Hz" },
            { "oggInWav", "wav", riff ({ { "fmt ", fmtBody (0x674f, 2, 44100, 16) }, { "data", someFrames } }), -1, "neither PCM nor floating point" },
            { "extensibleTooShort", "wav", riff ({ { "fmt ", fmtBody (0xfffe, 2, 44100, 16) }, { "data", someFrames } }), -1, "too short" },
            { "noFormat", "wav", riff ({ { "data", someFrames } }), -1, "no format chunk" },
            { "formatPastTheEnd", "wav", riff ({ { "fmt ", fmt16, 0xfffffff0LL } }), -1, "\"fmt \" chunk runs past the end" },
            { "bext4GB", "wav", riff ({ { "fmt ", fmt16 }, { "bext", Bytes().fill (40, 'a').block(), 0xfffffff0LL } }), -1, "\"bext\" chunk runs past the end" },
            { "smpl4GB", "wav", riff ({ { "fmt ", fmt16 }, { "smpl", Bytes().fill (40, 0).block(), 0xffffffffLL } }), -1, "\"smpl\" chunk runs past the end" },
            { "cue4GB", "wav", riff ({ { "fmt ", fmt16 }, { "cue ", Bytes().fill (8, 0).block(), 0x80000000LL } }), -1, "\"cue \" chunk runs past the end" },
            { "listEntryPastItsList", "wav", riff ({ { "fmt ", fmt16 }, { "LIST", Bytes().tag ("adtl").tag ("labl").le32 (4000).le32 (1).block() }, { "data", someFrames } }), -1, "runs past the end of its list" },
            { "labelTooShort", "wav", riff ({ { "fmt ", fmt16 }, { "LIST", Bytes().tag ("adtl").tag ("labl").le32 (2).le16 (1).block() }, { "data", someFrames } }), -1, "\"labl\" entry is too short" },
            { "textCutInsideACharacter", "wav", riff ({ { "fmt ", fmt16 }, { "iXML", Bytes().tag ("<a/>").fill (1, 0xe2).fill (1, 0x82).block() }, { "data", someFrames } }), -1, "ends inside a character" },
            { "dataOf4GBIn225Bytes", "wav", fourGb, (225 - 44) / 4, "" },
            { "cutInATrailingChunkItSkips", "wav", cut (riff ({ { "fmt ", fmt16 }, { "data", someFrames }, { "JUNK", Bytes().fill (400, 0).block() } }), 44 + 160 + 20), 40, "" },
            { "cutInATrailingChunkItReads", "wav", cut (riff ({ { "fmt ", fmt16 }, { "data", someFrames }, { "LIST", Bytes().tag ("INFO").fill (400, 0).block() } }), 44 + 160 + 20), -1, "\"LIST\" chunk runs past the end" },
            { "rf64Claims4GB", "wav", rf64 (0x100000000ULL), 40, "" },
            { "rf64SizesOutOfRange", "wav", rf64 (0xfffffffffffffff0ULL), -1, "out of range" },
            { "cutInTheFormat", "wav", cut (goodWav(), 30), -1, "runs past the end" },
            { "cutAfterTheRiffHead", "wav", cut (goodWav(), 10), -1, "not a WAV file" },
            { "cutInTheData", "wav", cut (goodWav(), 44 + 4 * 30 + 2), 30, "" },

            { "goodAiff", "aiff", goodAiff(), 100, "" },
            { "aiffChannelsMinusOne", "aiff", form ({ { "COMM", commBody (0xffff, 40, 16, 44100.0) }, { "SSND", ssndBody (40, 2) } }), -1, "-1 channels" },
            { "aiffChannelsZero", "aiff", form ({ { "COMM", commBody (0, 40, 16, 44100.0) }, { "SSND", ssndBody (40, 2) } }), -1, "0 channels" },
            { "aiffBits33", "aiff", form ({ { "COMM", commBody (2, 40, 33, 44100.0) }, { "SSND", ssndBody (40, 2) } }), -1, "33 bits" },
            { "aiffBits0", "aiff", form ({ { "COMM", commBody (2, 40, 0, 44100.0) }, { "SSND", ssndBody (40, 2) } }), -1, "0 bits" },
            { "aiffRate0", "aiff", form ({ { "COMM", commBody (2, 40, 16, 0.0) }, { "SSND", ssndBody (40, 2) } }), -1, "sample rate is 0 Hz" },
            { "aiffRate1GHz", "aiff", form ({ { "COMM", commBody (2, 40, 16, 1.0e9) }, { "SSND", ssndBody (40, 2) } }), -1, "sample rate is 1000000000 Hz" },
            { "aiffFramesNegative", "aiff", form ({ { "COMM", commBody (2, 0x80000000u, 16, 44100.0) }, { "SSND", ssndBody (40, 2) } }), -1, "-2147483648 frames" },
            { "aiffSoundPastItsChunk", "aiff", form ({ { "COMM", commBody (2, 40, 16, 44100.0) }, { "SSND", Bytes().be32 (4000).be32 (0).raw (pcm16 (40, 2)).block() } }), -1, "start outside it" },
            { "aiffSkipsToItsSound", "aiff", form ({ { "COMM", commBody (2, 40, 16, 44100.0) }, { "SSND", ssndBody (40, 2, 6) } }), 40, "" },
            { "aiffSoundOffsetNegative", "aiff", form ({ { "COMM", commBody (2, 40, 16, 44100.0) }, { "SSND", Bytes().be32 (0xfffff000).be32 (0).raw (pcm16 (40, 2)).block() } }), -1, "start outside it" },
            { "aiffInst4GB", "aiff", form ({ { "COMM", commBody (2, 40, 16, 44100.0) }, { "INST", Bytes().fill (20, 0).block(), 0xfffffff0LL } }), -1, "\"INST\" chunk runs past the end" },
            { "aiffCategoryCutInsideATag", "aiff", form ({ { "COMM", commBody (2, 40, 16, 44100.0) }, { "cate", Bytes().fill (4, 0).tag ("Rock").fill (46, 0).text ("Ab").block() }, { "SSND", ssndBody (40, 2) } }), -1, "ends inside a tag" },
            { "aiffSoundPastTheEnd", "aiff", cut (goodAiff (100, 2), 12 + 8 + 18 + 8 + 8 + 4 * 25), 25, "" },
            { "flacClaims2To36Frames", "flac", flacStreamHeader (44100, 2, 16, 0xfffffffffULL), -1, "more than its 42 bytes can hold" },
            { "aiffWithMarkersAndComments", "aiff", form ({ { "COMM", commBody (2, 40, 16, 44100.0) },
                                                            { "MARK", Bytes().be16 (1).be16 (1).be32 (10).fill (1, 4).text ("mark").fill (1, 0).block() },
                                                            { "COMT", Bytes().be16 (1).be32 (0).be16 (1).be16 (5).text ("hello").fill (1, 0).block() },
                                                            { "SSND", ssndBody (40, 2) } }), 40, "" },
            { "aiffCommentsMoreThanLieInIt", "aiff", form ({ { "COMM", commBody (2, 40, 16, 44100.0) },
                                                             { "COMT", Bytes().be16 (0xff01).fill (24, 0).block() },
                                                             { "SSND", ssndBody (40, 2) } }), -1, "65281 entries, more than lie in it" },
            { "aiffMarkerPastItsChunk", "aiff", form ({ { "COMM", commBody (2, 40, 16, 44100.0) },
                                                        { "MARK", Bytes().be16 (1).be16 (1).be32 (10).fill (1, 200).text ("mark").block() },
                                                        { "SSND", ssndBody (40, 2) } }), -1, "runs past the end of its chunk" },
            { "aiffCompressed", "aiff", form ({ { "COMM", Bytes().raw (commBody (2, 40, 16, 44100.0)).tag ("ima4").block() }, { "SSND", ssndBody (40, 2) } }), -1, "compressed" },
        };

        return cases;
    }

    /** The most bytes any read of a hostile case may allocate for its samples: the frames the
        file could hold at one byte a frame, on every channel, as floats. */
    juce::int64 sampleBytesBound (const juce::File& f)    { return f.getSize() * te::audiocheck::mostChannels * 4; }

    /** The size of this process's address space, from /proc. */
    juce::int64 addressSpaceBytes()
    {
        for (auto line : juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString()))
            if (line.startsWith ("VmSize:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024;
        return 0;
    }

    /** Runs the work in a child process whose address space may grow by at most `headroom`
        bytes; answers its exit code, or 100 + the signal that ended it. */
    int runWithAddressSpaceLimit (juce::int64 headroom, const std::function<int()>& work)
    {
        const auto limit = (rlim_t) (addressSpaceBytes() + headroom);
        const pid_t pid = ::fork();

        if (pid == 0)
        {
            rlimit r { limit, limit };
            ::setrlimit (RLIMIT_AS, &r);
            ::_exit (work());
        }

        int status = 0;
        ::waitpid (pid, &status, 0);
        return WIFEXITED (status) ? WEXITSTATUS (status) : 100 + WTERMSIG (status);
    }

    /** Opens the file the way the program does and reads every frame it reports into a
        buffer of that length, as the callers do. 0: refused; 1: read; 2: a length too large. */
    int openAndReadAll (const juce::File& f)
    {
        juce::AudioFormatManager formats;
        te::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        const te::AudioFile audio (f);
        auto mapped = te::GuardedAudioReader::open (f);

        if (reader == nullptr)
            return mapped == nullptr ? 0 : 3;

        if (reader->lengthInSamples * (juce::int64) reader->numChannels * 4 > sampleBytesBound (f))
            return 2;

        juce::AudioBuffer<float> all ((int) reader->numChannels, (int) reader->lengthInSamples + 1);
        reader->read (&all, 0, (int) reader->lengthInSamples, 0, true, true);

        if (mapped != nullptr)
            mapped->read (all, 0, 0, (int) mapped->getLengthInSamples());

        return 1;
    }
}

using namespace audio_file_checks_tests;

using EngineAudioFileChecks = qtest::TempHomeTest;

TEST_F (EngineAudioFileChecks, HostileHeadersAreRefusedWithTheirReasonOrReadAsFarAsTheFileGoes)
{
    juce::AudioFormatManager formats;
    te::registerAudioFormats (formats);

    for (const auto& c : hostileCases())
    {
        const auto file = home().getChildFile (juce::String (c.name) + "." + c.extension);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        SCOPED_TRACE (c.name);

        const auto checked = te::audiocheck::checkFile (formats, file);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        auto mapped = te::GuardedAudioReader::open (file);
        const te::AudioFile audio (file);

        if (c.frames < 0)
        {
            EXPECT_TRUE (checked.failed());
            EXPECT_TRUE (checked.getErrorMessage().contains (c.reason)) << checked.getErrorMessage();
            EXPECT_EQ (reader, nullptr);
            EXPECT_EQ (mapped, nullptr);
            EXPECT_EQ (te::GuardedAudioReader::framesInFile (file), -1);
            EXPECT_FALSE (audio.isValid());
            EXPECT_FALSE (audio.getProblem().isEmpty());
        }
        else
        {
            EXPECT_TRUE (checked.wasOk()) << checked.getErrorMessage();
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->lengthInSamples, c.frames);
            ASSERT_NE (mapped, nullptr);
            EXPECT_EQ (mapped->getLengthInSamples(), c.frames);
            EXPECT_EQ (te::GuardedAudioReader::framesInFile (file), c.frames);
            EXPECT_EQ (audio.getLengthInSamples(), c.frames);
        }
    }
}

TEST_F (EngineAudioFileChecks, ReadsOfHostileFilesStayInsideHalfAGigabyte)
{
    // Without the checks, the framework's reader callocs what "bext", "smpl" and "cue " claim
    // (4 GB), which fails under this limit and ends the child.
    for (const auto& c : hostileCases())
    {
        const auto file = home().getChildFile (juce::String ("limited_") + c.name + "." + c.extension);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        EXPECT_EQ (runWithAddressSpaceLimit ((juce::int64) 512 << 20, [&] { return openAndReadAll (file); }), c.frames < 0 ? 0 : 1)
            << c.name;
    }
}

TEST_F (EngineAudioFileChecks, ReadFramesOfACutFileAreTheFramesItHolds)
{
    // The frames before the cut come back as written (the 16-bit ramp), silence after them.
    juce::AudioFormatManager formats;
    te::registerAudioFormats (formats);
    const auto whole = goodWav (100, 2), frames = pcm16 (100, 2);
    const auto file = home().getChildFile ("cut.wav");
    const auto kept = cut (whole, 44 + 4 * 30);
    ASSERT_TRUE (file.replaceWithData (kept.getData(), kept.getSize()));

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, 30);
    juce::AudioBuffer<float> got (2, 40);
    got.clear();
    ASSERT_TRUE (reader->read (&got, 0, 40, 0, true, true));
    auto* ramp = static_cast<const juce::int16*> (frames.getData());

    for (int i = 0; i < 40; ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (got.getSample (c, i), i < 30 ? (float) ramp[2 * i + c] / 32768.0f : 0.0f) << i << "/" << c;
}

TEST_F (EngineAudioFileChecks, WhatAReaderReportsIsChecked)
{
    // The checks on what any reader reports (FLAC, Ogg and MP3 readers come only through these).
    struct Reported : juce::AudioFormatReader
    {
        Reported (unsigned int channels, double rate, juce::int64 length) : juce::AudioFormatReader (nullptr, "Test file")
        {
            numChannels = channels;
            sampleRate = rate;
            lengthInSamples = length;
            bitsPerSample = 16;
        }

        bool readSamples (int* const*, int, int, juce::int64, int) override { return false; }
    };

    struct Case { unsigned int channels; double rate; juce::int64 length, bytes; bool compressed; const char* reason; };
    const Case cases[] {
        { 2, 44100.0, 1000, 1000, true, "" },
        { 0, 44100.0, 1000, 1000, true, "0 channels" },
        { 65, 44100.0, 1000, 1000, true, "65 channels" },
        { 4294967295u, 44100.0, 1000, 1000, false, "4294967295 channels" },
        { 2, 0.0, 1000, 1000, true, "sample rate of 0 Hz" },
        { 2, std::nan (""), 1000, 1000, true, "sample rate" },
        { 2, 5.0e6, 1000, 1000, true, "sample rate of 5000000 Hz" },
        { 2, 44100.0, -5, 1000, false, "-5 frames" },
        // A FLAC stream header claiming 2^36 frames in a 225-byte file.
        { 2, 44100.0, (juce::int64) 1 << 36, 225, true, "more than its 225 bytes can hold" },
        { 2, 44100.0, 226 * te::audiocheck::mostFramesPerCompressedByte + 1, 225, true, "more than its 225 bytes can hold" },
        { 2, 44100.0, 226 * te::audiocheck::mostFramesPerCompressedByte, 225, true, "" },
        { 2, 44100.0, 226 * te::audiocheck::mostFramesPerCompressedByte + 1, 225, false, "" },
        { 2, 44100.0, 226 * te::audiocheck::mostFramesPerCompressedByte + 1, -1, true, "" },
    };

    for (const auto& c : cases)
    {
        const Reported r (c.channels, c.rate, c.length);
        const auto result = te::audiocheck::checkReader (r, c.bytes, c.compressed);
        EXPECT_EQ (result.wasOk(), juce::String (c.reason).isEmpty()) << c.reason << ": " << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
    }
}

TEST_F (EngineAudioFileChecks, KeptCrashInputsAreRefusedOrReadInsideTheLimit)
{
    // The WAV and AIFF inputs that once crashed or exhausted the program, as the fuzzing
    // folder keeps them: each is refused, or read inside the limit as far as it goes.
    const auto folder = qtest::sourceDir().getChildFile ("fuzz/crashes/wav_aiff");
    const auto files = folder.findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (files.isEmpty()) << folder.getFullPathName();

    for (const auto& f : files)
    {
        const auto result = runWithAddressSpaceLimit ((juce::int64) 512 << 20, [&] { return openAndReadAll (f); });
        EXPECT_TRUE (result == 0 || result == 1) << f.getFileName() << ": " << result;
    }
}

namespace audio_file_checks_meta
{
    /** Where a WAV file's "data" chunk's samples start, walking its chunks; -1 without one. */
    inline juce::int64 wavDataOffset (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto* b = static_cast<const unsigned char*> (bytes.getData());
        const auto size = (juce::int64) bytes.getSize();

        for (juce::int64 pos = 12; pos + 8 <= size;)
        {
            const auto length = (juce::int64) (b[pos + 4] | (b[pos + 5] << 8) | (b[pos + 6] << 16) | ((juce::uint32) b[pos + 7] << 24));

            if (std::memcmp (b + pos, "data", 4) == 0)
                return pos + 8;

            pos += 8 + length + (length & 1);
        }

        return -1;
    }
}
using audio_file_checks_meta::wavDataOffset;

TEST_F (EngineAudioFileChecks, FilesTheFrameworkWritesWithTheirMetadataOpen)
{
    // Broadcast text, loops, cues, labels, an acid chunk and AIFF markers: what the writers
    // put in a file passes the header walk, with its length as written.
    juce::StringPairArray wavMeta;
    wavMeta.set (juce::WavAudioFormat::bwavDescription, "a description");
    wavMeta.set (juce::WavAudioFormat::bwavOriginator, "Quorvel");
    wavMeta.set (juce::WavAudioFormat::bwavCodingHistory, "A=PCM,F=44100,W=16,M=stereo\r\n");
    wavMeta.set ("NumSampleLoops", "1");
    wavMeta.set ("Loop0Start", "10");
    wavMeta.set ("Loop0End", "900");
    wavMeta.set ("NumCuePoints", "1");
    wavMeta.set ("Cue0Identifier", "1");
    wavMeta.set ("Cue0Offset", "100");
    wavMeta.set ("NumCueLabels", "1");
    wavMeta.set ("CueLabel0Identifier", "1");
    wavMeta.set ("CueLabel0Text", juce::String (juce::CharPointer_UTF8 ("\xc3\x9c" "n" "\xc3\xaf" "code label")));
    wavMeta.set (juce::WavAudioFormat::acidBeats, "4");
    wavMeta.set (juce::WavAudioFormat::acidTempo, "120");
    wavMeta.set (juce::WavAudioFormat::riffInfoTitle, juce::String (juce::CharPointer_UTF8 ("Title \xe2\x9c\x93")));

    juce::StringPairArray aiffMeta;
    aiffMeta.set ("NumCueLabels", "1");
    aiffMeta.set ("NumCuePoints", "1");
    aiffMeta.set ("Cue0Identifier", "1");
    aiffMeta.set ("Cue0Offset", "100");
    aiffMeta.set ("CueLabel0Identifier", "1");
    aiffMeta.set ("CueLabel0Text", "marker");

    juce::AudioFormatManager formats;
    te::registerAudioFormats (formats);
    juce::AudioBuffer<float> tone (2, 1000);
    for (int i = 0; i < 1000; ++i)
        for (int c = 0; c < 2; ++c)
            tone.setSample (c, i, 0.5f * std::sin (0.05f * (float) i + (float) c));

    struct Written { const char* name; std::unique_ptr<juce::AudioFormat> format; const juce::StringPairArray* meta; int bits; };
    Written files[] {
        { "meta16.wav", std::make_unique<juce::WavAudioFormat>(), &wavMeta, 16 },
        { "meta24.wav", std::make_unique<juce::WavAudioFormat>(), &wavMeta, 24 },
        { "meta32.wav", std::make_unique<juce::WavAudioFormat>(), &wavMeta, 32 },
        { "meta16.aiff", std::make_unique<juce::AiffAudioFormat>(), &aiffMeta, 16 },
        { "meta24.aiff", std::make_unique<juce::AiffAudioFormat>(), &aiffMeta, 24 },
    };

    for (auto& w : files)
    {
        const auto file = home().getChildFile (w.name);
        {
            auto out = file.createOutputStream();
            ASSERT_NE (out, nullptr);
            std::unique_ptr<juce::AudioFormatWriter> writer (w.format->createWriterFor (out.get(), 44100.0, 2, w.bits, *w.meta, 0));
            ASSERT_NE (writer, nullptr) << w.name;
            out.release();
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (tone, 0, 1000));
        }

        EXPECT_TRUE (te::audiocheck::checkFile (formats, file).wasOk()) << w.name << ": " << te::audiocheck::checkFile (formats, file).getErrorMessage();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr) << w.name;
        EXPECT_EQ (reader->lengthInSamples, 1000) << w.name;
        // Mapped where its samples lie on whole words; a 32-bit WAV whose metadata leaves its
        // samples 2 bytes off is read through the buffered reader above instead.
        const bool wordAligned = w.bits != 32 || wavDataOffset (file) % 4 == 0;
        auto mapped = te::GuardedAudioReader::open (file);

        if (wordAligned)
        {
            ASSERT_NE (mapped, nullptr) << w.name;
            EXPECT_EQ (mapped->getLengthInSamples(), 1000) << w.name;
        }
        else
        {
            EXPECT_EQ (mapped, nullptr) << w.name;
        }
    }
}
