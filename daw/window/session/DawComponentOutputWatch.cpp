// The window's answers to the session's watch of the audio device (daw/core/AudioWatch.h): a
// finding is said in the status line and the engineer's feed, and a lost output's readout
// stands over the transport's clock until the output is back.
#include "daw/window/DawComponent.h"

#include "daw/agent/panel/EngineerPanel.h"
#include "daw/transport/TransportBar.h"

void DawComponent::audioDeviceLine (const juce::String& text)
{
    sayStatus (text);

    if (engineerPanel != nullptr)
        engineerPanel->append (text);

    repaint();
}

void DawComponent::outputNotice (const juce::String& readout)
{
    if (transportBar != nullptr)
        transportBar->showNotice (readout);
}
