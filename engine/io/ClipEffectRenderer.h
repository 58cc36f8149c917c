#pragma once

#include "../model/Plugin.h"
#include "../model/clips/ClipEffect.h"

#include <vector>

namespace tracktion::engine
{
class AudioClipBase;

/** Renders an audio clip's effect list onto the clip's audio, offline, in list order:
    "filter" (runs the "lowpass" plug-in the effect holds, whatever its `process` flag says),
    "stepVolume", "invert", "makeMono" and "tapeStartStop", with the settings of
    EngineConstants.h. Other kinds pass the audio unchanged.

    Made on the message thread (it copies the list and makes the filters' plug-ins from
    copies of their trees); apply then runs on any one thread. */
class ClipEffectRenderer
{
public:
    explicit ClipEffectRenderer (AudioClipBase&);
    ~ClipEffectRenderer();

    bool isEmpty() const noexcept       { return effects.empty(); }

    /** Applies the effects to audio that begins at the clip's start. */
    void apply (juce::AudioBuffer<float>&, double sampleRate);

    /** The gain step volume gives at a time from the clip's start. */
    static float stepVolumeGainAt (double secondsFromStart, double beatsPerSecond);
    /** Where in the clip's audio the tape plays at a time from its start, for audio of a length. */
    static double tapePositionAt (double secondsFromStart, double lengthSeconds);

private:
    struct Effect
    {
        ClipEffect::EffectType type = ClipEffect::EffectType::none;
        Plugin::Ptr plugin;
    };

    std::vector<Effect> effects;
    double beatsPerSecond = 2.0;

    static void applyStepVolume (juce::AudioBuffer<float>&, double sampleRate, double beatsPerSecond);
    static void applyTape (juce::AudioBuffer<float>&, double sampleRate);
    static void applyFilter (Plugin&, juce::AudioBuffer<float>&, double sampleRate);
};

} // namespace tracktion::engine
