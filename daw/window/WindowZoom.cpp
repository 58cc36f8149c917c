#include "daw/window/WindowZoom.h"

void dawmac::zoomWindow (juce::Component* topLevel)
{
    // The window manager keeps the bounds before maximising and gives them back.
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (topLevel))
        window->setFullScreen (! window->isFullScreen());
}
