// The chat sessions of a session's project: those of the open edit and of its other edits,
// a session found in another edit, the search through their transcripts and a rename.
#include "daw/core/ChatRail.h"

#include "daw/core/Session.h"
#include "daw/core/project/EditDuplicate.h"

#include "engine/model/Edit.h"
#include "engine/model/projects/Project.h"

namespace te = tracktion::engine;

namespace chat_rail_detail
{
    juce::String openEditId (dawcore::Session& session)
    {
        auto* edit = session.edit();
        return edit != nullptr ? edit->getProjectItemID().toString() : juce::String();
    }

    /** The project's edits other than the open one; none without a library or an edit. */
    juce::Array<te::ProjectItem::Ptr> otherEdits (dawcore::Session& session)
    {
        juce::Array<te::ProjectItem::Ptr> edits;
        auto& library = session.library();

        if (library == nullptr || session.edit() == nullptr)
            return edits;

        const auto openId = openEditId (session);

        for (auto& item : library->getAllProjectItems())
            if (item != nullptr && item->isEdit() && item->getID().toString() != openId)
                edits.add (item);

        return edits;
    }
}

namespace dawcore::chatrail
{
chatsessions::Meta* sessionWithId (chatsessions::List& list, const juce::String& id)
{
    for (auto& meta : list)
        if (meta.id == id)
            return &meta;

    return nullptr;
}

chatsessions::List projectSessions (Session& session)
{
    auto all = session.chatRail().sessions;

    for (auto& item : chat_rail_detail::otherEdits (session))
    {
        for (auto meta : chatsessions::peek (editcopies::editBrainFolder (session.folder(), item)))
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

std::pair<te::ProjectItem::Ptr, juce::String> foreignSession (Session& session, const juce::String& id)
{
    for (auto& item : chat_rail_detail::otherEdits (session))
        for (const auto& meta : chatsessions::peek (editcopies::editBrainFolder (session.folder(), item)))
            if (meta.id == id)
                return { item, item->getName() };

    return {};
}

juce::File brainFolderOfEdit (Session& session, const juce::String& editId, const juce::File& openBrainFolder)
{
    if (auto& library = session.library(); library != nullptr)
        for (auto& item : library->getAllProjectItems())
            if (item != nullptr && item->isEdit() && item->getID().toString() == editId)
                return editcopies::editBrainFolder (session.folder(), item);

    return openBrainFolder;
}

juce::var search (Session& session, const juce::String& query, const juce::File& openBrainFolder)
{
    juce::Array<juce::var> answer;
    const auto q = query.trim();

    if (q.length() < 2)
        return answer;

    // Transcripts still being written are read as they will be.
    chatsessions::finishWrites();
    auto& cache = session.chatRail().searchCache;

    for (const auto& meta : projectSessions (session))
    {
        const auto folder = meta.editId.isEmpty() ? openBrainFolder : brainFolderOfEdit (session, meta.editId, openBrainFolder);
        const auto transcript = chatsessions::file (folder, meta.id);

        if (! transcript.existsAsFile())
            continue;

        // Words are read once per transcript change and reused for every later keystroke.
        auto& entry = cache[meta.id];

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

bool rename (Session& session, const juce::String& id, const juce::String& title)
{
    auto* meta = sessionWithId (session.chatRail().sessions, id);

    if (meta == nullptr)
        return false;

    meta->title = title.substring (0, 60);
    return true;
}
}
