/*
 * Builds the starting sound of a four-oscillator synth and brings an existing synth back to it.
 * The sound is expressed twice: as a state tree that the plugin cache creates a plugin from, and
 * as direct writes to a live plugin's switches, knobs and routes. newSynth uses both in turn, then
 * flushes and stamps the result. A change to a value that appears in both forms, such as a route
 * depth or the first LFO's rate, has to be made in both.
 */
#include "SynthInit.h"

#include "SynthPatch.h"
#include "SynthRoutes.h"
#include "SynthSwitches.h"

#include "engine/model/Edit.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginIdentifiers.h"

namespace te = tracktion::engine;

namespace dawsession
{
namespace synth_init_detail
{
    // Skips a null parameter, so callers can list knobs without testing each one. With the
    // synchronous notification, listeners have been told by the time this returns.
    void knob (const te::AutomatableParameter::Ptr& p, float value)
    {
        if (p != nullptr)
            p->setParameter (value, juce::sendNotificationSync);
    }

    // Type is deduced from both arguments, so they must agree exactly: a cached float needs 1.0f,
    // and a plain 1 would not compile.
    template <typename Type>
    void sw (juce::CachedValue<Type>& value, Type v)
    {
        writeSynthValue (value, v, nullptr, true);
    }

    void route (te::FourOscPlugin& synth, const char* source, const te::AutomatableParameter::Ptr& target, float depth)
    {
        if (target != nullptr)
            synthSetModulation (synth, source, target, depth, false);
    }

    // depth is a double so that the state holds 0.15 as written; a float would be widened to about
    // 0.150000006.
    struct InitRoute { const char* target; const char* source; double depth; };

    // The INIT routes in the order the creation state stores them.
    const InitRoute initRoutes[] = {
        { "filterFreq", "cc74", 1.0 }, { "lfoDepth1", "cc1", 1.0 }, { "level1", "cc11", 1.0 },
        { "fineTune1", "lfo1", 0.15 }, { "level2", "cc11", 1.0 }, { "fineTune2", "lfo1", 0.15 },
        { "level3", "cc11", 1.0 }, { "fineTune3", "lfo1", 0.15 }, { "level4", "cc11", 1.0 },
        { "fineTune4", "lfo1", 0.15 } };
}

juce::ValueTree defaultSynthState()
{
    juce::ValueTree v (te::IDs::PLUGIN);
    v.setProperty (te::IDs::type, te::FourOscPlugin::xmlTypeName, nullptr);
    v.setProperty (te::FourOscPlugin::parkedControllerStamp, 1, nullptr);
    v.setProperty ("filterType", 1, nullptr);
    v.setProperty ("filterFreq", 135.07623291015625, nullptr);
    v.setProperty ("bendSemitones", 12, nullptr);
    v.setProperty ("lfoDepth1", 0.0, nullptr);
    v.setProperty ("lfoRate1", 5.5, nullptr);
    v.setProperty ("masterLevel", newSynthLevelDb, nullptr);

    juce::ValueTree matrix ("MODMATRIX");
    // One child per table row: the first becomes modParam filterFreq, modItem cc74, modDepth 1.
    // Appending in table order keeps the stored order.
    for (auto& r : synth_init_detail::initRoutes)
    {
        juce::ValueTree item ("MODMATRIXITEM");
        item.setProperty ("modParam", r.target, nullptr);
        item.setProperty ("modItem", r.source, nullptr);
        item.setProperty ("modDepth", r.depth, nullptr);
        matrix.appendChild (item, nullptr);
    }
    v.appendChild (matrix, nullptr);
    return v;
}

void synthResetToInit (te::FourOscPlugin& s)
{
    using namespace synth_init_detail;
    // Existing routes go first, so the ones added below are not mixed with routes from the earlier
    // sound.
    synthClearAllModulation (s);

    for (int i = 0; i < s.getNumOscillators() && i <= 3; ++i)
    {
        auto& o = *s.oscParams[(size_t) i];
        // Only the first oscillator gets a wave shape other than 0, which gives INIT its single
        // saw. The others still receive knobs and routes, so they are ready when switched on.
        sw (o.waveShapeValue, i == 0 ? 3 : 0);
        sw (o.voicesValue, 1);
        knob (o.tune, 0.0f);
        knob (o.fineTune, 0.0f);
        knob (o.level, 0.0f);
        knob (o.pulseWidth, 0.5f);
        knob (o.detune, 0.0f);
        knob (o.spread, 0.0f);
        knob (o.pan, 0.0f);
        route (s, "cc11", o.level, 1.0f);
        // This route alone gives no vibrato: the first LFO's depth rests at 0 until cc1 raises it
        // through the route made further down.
        route (s, "lfo1", o.fineTune, 0.15f);
    }

    sw (s.filterTypeValue, 1);
    sw (s.filterSlopeValue, 12);
    // The argument reads through the pointer before knob can make its own null check, so the test
    // is needed here.
    if (s.filterFreq != nullptr)
        knob (s.filterFreq, s.filterFreq->valueRange.end);
    knob (s.filterResonance, 0.0f);
    knob (s.filterAmount, 0.0f);
    knob (s.filterKey, 0.0f);
    knob (s.filterVelocity, 0.0f);
    route (s, "cc74", s.filterFreq, 1.0f);

    knob (s.filterAttack, 0.002f);
    knob (s.filterDecay, 0.1f);
    knob (s.filterSustain, 80.0f);
    knob (s.filterRelease, 0.1f);
    knob (s.ampAttack, 0.002f);
    knob (s.ampDecay, 0.1f);
    knob (s.ampSustain, 80.0f);
    knob (s.ampRelease, 0.15f);
    knob (s.ampVelocity, 30.0f);
    sw (s.ampAnalogValue, true);

    // One rate per LFO handled; the l < 2 bound below keeps the index inside this array.
    const float lfoRates[] = { 5.5f, 1.0f };
    for (int l = 0; l < s.getNumLfos() && l < 2; ++l)
    {
        auto& lfo = *s.lfoParams[(size_t) l];
        sw (lfo.waveShapeValue, 1);
        sw (lfo.syncValue, false);
        sw (lfo.beatValue, 1.0f);
        knob (lfo.rate, lfoRates[l]);
        knob (lfo.depth, 0.0f);
        if (l == 0)
            route (s, "cc1", lfo.depth, 1.0f);
    }

    // No INIT route uses the modulation envelopes, so these values are heard only once a route
    // from one is added.
    for (int e = 0; e < s.getNumModEnvs() && e < 2; ++e)
    {
        auto& env = *s.modEnvParams[(size_t) e];
        knob (env.attack, 0.1f);
        knob (env.decay, 0.1f);
        knob (env.sustain, 50.0f);
        knob (env.release, 0.1f);
    }

    sw (s.voiceModeValue, 2);
    sw (s.voicesValue, 32);
    sw (s.pitchModSmoothValue, false);
    sw (s.phaseResetValue, false);
    knob (s.legato, 0.0f);
    knob (s.masterLevel, newSynthLevelDb);

    // The effects are off, yet their settings are still written, so switching one on later starts
    // from these values and not from the previous sound's.
    sw (s.distortionOnValue, false);
    sw (s.chorusOnValue, false);
    sw (s.delayOnValue, false);
    sw (s.reverbOnValue, false);
    knob (s.distortion, 0.25f);
    knob (s.chorusSpeed, 0.9f);
    knob (s.chorusDepth, 3.0f);
    knob (s.chorusWidth, 0.6f);
    knob (s.chorusMix, 0.3f);
    sw (s.delayValue, 1.0f);
    knob (s.delayFeedback, -24.0f);
    knob (s.delayCrossfeed, -100.0f);
    knob (s.delayMix, 0.25f);
    knob (s.reverbSize, 0.55f);
    knob (s.reverbDamping, 0.5f);
    knob (s.reverbWidth, 1.0f);
    knob (s.reverbMix, 0.25f);
}

te::Plugin::Ptr newSynth (te::Edit& edit)
{
    auto plugin = edit.getPluginCache().createNewPlugin (defaultSynthState());
    if (plugin == nullptr)
        return {};

    // A plugin of another type is returned as created, without reset or stamp.
    if (auto* synth = dynamic_cast<te::FourOscPlugin*> (plugin.get()))
    {
        synthResetToInit (*synth);
        synth->flushPluginStateToValueTree();
        // Stamping comes last because it stores a hash of the sound as it is now; a later write to
        // a knob could make the new synth count as edited.
        synthStampPreset (*synth, "INIT", "factory:INIT", nullptr);
    }

    return plugin;
}
}
