#include "daw/agent/ChatSessions.h"

#include "daw/app/WholeFile.h"

#include <string.h>

namespace chatsessions
{

namespace
{
    juce::File chatsFolder (const juce::File& brain)   { return brain.getChildFile ("chats"); }
    juce::File indexFile (const juce::File& brain)     { return chatsFolder (brain).getChildFile ("index.json"); }

    /** The sessions of an index that are valid and have their transcript (steps 1 and 2 of a load). */
    List listedSessions (const juce::File& brain, const juce::var& index)
    {
        List list;

        if (auto* sessions = index["sessions"].getArray())
        {
            for (const auto& s : *sessions)
            {
                Meta meta;
                meta.id = s["id"].toString();

                if (! isValidId (meta.id) || ! file (brain, meta.id).existsAsFile())
                    continue;

                meta.title = s["title"].toString();
                meta.updated = (juce::int64) s["updated"];
                meta.count = (int) s["count"];
                meta.spendUsd = (double) s["spend_usd"];
                list.add (meta);
            }
        }

        return list;
    }

    bool listed (const List& list, const juce::String& id)
    {
        for (const auto& meta : list)
            if (meta.id == id)
                return true;

        return false;
    }
}

juce::File file (const juce::File& brain, const juce::String& id)
{
    return id.isEmpty() ? brain.getChildFile ("chat-log.json")
                        : chatsFolder (brain).getChildFile (id + ".json");
}

bool isValidId (const juce::String& id)
{
    return id.length() >= 2 && id.length() <= 24 && id[0] == 's'
        && id.substring (1).containsOnly ("0123456789");
}

juce::String newId (const juce::File& brain, const List& list)
{
    // Two sessions made within one millisecond get neighbouring ids, never the same one.
    for (auto ms = juce::Time::currentTimeMillis();; ++ms)
        if (const auto id = "s" + juce::String (ms); ! listed (list, id) && ! file (brain, id).exists())
            return id;
}

juce::var readTranscript (const juce::File& transcript)
{
    if (! transcript.existsAsFile())
        return {};

    const auto text = transcript.loadFileAsString();

    if (text.trim().isEmpty())
        return {};

    const auto parsed = juce::JSON::parse (text);

    if (parsed.isArray())
        return parsed;

    // Kept aside before the next save replaces it.
    transcript.copyFileTo (transcript.getSiblingFile (transcript.getFileNameWithoutExtension() + ".corrupt.json"));
    return {};
}

List load (const juce::File& brain, juce::String& activeId, bool mayWrite)
{
    const auto index = indexFile (brain);
    const auto parsed = juce::JSON::parse (index.loadFileAsString());
    auto list = listedSessions (brain, parsed);
    activeId = parsed["active"].toString();

    if (list.isEmpty() && index.existsAsFile())
    {
        if (mayWrite)
            index.copyFileTo (index.withFileExtension ("json.bak"));

        list = scanTranscripts (brain);
    }

    if (list.isEmpty())
    {
        Meta first;
        first.updated = juce::Time::currentTimeMillis();
        first.id = newId (brain, list);

        if (mayWrite)
        {
            chatsFolder (brain).createDirectory();

            if (const auto legacy = file (brain, {}); legacy.existsAsFile())
            {
                if (legacy.moveFileTo (file (brain, first.id)))
                {
                    juce::String brief;
                    statsFrom (juce::JSON::parse (file (brain, first.id).loadFileAsString()), first.count, brief);
                    first.title = titleFromBrief (brief);
                }
            }
            else
            {
                wholefile::write (file (brain, first.id), "[]", "\n");
            }
        }

        list.add (first);
    }

    if (! listed (list, activeId))
        activeId = list.getReference (0).id;

    if (mayWrite)
        save (brain, list, activeId);

    return list;
}

List peek (const juce::File& brain)
{
    const auto index = indexFile (brain);
    auto list = listedSessions (brain, juce::JSON::parse (index.loadFileAsString()));

    if (list.isEmpty() && index.existsAsFile())
        list = scanTranscripts (brain);

    return list;
}

List scanTranscripts (const juce::File& brain)
{
    List list;

    for (const auto& entry : juce::RangedDirectoryIterator (chatsFolder (brain), false, "s*.json", juce::File::findFiles))
    {
        const auto f = entry.getFile();
        Meta meta;
        meta.id = f.getFileNameWithoutExtension();

        if (! isValidId (meta.id))
            continue;

        juce::String brief;
        statsFrom (juce::JSON::parse (f.loadFileAsString()), meta.count, brief);
        meta.title = titleFromBrief (brief);
        meta.updated = f.getLastModificationTime().toMilliseconds();
        list.add (meta);
    }

    std::sort (list.begin(), list.end(), [] (const Meta& a, const Meta& b) { return a.updated > b.updated; });
    return list;
}

bool save (const juce::File& brain, const List& list, const juce::String& activeId)
{
    const auto folder = chatsFolder (brain);

    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    return wholefile::write (indexFile (brain), juce::JSON::toString (toVar (list, activeId), false, 15), "\n");
}

bool persistNew (const juce::File& brain, const List& list, const juce::String& activeId)
{
    chatsFolder (brain).createDirectory();

    for (const auto& meta : list)
        if (const auto transcript = file (brain, meta.id); ! transcript.exists())
            wholefile::write (transcript, "[]", "\n");

    return save (brain, list, activeId);
}

juce::var toVar (const List& list, const juce::String& activeId)
{
    juce::Array<juce::var> sessions;

    for (const auto& meta : list)
    {
        auto* s = new juce::DynamicObject();
        s->setProperty ("id", meta.id);
        s->setProperty ("title", meta.title);
        s->setProperty ("updated", meta.updated);
        s->setProperty ("count", meta.count);

        if (meta.spendUsd > 0.0)
            s->setProperty ("spend_usd", meta.spendUsd);

        if (meta.editId.isNotEmpty())
        {
            s->setProperty ("edit_id", meta.editId);
            s->setProperty ("edit_name", meta.editName);
        }

        sessions.add (juce::var (s));
    }

    auto* index = new juce::DynamicObject();
    index->setProperty ("active", activeId);
    index->setProperty ("sessions", sessions);
    return juce::var (index);
}

void statsFrom (const juce::var& transcript, int& count, juce::String& brief)
{
    count = 0;
    brief.clear();

    if (auto* entries = transcript.getArray())
    {
        for (const auto& entry : *entries)
        {
            if (entry["k"].toString() != "user")
                continue;

            ++count;

            if (brief.isEmpty())
                brief = entry["t"].toString();
        }
    }
}

juce::String titleFromBrief (const juce::String& brief)
{
    auto text = brief.trim();

    if (text.startsWith ("[Context:"))
    {
        const int close = text.indexOf ("] ");
        text = close >= 0 ? text.substring (close + 2).trim() : juce::String();
    }

    juce::StringArray words;
    words.addTokens (text, " \n\t", {});
    words.removeEmptyStrings();
    words.removeRange (6, words.size());
    auto title = words.joinIntoString (" ");

    if (title.length() > 42)
        title = title.substring (0, 42).trimEnd() + juce::String::fromUTF8 ("\xe2\x80\xa6");

    return title;
}

juce::String transcriptWords (const juce::File& transcript)
{
    static const char* const keys[] = { "t", "type", "dev", "stem", "track", "val", "why", "verb", "target",
                                        "was", "now", "key", "detail", "steps", "cur", "opts", "js", "jt" };
    const auto parsed = juce::JSON::parse (transcript.loadFileAsString());
    juce::StringArray collected;

    if (auto* entries = parsed.getArray())
    {
        for (const auto& entry : *entries)
        {
            if (auto* object = entry.getDynamicObject())
            {
                for (const auto* key : keys)
                {
                    const auto* value = object->getProperties().getVarPointer (juce::Identifier (key));

                    if (value == nullptr)
                        continue;

                    if (const auto text = value->toString(); text.isNotEmpty())
                        collected.add (text);
                }
            }
        }
    }

    return collected.joinIntoString (" ");
}

bool searchTranscript (const juce::String& words, const juce::String& query, const juce::String& id, SearchHit& hit)
{
    return searchTranscriptLowered (words, words.toLowerCase(), query, id, hit);
}

bool searchTranscriptLowered (const juce::String& words, const juce::String& loweredWords, const juce::String& query,
                              const juce::String& id, SearchHit& hit)
{
    const auto q = query.trim();

    if (q.length() < 2)
        return false;

    // Lower-casing maps each character to one character, so a byte match in the lowered
    // words stands at the same character position in the words.
    const auto lowered = q.toLowerCase();
    const auto* haystack = loweredWords.toRawUTF8();
    const auto* found = static_cast<const char*> (::memmem (haystack, loweredWords.getNumBytesAsUTF8(),
                                                            lowered.toRawUTF8(), lowered.getNumBytesAsUTF8()));

    if (found == nullptr)
        return false;

    const int p = (int) loweredWords.getCharPointer().lengthUpTo (juce::CharPointer_UTF8 (found));
    auto cut = words.substring (juce::jmax (0, p - 18), juce::jmin (p + q.length() + 34, words.length()));

    if (p > 18)
    {
        const int blank = cut.indexOfChar (' ');

        if (blank >= 0 && blank + 1 < cut.length())
            cut = cut.substring (blank + 1);

        cut = juce::String::fromUTF8 ("\xe2\x80\xa6") + cut;
    }

    hit.id = id;
    hit.snippet = cut.trim();
    return true;
}

}
