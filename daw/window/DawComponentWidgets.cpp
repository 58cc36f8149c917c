#include "DawComponent.h"

void DawComponent::makeViewToggles()
{
    browserToggle.setTooltip ("Browser");
    chatToggle.setTooltip ("Chat");
    mixerToggle.setTooltip ("Mixer");
    dockToggle.setTooltip ("Dock");
    launcherToggle.setTooltip ("Clip launcher (docked beside the arrangement)");

    for (auto* toggle : { &browserToggle, &dockToggle })
    {
        toggle->setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (*toggle);
    }

    browserToggle.onClick = [this] { browserShown = browserToggle.getToggleState(); resized(); };
    dockToggle.onClick    = [this] { dockShown = dockToggle.getToggleState(); resized(); };

    launcherToggle.setToggleState (launcherShown, juce::dontSendNotification);
    launcherToggle.onClick = [this] { launcherShown = launcherToggle.getToggleState(); resized(); };
    addAndMakeVisible (launcherToggle);

    for (auto* toggle : { &chatToggle, &mixerToggle })
    {
        toggle->setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (*toggle);
    }

    chatToggle.onClick  = [this] { chatShown = chatToggle.getToggleState(); resized(); };
    mixerToggle.onClick = [this] { mixerShown = mixerToggle.getToggleState(); resized(); };
}
