// The chat sessions of a session's project: those of the open edit and of its other edits,
// a session found in another edit, the search through their transcripts, a rename, a new
// session and a deleted one, the spend a turn books, when the active transcript is written,
// and the pictures recent messages carried.
#include "daw/core/ChatRail.h"

#include "daw/app/WholeFile.h"
#include "daw/core/RemoteGuards.h"
#include "daw/core/Session.h"
#include "daw/core/project/EditDuplicate.h"

#include "engine/model/Edit.h"
#include "engine/model/projects/Project.h"

namespace te = tracktion::engine;

namespace chat_rail_detail
{
    // An empty string stands for "no edit open". The id is kept as text because library items are
    // compared with it in that form.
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

        // Worked out after the checks above, so it is the id of a real open edit and the
        // comparison below leaves out exactly that item.
        const auto openId = openEditId (session);

        for (auto& item : library->getAllProjectItems())
            if (item != nullptr && item->isEdit() && item->getID().toString() != openId)
                edits.add (item);

        return edits;
    }
}

namespace dawcore::chatrail
{
void load (Session& session, const juce::File& brainFolder)
{
    session.chatRail().sessions = chatsessions::load (brainFolder, session.turnInputs().chatSessionId, ! session.isScratch());
}

void persist (Session& session, const juce::File& brainFolder)
{
    chatsessions::persistNew (brainFolder, session.chatRail().sessions, session.turnInputs().chatSessionId);
}

// The pointer leads into the list's own storage, so an insert into the list or a removal from it
// can leave it dangling. Use it before the list changes, and look it up again afterwards.
chatsessions::Meta* sessionWithId (chatsessions::List& list, const juce::String& id)
{
    for (auto& meta : list)
        if (meta.id == id)
            return &meta;

    return nullptr;
}

chatsessions::List projectSessions (Session& session)
{
    // A copy on purpose: the rows of other edits are added to it, and adding them to the rail's
    // own list would make the next saveList write them into the open edit's folder.
    auto all = session.chatRail().sessions;

    for (auto& item : chat_rail_detail::otherEdits (session))
    {
        for (auto meta : chatsessions::peek (editcopies::editBrainFolder (session.folder(), item)))
        {
            // An empty, untitled session of another edit is not worth a row.
            if (meta.count == 0 && meta.title.isEmpty())
                continue;

            // Set only on rows of other edits. An empty `editId` marks a row of the open edit,
            // which is how search picks the folder.
            meta.editId = item->getID().toString();
            meta.editName = item->getName();
            all.add (meta);
        }
    }

    return all;
}

// The edits are tried in library order and the first that lists the id wins. Without a match the
// pair holds a null item, which switchTo tests for.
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
    // Goes through the whole library, the open edit's item included, unlike otherEdits. An id that
    // matches nothing ends at the fallback below.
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

    // The length counts after trimming: " a " becomes "a", one character, and answers an empty
    // list without touching a file.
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

        // An entry just made by the lookup has `modified` 0, which differs from the file's time,
        // so the first visit reads the transcript. While the time stays equal, later searches skip
        // both the read and the lower-casing.
        if (const auto modified = transcript.getLastModificationTime().toMilliseconds(); modified != entry.modified)
        {
            entry.modified = modified;
            entry.words = chatsessions::transcriptWords (transcript);
            entry.lowered = entry.words.toLowerCase();
        }

        if (chatsessions::SearchHit hit; chatsessions::searchTranscriptLowered (entry.words, entry.lowered, q, meta.id, hit))
        {
            // The juce::var made from the raw pointer below takes shared ownership of the object,
            // so nothing here deletes it.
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

    // A title of 75 characters keeps its first 60. An empty one is accepted, and
    // noteTranscriptWritten then fills it from the first user text at the next write.
    meta->title = title.substring (0, 60);
    return true;
}

void saveList (Session& session, const juce::File& brainFolder)
{
    if (! session.isScratch())
        chatsessions::save (brainFolder, session.chatRail().sessions, session.turnInputs().chatSessionId);
}

juce::String startNew (Session& session, const juce::File& brainFolder)
{
    auto& rail = session.chatRail();
    chatsessions::Meta meta;
    meta.id = chatsessions::newId (brainFolder, rail.sessions);
    meta.updated = juce::Time::currentTimeMillis();
    rail.sessions.insert (0, meta);
    session.turnInputs().chatSessionId = meta.id;

    // An empty JSON array, so that the new session has a transcript file before anything is said
    // in it.
    wholefile::write (chatsessions::file (brainFolder, meta.id), "[]", "\n");
    return meta.id;
}

bool remove (Session& session, const juce::String& id, const juce::File& brainFolder)
{
    auto& sessions = session.chatRail().sessions;
    auto& active = session.turnInputs().chatSessionId;

    // The last session of an edit stays.
    if (sessions.size() < 2)
        return false;

    // An id that is not listed falls through the loop with no file deleted. The loop stops at the
    // match, since the removal shifts the later indices.
    for (int i = 0; i < sessions.size(); ++i)
    {
        if (sessions.getReference (i).id == id)
        {
            // A write still queued for this transcript could otherwise create the file again after
            // it was deleted.
            chatsessions::finishWrites();
            chatsessions::file (brainFolder, id).deleteFile();
            sessions.remove (i);
            break;
        }
    }

    if (sessionWithId (sessions, active) != nullptr)
        return false;

    // At least two sessions were listed on entry and at most one was removed, so index 0 exists.
    // With A, B, C listed and B active, removing B makes A active and answers true; removing C
    // leaves B active and answers false.
    active = sessions.getReference (0).id;
    return true;
}

bool bookSpend (Session& session, double costUsd, const juce::File& brainFolder)
{
    if (costUsd <= 0.0)
        return false;

    auto* meta = sessionWithId (session.chatRail().sessions, session.turnInputs().chatSessionId);

    if (meta == nullptr)
        return false;

    meta->spendUsd += costUsd;
    meta->updated = juce::Time::currentTimeMillis();
    saveList (session, brainFolder);
    return true;
}

// More than a question: asking can clear the failure flag and a true answer sets
// `writtenSinceLoad`, so ask once per save and write when told to. Right after beginLoad, a forced
// save with no change answers false; once a changed save has been due, a forced one answers true.
bool transcriptDue (Session& session, bool forced, bool changed)
{
    auto& rail = session.chatRail();
    // A write that failed is tried again at the next save.
    const bool dirty = changed || rail.writeFailed->exchange (false);

    if (! forced && ! dirty)
        return false;

    // A forced save rewrites a transcript written since it was loaded, never one that was only loaded.
    if (forced && ! dirty && ! rail.writtenSinceLoad)
        return false;

    rail.writtenSinceLoad = true;
    return true;
}

void noteTranscriptWritten (Session& session, int userEntries, const juce::String& firstUserText, const juce::File& brainFolder)
{
    auto& rail = session.chatRail();
    const auto& active = session.turnInputs().chatSessionId;
    auto* meta = sessionWithId (rail.sessions, active);

    if (meta == nullptr)
        return;

    // A count above zero also keeps an untitled session visible in projectSessions when another
    // edit is open.
    meta->count = userEntries;
    meta->updated = juce::Time::currentTimeMillis();

    if (meta->title.isEmpty() && firstUserText.isNotEmpty())
        meta->title = chatsessions::titleFromBrief (firstUserText);

    chatsessions::saveLater (brainFolder, rail.sessions, active);
}

bool finishWrites (Session& session)
{
    // The wait comes first, because a queued write can raise the flag until it has ended.
    chatsessions::finishWrites();
    return session.chatRail().writeFailed->exchange (false);
}

// `chatSessionId` must already name the session to load. The flag is lowered only after the wait;
// otherwise a late failure of the previous transcript would make the freshly loaded one count as
// dirty.
juce::File beginLoad (Session& session, const juce::File& brainFolder)
{
    auto& rail = session.chatRail();
    rail.writtenSinceLoad = false;
    chatsessions::finishWrites();
    rail.writeFailed->store (false);
    return chatsessions::file (brainFolder, session.turnInputs().chatSessionId);
}

void rememberPictures (Session& session, const juce::String& message, const juce::StringArray& paths)
{
    auto& byMessage = session.chatRail().picturesByMessage;
    byMessage[message] = paths;

    // Each call adds at most one entry, so one erase brings nine back to eight. A message with the
    // same text replaces its earlier paths and adds none.
    if (byMessage.size() > 8)
        byMessage.erase (byMessage.begin());
}

juce::StringArray picturesSentWith (Session& session, const juce::String& message)
{
    const auto& byMessage = session.chatRail().picturesByMessage;
    juce::StringArray still;

    // The absolute-path test comes before the juce::File is built, since that constructor expects
    // an absolute path.
    if (const auto found = byMessage.find (message); found != byMessage.end())
        for (const auto& path : found->second)
            if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
                still.add (path);

    return still;
}

//==============================================================================
juce::String busyText()
{
    // The escaped bytes are a long dash in UTF-8, so the text has to go through fromUTF8; a plain
    // juce::String literal is taken as ASCII.
    return juce::String::fromUTF8 ("the engineer is still answering in this session \xe2\x80\x94 wait for it, or stop it, "
                                   "before switching");
}

juce::File chatFolder (Session& session)
{
    const auto shown = session.host().chatFolder();
    return shown != juce::File() ? shown : session.folder();
}

/** Refused while the engineer works (said as the host's chat refusal). */
static bool refusedWhileBusy (Session& session)
{
    if (! remoteguards::engineerAtWork (session))
        return false;

    session.host().chatRefused (busyText(), false, false);
    return true;
}

/** The list written and shown again. */
static void listChanged (Session& session)
{
    saveList (session, chatFolder (session));
    session.host().chatSessionsChanged();
}

bool openNew (Session& session)
{
    if (refusedWhileBusy (session))
        return false;

    // Done first because saveList writes nothing for a scratch folder, and because the chat folder
    // is asked for again below, once the project is in place.
    session.becomeProject ("a new conversation");
    // Must come before startNew, while `chatSessionId` still names the transcript on screen.
    session.host().chatTranscriptSave (true);
    startNew (session, chatFolder (session));
    session.host().chatSessionShown();
    listChanged (session);
    return true;
}

bool switchTo (Session& session, const juce::String& id)
{
    auto& active = session.turnInputs().chatSessionId;

    // Tested before the busy check, so picking the session already shown says no refusal.
    if (id == active)
        return false;

    if (refusedWhileBusy (session))
        return false;

    if (sessionWithId (session.chatRail().sessions, id) != nullptr)
    {
        session.host().chatTranscriptSave (true);
    }
    else
    {
        const auto [item, name] = foreignSession (session, id);

        if (item == nullptr)
            return false;

        // Opening the other edit changes the open edit and its active session, so the shown
        // transcript is written before that. An unknown id has already returned, with nothing
        // saved or opened.
        session.host().chatTranscriptSave (true);
        const auto reply = session.openEditItem (item);

        // A reply without an "ok" property reads as false and is treated as a refusal.
        if (! (bool) reply["ok"])
        {
            session.host().chatRefused (juce::String::fromUTF8 ("couldn't open that edit \xe2\x80\x94 ") + reply["error"].toString(),
                                        false, false);
            return false;
        }

        // The edit opened with its own active session, which stays when it no longer lists this one.
        if (sessionWithId (session.chatRail().sessions, id) == nullptr)
            return false;
    }

    // Both ways in have made sure that the open edit's list holds `id`, which keeps the active id
    // a listed one.
    active = id;
    session.host().chatSessionShown();
    listChanged (session);
    return true;
}

bool renameOne (Session& session, const juce::String& id, const juce::String& title)
{
    if (! rename (session, id, title))
        return false;

    listChanged (session);
    return true;
}

bool removeOne (Session& session, const juce::String& id)
{
    // The last session of an edit stays.
    if (session.chatRail().sessions.size() < 2)
        return false;

    // Only deleting the active session waits for the engineer; another session can be deleted
    // during a turn.
    if (id == session.turnInputs().chatSessionId && refusedWhileBusy (session))
        return false;

    // True means that another session became active, so the host has to show its transcript. False
    // leaves the shown one alone, and only the list is refreshed.
    if (remove (session, id, chatFolder (session)))
        session.host().chatSessionShown();

    listChanged (session);
    return true;
}
}
