#include "DawComponent.h"

void DawComponent::feedLine (const juce::String& text)
{
    engineerFeedLines.add (text);

    if (engineerPanel != nullptr)
        engineerPanel->append (engineerFeedLines.takeUndrawn().back().text);
}

void DawComponent::feedStatusLine (const juce::String& text, bool live)
{
    engineerFeedLines.statusLine (text, live);

    if (engineerPanel != nullptr)
        engineerPanel->statusLine (engineerFeedLines.takeUndrawn().back().text);
}

void DawComponent::makeEngineerPanel()
{
    engineerPanel = std::make_unique<EngineerPanel>();

    // The lines said before the panel existed come first, in order.
    for (const auto& entry : engineerFeedLines.takeUndrawn())
    {
        if (entry.kind == dawagent::FeedEntry::Kind::statusLine)
            engineerPanel->statusLine (entry.text);
        else if (entry.text.isNotEmpty() || entry.kind == dawagent::FeedEntry::Kind::append)
            engineerPanel->append (entry.text);
    }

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
