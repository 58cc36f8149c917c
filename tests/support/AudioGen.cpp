/*
 * Builds test signals in memory, saves and loads them as audio files, and measures their level.
 * The generators that take seconds round to the nearest whole sample, so 0.01 s at 44100 Hz is 441
 * samples. Buffers that are not filled sample by sample are cleared first, because a new
 * AudioBuffer's contents are undefined.
 */
#include "AudioGen.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace qtest::audio
{

juce::AudioBuffer<float> sine (double frequency, float amplitude, double seconds,
                               double sampleRate, int channels, double phase)
{
    auto n = (int) std::llround (seconds * sampleRate);
    juce::AudioBuffer<float> b (channels, n);
    // Phase advance per sample in radians: 1000 Hz at 48000 Hz repeats every 48 samples.
    // Multiplying by the index instead of adding up keeps rounding errors from growing along the
    // signal.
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

    // The channels draw from one generator in turn, so they differ from each other. Swapping the
    // loops would change the samples a seed gives.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            b.setSample (c, i, amplitude * (r.nextFloat() * 2.0f - 1.0f));
    return b;
}

juce::AudioBuffer<float> pink (float amplitude, double seconds, double sampleRate, int channels, juce::int64 seed)
{
    auto white = noise (1.0f, seconds, sampleRate, channels, seed);
    for (int ch = 0; ch < channels; ++ch)
    {
        // The filter state restarts for each channel, so nothing of one channel carries into the
        // next.
        double b0 = 0, b1 = 0, b2 = 0;
        auto* d = white.getWritePointer (ch);
        for (int i = 0; i < white.getNumSamples(); ++i)
        {
            const double w = d[i];
            b0 = 0.99765 * b0 + w * 0.0990460;
            b1 = 0.96300 * b1 + w * 0.2965164;
            b2 = 0.57000 * b2 + w * 1.0526913;
            d[i] = (float) ((b0 + b1 + b2 + w * 0.1848) * 0.11 * amplitude);
        }
    }
    return white;
}

juce::AudioBuffer<float> joined (std::initializer_list<juce::AudioBuffer<float>> parts)
{
    int total = 0, channels = 0;
    for (auto& p : parts)
    {
        total += p.getNumSamples();
        channels = std::max (channels, p.getNumChannels());
    }
    juce::AudioBuffer<float> out (channels, total);
    // A narrower part leaves the remaining channels untouched: 100 mono samples and then 50 stereo
    // ones give 2 channels of 150, the second silent for the first 100.
    out.clear();
    int at = 0;
    for (auto& p : parts)
    {
        for (int ch = 0; ch < p.getNumChannels(); ++ch)
            out.copyFrom (ch, at, p, ch, 0, p.getNumSamples());
        at += p.getNumSamples();
    }
    return out;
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
    // Positions outside the buffer are skipped. One given twice still makes a single click of that
    // height, since samples are set, not added.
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

    // FileOutputStream appends to an existing file, so the old one has to go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        fmt->createWriterFor (stream.get(), sampleRate, (unsigned int) buffer.getNumChannels(),
                              bitDepth, {}, 0));
    if (writer == nullptr)
        return false;

    // Released only once a writer exists: until then the unique_ptr must free the stream on an
    // early return, and afterwards both would delete it.
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

juce::AudioBuffer<float> read (const juce::File& file, double* sampleRateOut)
{
    juce::AudioFormatManager fm;
    tracktion::engine::registerAudioFormats (fm);
    std::unique_ptr<juce::AudioFormatReader> reader (fm.createReaderFor (file));
    // An unreadable file gives an empty buffer and leaves sampleRateOut untouched.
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
    // The squares are pooled over the chosen channels before the root: one channel at a constant 1
    // beside a silent one gives about 0.707, not the 0.5 of averaging two RMS values. With no
    // samples the answer is 0.
    return count > 0 ? (float) std::sqrt (sum / (double) count) : 0.0f;
}

} // namespace qtest::audio
