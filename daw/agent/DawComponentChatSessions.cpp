// The chat sessions of the open edit on the window's side: writing the active transcript
// from the feed, loading one into it and showing the rail; the rail's actions (new, switch,
// also to a session of another edit, rename, delete), the list, its files, when a transcript
// is due and the project's sessions are the session's (daw/core/ChatRail.h).

#include "daw/window/DawComponent.h"

#include "daw/core/ChatRail.h"
#include "engine/model/projects/Project.h"

namespace te = tracktion::engine;

//==============================================================================
void DawComponent::saveChatHistory (bool force)
{
    if (engineerPanel == nullptr || isScratch())
        return;

    auto& panel = *engineerPanel;

    if (! dawcore::chatrail::transcriptDue (*session, force, std::exchange (panel.historyDirty, false)))
        return;

    // The saved head is handed over as it is, not copied: only the feed's entries are written here.
    chatsessions::writeLater (chatsessions::file (projectDir, chatSessionId), panel.historyPieces(), chatWriteFailed);

    if (dawcore::chatrail::sessionWithId (chatSessions, chatSessionId) == nullptr)
        return;

    int count = panel.savedHeadUserEntries;
    auto brief = panel.savedHeadBrief;

    for (const auto& block : panel.feed.blocks)
    {
        if (block.kind != EngineerPanel::FeedView::user)
            continue;

        ++count;

        if (brief.isEmpty())
            brief = block.text;
    }

    dawcore::chatrail::noteTranscriptWritten (*session, count, brief, projectDir);
    pushSessions();
}

void DawComponent::finishChatWrites()
{
    if (dawcore::chatrail::finishWrites (*session) && engineerPanel != nullptr)
        engineerPanel->historyDirty = true;
}

void DawComponent::loadSessionIntoFeed()
{
    if (engineerPanel == nullptr)
        return;

    engineerPanel->clearFeed();

    if (const auto transcript = dawcore::chatrail::beginLoad (*session, projectDir); transcript.existsAsFile())
        engineerPanel->loadHistory (chatsessions::readTranscript (transcript));
}

//==============================================================================
void DawComponent::startNewSession()
{
    if (engineerPanel != nullptr)
        dawcore::chatrail::openNew (*session);
}

void DawComponent::switchToSession (const juce::String& id)
{
    if (engineerPanel != nullptr)
        dawcore::chatrail::switchTo (*session, id);
}

void DawComponent::renameSession (const juce::String& id, const juce::String& title)
{
    dawcore::chatrail::renameOne (*session, id, title);
}

void DawComponent::deleteSession (const juce::String& id)
{
    dawcore::chatrail::removeOne (*session, id);
}

void DawComponent::chatTranscriptSave (bool force)
{
    saveChatHistory (force);
}

void DawComponent::chatSessionShown()
{
    loadSessionIntoFeed();
}

void DawComponent::chatSessionsChanged()
{
    pushSessions();
}

//==============================================================================
chatsessions::List DawComponent::allProjectSessions() const
{
    return dawcore::chatrail::projectSessions (*session);
}

std::pair<DawComponent::EditItemPtr, juce::String> DawComponent::foreignSession (const juce::String& id) const
{
    return dawcore::chatrail::foreignSession (*session, id);
}

juce::File DawComponent::brainDirForEdit (const juce::String& editId) const
{
    return dawcore::chatrail::brainFolderOfEdit (*session, editId, projectDir);
}

juce::var DawComponent::searchSessions (const juce::String& query)
{
    return dawcore::chatrail::search (*session, query, projectDir);
}
