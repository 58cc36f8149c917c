#include "DawComponent.h"
#include "daw/commands/catalogue/CommandCatalogue.h"

void DawComponent::toFeed (std::function<void (EngineerPanel&)> call)
{
    if (engineerPanel != nullptr)
        call (*engineerPanel);
    else
        pendingFeedCalls.push_back (std::move (call));
}

void DawComponent::feedLine (const juce::String& text)
{
    toFeed ([text] (EngineerPanel& p) { p.append (text); });
}

void DawComponent::feedStatusLine (const juce::String& text, bool endsTurn)
{
    toFeed ([text, endsTurn] (EngineerPanel& p) { p.statusLine (text, endsTurn); });
}

void DawComponent::makeEngineerPanel()
{
    engineerPanel = std::make_unique<EngineerPanel>();

    // What the panel asks of the window.
    installComposerCallbacks();
    engineerPanel->onCancelRun = [this] { invokeCommand (dawcmd::idForKey ("agent.cancel"), {}); };
    installChatCallbacks();

    // The lines said before the panel existed come first, in order.
    for (auto& call : std::exchange (pendingFeedCalls, {}))
        call (*engineerPanel);

    // The chat sessions, and the current one's transcript in the feed.
    ensureSessions();

    if (const auto transcript = chatsessions::file (projectDir, chatSessionId); transcript.existsAsFile())
        engineerPanel->loadHistory (chatsessions::readTranscript (transcript));

    if (engineerPanel->railOpen != sessionRailShown)
        engineerPanel->setSessionRailOpen (sessionRailShown);

    pushSessions();
    addAndMakeVisible (*engineerPanel);
}
