// Audio files as the engine takes them in: the header read every clip and import makes
// (te::AudioFile), a reader from the engine's formats reading the start and the end of the
// audio, and for WAV and AIFF the guarded memory-mapped reader the render graph plays from.
#include "fuzz/FuzzEntries.h"
#include "FuzzScratch.h"

#include "engine/io/GuardedAudioReader.h"
#include "engine/model/clips/AudioFile.h"

#include <cstring>

namespace te = tracktion::engine;

namespace fuzz_audio_detail
{
    /** Enough to reach every decoder's first frames and a seek to the end, little enough to
        keep an input quick whatever length its header claims. */
    constexpr int blockSamples = 4096;

    static void readThroughFormats (const juce::File& file)
    {
        te::AudioFile info (file);
        info.getProblem();
        info.getMetadata();
        info.getLoopInfo();

        auto reader = te::AudioFile::createReader (file);

        if (reader == nullptr || reader->numChannels == 0)
            return;

        juce::AudioBuffer<float> buffer (2, blockSamples);
        reader->read (&buffer, 0, blockSamples, 0, true, true);

        if (reader->lengthInSamples > blockSamples)
            reader->read (&buffer, 0, blockSamples, reader->lengthInSamples - blockSamples, true, true);
    }

    static void readGuarded (const juce::File& file)
    {
        te::GuardedAudioReader::framesInFile (file);
        auto reader = te::GuardedAudioReader::open (file);

        if (reader == nullptr)
            return;

        juce::AudioBuffer<float> buffer (juce::jlimit (1, 8, reader->getNumChannels()), blockSamples);
        reader->read (buffer, 0, 0, blockSamples);
        reader->read (buffer, 0, juce::jmax ((juce::int64) 0, reader->getLengthInSamples() - blockSamples), blockSamples);
        reader->validate();
    }

    static bool startsWith (const uint8_t* data, size_t size, const char* magic)
    {
        const auto n = std::strlen (magic);
        return size >= n && std::memcmp (data, magic, n) == 0;
    }
}

void fuzz_wav_aiff (const uint8_t* data, size_t size)
{
    fuzzscratch::engine();
    // Named as its first bytes say, as a file of either kind would be.
    const bool aiff = fuzz_audio_detail::startsWith (data, size, "FORM");
    const auto file = fuzzscratch::write (aiff ? "audio/opened.aiff" : "audio/opened.wav", data, size);
    fuzz_audio_detail::readGuarded (file);
    fuzz_audio_detail::readThroughFormats (file);
}

void fuzz_mp3 (const uint8_t* data, size_t size)
{
    fuzzscratch::engine();
    fuzz_audio_detail::readThroughFormats (fuzzscratch::write ("audio/opened.mp3", data, size));
}

void fuzz_flac_ogg (const uint8_t* data, size_t size)
{
    fuzzscratch::engine();
    const bool ogg = fuzz_audio_detail::startsWith (data, size, "OggS");
    fuzz_audio_detail::readThroughFormats (fuzzscratch::write (ogg ? "audio/opened.ogg" : "audio/opened.flac", data, size));
}
