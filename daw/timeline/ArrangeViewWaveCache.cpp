// The exact high-zoom waveform cache of an audio clip box: a reader opened on the box's file
// at first use and the last twelve slices read from it, so that scrolling back and forth at
// one zoom never reads the file again.
#include "daw/timeline/ArrangeView.h"

#include <cmath>

namespace arrange_view_wave_cache_detail
{
    constexpr juce::int64 maxSliceFrames = 2097152;
}

juce::AudioFormatReader* ArrangeView::ClipBox::openReader (juce::AudioFormatManager& formats)
{
    if (! file.existsAsFile())
        return nullptr;

    if (reader == nullptr)
        reader.reset (formats.createReaderFor (file));

    return reader != nullptr && reader->sampleRate > 0.0 ? reader.get() : nullptr;
}

const ArrangeView::ClipBox::WaveSlice* ArrangeView::ClipBox::sliceFor (juce::AudioFormatManager& formats, double t0, double t1,
                                                                      int width)
{
    using namespace arrange_view_wave_cache_detail;

    auto* r = openReader (formats);
    if (r == nullptr || width <= 0)
        return nullptr;

    const double rate = r->sampleRate;
    const auto total = r->lengthInSamples;
    const auto first = juce::jlimit ((juce::int64) 0, total, (juce::int64) std::floor (t0 * rate));
    const auto count = juce::jlimit ((juce::int64) 0, total, (juce::int64) std::ceil (t1 * rate)) - first;
    if (count <= 0)
        return nullptr;

    for (auto& s : slices)
        if (s.startS == t0 && s.endS == t1 && s.width == width)
            return &s;

    WaveSlice* slice = nullptr;
    if ((int) slices.size() < maxSlices)
    {
        slice = &slices.emplace_back();
    }
    else
    {
        slice = &slices[(size_t) (sliceCursor % maxSlices)];
        sliceCursor = (sliceCursor + 1) % maxSlices;
    }

    slice->startS = t0;
    slice->endS = t1;
    slice->width = width;
    slice->mins.assign ((size_t) width, 0.0f);
    slice->maxs.assign ((size_t) width, 0.0f);

    const int frames = (int) std::min (count, maxSliceFrames);
    const int channels = std::max (1, (int) r->numChannels);
    juce::AudioBuffer<float> buffer (channels, frames);
    buffer.clear();
    r->read (&buffer, 0, frames, first, true, channels > 1);

    // Each column keeps the lowest and highest channel average of its samples, from 0.
    const double spp = (t1 - t0) * rate / width;
    const double offset = t0 * rate - (double) first;

    for (int j = 0; j < width; ++j)
    {
        int from = (int) std::floor (offset + j * spp);
        int to = (int) std::floor (offset + (j + 1) * spp);
        from = juce::jlimit (0, frames - 1, from);
        to = juce::jlimit (from + 1, frames, to);

        float lo = 0.0f, hi = 0.0f;
        for (int i = from; i < to; ++i)
        {
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += buffer.getSample (c, i);
            const float v = sum / (float) channels;
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }

        slice->mins[(size_t) j] = lo;
        slice->maxs[(size_t) j] = hi;
    }

    return slice;
}
