#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class SamplerPlugin;
}

/** The stock drum kit: samples the program makes for itself in its kit folder
    (dawsession::drumKitDir) and loads into an engine sampler, one sound a key. */
namespace dawsession
{
    /** Makes the kit's samples in the folder when they are missing or outdated; answers
        whether the folder then holds a kit. In its least form it makes no samples. */
    bool synthDrumKit (const juce::File& dir);

    /** Loads the kit of the folder into the sampler, one sound per key; answers how many
        sounds it added. In its least form it loads no kit. */
    int loadDrumKit (tracktion::engine::SamplerPlugin&, const juce::File& dir);
}
