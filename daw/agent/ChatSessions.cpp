#include "daw/agent/ChatSessions.h"

#include "daw/app/WholeFile.h"

namespace chatsessions
{

juce::File file (const juce::File& brain, const juce::String& id)
{
    return id.isEmpty() ? brain.getChildFile ("chat-log.json")
                        : brain.getChildFile ("chats").getChildFile (id + ".json");
}

bool isValidId (const juce::String& id)
{
    return id.length() >= 2 && id.length() <= 24 && id[0] == 's'
        && id.substring (1).containsOnly ("0123456789");
}

juce::var readTranscript (const juce::File& transcript)
{
    if (! transcript.existsAsFile())
        return {};

    const auto parsed = juce::JSON::parse (transcript.loadFileAsString());
    return parsed.isArray() ? parsed : juce::var();
}

List load (const juce::File& brain, juce::String& activeId, bool mayWrite)
{
    List list;
    const auto index = juce::JSON::parse (brain.getChildFile ("chats").getChildFile ("index.json").loadFileAsString());

    if (auto* sessions = index["sessions"].getArray())
    {
        for (const auto& s : *sessions)
        {
            Meta meta;
            meta.id = s["id"].toString();

            if (! isValidId (meta.id) || ! file (brain, meta.id).existsAsFile())
                continue;

            meta.title = s["title"].toString();
            meta.updatedMs = (juce::int64) s["updated"];
            meta.turns = (int) s["count"];
            list.add (meta);
        }
    }

    activeId = index["active"].toString();

    if (list.isEmpty())
    {
        Meta first;
        first.updatedMs = juce::Time::currentTimeMillis();
        first.id = "s" + juce::String (first.updatedMs);
        list.add (first);

        if (mayWrite)
        {
            brain.getChildFile ("chats").createDirectory();
            wholefile::write (file (brain, first.id), "[]", "\n");
        }
    }

    bool activeListed = false;

    for (const auto& meta : list)
        activeListed = activeListed || meta.id == activeId;

    if (! activeListed)
        activeId = list.getReference (0).id;

    if (mayWrite)
        save (brain, list, activeId);

    return list;
}

bool save (const juce::File& brain, const List& list, const juce::String& activeId)
{
    const auto folder = brain.getChildFile ("chats");

    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    return wholefile::write (folder.getChildFile ("index.json"), juce::JSON::toString (toVar (list, activeId), false, 15), "\n");
}

juce::var toVar (const List& list, const juce::String& activeId)
{
    juce::Array<juce::var> sessions;

    for (const auto& meta : list)
    {
        auto* s = new juce::DynamicObject();
        s->setProperty ("id", meta.id);
        s->setProperty ("title", meta.title);
        s->setProperty ("updated", meta.updatedMs);
        s->setProperty ("count", meta.turns);
        sessions.add (juce::var (s));
    }

    auto* index = new juce::DynamicObject();
    index->setProperty ("active", activeId);
    index->setProperty ("sessions", sessions);
    return juce::var (index);
}

}
