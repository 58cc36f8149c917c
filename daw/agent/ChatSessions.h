#pragma once

#include "daw/snapshot/ChatSessionMeta.h"

/** The chat sessions of one brain folder: "chats/index.json" and one transcript per session
    ("chats/<id>.json"). Free functions without state of their own; message thread. */
namespace chatsessions
{
    using List = juce::Array<Meta, juce::DummyCriticalSection, 0>;

    /** The transcript of a session: brain/chats/<id>.json; for an empty id the older
        single transcript brain/chat-log.json. */
    juce::File file (const juce::File& brain, const juce::String& id);
    /** "s" and 1 to 23 decimal digits. */
    bool isValidId (const juce::String& id);
    /** The parsed transcript (a JSON array); void when missing, blank or not an array. */
    juce::var readTranscript (const juce::File& transcript);

    /** The session list of a brain folder (sessions whose transcript exists, in index
        order), with the active id set to a listed session. A folder without sessions gets
        a first one. Only with mayWrite does it create the chats folder, the first
        transcript and the index. */
    List load (const juce::File& brain, juce::String& activeId, bool mayWrite);
    /** Writes chats/index.json (creating chats/); false when it could not be written. */
    bool save (const juce::File& brain, const List& list, const juce::String& activeId);
    /** The index object: "active" and "sessions" ({"id", "title", "updated", "count"}). */
    juce::var toVar (const List& list, const juce::String& activeId);
}
