#pragma once

#include "../model/Plugin.h"
#include "FourOscEffects.h"
#include "FourOscVoice.h"
#include "engine/io/CheckedNumbers.h"

#include <array>
#include <memory>

namespace tracktion::engine
{

/** The engine's polyphonic four-oscillator synth, stored as type "4osc".

    Its sound is held in three places of its tree: the 68 knobs (automatable parameters,
    each stored as a property named by its id, in the units and ranges of
    constants::fourOscKnobs), the switches (cached state values: waves, unison, filter type
    and slope, LFO shapes, voice mode, effect powers and the voice options) and the
    modulation matrix, a "MODMATRIX" child of "MODMATRIXITEM" {"modParam", "modItem",
    "modDepth"} rows. Route changes go to the live matrix at once and into the tree with
    flushPluginStateToValueTree; the plug-in rebuilds its matrix from the tree whenever
    the tree changes (load, undo, redo). */
class FourOscPlugin : public Plugin
{
public:
    explicit FourOscPlugin (PluginCreationInfo);
    ~FourOscPlugin() override;

    static constexpr const char* xmlTypeName = "4osc";
    /** The state property that parks controllers 11 and 74 at their top (see constants). */
    static constexpr const char* parkedControllerStamp = "ccRest";

    juce::String getName() const override                 { return TRANS("4OSC"); }
    juce::String getPluginType() override                 { return xmlTypeName; }
    juce::String getShortName (int) override              { return "4OSC"; }
    juce::String getVendor() override                     { return "Quorvel"; }
    bool isSynth() override                               { return true; }
    bool takesMidiInput() override                        { return true; }
    bool takesAudioInput() override                       { return false; }
    double getTailLength() const override;

    void initialise (const PluginInitialisationInfo&) override;
    void deinitialise() override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;
    bool keepsToItselfWhileProcessing() override       { return true; }
    double getRelativeProcessingCost() override        { return 4.0; }

    void flushPluginStateToValueTree() override;
    void restorePluginStateFromValueTree (const juce::ValueTree&) override;

    //==============================================================================
    /** One oscillator's switches and knobs. */
    struct OscParams
    {
        juce::CachedValue<int> waveShapeValue, voicesValue;
        AutomatableParameter::Ptr tune, fineTune, level, pulseWidth, detune, spread, pan;
    };

    /** One LFO's switches and knobs. */
    struct LfoParams
    {
        juce::CachedValue<int> waveShapeValue;
        juce::CachedValue<bool> syncValue;
        juce::CachedValue<float> beatValue;
        AutomatableParameter::Ptr rate, depth;
    };

    /** One modulation envelope's knobs. */
    struct ModEnvParams
    {
        AutomatableParameter::Ptr attack, decay, sustain, release;
    };

    int getNumOscillators() const noexcept                { return constants::fourOscNumOscillators; }
    int getNumLfos() const noexcept                       { return constants::fourOscNumLfos; }
    int getNumModEnvs() const noexcept                    { return constants::fourOscNumModEnvs; }

    std::array<std::unique_ptr<OscParams>, constants::fourOscNumOscillators> oscParams;
    std::array<std::unique_ptr<LfoParams>, constants::fourOscNumLfos> lfoParams;
    std::array<std::unique_ptr<ModEnvParams>, constants::fourOscNumModEnvs> modEnvParams;

    AutomatableParameter::Ptr ampAttack, ampDecay, ampSustain, ampRelease, ampVelocity;
    AutomatableParameter::Ptr filterAttack, filterDecay, filterSustain, filterRelease;
    AutomatableParameter::Ptr filterFreq, filterResonance, filterAmount, filterKey, filterVelocity;
    AutomatableParameter::Ptr distortion, reverbSize, reverbDamping, reverbWidth, reverbMix;
    AutomatableParameter::Ptr delayFeedback, delayCrossfeed, delayMix;
    AutomatableParameter::Ptr chorusSpeed, chorusDepth, chorusWidth, chorusMix;
    AutomatableParameter::Ptr legato, masterLevel;

    /** Switches: filter type 0..4 (off, lp, hp, bp, notch), slope 12 or 24, voice mode 0..2
        (mono, legato, poly), polyphony 1..32, the delay in beats. */
    juce::CachedValue<int> filterTypeValue, filterSlopeValue, voiceModeValue, voicesValue, bendSemitonesValue;
    juce::CachedValue<bool> ampAnalogValue, distortionOnValue, chorusOnValue, delayOnValue, reverbOnValue;
    juce::CachedValue<bool> pitchModSmoothValue, phaseResetValue, ccRestValue;
    juce::CachedValue<float> delayValue;

    //==============================================================================
    /** The number of a modulation source id (exact in letter case; "cc" and a number is that
        controller), or −1 when unknown. Numbers of 136 and above are no source. */
    static int idToModulationSource (const juce::String&);
    /** The id of a source number, or empty. */
    static juce::String modulationSourceToID (int source);
    static constexpr int numModulationSources = constants::fourOscNumModSources;

    /** Whether the matrix holds a parameter (the voice knobs; never the master level, the
        effects or the glide). */
    bool isModulationTarget (const AutomatableParameter*) const;
    /** The parameters the matrix holds, in parameter order. */
    juce::ReferenceCountedArray<AutomatableParameter> getModulationTargets() const;

    /** Sets a route's depth (held to at most 1; below −1 removes the route). Ignored for an
        unknown source or a parameter outside the matrix. The tree follows at the next flush. */
    void setModulationDepth (int source, const AutomatableParameter*, float depth);
    /** The depth of a route; below −1 (constants::fourOscNoRouteDepth) when there is none. */
    float getModulationDepth (int source, const AutomatableParameter*) const;
    /** Every source's depth for one target, by source number (all "no route" for a
        parameter outside the matrix). */
    std::array<float, (size_t) constants::fourOscNumModSources> getModulationDepths (const AutomatableParameter*) const;
    void clearModulation (int source, const AutomatableParameter*);
    bool isModulated (int source, const AutomatableParameter* p) const   { return getModulationDepth (source, p) >= -1.0f; }

    /** The knob with a paramID, or null. */
    AutomatableParameter::Ptr getKnob (const juce::String& paramID) const;
    /** The pitch of the most recently started voice that still sounds, as a note number with
        bend and glide; −1 when none sounds (for views and tests). */
    double getSoundingPitch() const noexcept              { return soundingPitch.load (std::memory_order_relaxed); }
    int getNumActiveVoices() const noexcept               { return activeVoices.load (std::memory_order_relaxed); }

protected:
    void valueTreeChanged() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    std::array<AutomatableParameter::Ptr, (size_t) constants::fourOscNumKnobs> knobs;
    std::array<std::unique_ptr<juce::CachedValue<float>>, (size_t) constants::fourOscNumKnobs> knobValues;

    using Depths = std::array<float, (size_t) constants::fourOscNumModSources>;
    std::array<Depths, (size_t) constants::fourOscNumKnobs> matrix;
    bool flushing = false, matrixNeedsRebuild = false;

    std::atomic<double> soundingPitch { -1.0 };
    std::atomic<int> activeVoices { 0 };

    int indexOfKnob (const AutomatableParameter*) const;
    void rebuildMatrixFromState();
    void publishMatrix();
    void publishSwitches();
    void writeMatrixToState();

    JUCE_DECLARE_NON_COPYABLE (FourOscPlugin)
};

} // namespace tracktion::engine
