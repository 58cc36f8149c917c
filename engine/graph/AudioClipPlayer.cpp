#include "AudioClipPlayer.h"

namespace tracktion::engine
{

bool AudioClipPlayer::prepare (AudioClipBase& clip, AudioFileCache& cache, double rate)
{
    source = cache.getAudioAtRate (clip.getAudioFile().getFile(), rate);

    if (source == nullptr || source->getNumSamples() == 0)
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
    auto length = (juce::int64) source->getNumSamples();

    if (index < 0 || index >= length)
        return -1;

    return reversed ? length - 1 - index : index;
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

void AudioClipPlayer::renderAdding (juce::int64 blockStart, int numSamples, juce::AudioBuffer<float>& dest) const noexcept
{
    auto from = std::max (blockStart, start);
    auto to = std::min (blockStart + numSamples, end);

    if (from >= to)
        return;

    auto srcChannels = source->getNumChannels();
    auto destChannels = dest.getNumChannels();
    bool noFades = from - start >= fadeIn && end - to >= fadeOut;

    for (int ch = 0; ch < destChannels; ++ch)
    {
        auto* in = source->getReadPointer (std::min (ch, srcChannels - 1));
        auto* out = dest.getWritePointer (ch);

        for (auto s = from; s < to; ++s)
        {
            auto index = sourceIndexAt (s);
            if (index >= 0)
                out[s - blockStart] += in[index] * (noFades ? gain : gainAt (s));
        }
    }
}

} // namespace tracktion::engine
