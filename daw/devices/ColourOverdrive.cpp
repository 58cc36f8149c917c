#include "ColourStereo.h"
#include "MonitorChain.h"

using namespace monitorchain;

// Least form until the overdrive lands: the record is marked present, the block passes.
void monitorchain::readOverdriveParams (const juce::var&, OdParams& p, double)
{
    p = OdParams();
    p.present = true;
}

float MonitorChain::applyOverdrive (juce::AudioBuffer<float>&, int, OdMem&) noexcept { return -120.0f; }
