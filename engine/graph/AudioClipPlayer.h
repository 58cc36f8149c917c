#pragma once

#include "AudioFileCache.h"
#include "../model/clips/AudioClipBase.h"

namespace tracktion::engine
{

/** One audio clip as the render graph plays it: everything worked out in whole samples
    of the render rate when the graph is built, so that playing is only copying. The clip
    lies on [start, end) of the timeline; the source plays from its offset (within the
    loop, when it loops), reversed when asked, with the clip's gain and fades. */
class AudioClipPlayer
{
public:
    /** Works out the clip at a rate; false when its source cannot be read (nothing to play). */
    bool prepare (AudioClipBase&, AudioFileCache&, double sampleRate);

    /** Adds the clip's part of [blockStart, blockStart + numSamples) into the buffer. */
    void renderAdding (juce::int64 blockStart, int numSamples, juce::AudioBuffer<float>&) const noexcept;

    juce::int64 getStartSample() const noexcept     { return start; }
    juce::int64 getEndSample() const noexcept       { return end; }

private:
    AudioFileCache::Buffer source;
    juce::int64 start = 0, end = 0, offset = 0, loopStart = 0, loopLength = 0, fadeIn = 0, fadeOut = 0;
    bool looping = false, reversed = false;
    float gain = 1.0f;
    AudioFadeCurve::Type fadeInType = AudioFadeCurve::linear, fadeOutType = AudioFadeCurve::linear;

    float gainAt (juce::int64 sample) const noexcept;
    juce::int64 sourceIndexAt (juce::int64 sample) const noexcept;
};

} // namespace tracktion::engine
