// The mixer's view settings applied to its strips: the width mode and the two sections
// the preferences switch.
#include "daw/window/DawComponent.h"

#include "daw/mixer/ChannelStrip.h"

void DawComponent::layOutStrips()
{
    for (auto* strip : strips)
    {
        const int mode = strip->isVca ? 0 : mixerWidthMode;

        if (strip->widthMode != mode)
            strip->widthMode = mode;

        const int width = ChannelStrip::stripWidth (mode, strip->isVca);

        if (strip->getWidth() != width && strip->getHeight() > 0)
            strip->setSize (width, strip->getHeight());   // lays it out
        else
            strip->resized();

        strip->repaint();
    }
}
