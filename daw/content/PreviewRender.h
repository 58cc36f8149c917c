#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

namespace dawsession
{
    /** The browser's tempo-matched preview of a whole file, rendered on the calling thread
        from its arguments alone: a loop of sourceBpm stretched to songBpm (when both are
        known and differ by 0.05 or more) and transposed by semitones. None when there is
        nothing to change, when the file is longer than 60 s or cannot be read, when the
        stretcher refuses, or when stale answers true between two blocks of input. The
        result is two channels at the file's rate, which goes to rateOut. */
    std::unique_ptr<juce::AudioBuffer<float>> renderBrowserPreview (const juce::File& file, double sourceBpm, double songBpm,
                                                                    double semitones, double& rateOut,
                                                                    const std::function<bool()>& stale = {});
}
