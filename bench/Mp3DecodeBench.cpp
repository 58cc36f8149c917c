// Decoding a minute of stereo MP3 (192 kbit/s, written by sox) to float samples: the
// program's reader (libmpg123 behind the format checks) against sox decoding the same file
// to raw floats (libmad). Both sides must give the same samples: sox leaves out the last
// frame, so the samples sox gives are compared and the lengths may differ by one frame.
#include "Compare.h"

#include "engine/io/AudioFormats.h"
#include "tests/support/AudioGen.h"
#include "tests/support/SoundFileTools.h"
#include "tests/support/TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace mp3_decode_bench
{
    // Registers one comparison whose callbacks hand their results to each other through a single
    // shared Rig. setUp writes the test file, decodeOurs leaves its samples in a memory buffer and
    // decodeWithSox leaves raw floats on disk; compare then reads both, so it needs both decoders
    // to have run.
    constexpr double rate = 44100.0, seconds = 60.0;
    constexpr int block = 4096, frameSamples = 1152;

    // mp3 and soxOut are paths inside home, so home must stay in place for as long as they are
    // used.
    struct Rig
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        juce::File mp3, soxOut;
        juce::AudioFormatManager formats;
        juce::AudioBuffer<float> decoded;
    };

    Rig& rig()
    {
        static Rig r;
        return r;
    }

    bool runSox (const juce::StringArray& args)
    {
        juce::ChildProcess p;
        // Flags of 0 ask for no output pipe, so sox cannot stall on one that nobody reads. Running
        // past two minutes counts as failure, as does an exit code other than 0.
        return p.start (args, 0) && p.waitForProcessToFinish (120000) && p.getExitCode() == 0;
    }

    void setUp()
    {
        auto& r = rig();
        // home doubles as the mark that set-up was done, so a repeated call neither encodes nor
        // registers the formats again.
        if (r.home != nullptr)
            return;

        r.home = std::make_unique<qtest::ScopedTempHome>();
        tracktion::engine::registerAudioFormats (r.formats);
        const auto wav = r.home->home().getChildFile ("minute.wav");
        r.mp3 = r.home->home().getChildFile ("minute.mp3");
        r.soxOut = r.home->home().getChildFile ("minute.f32");

        if (! qtest::audio::write (wav, qtest::audio::pink (0.5f, seconds, rate, 2), rate, 16)
            || ! runSox ({ "sox", wav.getFullPathName(), "-C", "192", r.mp3.getFullPathName() }))
            throw std::runtime_error ("sox could not write the MP3 file (tools/setup.sh installs sox with libsox-fmt-mp3)");
    }

    /** The whole file through the program's reader, block by block, as a render reads it. */
    void decodeOurs()
    {
        auto& r = rig();
        std::unique_ptr<juce::AudioFormatReader> reader (r.formats.createReaderFor (r.mp3));
        if (reader == nullptr)
            return;

        // The last argument lets a later run reuse the memory already allocated, and nothing is
        // cleared because the reads below cover the whole length.
        r.decoded.setSize ((int) reader->numChannels, (int) reader->lengthInSamples, false, false, true);
        // The last block is cut to what remains: 2646000 samples would give 645 full blocks and
        // one of 4080.
        for (juce::int64 pos = 0; pos < reader->lengthInSamples; pos += block)
            reader->read (&r.decoded, (int) pos, (int) juce::jmin ((juce::int64) block, reader->lengthInSamples - pos), pos, true, true);
    }

    void decodeWithSox()
    {
        auto& r = rig();
        runSox ({ "sox", r.mp3.getFullPathName(), "-t", "f32", r.soxOut.getFullPathName() });
    }

    benchcmp::SameResult compare()
    {
        auto& r = rig();
        juce::MemoryBlock raw;
        if (! r.soxOut.loadFileAsData (raw))
            return benchcmp::SameResult().differ ("sox made no samples");

        const auto* theirs = static_cast<const float*> (raw.getData());
        // One frame is two 4-byte floats, so 8 bytes; 8000 bytes make 1000 frames.
        const auto theirFrames = (int) (raw.getSize() / (2 * sizeof (float)));
        const auto ourFrames = r.decoded.getNumSamples();

        // A shorter decode of ours is refused before the loop, which reads decoded up to
        // theirFrames.
        if (r.decoded.getNumChannels() != 2 || ourFrames < theirFrames || ourFrames - theirFrames > frameSamples)
            return benchcmp::SameResult().differ ("lengths differ: " + std::to_string (ourFrames) + " against sox's "
                                                  + std::to_string (theirFrames));

        double most = 0.0;
        // sox interleaves its channels: frame 3 of channel 1 is theirs[7].
        for (int i = 0; i < theirFrames; ++i)
            for (int c = 0; c < 2; ++c)
                most = juce::jmax (most, (double) std::abs (r.decoded.getSample (c, i) - theirs[2 * i + c]));

        auto result = most <= 1.0e-4 ? benchcmp::SameResult::agree()
                                     : benchcmp::SameResult().differ ("samples differ by " + std::to_string (most));
        return result.figure ("max_diff", most).figure ("frames", ourFrames).figure ("sox_frames", theirFrames);
    }

    // Runs during static initialisation, so it only stores functions; the check for sox waits
    // until skipReason is called.
    const bool registered = benchcmp::add ([]
    {
        benchcmp::Comparison c;
        c.name = "mp3_decode_60s_ms";
        c.setUp = setUp;
        c.skipReason = [] { return qtest::tools::hasSox() ? std::string() : std::string ("sox is not installed"); };
        c.quorvel = decodeOurs;
        c.peer = decodeWithSox;
        c.sameResult = compare;
        return c;
    }());
}
