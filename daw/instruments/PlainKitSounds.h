#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class SamplerPlugin;
}

/** The plain drum kit: the engine's multi-sound sampler with one sound a key. Message
    thread; refusals are plain texts, empty on success. */
namespace dawsession
{
    /** The sound a command names: "index" when given (−1 outside the sounds), else the
        first sound whose key note is "note"; −1 for none. */
    int samplerSoundIndex (const tracktion::engine::SamplerPlugin&, const juce::var& args);

    /** A new open-ended sound for the audio file alone on a free key, named `name` or
        after the file. */
    juce::String samplerAddSoundAt (tracktion::engine::SamplerPlugin&, const juce::String& path, int note,
                                    const juce::String& name);

    /** The file's length in seconds; 0 when it does not open as audio with a rate. */
    double audioFileLengthSeconds (const juce::File&);
}
