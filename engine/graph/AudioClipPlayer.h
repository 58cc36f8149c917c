#pragma once

#include "AudioFileCache.h"
#include "ClipSourceMap.h"
#include "../io/GuardedAudioReader.h"
#include "../io/TimeStretchReadAhead.h"
#include "../io/TimeStretcher.h"
#include "../model/clips/AudioClipBase.h"

#include <algorithm>
#include <limits>

namespace tracktion::engine
{
class GuardedAudioReader;

/** One audio clip as the render graph plays it: everything worked out in whole samples
    of the render rate when the graph is built. The clip lies on [start, end) of the
    timeline; the source plays from its offset (within the loop, when it loops), reversed
    when asked, with the clip's gain and fades.

    A clip that follows the tempo, plays at another speed or pitch, follows the key or
    plays through warp markers reads its source along a ClipSourceMap into a time-stretcher
    (primed when the graph is built, so it allocates nothing while it plays); it starts the
    stretcher afresh wherever playback jumps. With its stretch mode off it plays the same
    map by resampling (see constants::clipsWithoutStretchPlayResampled). The stretcher
    runs in chunks of constants::stretchBlockFrames counted from where it (re)started, so
    what it makes does not depend on the blocks the graph asks for.

    With read-ahead (prepareReadAhead), a second stretcher makes the clip's audio ahead of
    playback on a read-ahead thread into a lock-free queue, and the audio thread copies it
    from there. After a jump, or when the queue runs low, the audio thread stretches the
    clip itself and hands over to the thread a little later, cross-fading at each seam. An
    offline render instead waits for the thread, so its samples match a render without
    read-ahead exactly.

    WAV and AIFF sources are streamed: each block reads the frames it needs through the
    file's guarded reader into buffers sized when the graph is built, resampling on the
    way, so a file that loses its data mid-render gives silence from there on (and counts
    a failed read) rather than a crash. Other sources play from the cache's decoded copy. */
class AudioClipPlayer
{
public:
    /** What the clip is played for. */
    enum class Use
    {
        playback,       ///< real time: a clip whose proxy is not ready plays its source meanwhile
        offlineRender,  ///< a render waits for a proxy being made
        proxyRender,    ///< making the proxy itself: the source, without gain and fades
        launcherSlot    ///< real time, a launcher slot's clip: always its source, never a proxy
    };

    /** Works out the clip at a rate; false when its source cannot be read (nothing to play).
        A clip that plays from a proxy (clipPlaysFromProxy) plays its finished one from its
        start, asking for one when it has none for its current state; meanwhile playback
        plays its source (stretched in real time) and an offline render waits for it. */
    bool prepare (AudioClipBase&, AudioFileCache&, double sampleRate, Use = Use::playback);

    /** Adds the clip's part of [blockStart, blockStart + numSamples) into the buffer.
        Never allocates or locks; in playback it never waits (an offline render waits for
        its read-ahead thread). */
    void renderAdding (juce::int64 blockStart, int numSamples, juce::AudioBuffer<float>&) noexcept;
    /** The first timeline sample the clip may play. */
    juce::int64 getStart() const noexcept           { return start; }
    /** Whether renderAdding of that block may add anything (the clip plays in some of it). */
    bool playsIn (juce::int64 blockStart, int numSamples) const noexcept
    {
        return std::max (blockStart, start) < std::min (blockStart + numSamples, end);
    }

    /** Brings the source frames that rendering [blockStart, blockStart + numSamples) will
        read into memory (streamed sources), so that the render does not wait for them.
        Any thread: reads only what prepare() set. */
    void touchSource (juce::int64 blockStart, int numSamples) const noexcept;

    /** Sets the clip up to be stretched ahead by a read-ahead thread (message thread, once
        the player has its final place in memory; only a stretched clip). Answers the source
        the thread is to fill, or nullptr when the clip does not play stretched. */
    TimeStretchReadAhead::Source* prepareReadAhead();
    /** The thread that fills the source prepareReadAhead gave (before the first render). */
    void attachReadAhead (TimeStretchReadAhead&) noexcept;

    AudioClipPlayer();
    ~AudioClipPlayer();
    AudioClipPlayer (AudioClipPlayer&&) noexcept;
    AudioClipPlayer& operator= (AudioClipPlayer&&) noexcept;

    /** A clip of a launcher slot plays on past its end for as long as its launch lasts (the
        launcher says where it ends): a loop repeats, with no fade-out (message thread,
        after prepare). */
    void playEndlessly() noexcept                   { end = std::numeric_limits<juce::int64>::max() / 4; fadeOut = 0; }

    /** A stretched clip that follows the tempo (a launcher slot's) is placed by the song's
        beats: from the timeline sample on, it has played `beats` (from its loop's start, or
        its offset), moving on by beatsPerSample each sample, whatever the tempo where it lies
        on the timeline. restart starts the stretcher afresh on that sample, as on a jump (a
        loop's wrap, so that each pass begins on its sample as the launch did). Audio thread,
        before renderAdding. */
    void followBeats (juce::int64 sample, double beats, double beatsPerSample, bool restart) noexcept
    {
        sourceMap.followBeats (sample, beats, beatsPerSample);
        if (restart)
        {
            nextSample = -1;
            restartOnTime = true;
        }
    }

    juce::int64 getStartSample() const noexcept     { return start; }
    juce::int64 getEndSample() const noexcept       { return end; }

    /** How the clip's source reaches the output. */
    enum class Playback
    {
        direct,         ///< frame for frame (after resampling the file to the render rate)
        stretched,      ///< through the time-stretcher
        resampled       ///< along the clip's map at varying speed, the pitch following
    };

    Playback getPlayback() const noexcept           { return playback; }

private:
    // Samples of the source (at the render rate) fetched per streamed read.
    static constexpr int chunkSize = 1024;
    // The interpolator's taps either side of a position.
    static constexpr int interpolationReach = 2;

    // Offline: file frames fetched per call of the file system, served to the blocks after.
    static constexpr int copiedFramesWanted = 8192;

    /** The buffers a read of the source goes through: every thread that reads has its own. */
    struct ReadBuffers
    {
        juce::AudioBuffer<float> raw, values;   // streamed frames as read, then at the render rate
        juce::AudioBuffer<float> copied;        // offline: file frames from copiedStart, read ahead
        juce::int64 copiedStart = 0;
        int copiedFrames = 0;                   // 0: nothing read ahead yet
        bool copiedOk = true;                   // the read that filled them found the whole file
    };

    /** One run of a stretcher along the clip's stream, made a chunk at a time. */
    struct StretchVoice
    {
        std::unique_ptr<TimeStretcher> stretcher;
        ReadBuffers reads;
        juce::AudioBuffer<float> streamIn, out;     // stream frames fed; the last chunk made
        juce::int64 next = 0;                       // the timeline sample of the next chunk
        juce::int64 chunkStart = 0;                 // the timeline sample of the chunk in out
        int chunkFrames = 0;
        juce::int64 feedPosition = 0;               // the next stream frame to feed the stretcher
        double headPosition = 0.0;                  // the stream position its output has reached
        float speed = 0.0f;
    };

    struct ReadAhead;

    AudioFileCache::Buffer source;
    std::shared_ptr<GuardedAudioReader> stream;
    std::unique_ptr<GuardedAudioReader::CopyHandle> copyHandle;    // offline only
    AudioFileCache* cache = nullptr;
    double ratio = 1.0;                     // file rate / render rate (streamed sources)
    bool resampling = false;
    ReadBuffers reads;

    juce::int64 sourceLength = 0;           // the source's length at the render rate
    int sourceChannels = 0;
    juce::int64 start = 0, end = 0, offset = 0, loopStart = 0, loopLength = 0, fadeIn = 0, fadeOut = 0;
    bool looping = false, reversed = false, offline = false;
    float gain = 1.0f;
    AudioFadeCurve::Type fadeInType = AudioFadeCurve::linear, fadeOutType = AudioFadeCurve::linear;

    Playback playback = Playback::direct;
    ClipSourceMap sourceMap;
    StretchVoice voice;                     // the audio thread's own stretcher
    std::unique_ptr<ReadAhead> ahead;
    juce::int64 nextSample = -1;            // the timeline sample the stretcher goes on at; -1 after a jump
    bool restartOnTime = false;             // the next restart starts a pass: its first sound on its sample
    float semitones = 0.0f;
    TimeStretcher::Mode mode = TimeStretcher::disabled;
    double rate = 48000.0;

    bool prepareSource (const juce::File&, AudioFileCache&, double sampleRate);
    bool prepareProxy (AudioClipBase&, AudioFileCache&, double sampleRate, Use);
    void prepareStretch (AudioClipBase&, double sampleRate);
    void sizeReadBuffers (ReadBuffers&) const;
    bool prepareVoice (StretchVoice&) const;
    void restartVoice (StretchVoice&, juce::int64 sample, bool onTime = false) const noexcept;
    void makeChunk (StretchVoice&) const noexcept;
    void renderVoice (StretchVoice&, juce::int64 from, juce::int64 to, juce::int64 blockStart,
                      juce::AudioBuffer<float>&, float weight = 1.0f, float weightStep = 0.0f) const noexcept;
    void renderStretched (juce::int64 from, juce::int64 to, juce::int64 blockStart, juce::AudioBuffer<float>&) noexcept;
    void renderAhead (juce::int64 from, juce::int64 to, juce::int64 blockStart, juce::AudioBuffer<float>&) noexcept;
    bool fillAhead (ReadAhead&) noexcept;
    void renderResampled (juce::int64 from, juce::int64 to, juce::int64 blockStart, juce::AudioBuffer<float>&) noexcept;
    void addWithGain (const juce::AudioBuffer<float>& from, int fromOffset, int numFrames, juce::int64 sample,
                      juce::int64 blockStart, juce::AudioBuffer<float>&, float weight = 1.0f, float weightStep = 0.0f) const noexcept;
    /** Reads count frames of the played stream from a stream frame into dest. */
    void readStream (juce::int64 first, int count, juce::AudioBuffer<float>& dest, ReadBuffers&) const noexcept;
    float gainAt (juce::int64 sample) const noexcept;
    juce::int64 sourceIndexAt (juce::int64 sample) const noexcept;
    int runLength (juce::int64 sample, juce::int64 limit) const noexcept;
    void fetchStreamed (juce::int64 first, int count, ReadBuffers&) const noexcept;
    bool readSource (float* const* dest, juce::int64 first, int count, ReadBuffers&) const noexcept;
    void interpolate (juce::int64 first, int count, juce::int64 rawStart, ReadBuffers&) const noexcept;
};

} // namespace tracktion::engine
