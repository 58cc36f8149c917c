#include "ColourStereo.h"
#include "MonitorChain.h"
#include "MonitorChainRead.h"

using namespace monitorchain;

// Least form until the width device lands: the width as a plain mid/side balance.
void monitorchain::readWidthParams (const juce::var& entry, WidthParams& p)
{
    p = WidthParams();
    p.present = true;
    p.width = (float) chainread::finite (entry, "width", 1.0, 0.0, 2.0);
}

float MonitorChain::applyWidth (juce::AudioBuffer<float>& buffer, int slot, WidMem&) noexcept
{
    const auto& w = live().widParams[slot];

    if (buffer.getNumChannels() < 2 || std::abs (w.width - 1.0f) <= 1.0e-6f)
        return 1.0f;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float mid = 0.5f * (left[i] + right[i]), side = 0.5f * (left[i] - right[i]) * w.width;
        left[i] = mid + side;
        right[i] = mid - side;
    }

    return 1.0f;
}
