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

    // The chat sessions, and the current one's transcript in the feed.
    ensureSessions();

    if (const auto transcript = chatsessions::file (projectDir, chatSessionId); transcript.existsAsFile())
        engineerPanel->loadHistory (chatsessions::readTranscript (transcript));

    if (engineerPanel->railShown() != sessionRailShown)
        engineerPanel->setRailShown (sessionRailShown);

    pushSessions();
    addAndMakeVisible (*engineerPanel);
}

void DawComponent::focusNode (const juce::String& id)
{
    if (id.isEmpty() || id == focusedNode)
        return;

    focusedNode = id;
    repaint();
}
