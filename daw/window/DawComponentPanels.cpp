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

    // The chat sessions, and the current one's transcript in the feed.
    ensureSessions();

    if (const auto transcript = chatsessions::file (projectDir, chatSessionId); transcript.existsAsFile())
        engineerPanel->loadHistory (chatsessions::readTranscript (transcript));

    if (engineerPanel->railShown() != sessionRailShown)
        engineerPanel->setRailShown (sessionRailShown);

    pushSessions();
    addAndMakeVisible (*engineerPanel);
}
