#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What a chain may hold and how ready device entries go into it: the built-in device types
    each kind of chain takes, the limits on how many it runs, and the insertion of entries of
    one type as one committed change with its reports, shared by the chain view and the
    session's device commands. */
namespace chaininsert
{
    /** The built-in device types a chain of that key may hold ("master", "return:…",
        "bus:…", a track; none for a VCA). */
    juce::StringArray addableTypes (const juce::String& chainKey);

    /** The refusal of `adding` more devices of the type in the chain: too many in all, a second
        Width, too many space devices or of the type, or a full EQ bank; empty when they fit. */
    juce::String capacityRefusal (const juce::var& chain, const juce::String& type, int adding, const juce::String& chainName);

    /** A channel's chain whose own width is its strip's width (a track or group, not the
        master, a return or a rack chain). */
    bool stripWidthChain (const juce::String& chainKey);

    /** A co-edit address with the stem of the chain in place of any it had (none for the
        master). */
    juce::String withStem (const juce::String& url, const juce::String& stem);

    /** The address prefix the session window's chain hosts give the reports of a chain's
        changes. */
    juce::String reportPrefix();

    /** Reports one added entry to `post`: a strip-width chain's Width as the stem's width,
        any other device as added with the settings a bare add does not carry. */
    void reportAddedEntry (const std::function<void (const juce::String&)>& post, const juce::String& chainKey,
                           const juce::String& prefix, const juce::String& type, int occurrence, const juce::var& entry);

    /** The entries array of a description, made (as an object with an empty array) when
        the description is not an object or holds no array. */
    inline juce::Array<juce::var>& entriesOf (juce::var& chain)
    {
        if (! chain.isObject())
            chain = juce::var (new juce::DynamicObject());

        if (! chain["entries"].isArray())
            chain.getDynamicObject()->setProperty ("entries", juce::Array<juce::var>());

        return *chain["entries"].getArray();
    }

    /** How many of the entries are of the type. */
    inline int countOfType (const juce::Array<juce::var>& entries, const juce::String& type)
    {
        int n = 0;

        for (const auto& entry : entries)
            n += entry["type"].toString() == type ? 1 : 0;

        return n;
    }

    /** The index of the first entry of the type; -1 for none. */
    inline int firstIndexOf (const juce::Array<juce::var>& list, const juce::String& type)
    {
        for (int i = 0; i < list.size(); ++i)
            if (list.getReference (i)["type"].toString() == type)
                return i;

        return -1;
    }

    /** The index of the last entry of the type; -1 for none. */
    inline int lastIndexOf (const juce::Array<juce::var>& list, const juce::String& type)
    {
        for (int i = list.size(); --i >= 0;)
            if (list.getReference (i)["type"].toString() == type)
                return i;

        return -1;
    }

    /** The index in "entries" of the occurrence-th top-level entry of the type; -1 for none. */
    inline int indexOfOccurrence (const juce::var& chain, const juce::String& type, int occurrence)
    {
        if (const auto* entries = chain.getProperty ("entries", {}).getArray())
            for (int i = 0, seen = 0; i < entries->size(); ++i)
                if (entries->getReference (i).getProperty ("type", {}).toString() == type && seen++ == occurrence)
                    return i;

        return -1;
    }

    /** Copies of the chain's top-level entries of the type: every one for an occurrence below
        0, else the one of that occurrence. */
    inline juce::Array<juce::var> copiesOf (const juce::var& chain, const juce::String& type, int occurrence)
    {
        juce::Array<juce::var> copies;

        if (auto* entries = chain["entries"].getArray())
            for (int i = 0, seen = 0; i < entries->size(); ++i)
                if (const auto& entry = entries->getReference (i); entry["type"].toString() == type)
                    if (occurrence < 0 || seen++ == occurrence)
                        copies.add (entry.clone());

        return copies;
    }

    /** What the insertion works on: the chain as set, its commit as one step, where the
        reports go (null: nothing is told) and the address prefix they carry. */
    struct Target
    {
        std::function<juce::var()> chainAsSet;
        std::function<void (const juce::var&)> commit;
        std::function<void (const juce::String&)> post;
        juce::String prefix = reportPrefix();
    };

    /** Puts the entries (each of `type`) into the chain of `chainKey` at `position` (past the
        end: at the end), ahead of a strip-width chain's Width and, with `masterGuard`, ahead
        of its last limiter; commits once, then reports each added entry and the device order.
        `occurrenceOut` gets the occurrence the first of them takes. The refusal (a type the
        chain cannot hold, its limits), empty when they went in. */
    juce::String insertEntries (const Target&, const juce::String& chainKey, const juce::String& type,
                                const juce::Array<juce::var>& entries, bool masterGuard, int* occurrenceOut, int position);
}
