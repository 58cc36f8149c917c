#include "AudioClipPlayer.h"

#include "../io/ClipProxyManager.h"
#include "../io/GuardedAudioReader.h"
#include "../model/Edit.h"
#include "../model/EngineConstants.h"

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

bool AudioClipPlayer::prepareProxy (AudioClipBase& clip, AudioFileCache& fileCache, double rate, Use use)
{
    auto& proxies = clip.edit.getClipProxyManager();

    if (use == Use::offlineRender)
        proxies.waitForRender (clip);

    auto proxy = proxies.getProxyFor (clip);

    if (! proxy.existsAsFile())
    {
        if (! proxies.isRendering (clip))
            proxies.requestRender (clip);

        return false;
    }

    if (! prepareSource (proxy, fileCache, rate))
        return false;

    // The proxy holds the clip's sound over its length: played from its start, as it is.
    playback = Playback::direct;
    stretcher.reset();
    offset = 0;
    looping = reversed = false;
    return true;
}

bool AudioClipPlayer::prepare (AudioClipBase& clip, AudioFileCache& fileCache, double rate, Use use)
{
    const bool fromProxy = use != Use::proxyRender && clipPlaysFromProxy (clip)
                            && prepareProxy (clip, fileCache, rate, use);

    if (! fromProxy && ! prepareSource (clip.getOriginalFile(), fileCache, rate))
        return false;

    auto toSamples = [rate] (double seconds) { return (juce::int64) std::llround (seconds * rate); };
    auto pos = clip.getPosition();
    start = toSamples (pos.getStart().inSeconds());
    end = toSamples (pos.getEnd().inSeconds());
    gain = use == Use::proxyRender ? 1.0f : clip.getGain();
    fadeIn = use == Use::proxyRender ? 0 : toSamples (clip.getFadeIn().inSeconds());
    fadeOut = use == Use::proxyRender ? 0 : toSamples (clip.getFadeOut().inSeconds());
    fadeInType = clip.getFadeInType();
    fadeOutType = clip.getFadeOutType();

    if (fromProxy)
        return end > start;

    offset = toSamples (pos.getOffset().inSeconds());
    reversed = clip.isReversed.get();

    // Loops counted in beats come back in seconds at the tempo of the clip's start.
    looping = clip.isLooping();
    if (looping)
    {
        auto loop = clip.getLoopRange();
        loopStart = toSamples (loop.getStart().inSeconds());
        loopLength = toSamples (loop.getLength().inSeconds());
        looping = loopLength > 0;
    }

    playback = Playback::direct;
    stretcher.reset();

    if (clipNeedsStretch (clip))
    {
        if (TimeStretcher::modeForStoredNumber (clip.getTimeStretchMode()) != TimeStretcher::disabled)
            playback = Playback::stretched;
        else if (constants::clipsWithoutStretchPlayResampled)
            playback = Playback::resampled;
    }

    if (playback != Playback::direct)
        prepareStretch (clip, rate);

    return end > start;
}

void AudioClipPlayer::prepareStretch (AudioClipBase& clip, double rate)
{
    sourceMap.build (clip, rate, sourceLength);

    constexpr int block = constants::stretchBlockFrames;
    streamIn.setSize (sourceChannels, (int) std::ceil (block * constants::maxStretchRatio) + 2 * interpolationReach + 8);
    streamOut.setSize (sourceChannels, block);
    nextSample = -1;

    if (playback != Playback::stretched)
        return;

    semitones = clip.getPitchChange() + autoPitchSemitones (clip);
    speed = 1.0f;
    stretcher = std::make_unique<TimeStretcher>();

    if (! stretcher->initialise (rate, block, sourceChannels,
                                 TimeStretcher::modeForStoredNumber (clip.getTimeStretchMode()), {}, true)
         || ! stretcher->setSpeedAndPitch (speed, semitones))
    {
        stretcher.reset();
        playback = Playback::resampled;
    }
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

void AudioClipPlayer::readStream (juce::int64 first, int count, juce::AudioBuffer<float>& dest) noexcept
{
    const juce::int64 step = reversed ? -1 : 1;

    for (int i = 0; i < count;)
    {
        auto frame = sourceMap.sourceFrameOf (first + i);

        if (frame < 0)
        {
            for (int ch = 0; ch < sourceChannels; ++ch)
                dest.setSample (ch, i, 0.0f);
            ++i;
            continue;
        }

        // A run of stream frames that read neighbouring frames of the source.
        int n = 1;
        while (i + n < count && n < chunkSize && sourceMap.sourceFrameOf (first + i + n) == frame + n)
            ++n;

        auto index = reversed ? sourceLength - 1 - frame : frame;
        auto lowest = reversed ? index - (n - 1) : index;

        if (stream != nullptr)
            fetchStreamed (lowest, n);

        for (int ch = 0; ch < sourceChannels; ++ch)
        {
            auto* in = stream != nullptr ? values.getReadPointer (ch) : source->getReadPointer (ch) + lowest;
            auto* out = dest.getWritePointer (ch) + i;

            for (int k = 0; k < n; ++k)
                out[k] = in[index + step * k - lowest];
        }

        i += n;
    }
}

void AudioClipPlayer::addWithGain (const juce::AudioBuffer<float>& from, int numFrames, juce::int64 sample,
                                   juce::int64 blockStart, juce::AudioBuffer<float>& dest) const noexcept
{
    for (int ch = 0; ch < dest.getNumChannels(); ++ch)
    {
        auto* in = from.getReadPointer (std::min (ch, sourceChannels - 1));
        auto* out = dest.getWritePointer (ch) + (sample - blockStart);

        for (int i = 0; i < numFrames; ++i)
            out[i] += in[i] * gainAt (sample + i);
    }
}

void AudioClipPlayer::restartStretch (juce::int64 sample) noexcept
{
    stretcher->reset();
    auto here = sourceMap.streamPositionAt (sample);

    constexpr int block = constants::stretchBlockFrames;
    auto inPerOut = juce::jlimit (1.0 / constants::maxStretchRatio, 1.0 / constants::minStretchRatio,
                                  (sourceMap.streamPositionAt (sample + block) - here) / block);
    speed = (float) (1.0 / inPerOut);
    stretcher->setSpeedAndPitch (speed, semitones);

    // The stretcher brings sounds forward when slowing down: feed it that much sooner. When
    // speeding up it lets them lag: count the output as behind by that much, so that the
    // steps that follow catch up (gently, keeping what starts the clip).
    auto lead = stretcher->getTransientLeadFrames();
    feedPosition = (juce::int64) std::floor (here - std::max (0.0, lead));
    headPosition = here + std::min (0.0, lead);
}

void AudioClipPlayer::renderStretched (juce::int64 from, juce::int64 to, juce::int64 blockStart,
                                       juce::AudioBuffer<float>& dest) noexcept
{
    if (from != nextSample)
        restartStretch (from);

    // A stretcher that cannot make its output in this many feeds has stalled.
    constexpr int maxFeeds = 64;
    // How far the stretcher may run faster or slower than the map to catch up with it.
    constexpr double maxCatchUp = 0.1;

    for (auto s = from; s < to;)
    {
        auto m = (int) std::min<juce::int64> (to - s, constants::stretchBlockFrames);

        // The input this step must consume to land where the map says.
        auto target = sourceMap.streamPositionAt (s + m);
        auto nominal = (target - sourceMap.streamPositionAt (s)) / m;
        auto wanted = juce::jlimit (nominal * (1.0 - maxCatchUp), nominal * (1.0 + maxCatchUp), (target - headPosition) / m);
        auto inPerOut = juce::jlimit (1.0 / constants::maxStretchRatio, 1.0 / constants::minStretchRatio, wanted);

        if (auto newSpeed = (float) (1.0 / inPerOut); newSpeed != speed)
        {
            speed = newSpeed;
            stretcher->setSpeedAndPitch (speed, semitones);
        }

        for (int feeds = 0; stretcher->getNumReady() < m && feeds < maxFeeds; ++feeds)
        {
            auto n = std::min ((int) std::ceil ((m - stretcher->getNumReady()) * inPerOut) + 32, streamIn.getNumSamples());
            readStream (feedPosition, n, streamIn);
            stretcher->putInput (streamIn.getArrayOfReadPointers(), n);
            feedPosition += n;
        }

        auto got = stretcher->takeOutput (streamOut.getArrayOfWritePointers(), m);
        addWithGain (streamOut, got, s, blockStart, dest);

        headPosition += inPerOut * m;
        s += m;
    }

    nextSample = to;
}

void AudioClipPlayer::renderResampled (juce::int64 from, juce::int64 to, juce::int64 blockStart,
                                       juce::AudioBuffer<float>& dest) noexcept
{
    for (auto s = from; s < to;)
    {
        auto m = (int) std::min<juce::int64> (to - s, constants::stretchBlockFrames);
        auto q0 = sourceMap.streamPositionAt (s);
        auto step = juce::jlimit (-constants::maxStretchRatio, constants::maxStretchRatio,
                                  (sourceMap.streamPositionAt (s + m) - q0) / m);

        // The stream frames from the first tap of the first position to the last of the last.
        auto lowestPosition = std::min (q0, q0 + step * (m - 1));
        auto first = (juce::int64) std::floor (lowestPosition) - interpolationReach;
        auto count = std::min (streamIn.getNumSamples(),
                               (int) ((juce::int64) std::floor (lowestPosition + std::abs (step) * (m - 1)) + interpolationReach + 2 - first));
        readStream (first, count, streamIn);

        for (int i = 0; i < m; ++i)
        {
            auto position = q0 + step * i;
            auto base = (juce::int64) std::floor (position);
            float weights[5];
            AudioFileCache::getInterpolationWeights ((float) (position - (double) base), weights);
            auto tap0 = (int) (base - interpolationReach - first);

            for (int ch = 0; ch < sourceChannels; ++ch)
            {
                auto* in = streamIn.getReadPointer (ch);
                float v = 0.0f;
                for (int k = 0; k < 5; ++k)
                    v += in[juce::jlimit (0, count - 1, tap0 + k)] * weights[k];
                streamOut.setSample (ch, i, v);
            }
        }

        addWithGain (streamOut, m, s, blockStart, dest);
        s += m;
    }
}

void AudioClipPlayer::renderAdding (juce::int64 blockStart, int numSamples, juce::AudioBuffer<float>& dest) noexcept
{
    auto from = std::max (blockStart, start);
    auto to = std::min (blockStart + numSamples, end);

    if (playback != Playback::direct)
    {
        if (from >= to)
            nextSample = -1;
        else if (playback == Playback::stretched)
            renderStretched (from, to, blockStart, dest);
        else
            renderResampled (from, to, blockStart, dest);

        return;
    }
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
