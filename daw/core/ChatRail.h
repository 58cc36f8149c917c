#pragma once

#include "daw/agent/ChatSessions.h"

#include "engine/model/projects/ProjectItem.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <memory>
#include <utility>

namespace dawcore
{
    class Session;

    /** The user's chat sessions with the engineer in the open edit (Session::chatRail()): the
        list, whether the active transcript was written since it was loaded, the flag the
        store's writing thread raises when a queued write failed, and the search words read
        of each transcript. The active session's id is the turn inputs' `chatSessionId`.
        Message thread, but for `writeFailed`. */
    struct ChatRail
    {
        /** The chat sessions of the open edit. */
        chatsessions::List sessions;
        /** The active transcript was written since it was loaded. */
        bool writtenSinceLoad = false;
        /** Set by the store's writing thread when a queued transcript write failed; the next
            save takes it as a reason to write again. */
        std::shared_ptr<std::atomic<bool>> writeFailed = std::make_shared<std::atomic<bool>> (false);

        /** A transcript's search words: its modification time, its words and their lower-case form. */
        struct SearchWords
        {
            juce::int64 modified = 0;
            juce::String words, lowered;
        };
        /** By session id. */
        std::map<juce::String, SearchWords> searchCache;

        /** The pictures that went with each recent message (their absolute paths), by its text. */
        std::map<juce::String, juce::StringArray> picturesByMessage;
    };

    /** The chat sessions of a session's project: the open edit's and those of its other
        edits (in their brain folders, through the project's library). Message thread. */
    namespace chatrail
    {
        /** Reads the open edit's chat sessions from its brain folder (chatsessions::load: a
            folder without any gets a first one; written only when the project is no scratch
            folder) and makes a listed one the active one (the turn inputs' `chatSessionId`,
            which a chat turn sends as its `session_id`). Session::open and its switch to
            another edit read them; the session window's `ensureSessions` forwards here. */
        void load (Session&, const juce::File& brainFolder);

        /** The sessions that lived only in memory while the project was a scratch folder get
            their files: an empty transcript each, then the list (Session::becomeProject). */
        void persist (Session&, const juce::File& brainFolder);

        /** The listed session of that id; null when none. */
        chatsessions::Meta* sessionWithId (chatsessions::List&, const juce::String& id);

        /** The open edit's sessions, then those of the project's other edits (each with its
            edit's id and name; an empty, untitled one left out). */
        chatsessions::List projectSessions (Session&);

        /** The other edit that lists the session of that id, with its name; none when no other
            edit does. */
        std::pair<tracktion::engine::ProjectItem::Ptr, juce::String> foreignSession (Session&, const juce::String& id);

        /** The brain folder of the project's edit of that id; `openBrainFolder` (the open
            edit's) when the library knows none. */
        juce::File brainFolderOfEdit (Session&, const juce::String& editId, const juce::File& openBrainFolder);

        /** The sessions whose transcript holds the query (two characters at least), in list
            order: {"id", "snippet"} each. A transcript's words are read again only when the
            file changed. */
        juce::var search (Session&, const juce::String& query, const juce::File& openBrainFolder);

        /** Renames the listed session (to 60 characters at most); false when none has that id. */
        bool rename (Session&, const juce::String& id, const juce::String& title);

        /** Writes the list and the active session's id into the brain folder, unless the
            project is a scratch folder. */
        void saveList (Session&, const juce::File& brainFolder);

        /** A new, empty session made the active one at the top of the list, its empty
            transcript written; answers its id. The list is not written here. */
        juce::String startNew (Session&, const juce::File& brainFolder);

        /** Deletes the listed session's transcript and takes it out of the list, unless it is
            the last one (which stays). When the active session is gone, the first one left
            becomes active: true then, so that its transcript is shown. The list is not
            written here. */
        bool remove (Session&, const juce::String& id, const juce::File& brainFolder);

        /** Books a turn's spend on the active session (its spend and its time) and writes the
            list as saveList does; false when the cost is none or no session is active. */
        bool bookSpend (Session&, double costUsd, const juce::File& brainFolder);

        /** Whether the active transcript is to be written now: it changed since the last
            write (`changed`) or a queued write failed, or the save is forced and this session
            wrote the transcript since it was loaded (one only loaded is never rewritten).
            When due, it counts as written since it was loaded. */
        bool transcriptDue (Session&, bool forced, bool changed);

        /** The active transcript was handed to the writer: its session's user entries
            (`userEntries`) and time noted, its title taken from the first user text when it
            has none, and the list queued to be written after the transcript. */
        void noteTranscriptWritten (Session&, int userEntries, const juce::String& firstUserText,
                                    const juce::File& brainFolder);

        /** Waits for the queued writes; true when one of them failed (it is tried again at
            the next save). */
        bool finishWrites (Session&);

        /** The active transcript is about to be loaded: the queued writes finished, nothing
            written since loading nor failed; answers the transcript's file. */
        juce::File beginLoad (Session&, const juce::File& brainFolder);

        /** Remembers the pictures that went with the message; past eight messages the text
            that sorts first goes. */
        void rememberPictures (Session&, const juce::String& message, const juce::StringArray& paths);

        /** The pictures that went with the message that still exist. */
        juce::StringArray picturesSentWith (Session&, const juce::String& message);

        // The rail's operations as the user asks them (the Engineer panel's session rail).
        // What shows the chat writes its transcript (SessionHost::chatTranscriptSave), shows
        // the active session's (chatSessionShown) and the list again (chatSessionsChanged).

        /** The line of a switch, a new session or a deletion of the active one refused while
            the engineer works (said as the host's chat refusal). */
        juce::String busyText();

        /** The folder the open edit's chats are in: the host's, else the project's. */
        juce::File chatFolder (Session&);

        /** A new conversation: refused while the engineer works; else a scratch folder
            becomes a project, the shown transcript is written (forced), a new session becomes
            the active one (`startNew`) and is shown, and the list is written and shown. */
        bool openNew (Session&);

        /** Makes the session of that id the active one: nothing for the active one; refused
            while the engineer works; the shown transcript written (forced) first. A session
            of another edit of the project opens that edit first (Session::openEditItem; its
            refusal said as "couldn't open that edit — …"), and stays unswitched when that
            edit no longer lists it. Then it is shown and the list written and shown. False
            when nothing switched. */
        bool switchTo (Session&, const juce::String& id);

        /** Renames the session (`rename`) and writes and shows the list; false when none has that id. */
        bool renameOne (Session&, const juce::String& id, const juce::String& title);

        /** Deletes the session (`remove`): never the last one; the active one refused while the
            engineer works; the next active one shown when the active one went; the list
            written and shown. False when it was refused. */
        bool removeOne (Session&, const juce::String& id);
    }
}
