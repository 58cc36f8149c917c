/*
 * Runs a second-order low-pass or high-pass over the first two channels of a block, in place. Each
 * block first passes through updateCoefficients, which recalculates only when the limited
 * frequency or the mode has changed, and then through StereoBiquad::process, which carries its
 * state from block to block. The mode lives as a string in the tree and reaches the audio code
 * through the atomic lowPassMode.
 */
#include "LowPassPlugin.h"
#include "../model/PluginIdentifiers.h"

namespace tracktion::engine
{

LowPassPlugin::LowPassPlugin (PluginCreationInfo info) : Plugin (info)
{
    auto* um = getUndoManager();
    frequencyValue.referTo (state, IDs::frequency, um, 4000.0f);
    mode.referTo (state, IDs::filterMode, um, "lowpass");

    juce::NormalisableRange<float> range (minFrequency, maxFrequency);
    range.setSkewForCentre (1000.0f);
    frequencyParam = addParam ("frequency", TRANS("Frequency"), range,
                               [] (float hz) { return hz >= 1000.0f ? juce::String (hz / 1000.0f, 2) + " kHz"
                                                                    : juce::String (juce::roundToInt (hz)) + " Hz"; },
                               nullptr);
    frequencyParam->attachToCurrentValue (frequencyValue);
    lowPassMode = isLowPass();
}

LowPassPlugin::~LowPassPlugin()
{
    frequencyParam->detachFromCurrentValue();
}

void LowPassPlugin::setLowPass (bool lp)     { mode = lp ? "lowpass" : "highpass"; }
void LowPassPlugin::setFrequency (float hz)  { frequencyParam->setParameter (juce::jlimit (minFrequency, maxFrequency, hz), juce::sendNotification); }

void LowPassPlugin::initialise (const PluginInitialisationInfo&)
{
    // No limited frequency is ever -1, so the next block must recalculate, even if just the sample
    // rate has changed.
    lastFrequency = -1.0f;
    reset();
}

void LowPassPlugin::reset()
{
    filter.reset();
}

void LowPassPlugin::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& id)
{
    // Reads the tree and not the cached mode, which is a listener of its own and may not be
    // updated yet. As in isLowPass, any string but "highpass" means low-pass.
    if (tree == state && id == IDs::filterMode)
        lowPassMode = state[IDs::filterMode].toString() != "highpass";
    Plugin::valueTreePropertyChanged (tree, id);
}

void LowPassPlugin::StereoBiquad::process (float* left, float* right, int numSamples) noexcept
{
    const auto c0 = c[0], c1 = c[1], c2 = c[2], c3 = c[3], c4 = c[4];

    // Two recurrences that do not wait for each other: interleaved, each hides the other's latency.
    auto runOne = [&] (float* s, float& v1Out, float& v2Out)
    {
        auto lv1 = v1Out, lv2 = v2Out;
        for (int i = 0; i < numSamples; ++i)
        {
            auto in = s[i];
            // Transposed direct form II: c0 to c2 weigh the input, c3 and c4 the output. From a
            // cleared state, an input of 1 then 0 gives c0, then c1 - c3 * c0.
            auto out = c0 * in + lv1;
            s[i] = out;
            lv1 = c1 * in - c3 * out + lv2;
            lv2 = c2 * in - c4 * out;
        }
        // A decaying tail would otherwise leave denormal numbers in the state, which are slow to
        // calculate with.
        JUCE_SNAP_TO_ZERO (lv1);  v1Out = lv1;
        JUCE_SNAP_TO_ZERO (lv2);  v2Out = lv2;
    };

    if (right == nullptr)
        return runOne (left, v1[0], v2[0]);

    auto l1 = v1[0], l2 = v2[0], r1 = v1[1], r2 = v2[1];
    for (int i = 0; i < numSamples; ++i)
    {
        auto inL = left[i], inR = right[i];
        auto outL = c0 * inL + l1;
        auto outR = c0 * inR + r1;
        left[i] = outL;
        right[i] = outR;
        l1 = c1 * inL - c3 * outL + l2;
        r1 = c1 * inR - c3 * outR + r2;
        l2 = c2 * inL - c4 * outL;
        r2 = c2 * inR - c4 * outR;
    }
    JUCE_SNAP_TO_ZERO (l1);  v1[0] = l1;
    JUCE_SNAP_TO_ZERO (l2);  v2[0] = l2;
    JUCE_SNAP_TO_ZERO (r1);  v1[1] = r1;
    JUCE_SNAP_TO_ZERO (r2);  v2[1] = r2;
}

void LowPassPlugin::updateCoefficients()
{
    // Stays below half the sample rate, where the coefficient formulas break down: at 44100 Hz the
    // ceiling is 21609 Hz, so a setting of 22000 is lowered.
    auto hz = juce::jlimit (minFrequency, (float) (getSampleRate() * 0.49), getFrequency());
    auto lp = lowPassMode.load (std::memory_order_relaxed);
    if (hz == lastFrequency && lp == lastWasLowPass)
        return;

    auto c = lp ? juce::IIRCoefficients::makeLowPass (getSampleRate(), hz)
                : juce::IIRCoefficients::makeHighPass (getSampleRate(), hz);
    // The state v1 and v2 is left as it is, so the sound runs on through a change.
    std::copy (std::begin (c.coefficients), std::end (c.coefficients), filter.c.begin());
    lastFrequency = hz;
    lastWasLowPass = lp;
}

void LowPassPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    if (rc.destBuffer == nullptr || rc.bufferNumSamples <= 0)
        return;

    updateCoefficients();
    auto& b = *rc.destBuffer;
    if (b.getNumChannels() <= 0)
        return;
    filter.process (b.getWritePointer (0, rc.bufferStartSample),
                    b.getNumChannels() > 1 ? b.getWritePointer (1, rc.bufferStartSample) : nullptr, rc.bufferNumSamples);
}

} // namespace tracktion::engine
