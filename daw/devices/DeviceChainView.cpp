/*
 * Merges rebuild requests into one later message-thread turn, which counts the rebuild and
 * repaints the view as a plain background.
 */
#include "daw/devices/DeviceChainView.h"

#include "daw/devices/DawMonitorHost.h"
#include "daw/look/PelPalette.h"

DeviceChainView::DeviceChainView (DawMonitorHost& h) : host (h) {}

DeviceChainView::~DeviceChainView()
{
    cancelPendingUpdate();
}

void DeviceChainView::handleAsyncUpdate()
{
    ++rebuilds;
    repaint();
}

void DeviceChainView::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::deck);
}
