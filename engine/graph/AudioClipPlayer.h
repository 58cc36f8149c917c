#pragma once

#include "AudioFileCache.h"
#include "../model/clips/AudioClipBase.h"

namespace tracktion::engine
{
class GuardedAudioReader;

/** One audio clip as the render graph plays it: everything worked out in whole samples
    of the render rate when the graph is built. The clip lies on [start, end) of the
    timeline; the source plays from its offset (within the loop, when it loops), reversed
    when asked, with the clip's gain and fades.

    WAV and AIFF sources are streamed: each block reads the frames it needs through the
    file's guarded reader into buffers sized when the graph is built, resampling on the
    way, so a file that loses its data mid-render gives silence from there on (and counts
    a failed read) rather than a crash. Other sources play from the cache's decoded copy. */
class AudioClipPlayer
{
public:
    /** Works out the clip at a rate; false when its source cannot be read (nothing to play). */
    bool prepare (AudioClipBase&, AudioFileCache&, double sampleRate);

    /** Adds the clip's part of [blockStart, blockStart + numSamples) into the buffer.
        Never allocates, locks or waits. */
    void renderAdding (juce::int64 blockStart, int numSamples, juce::AudioBuffer<float>&) noexcept;

    /** Brings the source frames that rendering [blockStart, blockStart + numSamples) will
        read into memory (streamed sources), so that the render does not wait for them.
        Any thread: reads only what prepare() set. */
    void touchSource (juce::int64 blockStart, int numSamples) const noexcept;

    juce::int64 getStartSample() const noexcept     { return start; }
    juce::int64 getEndSample() const noexcept       { return end; }

private:
    // Samples of the source (at the render rate) fetched per streamed read.
    static constexpr int chunkSize = 1024;
    // The interpolator's taps either side of a position.
    static constexpr int interpolationReach = 2;

    AudioFileCache::Buffer source;
    std::shared_ptr<GuardedAudioReader> stream;
    AudioFileCache* cache = nullptr;
    double ratio = 1.0;                     // file rate / render rate (streamed sources)
    bool resampling = false;
    juce::AudioBuffer<float> raw, values;   // streamed frames as read, then at the render rate

    juce::int64 sourceLength = 0;           // the source's length at the render rate
    int sourceChannels = 0;
    juce::int64 start = 0, end = 0, offset = 0, loopStart = 0, loopLength = 0, fadeIn = 0, fadeOut = 0;
    bool looping = false, reversed = false;
    float gain = 1.0f;
    AudioFadeCurve::Type fadeInType = AudioFadeCurve::linear, fadeOutType = AudioFadeCurve::linear;

    bool prepareSource (const juce::File&, AudioFileCache&, double sampleRate);
    float gainAt (juce::int64 sample) const noexcept;
    juce::int64 sourceIndexAt (juce::int64 sample) const noexcept;
    int runLength (juce::int64 sample, juce::int64 limit) const noexcept;
    void fetchStreamed (juce::int64 first, int count) noexcept;
    void interpolate (juce::int64 first, int count, juce::int64 rawStart) noexcept;
};

} // namespace tracktion::engine
