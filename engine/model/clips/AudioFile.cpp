#include "AudioFile.h"
#include "ClipIdentifiers.h"
#include "../../io/GuardedAudioReader.h"
#include "engine/io/AudioFileChecks.h"
#include "engine/io/AudioFormats.h"

#include <cmath>
#include <cstring>

namespace tracktion::engine
{

namespace audio_file_detail
{
    /** The smallest header of the formats read (a WAV file's RIFF, fmt and data headers). */
    constexpr juce::int64 smallestHeaderBytes = 44;
    constexpr int riffHeadBytes = 12, chunkHeadBytes = 8, fmtChannelsAt = 2, fmtRateAt = 4, chunksLooked = 64;

    /** What a WAV file's format chunk says, for a file no reader opens (the readers refuse
        one without channels or rate, and say nothing of why). */
    struct WavFormatSays
    {
        bool found = false;
        int channels = 0;
        juce::uint32 rate = 0;
    };

    /** The file begins as a RIFF, RF64 or AIFF (FORM) file does. */
    bool startsLikeWavOrAiff (const juce::File& f)
    {
        char tag[4] = {};
        juce::FileInputStream in (f);
        return in.openedOk() && in.read (tag, 4) == 4
            && (std::memcmp (tag, "RIFF", 4) == 0 || std::memcmp (tag, "RF64", 4) == 0 || std::memcmp (tag, "FORM", 4) == 0);
    }

    WavFormatSays readWavFormat (const juce::File& f)
    {
        WavFormatSays says;
        juce::FileInputStream in (f);
        char head[riffHeadBytes] = {};

        if (! in.openedOk() || in.read (head, riffHeadBytes) != riffHeadBytes
             || (std::memcmp (head, "RIFF", 4) != 0 && std::memcmp (head, "RF64", 4) != 0) || std::memcmp (head + 8, "WAVE", 4) != 0)
            return says;

        for (int chunk = 0; chunk < chunksLooked && ! in.isExhausted(); ++chunk)
        {
            char id[4] = {};

            if (in.read (id, 4) != 4)
                break;

            const auto size = (juce::int64) (juce::uint32) in.readInt();
            const auto next = in.getPosition() + size + (size & 1);

            if (std::memcmp (id, "fmt ", 4) == 0 && size >= 8)
            {
                juce::uint8 fmt[8] = {};

                if (in.read (fmt, 8) != 8)
                    break;

                says.found = true;
                says.channels = (int) juce::ByteOrder::littleEndianShort (fmt + fmtChannelsAt);
                says.rate = juce::ByteOrder::littleEndianInt (fmt + fmtRateAt);
                break;
            }

            if (! in.setPosition (next))
                break;
        }

        return says;
    }

    /** A rate below the range in Hz, above it in kHz (one decimal at most). */
    juce::String rateText (double rate)
    {
        if (rate < 1000.0)
            return juce::String ((juce::int64) std::floor (rate)) + " Hz";

        auto khz = juce::String (rate / 1000.0, 1);
        return (khz.endsWith (".0") ? khz.dropLastCharacters (2) : khz) + " kHz";
    }

    juce::String rateProblem (double rate)
    {
        return "its sample rate, " + rateText (rate) + ", is outside what Quorvel plays: 8 kHz to 768 kHz";
    }
}

AudioFile::AudioFile (const juce::File& f) : file (f)
{
    using namespace audio_file_detail;
    auto i = std::make_shared<Info>();

    if (auto reader = createReader (f))
    {
        i->sampleRate = reader->sampleRate;
        i->lengthInSamples = juce::jmax ((juce::int64) 0, reader->lengthInSamples);
        i->numChannels = (int) reader->numChannels;
        i->bitsPerSample = (int) reader->bitsPerSample;
        i->formatName = reader->getFormatName();
        i->metadata = reader->metadataValues;

        // A WAV or AIFF header may claim more than the file holds: the frames that lie in
        // the file are its length.
        if (const auto held = GuardedAudioReader::framesInFile (f); held >= 0)
            i->lengthInSamples = juce::jmin (i->lengthInSamples, held);

        if (i->numChannels <= 0)
            i->problem = "it holds no audio channels";
        else if (! (i->sampleRate >= lowestSampleRate && i->sampleRate <= highestSampleRate))
            i->problem = rateProblem (i->sampleRate);
        else if (i->lengthInSamples <= 0)
            i->problem = noFramesProblem;
    }
    else if (const auto why = audiocheck::notAFileReason (f); why.isNotEmpty())
    {
        // Never opened: a FIFO waits for a writer, a device or a folder never ends.
        i->problem = "it " + why + ", not an audio file";
    }
    else if (f.existsAsFile() && f.getSize() < smallestHeaderBytes && startsLikeWavOrAiff (f))
    {
        i->problem = "it is cut short: at " + juce::String (f.getSize()) + " bytes it cannot hold an audio header";
    }
    else if (const auto says = readWavFormat (f); says.found && says.channels <= 0)
    {
        i->problem = "it holds no audio channels";
    }
    else if (says.found && ! (says.rate >= lowestSampleRate && says.rate <= highestSampleRate))
    {
        i->problem = rateProblem ((double) says.rate);
    }
    else
    {
        i->problem = notReadableProblem;
    }

    info = std::move (i);
}

std::unique_ptr<juce::AudioFormatReader> AudioFile::createReader (const juce::File& f)
{
    if (! f.existsAsFile())
        return {};

    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f));
}

bool AudioFile::isValid() const
{
    return info != nullptr && info->problem.isEmpty();
}

juce::String AudioFile::getProblem() const
{
    if (info == nullptr)
        return notReadableProblem;

    return info->problem;
}

double AudioFile::getLength() const
{
    return isValid() ? (double) info->lengthInSamples / info->sampleRate : 0.0;
}

double AudioFile::getSampleRate() const            { return info != nullptr ? info->sampleRate : 0.0; }
juce::int64 AudioFile::getLengthInSamples() const  { return info != nullptr ? info->lengthInSamples : 0; }
int AudioFile::getNumChannels() const              { return info != nullptr ? info->numChannels : 0; }
int AudioFile::getBitsPerSample() const            { return info != nullptr ? info->bitsPerSample : 0; }
juce::String AudioFile::getFormatName() const      { return info != nullptr ? info->formatName : juce::String(); }

const juce::StringPairArray& AudioFile::getMetadata() const
{
    static const juce::StringPairArray none;
    return info != nullptr ? info->metadata : none;
}

LoopInfo AudioFile::getLoopInfo() const
{
    // WAV files written by loop tools keep their musical facts in the "acid" chunk,
    // which JUCE's reader exposes under WavAudioFormat's acid metadata keys.
    using Wav = juce::WavAudioFormat;
    LoopInfo loop;
    const auto& m = getMetadata();

    if (m.containsKey (Wav::acidBeats))
        loop.setNumBeats (m[Wav::acidBeats].getDoubleValue());

    if (m.containsKey (Wav::acidOneShot))
        loop.setOneShot (m[Wav::acidOneShot].getIntValue() != 0);

    if (m.containsKey (Wav::acidNumerator))
        loop.setNumerator (m[Wav::acidNumerator].getIntValue());

    if (m.containsKey (Wav::acidDenominator))
        loop.setDenominator (m[Wav::acidDenominator].getIntValue());

    if (m.containsKey (Wav::acidRootSet) && m[Wav::acidRootSet].getIntValue() != 0)
        loop.setRootNote (m[Wav::acidRootNote].getIntValue() % 12);

    return loop;
}

} // namespace tracktion::engine
