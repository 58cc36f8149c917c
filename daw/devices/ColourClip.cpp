#include "ColourStereo.h"
#include "MonitorChain.h"

using namespace monitorchain;

// Least form until the clipper lands: the record is marked present, the block passes.
void monitorchain::readClipParams (const juce::var&, ClipParams& p)
{
    p = ClipParams();
    p.present = true;
}

void MonitorChain::applyClip (juce::AudioBuffer<float>&, int, ClipMem&) noexcept {}
