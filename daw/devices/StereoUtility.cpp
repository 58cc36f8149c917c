#include "ColourStereo.h"
#include "MonitorChain.h"

using namespace monitorchain;

// Least form until the utility lands: the block passes.
void MonitorChain::applyUtility (juce::AudioBuffer<float>&, int, UtilMem&) noexcept {}
