#include "AudioClipPlayer.h"

#include "../io/GuardedAudioReader.h"

namespace tracktion::engine
{

bool AudioClipPlayer::prepareSource (const juce::File& file, AudioFileCache& fileCache, double rate)
{
    cache = &fileCache;
    stream = fileCache.getMappedReader (file);

    if (stream != nullptr && stream->getSampleRate() > 0.0)
    {
        auto fileLength = stream->getLengthInSamples();
        ratio = stream->getSampleRate() / rate;
        resampling = std::abs (stream->getSampleRate() - rate) >= 1.0e-6;
        sourceLength = resampling ? (juce::int64) std::floor ((double) fileLength / ratio) : fileLength;
        sourceChannels = juce::jlimit (1, 2, stream->getNumChannels());

        // Sized for the longest run one fetch serves, with the interpolator's taps either side.
        values.setSize (sourceChannels, chunkSize);
        if (resampling)
            raw.setSize (sourceChannels, (int) std::ceil (chunkSize * ratio) + 2 * interpolationReach + 4);

        return sourceLength > 0;
    }

    stream.reset();
    source = fileCache.getAudioAtRate (file, rate);

    if (source == nullptr)
        return false;

    sourceLength = source->getNumSamples();
    sourceChannels = source->getNumChannels();
    return sourceLength > 0 && sourceChannels > 0;
}

bool AudioClipPlayer::prepare (AudioClipBase& clip, AudioFileCache& fileCache, double rate)
{
    if (! prepareSource (clip.getAudioFile().getFile(), fileCache, rate))
        return false;

    auto toSamples = [rate] (double seconds) { return (juce::int64) std::llround (seconds * rate); };
    auto pos = clip.getPosition();
    start = toSamples (pos.getStart().inSeconds());
    end = toSamples (pos.getEnd().inSeconds());
    offset = toSamples (pos.getOffset().inSeconds());
    reversed = clip.isReversed.get();
    gain = clip.getGain();
    fadeIn = toSamples (clip.getFadeIn().inSeconds());
    fadeOut = toSamples (clip.getFadeOut().inSeconds());
    fadeInType = clip.getFadeInType();
    fadeOutType = clip.getFadeOutType();

    // Loops counted in beats come back in seconds at the tempo of the clip's start.
    looping = clip.isLooping();
    if (looping)
    {
        auto loop = clip.getLoopRange();
        loopStart = toSamples (loop.getStart().inSeconds());
        loopLength = toSamples (loop.getLength().inSeconds());
        looping = loopLength > 0;
    }

    return end > start;
}

juce::int64 AudioClipPlayer::sourceIndexAt (juce::int64 sample) const noexcept
{
    auto played = offset + (sample - start);
    auto index = looping ? loopStart + played % loopLength : played;

    if (index < 0 || index >= sourceLength)
        return -1;

    return reversed ? sourceLength - 1 - index : index;
}

int AudioClipPlayer::runLength (juce::int64 sample, juce::int64 limit) const noexcept
{
    // Counted, not searched: the frames follow each other until the source ends (its start,
    // played reversed) or the loop wraps.
    auto played = offset + (sample - start);
    if (played < 0)
    {
        const auto index = sourceIndexAt (sample);
        const juce::int64 step = reversed ? -1 : 1;
        int n = 1;
        while (n < limit && sourceIndexAt (sample + n) == index + step * n)
            ++n;
        return n;
    }

    auto intoLoop = looping ? played % loopLength : played;
    auto left = sourceLength - (looping ? loopStart + intoLoop : played);
    if (looping)
        left = std::min (left, loopLength - intoLoop);
    return (int) juce::jlimit<juce::int64> (1, std::max<juce::int64> (1, limit), left);
}

float AudioClipPlayer::gainAt (juce::int64 sample) const noexcept
{
    auto g = gain;

    if (auto in = sample - start; in < fadeIn)
        g *= AudioFadeCurve::getValue (fadeInType, (float) ((double) in / (double) fadeIn));

    if (auto left = end - sample; left <= fadeOut && fadeOut > 0)
        g *= AudioFadeCurve::getValue (fadeOutType, (float) ((double) (left - 1) / (double) fadeOut));

    return g;
}

void AudioClipPlayer::fetchStreamed (juce::int64 first, int count) noexcept
{
    bool ok = true;

    if (! resampling)
    {
        ok = stream->read (values.getArrayOfWritePointers(), sourceChannels, 0, first, count);
    }
    else
    {
        // Frames from the first tap of the first position to the last tap of the last.
        auto rawStart = (juce::int64) std::floor ((double) first * ratio) - interpolationReach;
        auto rawEnd = (juce::int64) std::floor ((double) (first + count - 1) * ratio) + interpolationReach + 1;
        auto rawCount = (int) std::min<juce::int64> (rawEnd - rawStart, raw.getNumSamples());
        ok = stream->read (raw.getArrayOfWritePointers(), sourceChannels, 0, rawStart, rawCount);
        interpolate (first, count, rawStart);
    }

    // Silence was written where the file could not be read.
    if (! ok)
        cache->noteFailedRead();
}

void AudioClipPlayer::interpolate (juce::int64 first, int count, juce::int64 rawStart) noexcept
{
    // Sample k at the render rate is the fourth-order Lagrange curve through the five file
    // frames around position k * ratio (frames outside the file count as silence).
    const auto lastRaw = raw.getNumSamples() - 1;

    for (int i = 0; i < count; ++i)
    {
        auto position = (double) (first + i) * ratio;
        auto base = (juce::int64) std::floor (position);
        auto frac = (float) (position - (double) base);

        float weights[5];
        AudioFileCache::getInterpolationWeights (frac, weights);

        auto tap0 = (int) (base - interpolationReach - rawStart);

        for (int ch = 0; ch < sourceChannels; ++ch)
        {
            auto* in = raw.getReadPointer (ch);
            float v = 0.0f;
            for (int k = 0; k < 5; ++k)
                v += in[juce::jlimit (0, lastRaw, tap0 + k)] * weights[k];
            values.setSample (ch, i, v);
        }
    }
}

void AudioClipPlayer::touchSource (juce::int64 blockStart, int numSamples) const noexcept
{
    auto from = std::max (blockStart, start);
    auto to = std::min (blockStart + numSamples, end);
    if (stream == nullptr || from >= to)
        return;

    // The frames of the first and last sample, or the whole loop when the range wraps it.
    auto first = sourceIndexAt (from), last = sourceIndexAt (to - 1);
    auto lowest = std::min (first, last), highest = std::max (first, last);
    if (looping && (first < 0 || last < 0 || highest - lowest != to - 1 - from))
    {
        lowest = loopStart;
        highest = loopStart + loopLength - 1;
    }

    lowest = std::max<juce::int64> (0, lowest);
    highest = std::min (sourceLength - 1, highest);
    if (highest < lowest)
        return;

    auto fileFirst = (juce::int64) std::floor ((double) lowest * ratio) - interpolationReach;
    auto fileLast = (juce::int64) std::ceil ((double) highest * ratio) + interpolationReach;
    stream->prefetchPages (std::max<juce::int64> (0, fileFirst), fileLast - std::max<juce::int64> (0, fileFirst) + 1);
}

void AudioClipPlayer::renderAdding (juce::int64 blockStart, int numSamples, juce::AudioBuffer<float>& dest) noexcept
{
    auto from = std::max (blockStart, start);
    auto to = std::min (blockStart + numSamples, end);
    auto destChannels = dest.getNumChannels();
    const juce::int64 step = reversed ? -1 : 1;

    for (auto s = from; s < to;)
    {
        auto index = sourceIndexAt (s);

        if (index < 0)
        {
            ++s;
            continue;
        }

        // A run of samples whose source frames follow each other (a loop's wrap ends it).
        const auto n = runLength (s, std::min<juce::int64> (to - s, chunkSize));

        auto lowest = reversed ? index - (n - 1) : index;

        if (stream != nullptr)
            fetchStreamed (lowest, n);

        bool noFades = s - start >= fadeIn && end - (s + n) >= fadeOut;

        for (int ch = 0; ch < destChannels; ++ch)
        {
            auto srcChannel = std::min (ch, sourceChannels - 1);
            auto* in = stream != nullptr ? values.getReadPointer (srcChannel)
                                         : source->getReadPointer (srcChannel) + lowest;
            auto* out = dest.getWritePointer (ch) + (s - blockStart);

            for (int i = 0; i < n; ++i)
                out[i] += in[index + step * i - lowest] * (noFades ? gain : gainAt (s + i));
        }

        s += n;
    }
}

} // namespace tracktion::engine
