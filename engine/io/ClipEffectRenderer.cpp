/*
 * Applies a clip's effects to a buffer of rendered audio, in place. The constructor turns the
 * clip's effect state into a list, creating a plug-in for each filter; apply then runs the list in
 * order, so each effect works on the output of the one before. Step volume and tape are computed
 * from the time since the start of the buffer, so the buffer is treated as beginning where the
 * effects begin.
 */
#include "ClipEffectRenderer.h"

#include "../graph/AudioFileCache.h"
#include "../model/Edit.h"
#include "../model/EngineConstants.h"
#include "../model/PluginManager.h"
#include "../model/clips/AudioClipBase.h"
#include "../model/clips/ClipIdentifiers.h"

namespace tracktion::engine
{

ClipEffectRenderer::ClipEffectRenderer (AudioClipBase& clip)
{
    // Kept above zero because step lengths are found by dividing by it.
    beatsPerSecond = std::max (1.0e-6, clip.getBeatsPerSecondAtStart());

    for (auto v : clip.getClipEffectsState())
    {
        if (! v.hasType (IDs::EFFECT))
            continue;

        Effect e;
        e.type = ClipEffect::typeFromString (v[IDs::effectType].toString());

        // A filter without a state or a plug-in is left out, so apply can dereference the plug-in
        // of any filter in the list.
        if (e.type == ClipEffect::EffectType::filter)
        {
            auto pluginState = v.getChildWithName (IDs::effectPlugin);
            if (! pluginState.isValid())
                continue;

            // A copy: the renderer's plug-in must not write into the edit.
            e.plugin = clip.edit.engine.getPluginManager().createPlugin (clip.edit, pluginState.createCopy(), false);
            if (e.plugin == nullptr)
                continue;
        }

        if (e.type != ClipEffect::EffectType::none)
            effects.push_back (std::move (e));
    }
}

ClipEffectRenderer::~ClipEffectRenderer() = default;

// Even steps sound and odd ones are silent. With steps of 0.5 s, t = 1.25 falls in step 2, 0.25 s
// into it, and gives 1.
float ClipEffectRenderer::stepVolumeGainAt (double t, double bps)
{
    const auto stepSeconds = constants::stepVolumeStepBeats / std::max (1.0e-6, bps);
    // At most half a step, so that a fade is over before the next step begins, even at a fast
    // tempo.
    const auto fade = std::min (constants::stepVolumeFadeSeconds, 0.5 * stepSeconds);
    auto step = (juce::int64) std::floor (t / stepSeconds);
    auto into = t - (double) step * stepSeconds;
    const bool on = step % 2 == 0;

    // Each step fades over its first moments from the level of the step before.
    if (into < fade && step > 0)
    {
        // A quarter of the way through the fade, a sounding step gives 0.25 and a silent one 0.75.
        // Step 0 has no predecessor and starts at full level.
        auto p = (float) (into / fade);
        return on ? p : 1.0f - p;
    }

    return on ? 1.0f : 0.0f;
}

// Maps output time to source time, both in seconds, as the integral of the tape's speed. With a
// length of 10 and ramps of 2, t = 1 gives 0.25, t = 2 gives 1, t = 8 gives 7 and t = 10 gives 8:
// the ramps cost half their length each, so the last 2 s of source are not reached.
double ClipEffectRenderer::tapePositionAt (double t, double length)
{
    // Each ramp takes at most half the length, so the two never overlap in a short clip.
    const auto up = std::min (constants::tapeStartSeconds, 0.5 * length);
    const auto down = std::min (constants::tapeStopSeconds, 0.5 * length);

    // Speed rises linearly from 0 to 1 over `up` and falls back to 0 over the last `down`.
    if (t < up)
        return t * t / (2.0 * up);

    auto pos = t - 0.5 * up;
    auto stopAt = length - down;

    if (t > stopAt)
    {
        auto d = std::min (t, length) - stopAt;
        // Continues from the position reached at stopAt, so there is no jump where the slowing
        // begins.
        pos = (stopAt - 0.5 * up) + d - d * d / (2.0 * down);
    }

    return pos;
}

void ClipEffectRenderer::applyStepVolume (juce::AudioBuffer<float>& b, double rate, double bps)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        auto g = stepVolumeGainAt (i / rate, bps);
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            b.getWritePointer (ch)[i] *= g;
    }
}

void ClipEffectRenderer::applyTape (juce::AudioBuffer<float>& b, double rate)
{
    const auto n = b.getNumSamples();
    const auto length = n / rate;
    juce::AudioBuffer<float> in (b);

    for (int i = 0; i < n; ++i)
    {
        auto position = tapePositionAt (i / rate, length) * rate;
        auto base = (int) std::floor (position);
        float weights[5];
        // Five points around the position, from base - 2 to base + 2, weighted by the fraction
        // past base.
        AudioFileCache::getInterpolationWeights ((float) (position - base), weights);

        for (int ch = 0; ch < b.getNumChannels(); ++ch)
        {
            auto* src = in.getReadPointer (ch);
            float v = 0.0f;
            // Near the ends some of the five fall outside the buffer; the first or last sample
            // stands in for them.
            for (int k = 0; k < 5; ++k)
                v += src[juce::jlimit (0, n - 1, base - 2 + k)] * weights[k];
            b.setSample (ch, i, v);
        }
    }
}

void ClipEffectRenderer::applyFilter (Plugin& plugin, juce::AudioBuffer<float>& b, double rate)
{
    // The plug-in is told this size as its maximum, so the buffer goes through in pieces: 1200
    // samples make blocks of 512, 512 and 176.
    constexpr int block = 512;
    plugin.baseClassInitialise ({ TimePosition(), rate, block });

    for (int pos = 0; pos < b.getNumSamples(); pos += block)
    {
        PluginRenderContext rc;
        rc.destBuffer = &b;
        rc.bufferStartSample = pos;
        rc.bufferNumSamples = std::min (block, b.getNumSamples() - pos);
        rc.editTime = { TimePosition::fromSeconds (pos / rate), TimeDuration::fromSeconds (rc.bufferNumSamples / rate) };
        rc.isRendering = true;
        // The effect's plug-in has `process` off so that a track never runs it; the effect does.
        rc.allowBypassedProcessing = true;
        plugin.applyToBuffer (rc);
    }
}

void ClipEffectRenderer::apply (juce::AudioBuffer<float>& b, double rate)
{
    using T = ClipEffect::EffectType;

    for (auto& e : effects)
    {
        switch (e.type)
        {
            case T::invert:
                b.applyGain (-1.0f);
                break;

            case T::makeMono:
                if (b.getNumChannels() > 1)
                {
                    // Scaled before summing, so the result is the average: 0.8 and 0.4 give 0.6.
                    // All channels must be added into the first before it is copied back over
                    // them.
                    b.applyGain (1.0f / (float) b.getNumChannels());
                    for (int ch = 1; ch < b.getNumChannels(); ++ch)
                        b.addFrom (0, 0, b, ch, 0, b.getNumSamples());
                    for (int ch = 1; ch < b.getNumChannels(); ++ch)
                        b.copyFrom (ch, 0, b, 0, 0, b.getNumSamples());
                }
                break;

            case T::stepVolume:     applyStepVolume (b, rate, beatsPerSecond); break;
            case T::tapeStartStop:  applyTape (b, rate); break;
            case T::filter:         applyFilter (*e.plugin, b, rate); break;

            // These types leave the buffer unchanged here.
            case T::none: case T::volume: case T::fadeInOut: case T::pitchShift: case T::warpTime:
            case T::normalise: case T::reverse:
                break;
        }
    }
}

} // namespace tracktion::engine
