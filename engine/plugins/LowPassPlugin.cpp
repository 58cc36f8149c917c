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
}

LowPassPlugin::~LowPassPlugin()
{
    frequencyParam->detachFromCurrentValue();
}

void LowPassPlugin::setLowPass (bool lp)     { mode = lp ? "lowpass" : "highpass"; }
void LowPassPlugin::setFrequency (float hz)  { frequencyParam->setParameter (juce::jlimit (minFrequency, maxFrequency, hz), juce::sendNotification); }

void LowPassPlugin::initialise (const PluginInitialisationInfo&)
{
    lastFrequency = -1.0f;
    reset();
}

void LowPassPlugin::reset()
{
    for (auto& f : filters)
        f.reset();
}

void LowPassPlugin::updateCoefficients()
{
    auto hz = juce::jlimit (minFrequency, (float) (getSampleRate() * 0.49), getFrequency());
    auto lp = isLowPass();
    if (hz == lastFrequency && lp == lastWasLowPass)
        return;

    auto c = lp ? juce::IIRCoefficients::makeLowPass (getSampleRate(), hz)
                : juce::IIRCoefficients::makeHighPass (getSampleRate(), hz);
    for (auto& f : filters)
        f.setCoefficients (c);
    lastFrequency = hz;
    lastWasLowPass = lp;
}

void LowPassPlugin::applyToBuffer (const PluginRenderContext& rc)
{
    if (rc.destBuffer == nullptr || rc.bufferNumSamples <= 0)
        return;

    updateCoefficients();
    auto n = std::min (rc.destBuffer->getNumChannels(), (int) filters.size());
    for (int ch = 0; ch < n; ++ch)
        filters[(size_t) ch].processSamples (rc.destBuffer->getWritePointer (ch, rc.bufferStartSample), rc.bufferNumSamples);
}

} // namespace tracktion::engine
