#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class SimplerPlugin;
}

/** The pads of a drum track as the snapshot, the step grid and the drum rack editor read
    them. Message thread. */
namespace dawsession
{
    /** One row per pad of the track's first drum rack (a chain with a key filter and a
        sampler device), or per sound of an engine sampler that is the instrument; sorted
        by note, equal notes by chain. Empty for any other track. */
    juce::Array<juce::var> drumPads (tracktion::engine::AudioTrack&);

    /** The sampler device's settings in brief (envelope, filter, LFO, range, layers), and
        "enabled": false while it is switched off. */
    juce::var padSamplerLite (tracktion::engine::SimplerPlugin&);
}
