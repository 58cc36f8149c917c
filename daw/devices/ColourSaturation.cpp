#include "ColourStereo.h"
#include "MonitorChain.h"

using namespace monitorchain;

// Least form until the saturation lands: the record is marked present, the block passes.
void monitorchain::readSaturationParams (const juce::var&, SatParams& p, double)
{
    p = SatParams();
    p.present = true;
}

float MonitorChain::applySaturation (juce::AudioBuffer<float>&, int, SatMem&) noexcept { return -120.0f; }
float MonitorChain::applyMultibandSaturation (juce::AudioBuffer<float>&, int, SatMem&) noexcept { return -120.0f; }
