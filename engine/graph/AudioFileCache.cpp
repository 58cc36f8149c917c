#include "AudioFileCache.h"

#include "../io/GuardedAudioReader.h"

namespace tracktion::engine
{

AudioFileCache::AudioFileCache (juce::AudioFormatManager& f) : formats (f) {}
AudioFileCache::~AudioFileCache() = default;

AudioFileCache::Buffer AudioFileCache::getAudioAtRate (const juce::File& file, double sampleRate)
{
    if (! file.existsAsFile() || sampleRate <= 0.0)
        return {};

    Key key { file.getFullPathName(), file.getLastModificationTime().toMilliseconds(), file.getSize(), sampleRate };

    {
        std::lock_guard<std::mutex> sl (lock);
        if (auto it = entries.find (key); it != entries.end())
            if (auto b = it->second.lock())
                return b;
    }

    auto b = load (file, sampleRate);

    if (b != nullptr)
    {
        std::lock_guard<std::mutex> sl (lock);
        entries[key] = b;
    }

    return b;
}

void AudioFileCache::clear()
{
    std::lock_guard<std::mutex> sl (lock);
    entries.clear();
}

AudioFileCache::Buffer AudioFileCache::finish (juce::AudioBuffer<float>&& raw, double fileRate, double sampleRate)
{
    if (std::abs (fileRate - sampleRate) < 1.0e-6)
        return std::make_shared<const juce::AudioBuffer<float>> (std::move (raw));

    auto out = std::make_shared<juce::AudioBuffer<float>>();
    resample (raw, fileRate / sampleRate, *out);
    return out;
}

AudioFileCache::Buffer AudioFileCache::load (const juce::File& file, double sampleRate)
{
    // WAV and AIFF are read through guarded mapped reads: a file that lost its data (cut
    // short, its drive gone) gives silence there and counts as a failed read, not a crash.
    if (auto mapped = GuardedAudioReader::open (file))
    {
        auto length = mapped->getLengthInSamples();
        if (mapped->getSampleRate() > 0.0 && length >= 0 && length <= std::numeric_limits<int>::max())
        {
            juce::AudioBuffer<float> raw (juce::jlimit (1, 2, mapped->getNumChannels()), (int) length);
            if (! mapped->read (raw, 0, 0, (int) length))
                noteFailedRead();
            return finish (std::move (raw), mapped->getSampleRate(), sampleRate);
        }
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples < 0
         || reader->lengthInSamples > std::numeric_limits<int>::max())
    {
        noteFailedRead();
        return {};
    }

    auto numChannels = (int) juce::jlimit (1u, 2u, reader->numChannels);
    auto length = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> raw (numChannels, length);

    if (! reader->read (&raw, 0, length, 0, true, numChannels > 1))
    {
        noteFailedRead();
        return {};
    }

    return finish (std::move (raw), reader->sampleRate, sampleRate);
}

void AudioFileCache::resample (const juce::AudioBuffer<float>& in, double ratio, juce::AudioBuffer<float>& out)
{
    auto outLength = (int) std::floor ((double) in.getNumSamples() / ratio);
    out.setSize (in.getNumChannels(), std::max (0, outLength));

    // The interpolator reads a few samples ahead; pad the input so the tail is complete.
    constexpr int pad = 8;
    juce::AudioBuffer<float> padded (in.getNumChannels(), in.getNumSamples() + pad);
    padded.clear();

    for (int ch = 0; ch < in.getNumChannels(); ++ch)
    {
        padded.copyFrom (ch, 0, in, ch, 0, in.getNumSamples());
        juce::LagrangeInterpolator interp;
        // The interpolator answers a few input samples late; starting that far in puts
        // output sample k exactly at input position k * ratio.
        auto lead = juce::roundToInt (interp.getBaseLatency());
        interp.process (ratio, padded.getReadPointer (ch) + lead, out.getWritePointer (ch), out.getNumSamples());
    }
}

} // namespace tracktion::engine
