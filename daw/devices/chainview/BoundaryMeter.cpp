/*
 * Paints the levels last stored in the gutter's record over its whole area, measuring nothing
 * itself.
 */
#include "daw/devices/chainview/DeviceBox.h"

#include "daw/mixer/LevelMeter.h"

void DeviceChainView::BoundaryMeter::paint (juce::Graphics& g)
{
    drawLevelMeter (g, getLocalBounds(), meter.peakL, meter.peakR, meter.rmsL, meter.rmsR, meter.peakHold,
                    juce::Colours::transparentBlack, -1, 0, 6);
}
