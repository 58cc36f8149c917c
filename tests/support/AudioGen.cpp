#include "AudioGen.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace qtest::audio
{

juce::AudioBuffer<float> sine (double frequency, float amplitude, double seconds,
                               double sampleRate, int channels, double phase)
{
    auto n = (int) std::llround (seconds * sampleRate);
    juce::AudioBuffer<float> b (channels, n);
    const auto step = juce::MathConstants<double>::twoPi * frequency / sampleRate;

    for (int i = 0; i < n; ++i)
    {
        auto v = amplitude * (float) std::sin (phase + step * i);
        for (int c = 0; c < channels; ++c)
            b.setSample (c, i, v);
    }
    return b;
}

juce::AudioBuffer<float> noise (float amplitude, double seconds, double sampleRate,
                                int channels, juce::int64 seed)
{
    auto n = (int) std::llround (seconds * sampleRate);
    juce::AudioBuffer<float> b (channels, n);
    juce::Random r (seed);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, amplitude * (r.nextFloat() * 2.0f - 1.0f));
    return b;
}

juce::AudioBuffer<float> silence (double seconds, double sampleRate, int channels)
{
    juce::AudioBuffer<float> b (channels, (int) std::llround (seconds * sampleRate));
    b.clear();
    return b;
}

juce::AudioBuffer<float> clicks (const std::vector<juce::int64>& positions, float height,
                                 juce::int64 lengthInSamples, int channels)
{
    juce::AudioBuffer<float> b (channels, (int) lengthInSamples);
    b.clear();
    for (auto p : positions)
        if (p >= 0 && p < lengthInSamples)
            for (int c = 0; c < channels; ++c)
                b.setSample (c, (int) p, height);
    return b;
}

bool write (const juce::File& file, const juce::AudioBuffer<float>& buffer,
            double sampleRate, int bitDepth, Format format)
{
    std::unique_ptr<juce::AudioFormat> fmt;
    switch (format)
    {
        case Format::wav:  fmt = std::make_unique<juce::WavAudioFormat>(); break;
        case Format::aiff: fmt = std::make_unique<juce::AiffAudioFormat>(); break;
        case Format::flac: fmt = std::make_unique<juce::FlacAudioFormat>(); break;
    }

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        fmt->createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(),
                              bitDepth, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::AudioBuffer<float> read (const juce::File& file, double* sampleRateOut)
{
    juce::AudioFormatManager fm;
    fm.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (fm.createReaderFor (file));
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    if (sampleRateOut != nullptr)
        *sampleRateOut = reader->sampleRate;
    return b;
}

float peak (const juce::AudioBuffer<float>& b, int channel)
{
    float p = 0.0f;
    for (int c = 0; c < b.getNumChannels(); ++c)
        if (channel < 0 || c == channel)
            p = std::max (p, b.getMagnitude (c, 0, b.getNumSamples()));
    return p;
}

float rms (const juce::AudioBuffer<float>& b, int channel)
{
    double sum = 0.0;
    juce::int64 count = 0;
    for (int c = 0; c < b.getNumChannels(); ++c)
    {
        if (channel >= 0 && c != channel)
            continue;
        auto* d = b.getReadPointer (c);
        for (int i = 0; i < b.getNumSamples(); ++i)
            sum += (double) d[i] * d[i];
        count += b.getNumSamples();
    }
    return count > 0 ? (float) std::sqrt (sum / (double) count) : 0.0f;
}

} // namespace qtest::audio
