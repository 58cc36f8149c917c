// The chat sessions of the open edit: writing the active transcript, the session rail's
// actions (new, switch, also to a session of another edit, rename, delete, search) and the
// list of the whole project's sessions.

#include "daw/window/DawComponent.h"

#include "daw/app/WholeFile.h"
#include "engine/model/projects/Project.h"

namespace te = tracktion::engine;

namespace chat_sessions_window_detail
{
    juce::String sessionBusyText()
    {
        return juce::String::fromUTF8 ("the engineer is still answering in this session \xe2\x80\x94 wait for it, or stop it, "
                                       "before switching");
    }

    chatsessions::Meta* sessionWithId (chatsessions::List& list, const juce::String& id)
    {
        for (auto& meta : list)
            if (meta.id == id)
                return &meta;

        return nullptr;
    }
}

using namespace chat_sessions_window_detail;

//==============================================================================
void DawComponent::saveChatHistory (bool force)
{
    if (engineerPanel == nullptr || isScratch())
        return;

    auto& panel = *engineerPanel;
    // A write that failed is tried again at the next save.
    const bool dirty = std::exchange (panel.historyDirty, false) || chatWriteFailed->exchange (false);

    if (! force && ! dirty)
        return;

    // A forced save rewrites a transcript this window wrote since it was loaded, never one
    // that was only loaded.
    if (force && ! dirty && ! chatWrittenSinceLoad)
        return;

    chatWrittenSinceLoad = true;

    // The saved head is handed over as it is, not copied: only the feed's entries are written here.
    chatsessions::writeLater (chatsessions::file (projectDir, chatSessionId), panel.historyPieces(), chatWriteFailed);

    auto* meta = sessionWithId (chatSessions, chatSessionId);

    if (meta == nullptr)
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

    meta->count = count;
    meta->updated = juce::Time::currentTimeMillis();

    if (meta->title.isEmpty() && brief.isNotEmpty())
        meta->title = chatsessions::titleFromBrief (brief);

    chatsessions::saveLater (projectDir, chatSessions, chatSessionId);
    pushSessions();
}

void DawComponent::finishChatWrites()
{
    chatsessions::finishWrites();

    if (chatWriteFailed->exchange (false) && engineerPanel != nullptr)
        engineerPanel->historyDirty = true;
}

void DawComponent::loadSessionIntoFeed()
{
    if (engineerPanel == nullptr)
        return;

    chatWrittenSinceLoad = false;
    engineerPanel->clearFeed();
    chatsessions::finishWrites();
    chatWriteFailed->store (false);

    if (const auto transcript = chatsessions::file (projectDir, chatSessionId); transcript.existsAsFile())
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

    chatsessions::Meta meta;
    meta.id = chatsessions::newId (projectDir, chatSessions);
    meta.updated = juce::Time::currentTimeMillis();
    chatSessions.insert (0, meta);
    chatSessionId = meta.id;

    wholefile::write (chatsessions::file (projectDir, meta.id), "[]", "\n");
    loadSessionIntoFeed();

    if (! isScratch())
        chatsessions::save (projectDir, chatSessions, chatSessionId);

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

    if (sessionWithId (chatSessions, id) != nullptr)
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
        if (engineerPanel == nullptr || sessionWithId (chatSessions, id) == nullptr)
            return;
    }

    chatSessionId = id;
    loadSessionIntoFeed();

    if (! isScratch())
        chatsessions::save (projectDir, chatSessions, chatSessionId);

    pushSessions();
}

void DawComponent::renameSession (const juce::String& id, const juce::String& title)
{
    auto* meta = sessionWithId (chatSessions, id);

    if (meta == nullptr)
        return;

    meta->title = title.substring (0, 60);

    if (! isScratch())
        chatsessions::save (projectDir, chatSessions, chatSessionId);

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

    for (int i = 0; i < chatSessions.size(); ++i)
    {
        if (chatSessions.getReference (i).id == id)
        {
            chatsessions::finishWrites();
            chatsessions::file (projectDir, id).deleteFile();
            chatSessions.remove (i);
            break;
        }
    }

    if (sessionWithId (chatSessions, chatSessionId) == nullptr)
    {
        chatSessionId = chatSessions.getReference (0).id;
        loadSessionIntoFeed();
    }

    if (! isScratch())
        chatsessions::save (projectDir, chatSessions, chatSessionId);

    pushSessions();
}

//==============================================================================
chatsessions::List DawComponent::allProjectSessions() const
{
    auto all = chatSessions;

    if (library == nullptr || edit == nullptr)
        return all;

    const auto openId = edit->getProjectItemID().toString();

    for (auto& item : library->getAllProjectItems())
    {
        if (item == nullptr || ! item->isEdit() || item->getID().toString() == openId)
            continue;

        for (auto meta : chatsessions::peek (editBrainDir (item)))
        {
            // An empty, untitled session of another edit is not worth a row.
            if (meta.count == 0 && meta.title.isEmpty())
                continue;

            meta.editId = item->getID().toString();
            meta.editName = item->getName();
            all.add (meta);
        }
    }

    return all;
}

std::pair<DawComponent::EditItemPtr, juce::String> DawComponent::foreignSession (const juce::String& id) const
{
    if (library == nullptr || edit == nullptr)
        return {};

    const auto openId = edit->getProjectItemID().toString();

    for (auto& item : library->getAllProjectItems())
    {
        if (item == nullptr || ! item->isEdit() || item->getID().toString() == openId)
            continue;

        for (const auto& meta : chatsessions::peek (editBrainDir (item)))
            if (meta.id == id)
                return { item, item->getName() };
    }

    return {};
}

juce::File DawComponent::brainDirForEdit (const juce::String& editId) const
{
    if (library != nullptr)
        for (auto& item : library->getAllProjectItems())
            if (item != nullptr && item->isEdit() && item->getID().toString() == editId)
                return editBrainDir (item);

    return projectDir;
}

juce::var DawComponent::searchSessions (const juce::String& query)
{
    juce::Array<juce::var> answer;
    const auto q = query.trim();

    if (q.length() < 2)
        return answer;

    // Transcripts still being written are read as they will be.
    chatsessions::finishWrites();

    for (const auto& meta : allProjectSessions())
    {
        const auto folder = meta.editId.isEmpty() ? projectDir : brainDirForEdit (meta.editId);
        const auto transcript = chatsessions::file (folder, meta.id);

        if (! transcript.existsAsFile())
            continue;

        // Words are read once per transcript change and reused for every later keystroke.
        auto& entry = sessionSearchCache[meta.id];

        if (const auto modified = transcript.getLastModificationTime().toMilliseconds(); modified != entry.modified)
        {
            entry.modified = modified;
            entry.words = chatsessions::transcriptWords (transcript);
            entry.lowered = entry.words.toLowerCase();
        }

        if (chatsessions::SearchHit hit; chatsessions::searchTranscriptLowered (entry.words, entry.lowered, q, meta.id, hit))
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("id", hit.id);
            o->setProperty ("snippet", hit.snippet);
            answer.add (juce::var (o));
        }
    }

    return answer;
}
