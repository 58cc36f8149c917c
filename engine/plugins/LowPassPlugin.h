#pragma once

#include "../model/Plugin.h"
#include "engine/io/CheckedNumbers.h"

#include <array>
#include <atomic>

namespace tracktion::engine
{

/** A simple resonance-free filter: low-pass or high-pass ("mode") at a cut-off
    frequency ("frequency", Hz, automatable). The clip-effect filter holds one. */
class LowPassPlugin : public Plugin
{
public:
    explicit LowPassPlugin (PluginCreationInfo);
    ~LowPassPlugin() override;

    static constexpr const char* xmlTypeName = "lowpass";

    juce::String getName() const override               { return TRANS("Low/High-Pass Filter"); }
    juce::String getPluginType() override               { return xmlTypeName; }
    juce::String getShortName (int) override            { return isLowPass() ? "LPF" : "HPF"; }
    bool canBeAddedToClip() override                    { return true; }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;
    bool keepsToItselfWhileProcessing() override       { return true; }
    double getRelativeProcessingCost() override        { return 1.0; }

    bool isLowPass() const                              { return mode.get() != "highpass"; }
    void setLowPass (bool);
    float getFrequency() const                          { return frequencyParam->getCurrentValue(); }
    void setFrequency (float hz);

    static constexpr float minFrequency = 10.0f, maxFrequency = 22000.0f;

    juce::CachedValue<float> frequencyValue;
    juce::CachedValue<juce::String> mode;
    AutomatableParameter::Ptr frequencyParam;

protected:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

private:
    /** The two channels' biquads, run side by side in one pass over the block: the same
        arithmetic, in the same order, as juce::IIRFilter, without its lock. */
    struct StereoBiquad
    {
        std::array<float, 5> c {};
        std::array<float, 2> v1 {}, v2 {};

        void reset() noexcept                           { v1 = {}; v2 = {}; }
        void process (float* left, float* right, int numSamples) noexcept;
    };

    StereoBiquad filter;
    // The mode as the audio thread reads it: the tree's string stays on the message thread.
    std::atomic<bool> lowPassMode { true };
    float lastFrequency = -1.0f;
    bool lastWasLowPass = true;

    void updateCoefficients();

    JUCE_DECLARE_NON_COPYABLE (LowPassPlugin)
};

} // namespace tracktion::engine
