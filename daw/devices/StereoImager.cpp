#include "ColourStereo.h"
#include "MonitorChain.h"

using namespace monitorchain;

// Least form until the imager and the band width land: the record is marked present, the block passes.
void monitorchain::readImagerParams (const juce::var&, ImagerParams& p, double)
{
    p = ImagerParams();
    p.present = true;
}

void MonitorChain::applyImager (juce::AudioBuffer<float>&, int, ImgMem&) noexcept {}
float MonitorChain::applyBandWidth (juce::AudioBuffer<float>&, int) noexcept { return 1.0f; }
