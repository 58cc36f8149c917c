// The exact high-zoom waveform cache of an audio clip box: a reader opened on the box's file
// at first use and the last twelve slices read from it, so that scrolling back and forth at
// one zoom never reads the file again.
#include "daw/timeline/ArrangeView.h"

#include <cmath>

namespace arrange_view_wave_cache_detail
{
    constexpr juce::int64 maxSliceFrames = 2097152;
    /** Samples (frames × channels) read at once. */
    constexpr int blockSamples = 1 << 18;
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

    // Each column keeps the lowest and highest channel average of its samples, from 0. The
    // file is read in blocks, so that a file of many channels needs no buffer of all of them
    // over the whole slice; the columns' sample ranges only move forward.
    const double spp = (t1 - t0) * rate / width;
    const double offset = t0 * rate - (double) first;
    const auto columnRange = [&] (int j)
    {
        const int from = juce::jlimit (0, frames - 1, (int) std::floor (offset + j * spp));
        return std::make_pair (from, juce::jlimit (from + 1, frames, (int) std::floor (offset + (j + 1) * spp)));
    };

    const int blockFrames = std::max (1, std::min (frames, blockSamples / channels));
    juce::AudioBuffer<float> buffer (channels, blockFrames);
    int firstColumn = 0;

    for (int b0 = 0; b0 < frames && firstColumn < width; b0 += blockFrames)
    {
        const int n = std::min (blockFrames, frames - b0);
        buffer.clear();
        r->read (&buffer, 0, n, first + b0, true, channels > 1);

        // Columns whose samples end inside this block are finished after it.
        for (int j = firstColumn; j < width; ++j)
        {
            const auto [from, to] = columnRange (j);

            if (from >= b0 + n)
                break;

            float lo = slice->mins[(size_t) j], hi = slice->maxs[(size_t) j];

            for (int i = std::max (from, b0); i < std::min (to, b0 + n); ++i)
            {
                float sum = 0.0f;
                for (int c = 0; c < channels; ++c)
                    sum += buffer.getSample (c, i - b0);
                const float v = sum / (float) channels;
                lo = std::min (lo, v);
                hi = std::max (hi, v);
            }

            slice->mins[(size_t) j] = lo;
            slice->maxs[(size_t) j] = hi;

            if (to <= b0 + n && j == firstColumn)
                ++firstColumn;
        }
    }

    return slice;
}
