#include "AudioFile.h"
#include "ClipIdentifiers.h"

namespace tracktion::engine
{

AudioFile::AudioFile (const juce::File& f) : file (f)
{
    auto i = std::make_shared<Info>();

    if (auto reader = createReader (f))
    {
        i->sampleRate = reader->sampleRate;
        i->lengthInSamples = reader->lengthInSamples;
        i->numChannels = (int) reader->numChannels;
        i->bitsPerSample = (int) reader->bitsPerSample;
        i->formatName = reader->getFormatName();
        i->metadata = reader->metadataValues;
    }

    info = std::move (i);
}

std::unique_ptr<juce::AudioFormatReader> AudioFile::createReader (const juce::File& f)
{
    if (! f.existsAsFile())
        return {};

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f));
}

bool AudioFile::isValid() const
{
    return info != nullptr && info->sampleRate > 0.0 && info->lengthInSamples > 0;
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
