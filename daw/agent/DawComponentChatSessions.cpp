// The chat sessions of the open edit on the window's side: writing the active transcript
// from the feed and the session rail's actions (new, switch, also to a session of another
// edit, rename, delete) with what the feed and the rail show of them; the list, its files,
// when a transcript is due and the project's sessions are the session's (daw/core/ChatRail.h).

#include "daw/window/DawComponent.h"

#include "daw/core/ChatRail.h"
#include "engine/model/projects/Project.h"

namespace te = tracktion::engine;

namespace chat_sessions_window_detail
{
    juce::String sessionBusyText()
    {
        return juce::String::fromUTF8 ("the engineer is still answering in this session \xe2\x80\x94 wait for it, or stop it, "
                                       "before switching");
    }
}

using namespace chat_sessions_window_detail;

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
    if (engineerPanel == nullptr)
        return;

    if (agentTurnBusy())
    {
        engineerPanel->statusLine (sessionBusyText(), false);
        return;
    }

    becomeProject ("a new conversation");
    saveChatHistory (true);
    dawcore::chatrail::startNew (*session, projectDir);
    loadSessionIntoFeed();
    dawcore::chatrail::saveList (*session, projectDir);
    pushSessions();
}

void DawComponent::switchToSession (const juce::String& id)
{
    if (engineerPanel == nullptr || id == chatSessionId)
        return;

    if (agentTurnBusy())
    {
        engineerPanel->statusLine (sessionBusyText(), false);
        return;
    }

    if (dawcore::chatrail::sessionWithId (chatSessions, id) != nullptr)
    {
        saveChatHistory (true);
    }
    else
    {
        const auto [item, name] = foreignSession (id);

        if (item == nullptr)
            return;

        saveChatHistory (true);
        const auto reply = openEditItem (item);

        if (! (bool) reply["ok"])
        {
            engineerPanel->statusLine (juce::String::fromUTF8 ("couldn't open that edit \xe2\x80\x94 ") + reply["error"].toString(),
                                       false);
            return;
        }

        // The edit opened with its own active session, which stays when it no longer lists this one.
        if (engineerPanel == nullptr || dawcore::chatrail::sessionWithId (chatSessions, id) == nullptr)
            return;
    }

    chatSessionId = id;
    loadSessionIntoFeed();
    dawcore::chatrail::saveList (*session, projectDir);
    pushSessions();
}

void DawComponent::renameSession (const juce::String& id, const juce::String& title)
{
    if (! dawcore::chatrail::rename (*session, id, title))
        return;

    dawcore::chatrail::saveList (*session, projectDir);
    pushSessions();
}

void DawComponent::deleteSession (const juce::String& id)
{
    // The last session of an edit stays.
    if (chatSessions.size() < 2)
        return;

    if (id == chatSessionId && agentTurnBusy())
    {
        if (engineerPanel != nullptr)
            engineerPanel->statusLine (sessionBusyText(), false);

        return;
    }

    if (dawcore::chatrail::remove (*session, id, projectDir))
        loadSessionIntoFeed();

    dawcore::chatrail::saveList (*session, projectDir);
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
