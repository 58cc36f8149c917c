#include "AudioClipPlayer.h"

#include "../io/ClipProxyManager.h"
#include "../io/GuardedAudioReader.h"
#include "../model/Edit.h"
#include "../model/EngineConstants.h"

#include <chrono>
#include <thread>

namespace tracktion::engine
{

/** The second stretcher of a clip read ahead, the queue it fills, and where each side is. */
struct AudioClipPlayer::ReadAhead : public TimeStretchReadAhead::Source
{
    explicit ReadAhead (AudioClipPlayer& p) : player (p) {}

    bool fillAhead() noexcept override     { return player.fillAhead (*this); }

    /** Audio thread: asks for chunks from a timeline sample on, dropping what was queued. */
    void ask (juce::int64 from) noexcept
    {
        while (fifo.front() != nullptr)
            fifo.pop();

        askedFrom.store (from);
        askedGeneration.store (++generation);
        if (thread != nullptr)
            thread->wake();
    }

    /** Audio thread: the oldest queued chunk that answers the last request and still holds
        sample s or later (those before are dropped). */
    const StretchChunkFifo::Chunk* frontFor (juce::int64 s) noexcept
    {
        while (auto* c = fifo.front())
        {
            if (c->generation == generation && c->start + c->frames > s)
                return c;

            fifo.pop();
        }

        return nullptr;
    }

    AudioClipPlayer& player;
    StretchVoice voice;                             // run by the read-ahead thread
    StretchChunkFifo fifo;
    std::atomic<juce::int64> askedFrom { 0 };
    std::atomic<int> askedGeneration { 0 };
    std::atomic<juce::int64> queuedUpTo { 0 };     // the end of the last chunk queued
    int madeGeneration = 0;                         // read-ahead thread: the request it answers

    // Audio thread.
    TimeStretchReadAhead* thread = nullptr;
    int generation = 0;
    bool fromQueue = false;
    juce::int64 handover = -1;
    int fadeLeft = 0;       // frames left of a cross-fade from the audio thread's stretcher to the queue
    int backLeft = 0;       // frames left of a cross-fade from the queue back to the audio thread's
};

AudioClipPlayer::AudioClipPlayer() = default;
AudioClipPlayer::~AudioClipPlayer() = default;
AudioClipPlayer::AudioClipPlayer (AudioClipPlayer&&) noexcept = default;
AudioClipPlayer& AudioClipPlayer::operator= (AudioClipPlayer&&) noexcept = default;

void AudioClipPlayer::sizeReadBuffers (ReadBuffers& b) const
{
    // Sized for the longest run one fetch serves, with the interpolator's taps either side.
    b.values.setSize (sourceChannels, chunkSize);
    if (resampling)
        b.raw.setSize (sourceChannels, (int) std::ceil (chunkSize * ratio) + 2 * interpolationReach + 4);

    // Offline, the file's frames come a few blocks at a time (never more than the file holds).
    if (copyHandle != nullptr && stream != nullptr)
        b.copied.setSize (sourceChannels, (int) juce::jlimit ((juce::int64) 1, (juce::int64) copiedFramesWanted,
                                                              stream->getLengthInSamples()));
    else
        b.copied.setSize (0, 0);

    b.copiedFrames = 0;
}

bool AudioClipPlayer::prepareSource (const juce::File& file, AudioFileCache& fileCache, double rate)
{
    cache = &fileCache;
    stream = fileCache.getMappedReader (file);
    copyHandle.reset();

    if (stream != nullptr && stream->getSampleRate() > 0.0)
    {
        if (offline)
            copyHandle = stream->openCopyHandle();

        auto fileLength = stream->getLengthInSamples();
        ratio = stream->getSampleRate() / rate;
        resampling = std::abs (stream->getSampleRate() - rate) >= 1.0e-6;
        sourceLength = resampling ? (juce::int64) std::floor ((double) fileLength / ratio) : fileLength;
        sourceChannels = juce::jlimit (1, 2, stream->getNumChannels());
        sizeReadBuffers (reads);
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

    // Nothing new starts while a render for the clip's current state runs or has finished.
    proxies.requestRender (clip);

    if (use == Use::offlineRender)
        proxies.waitForRender (clip);

    auto proxy = proxies.getProxyFor (clip);

    if (! proxy.existsAsFile())
        return false;

    if (! prepareSource (proxy, fileCache, rate))
        return false;

    // The proxy holds the clip's sound over its length: played from its start, as it is.
    playback = Playback::direct;
    voice.stretcher.reset();
    offset = 0;
    looping = reversed = false;
    return true;
}

bool AudioClipPlayer::prepare (AudioClipBase& clip, AudioFileCache& fileCache, double sampleRate, Use use)
{
    rate = sampleRate;
    offline = use == Use::offlineRender || use == Use::proxyRender;
    ahead.reset();

    const bool fromProxy = use != Use::proxyRender && use != Use::launcherSlot && clipPlaysFromProxy (clip)
                            && prepareProxy (clip, fileCache, rate, use);

    if (! fromProxy && ! prepareSource (clip.getOriginalFile(), fileCache, rate))
        return false;

    auto toSamples = [r = rate] (double seconds) { return (juce::int64) std::llround (seconds * r); };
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
    voice.stretcher.reset();

    if (clipNeedsStretch (clip))
    {
        if (TimeStretcher::modeForStoredNumber (clip.getTimeStretchMode()) != TimeStretcher::disabled)
            playback = Playback::stretched;
        else if (constants::clipsWithoutStretchPlayResampled)
            playback = Playback::resampled;
    }

    if (playback != Playback::direct)
        prepareStretch (clip, sampleRate);

    return end > start;
}

void AudioClipPlayer::prepareStretch (AudioClipBase& clip, double sampleRate)
{
    sourceMap.build (clip, sampleRate, sourceLength);
    nextSample = -1;
    semitones = clip.getPitchChange() + autoPitchSemitones (clip);
    mode = TimeStretcher::modeForStoredNumber (clip.getTimeStretchMode());

    if (! prepareVoice (voice))
        playback = Playback::resampled;
}

bool AudioClipPlayer::prepareVoice (StretchVoice& v) const
{
    constexpr int block = constants::stretchBlockFrames;
    sizeReadBuffers (v.reads);
    v.streamIn.setSize (sourceChannels, (int) std::ceil (block * constants::maxStretchRatio) + 2 * interpolationReach + 8);
    v.out.setSize (sourceChannels, block);
    v.chunkFrames = 0;
    v.stretcher.reset();

    if (playback != Playback::stretched)
        return true;

    v.speed = 1.0f;
    v.stretcher = std::make_unique<TimeStretcher>();

    if (v.stretcher->initialise (rate, block, sourceChannels, mode, {}, true)
         && v.stretcher->setSpeedAndPitch (v.speed, semitones))
        return true;

    v.stretcher.reset();
    return false;
}

TimeStretchReadAhead::Source* AudioClipPlayer::prepareReadAhead()
{
    if (playback != Playback::stretched || voice.stretcher == nullptr)
        return nullptr;

    auto a = std::make_unique<ReadAhead> (*this);
    if (! prepareVoice (a->voice))
        return nullptr;

    a->fifo.prepare (sourceChannels, constants::stretchBlockFrames, constants::stretchReadAheadChunks);
    ahead = std::move (a);
    nextSample = -1;
    return ahead.get();
}

void AudioClipPlayer::attachReadAhead (TimeStretchReadAhead& t) noexcept
{
    if (ahead != nullptr)
        ahead->thread = &t;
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

void AudioClipPlayer::fetchStreamed (juce::int64 first, int count, ReadBuffers& b) const noexcept
{
    auto& raw = b.raw;
    auto& values = b.values;
    bool ok = true;

    if (! resampling)
    {
        ok = readSource (values.getArrayOfWritePointers(), first, count, b);
    }
    else
    {
        // Frames from the first tap of the first position to the last tap of the last.
        auto rawStart = (juce::int64) std::floor ((double) first * ratio) - interpolationReach;
        auto rawEnd = (juce::int64) std::floor ((double) (first + count - 1) * ratio) + interpolationReach + 1;
        auto rawCount = (int) std::min<juce::int64> (rawEnd - rawStart, raw.getNumSamples());
        ok = readSource (raw.getArrayOfWritePointers(), rawStart, rawCount, b);
        interpolate (first, count, rawStart, b);
    }

    // Silence was written where the file could not be read.
    if (! ok)
        cache->noteFailedRead();
}

bool AudioClipPlayer::readSource (float* const* dest, juce::int64 first, int count, ReadBuffers& b) const noexcept
{
    auto& copied = b.copied;
    const int capacity = copied.getNumSamples();

    if (capacity == 0 || copied.getNumChannels() < sourceChannels)
        return stream->read (dest, sourceChannels, 0, first, count);

    if (count > capacity)
        return stream->readCopied (copyHandle.get(), dest, sourceChannels, 0, first, count);

    // A read outside the frames read ahead fetches the next ones, in the direction the clip
    // plays. A fetch that met a lost part of the file serves what it got (silence from the
    // lost part on) and answers false for each read it serves.
    if (b.copiedFrames == 0 || first < b.copiedStart || first + count > b.copiedStart + b.copiedFrames)
    {
        b.copiedStart = reversed ? first + count - capacity : first;
        b.copiedFrames = capacity;
        b.copiedOk = stream->readCopied (copyHandle.get(), copied.getArrayOfWritePointers(), sourceChannels, 0,
                                         b.copiedStart, capacity);
    }

    const auto from = (int) (first - b.copiedStart);

    for (int ch = 0; ch < sourceChannels; ++ch)
        std::memcpy (dest[ch], copied.getReadPointer (ch, from), sizeof (float) * (size_t) count);

    return b.copiedOk;
}

void AudioClipPlayer::interpolate (juce::int64 first, int count, juce::int64 rawStart, ReadBuffers& b) const noexcept
{
    auto& raw = b.raw;
    auto& values = b.values;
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
    // Copied reads (offline) need the file in the system's cache, not in the mapping.
    stream->prefetchCopied (copyHandle.get(), std::max<juce::int64> (0, fileFirst), fileLast - std::max<juce::int64> (0, fileFirst) + 1);
}

void AudioClipPlayer::readStream (juce::int64 first, int count, juce::AudioBuffer<float>& dest, ReadBuffers& b) const noexcept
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
            fetchStreamed (lowest, n, b);

        for (int ch = 0; ch < sourceChannels; ++ch)
        {
            auto* in = stream != nullptr ? b.values.getReadPointer (ch) : source->getReadPointer (ch) + lowest;
            auto* out = dest.getWritePointer (ch) + i;

            for (int k = 0; k < n; ++k)
                out[k] = in[index + step * k - lowest];
        }

        i += n;
    }
}

void AudioClipPlayer::addWithGain (const juce::AudioBuffer<float>& from, int fromOffset, int numFrames, juce::int64 sample,
                                   juce::int64 blockStart, juce::AudioBuffer<float>& dest,
                                   float weight, float weightStep) const noexcept
{
    for (int ch = 0; ch < dest.getNumChannels(); ++ch)
    {
        auto* in = from.getReadPointer (std::min (ch, sourceChannels - 1)) + fromOffset;
        auto* out = dest.getWritePointer (ch) + (sample - blockStart);

        if (weightStep == 0.0f && weight == 1.0f)
            for (int i = 0; i < numFrames; ++i)
                out[i] += in[i] * gainAt (sample + i);
        else
            for (int i = 0; i < numFrames; ++i)
                out[i] += in[i] * gainAt (sample + i) * (weight + weightStep * (float) i);
    }
}

void AudioClipPlayer::restartVoice (StretchVoice& v, juce::int64 sample, bool onTime) const noexcept
{
    v.stretcher->reset();
    v.next = v.chunkStart = sample;
    v.chunkFrames = 0;
    auto here = sourceMap.streamPositionAt (sample);

    constexpr int block = constants::stretchBlockFrames;
    auto inPerOut = juce::jlimit (1.0 / constants::maxStretchRatio, 1.0 / constants::minStretchRatio,
                                  (sourceMap.streamPositionAt (sample + block) - here) / block);
    v.speed = (float) (1.0 / inPerOut);
    v.stretcher->setSpeedAndPitch (v.speed, semitones);

    // The stretcher brings sounds forward when slowing down: feed it that much sooner. When
    // speeding up it lets them lag: count the output as behind by that much, so that the
    // steps that follow catch up (gently, keeping what starts the clip). A restart on time
    // (a launcher pass) feeds from the sound it starts with, which then comes out on its
    // sample at any speed.
    auto lead = v.stretcher->getTransientLeadFrames();
    v.feedPosition = (juce::int64) std::floor (here - (onTime ? 0.0 : std::max (0.0, lead)));
    v.headPosition = here + std::min (0.0, lead);
}

void AudioClipPlayer::makeChunk (StretchVoice& v) const noexcept
{
    // A stretcher that cannot make its output in this many feeds has stalled.
    constexpr int maxFeeds = 64;
    // How far the stretcher may run faster or slower than the map to catch up with it.
    constexpr double maxCatchUp = 0.1;

    const auto s = v.next;
    const auto m = (int) juce::jlimit<juce::int64> (0, constants::stretchBlockFrames, end - s);

    // The input this chunk must consume to land where the map says.
    auto target = sourceMap.streamPositionAt (s + m);
    auto nominal = (target - sourceMap.streamPositionAt (s)) / std::max (1, m);
    auto wanted = juce::jlimit (nominal * (1.0 - maxCatchUp), nominal * (1.0 + maxCatchUp), (target - v.headPosition) / std::max (1, m));
    auto inPerOut = juce::jlimit (1.0 / constants::maxStretchRatio, 1.0 / constants::minStretchRatio, wanted);

    if (auto newSpeed = (float) (1.0 / inPerOut); newSpeed != v.speed)
    {
        v.speed = newSpeed;
        v.stretcher->setSpeedAndPitch (v.speed, semitones);
    }

    for (int feeds = 0; v.stretcher->getNumReady() < m && feeds < maxFeeds; ++feeds)
    {
        auto n = std::min ((int) std::ceil ((m - v.stretcher->getNumReady()) * inPerOut) + 32, v.streamIn.getNumSamples());
        readStream (v.feedPosition, n, v.streamIn, v.reads);
        v.stretcher->putInput (v.streamIn.getArrayOfReadPointers(), n);
        v.feedPosition += n;
    }

    auto got = v.stretcher->takeOutput (v.out.getArrayOfWritePointers(), m);
    for (int ch = 0; ch < v.out.getNumChannels() && got < m; ++ch)
        v.out.clear (ch, got, m - got);

    v.headPosition += inPerOut * m;
    v.chunkStart = s;
    v.chunkFrames = m;
    v.next = s + m;
}

void AudioClipPlayer::renderVoice (StretchVoice& v, juce::int64 from, juce::int64 to, juce::int64 blockStart,
                                   juce::AudioBuffer<float>& dest, float weight, float weightStep) const noexcept
{
    for (auto s = from; s < to;)
    {
        if (s >= v.chunkStart + v.chunkFrames)
            makeChunk (v);

        auto n = (int) (std::min (to, v.chunkStart + v.chunkFrames) - s);
        if (n <= 0)
            return;

        addWithGain (v.out, (int) (s - v.chunkStart), n, s, blockStart, dest, weight, weightStep);
        weight += weightStep * (float) n;
        s += n;
    }
}

void AudioClipPlayer::renderStretched (juce::int64 from, juce::int64 to, juce::int64 blockStart,
                                       juce::AudioBuffer<float>& dest) noexcept
{
    if (ahead != nullptr)
    {
        renderAhead (from, to, blockStart, dest);
    }
    else
    {
        if (from != nextSample)
            restartVoice (voice, from, restartOnTime);

        restartOnTime = false;
        renderVoice (voice, from, to, blockStart, dest);
    }

    nextSample = to;
}

bool AudioClipPlayer::fillAhead (ReadAhead& a) noexcept
{
    auto g = a.askedGeneration.load();
    if (g == 0)
        return false;

    if (g != a.madeGeneration)
    {
        auto from = a.askedFrom.load();

        // Asked again meanwhile: the position may belong to the newer request; look again.
        if (a.askedGeneration.load() != g)
            return true;

        a.madeGeneration = g;
        restartVoice (a.voice, from);
        a.queuedUpTo.store (from);
    }

    if (a.voice.next >= end)
        return false;

    auto* c = a.fifo.startWrite();
    if (c == nullptr)
        return false;

    makeChunk (a.voice);
    for (int ch = 0; ch < sourceChannels; ++ch)
        c->audio.copyFrom (ch, 0, a.voice.out, ch, 0, a.voice.chunkFrames);

    c->start = a.voice.chunkStart;
    c->frames = a.voice.chunkFrames;
    c->generation = g;
    a.fifo.finishWrite();
    a.queuedUpTo.store (a.voice.next);
    return true;
}

void AudioClipPlayer::renderAhead (juce::int64 from, juce::int64 to, juce::int64 blockStart,
                                   juce::AudioBuffer<float>& dest) noexcept
{
    auto& a = *ahead;
    constexpr int fade = constants::stretchReadAheadCrossfadeFrames;

    auto handOverLater = [&] (juce::int64 s)
    {
        a.fromQueue = false;
        a.handover = s + constants::stretchReadAheadHandoverFrames;
        a.ask (a.handover);
    };

    if (from != nextSample)
    {
        a.fadeLeft = a.backLeft = 0;

        if (offline)
        {
            a.fromQueue = true;
            a.ask (from);
        }
        else
        {
            restartVoice (voice, from);
            handOverLater (from);
        }
    }

    double waitingSince = 0.0;

    for (auto s = from; s < to;)
    {
        if (! a.fromQueue)
        {
            if (s == a.handover)
            {
                // Taken over only with a good stretch queued, so playback does not take it back at once.
                if (auto* c = a.frontFor (s); c != nullptr && c->start == s
                     && a.queuedUpTo.load() - s >= 2 * constants::stretchReadAheadLowWaterFrames)
                {
                    a.fromQueue = true;
                    a.fadeLeft = fade;
                    continue;
                }

                // The thread has not got there yet: stretch on here and try further on.
                handOverLater (s);
            }

            auto until = a.handover > s ? std::min (to, a.handover) : to;
            renderVoice (voice, s, until, blockStart, dest);
            s = until;
            continue;
        }

        auto* c = a.frontFor (s);

        if (c == nullptr || c->start > s)
        {
            if (offline)
            {
                // A render waits for the thread, so that its samples do not depend on it.
                auto now = juce::Time::getMillisecondCounterHiRes();
                if (waitingSince == 0.0)
                    waitingSince = now;

                if (now - waitingSince < constants::stretchReadAheadOfflineWaitSeconds * 1000.0)
                {
                    if (a.thread != nullptr)
                        a.thread->wake();

                    // A moment's yielding, then short naps, so waiting renders leave the
                    // read-ahead threads the cores.
                    if (now - waitingSince < 0.05)
                        std::this_thread::yield();
                    else
                        std::this_thread::sleep_for (std::chrono::microseconds (50));
                    continue;
                }
            }

            // Run dry: the audio thread stretches the clip itself from here.
            if (a.thread != nullptr)
                a.thread->noteDryRun();
            restartVoice (voice, s);
            handOverLater (s);
            continue;
        }

        waitingSince = 0.0;
        auto n = (int) (std::min (to, c->start + c->frames) - s);
        auto offsetInChunk = (int) (s - c->start);

        if (a.fadeLeft > 0)
        {
            // Across the seam: the queue's run fades in as the audio thread's own fades out.
            n = std::min (n, a.fadeLeft);
            auto w = (float) (fade - a.fadeLeft) / (float) fade, step = 1.0f / (float) fade;
            addWithGain (c->audio, offsetInChunk, n, s, blockStart, dest, w, step);
            renderVoice (voice, s, s + n, blockStart, dest, 1.0f - w, -step);
            a.fadeLeft -= n;
        }
        else if (a.backLeft > 0)
        {
            // Handing back: the queue's run fades out as the audio thread's own fades in.
            n = std::min (n, a.backLeft);
            auto w = (float) a.backLeft / (float) fade, step = 1.0f / (float) fade;
            addWithGain (c->audio, offsetInChunk, n, s, blockStart, dest, w, -step);
            renderVoice (voice, s, s + n, blockStart, dest, 1.0f - w, step);
            a.backLeft -= n;

            if (a.backLeft == 0)
            {
                s += n;
                handOverLater (s);
                continue;
            }
        }
        else
        {
            addWithGain (c->audio, offsetInChunk, n, s, blockStart, dest);
        }

        s += n;

        if (s >= c->start + c->frames)
        {
            a.fifo.pop();
            if (a.thread != nullptr && a.fifo.getNumReady() < a.fifo.getCapacity() / 2)
                a.thread->wake();
        }
    }

    // Playback running low on the queue takes the clip back from the next block on,
    // cross-fading while the queue still has audio, rather than waiting to run dry.
    if (! offline && a.fromQueue && a.fadeLeft == 0 && a.backLeft == 0)
    {
        const auto queuedUpTo = a.queuedUpTo.load();
        const auto queued = queuedUpTo - to;

        // A queue that holds the clip to its end is not running low.
        if (queuedUpTo < end && queued < constants::stretchReadAheadLowWaterFrames && queued > 0)
        {
            if (a.thread != nullptr)
                a.thread->noteDryRun();

            restartVoice (voice, to);
            a.backLeft = (int) std::min<juce::int64> (fade, queued);
        }
    }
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
        auto count = std::min (voice.streamIn.getNumSamples(),
                               (int) ((juce::int64) std::floor (lowestPosition + std::abs (step) * (m - 1)) + interpolationReach + 2 - first));
        readStream (first, count, voice.streamIn, voice.reads);

        for (int i = 0; i < m; ++i)
        {
            auto position = q0 + step * i;
            auto base = (juce::int64) std::floor (position);
            float weights[5];
            AudioFileCache::getInterpolationWeights ((float) (position - (double) base), weights);
            auto tap0 = (int) (base - interpolationReach - first);

            for (int ch = 0; ch < sourceChannels; ++ch)
            {
                auto* in = voice.streamIn.getReadPointer (ch);
                float v = 0.0f;
                for (int k = 0; k < 5; ++k)
                    v += in[juce::jlimit (0, count - 1, tap0 + k)] * weights[k];
                voice.out.setSample (ch, i, v);
            }
        }

        addWithGain (voice.out, 0, m, s, blockStart, dest);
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
            fetchStreamed (lowest, n, reads);

        bool noFades = s - start >= fadeIn && end - (s + n) >= fadeOut;

        for (int ch = 0; ch < destChannels; ++ch)
        {
            auto srcChannel = std::min (ch, sourceChannels - 1);
            auto* in = stream != nullptr ? reads.values.getReadPointer (srcChannel)
                                         : source->getReadPointer (srcChannel) + lowest;
            auto* out = dest.getWritePointer (ch) + (s - blockStart);

            for (int i = 0; i < n; ++i)
                out[i] += in[index + step * i - lowest] * (noFades ? gain : gainAt (s + i));
        }

        s += n;
    }
}

} // namespace tracktion::engine
