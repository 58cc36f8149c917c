#include "DawComponent.h"

void DawComponent::feedLine (const juce::String& text)
{
    if (engineerPanel != nullptr)
        engineerPanel->append (text);
    else
        engineerFeedLines.add (text);
}

void DawComponent::makeEngineerPanel()
{
    engineerPanel = std::make_unique<EngineerPanel>();

    // The lines said before the panel existed come first, in order.
    for (const auto& line : engineerFeedLines)
        engineerPanel->append (line);

    engineerFeedLines.clear();

    if (engineerPanel->railShown() != sessionRailShown)
        engineerPanel->setRailShown (sessionRailShown);

    addAndMakeVisible (*engineerPanel);
}

void DawComponent::focusNode (const juce::String& id)
{
    if (id.isEmpty() || id == focusedNode)
        return;

    focusedNode = id;
    repaint();
}
