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
    };

    /** The chat sessions of a session's project: the open edit's and those of its other
        edits (in their brain folders, through the project's library). Message thread. */
    namespace chatrail
    {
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
    }
}
