#pragma once

#include "daw/app/WholeFile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** The chat sessions of one brain folder: "chats/index.json" and one transcript per session
    ("chats/<id>.json"). Free functions on the message thread; their only state is the queue
    of writes made later (writeLater, saveLater), which every other function waits for first,
    so that it reads and writes what the queued writes leave. */
namespace chatsessions
{
    /** One chat session of an edit. */
    struct Meta
    {
        juce::String id, title;
        /** When the transcript was last saved, the session made or its spending grew
            (milliseconds since 1970; for a session rebuilt from its file, the file's time). */
        juce::int64 updated = 0;
        /** The number of user messages in the transcript. */
        int count = 0;
        /** US dollars the brain reported as spent in the session ("spend_usd"). */
        double spendUsd = 0.0;
        /** Empty for a session of the open edit; else the other edit's project item id
            ("edit_id") and its name ("edit_name"). */
        juce::String editId, editName;
    };

    /** One search match: the session and the passage around the match. */
    struct SearchHit
    {
        juce::String id, snippet;
    };

    using List = juce::Array<Meta, juce::DummyCriticalSection, 0>;

    /** The transcript of a session: brain/chats/<id>.json; for an empty id the older
        single transcript brain/chat-log.json. */
    juce::File file (const juce::File& brain, const juce::String& id);
    /** "s" and 1 to 23 decimal digits. */
    bool isValidId (const juce::String& id);
    /** A new session id: "s" and the milliseconds since 1970, raised by one while a listed
        session has that id or its transcript file exists. */
    juce::String newId (const juce::File& brain, const List& list);
    /** The parsed transcript (a JSON array); void when missing, blank or not an array. A
        text that is not blank and not an array is first copied to "<id>.corrupt.json". */
    juce::var readTranscript (const juce::File& transcript);

    /** The session list of a brain folder (sessions whose transcript exists, in index
        order), with the active id set to a listed session. A folder without sessions gets
        a first one. Only with mayWrite does it back up a broken index, move the older
        single transcript, create the chats folder, the first transcript and the index. */
    List load (const juce::File& brain, juce::String& activeId, bool mayWrite);
    /** The session list of another edit's brain folder; writes nothing, makes no session. */
    List peek (const juce::File& brain);
    /** The sessions rebuilt from the transcript files alone, the newest file first. */
    List scanTranscripts (const juce::File& brain);
    /** Writes chats/index.json (creating chats/); false when it could not be written. */
    bool save (const juce::File& brain, const List& list, const juce::String& activeId);
    /** Queues the whole-file write of a transcript's bytes (the pieces one after another,
        which nothing may change any more) on the store's writing thread and answers at once. Writes run one after another in the order they were queued; a write
        still waiting when a newer one for the same file arrives is dropped for it. When the
        write fails, `failed` (if given) is set. */
    void writeLater (const juce::File& transcript, wholefile::Pieces pieces,
                     std::shared_ptr<std::atomic<bool>> failed = {});
    /** save, queued after the writes already asked for. */
    void saveLater (const juce::File& brain, const List& list, const juce::String& activeId);
    /** Waits until every queued write has been made (or has failed). */
    void finishWrites();

    /** Writes "[]" for every listed session without a transcript, then the index. */
    bool persistNew (const juce::File& brain, const List& list, const juce::String& activeId);
    /** The index object: "active" and "sessions" ({"id", "title", "updated", "count",
        "spend_usd" when above 0, "edit_id" and "edit_name" for another edit's}). */
    juce::var toVar (const List& list, const juce::String& activeId);

    /** The number of user entries and the first non-empty user text of a transcript. */
    void statsFrom (const juce::var& transcript, int& count, juce::String& brief);
    /** A session title from the first message: its first six words, at most 42 characters. */
    juce::String titleFromBrief (const juce::String& brief);
    /** The searchable text of a transcript file. */
    juce::String transcriptWords (const juce::File& transcript);
    /** Whether the query (2 characters or more once trimmed) occurs in the words, ignoring
        case; fills the hit with the id and a snippet around the match. */
    bool searchTranscript (const juce::String& words, const juce::String& query, const juce::String& id, SearchHit& hit);
    /** searchTranscript with the words' lower-case form made once beforehand (for a search
        repeated at every keystroke): the same answer, found with a plain byte search. */
    bool searchTranscriptLowered (const juce::String& words, const juce::String& loweredWords, const juce::String& query,
                                  const juce::String& id, SearchHit& hit);
}
