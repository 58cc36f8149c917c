/*
 * Compares two chain descriptions in two independent passes, one for structure and one for
 * parameter values. Both pair the n-th entry of a type in one chain with the n-th of that type in
 * the other, so swapping two devices of the same type shows up as changed settings, not as a move.
 * The structural pass groups entries by type to find additions, removals, switches and changed
 * text, then compares token lists for the order. The parameter pass walks the new chain and hands
 * each differing number to the callback. Neither changes the chains or keeps anything between
 * calls.
 */
#include "ChainDifferences.h"

#include "ChainJson.h"
#include "ChainParams.h"

#include <cmath>
#include <map>

namespace tracktion::engine
{

namespace
{
    // The reference points into the chain's own array and holds only as long as the chain keeps
    // that array. The fallback is static so that a reference to it outlives the call.
    const juce::Array<juce::var>& chainDiffEntries (const juce::var& chain)
    {
        static const juce::Array<juce::var> none;

        if (auto* entries = chain.getProperty ("entries", {}).getArray())
            return *entries;

        return none;
    }

    juce::String chainDiffType (const juce::var& entry)
    {
        return entry.getProperty ("type", {}).toString();
    }

    /** Entries that count as devices: a type that is neither empty nor the fader. */
    bool chainDiffIsDevice (const juce::String& type)
    {
        return type.isNotEmpty() && type != "gain";
    }

    /** The device entries of a chain grouped by type, each in chain order. */
    std::map<juce::String, juce::Array<juce::var>> chainDiffByType (const juce::var& chain, juce::StringArray& typesInOrder)
    {
        std::map<juce::String, juce::Array<juce::var>> byType;

        for (auto& entry : chainDiffEntries (chain))
        {
            const auto type = chainDiffType (entry);

            if (! chainDiffIsDevice (type))
                continue;

            typesInOrder.addIfNotAlreadyThere (type);
            byType[type].add (entry);
        }

        return byType;
    }

    // Fills two lists of equal length: the entries eq, comp, eq give eq#0, comp#0, eq#1, each with
    // its placement at the same index. The dash for a missing placement keeps the lists in step.
    void chainDiffTokens (const juce::var& chain, juce::StringArray& order, juce::StringArray& placements)
    {
        std::map<juce::String, int> seen;

        for (auto& entry : chainDiffEntries (chain))
        {
            const auto type = chainDiffType (entry);

            if (! chainDiffIsDevice (type))
                continue;

            order.add (type + "#" + juce::String (seen[type]++));
            const auto after = entry.getProperty ("after", {}).toString();
            placements.add (after.isNotEmpty() ? after : juce::String ("-"));
        }
    }

    /** The entry's string and list settings, "after" left out: name=json; in stored order. */
    juce::String chainDiffSettingsText (const juce::var& entry)
    {
        juce::String text;

        // Numbers, booleans and nested objects are left out, since diffChainParams looks at those.
        // An entry that is not an object gives an empty text, and the same settings stored in
        // another order count as a change.
        if (auto* object = entry.getDynamicObject())
            for (auto& property : object->getProperties())
                if ((property.value.isString() || property.value.isArray()) && property.name.toString() != "after")
                    text << property.name.toString() << "=" << chainjson::oneLine (property.value) << ";";

        return text;
    }

    bool chainDiffIsNumber (const juce::var& v)
    {
        return v.isDouble() || v.isInt() || v.isInt64();
    }
}

ChainStructureDiff diffChainStructure (const juce::var& oldChain, const juce::var& newChain)
{
    ChainStructureDiff diff;
    juce::StringArray types, oldTypes;
    auto newByType = chainDiffByType (newChain, types);
    auto oldByType = chainDiffByType (oldChain, oldTypes);

    // Types found only in the old chain are appended, or a type that vanished altogether would
    // never be visited and its removals would be lost.
    for (auto& type : oldTypes)
        types.addIfNotAlreadyThere (type);

    for (auto& type : types)
    {
        const auto& olds = oldByType[type];
        const auto& news = newByType[type];
        const int c = olds.size(), d = news.size();

        // A difference in number is always placed at the end of the type. Going from 3 to 5 adds
        // numbers 3 and 4; going from 5 to 3 removes 4 and then 3, so that no removal shifts the
        // number of the next.
        for (int i = c; i < d; ++i)
            diff.added.add (type);

        for (int i = c - 1; i >= d; --i)
            diff.removed.emplace_back (type, i);

        for (int i = 0; i < d; ++i)
        {
            const auto& n = news.getReference (i);
            const bool on = (bool) n.getProperty ("enabled", true);

            if (i < c)
            {
                const auto& o = olds.getReference (i);

                if ((bool) o.getProperty ("enabled", true) != on)
                    diff.enabledChanges.emplace_back (type, i, on);

                if (chainDiffSettingsText (o) != chainDiffSettingsText (n))
                    diff.changedEntries.emplace_back (type, i, n);
            }
            else
            {
                diff.changedEntries.emplace_back (type, i, n);

                // An added device is taken to be on, so the flag is reported only when it arrives
                // off.
                if (! on)
                    diff.enabledChanges.emplace_back (type, i, false);
            }
        }
    }

    juce::StringArray oldOrder, oldPlacements, newOrder, newPlacements;
    chainDiffTokens (oldChain, oldOrder, oldPlacements);
    chainDiffTokens (newChain, newOrder, newPlacements);

    // A change in either list fills both. A new chain without devices leaves them empty, and the
    // removals alone then carry the change.
    if (oldOrder != newOrder || oldPlacements != newPlacements)
    {
        diff.order = newOrder;
        diff.placements = newPlacements;
    }

    return diff;
}

void diffChainParams (const juce::var& oldChain, const juce::var& newChain, const ChainParamReport& report)
{
    if (report == nullptr)
        return;

    std::map<juce::String, int> seen;

    for (auto& entry : chainDiffEntries (newChain))
    {
        const auto type = chainDiffType (entry);

        // Only untyped entries are passed over here, so the fader's values are reported too,
        // unlike in diffChainStructure.
        if (type.isEmpty())
            continue;

        const int n = seen[type]++;
        int oldCount = 0;
        juce::var old;

        // The counter moves only on entries of the same type, because the type test comes first.
        // For n = 1 the first match compares 0 and is passed over, the second compares 1 and is
        // taken.
        for (auto& candidate : chainDiffEntries (oldChain))
            if (chainDiffType (candidate) == type && oldCount++ == n)
            {
                old = candidate;
                break;
            }

        auto* object = entry.getDynamicObject();

        if (object == nullptr)
            continue;

        // A value missing from the old entry is read as x + 1, which is never within the tolerance
        // of ordinary settings and so counts as changed. Without an old entry everything is
        // reported.
        auto unchanged = [&old] (const juce::String& key, double x, bool nested)
        {
            if (old.getDynamicObject() == nullptr)
                return false;

            const double was = nested ? readParam (old, key, x + 1.0)
                                      : (old.getDynamicObject()->hasProperty (key) ? (double) old.getProperty (key, {}) : x + 1.0);
            return std::abs (was - x) <= 1.0e-9;
        };

        for (auto& property : object->getProperties())
        {
            const auto name = property.name.toString();

            // A changed "enabled" belongs to diffChainStructure; as a boolean it would otherwise
            // be reported here a second time as 0 or 1.
            if (name == "type" || name == "enabled" || name == "stem_id")
                continue;

            if (auto* band = property.value.getDynamicObject())
            {
                for (auto& sub : band->getProperties())
                {
                    if (! chainDiffIsNumber (sub.value))
                        continue;

                    // The number "gain" inside an object "low" is reported as "low_gain". Booleans
                    // inside such an object are not reported, while those at the top level are.
                    const auto key = name + "_" + sub.name.toString();
                    const double x = sub.value;

                    if (! unchanged (key, x, true))
                        report (type, n, key, x);
                }
            }
            else if (chainDiffIsNumber (property.value) || property.value.isBool())
            {
                const double x = property.value.isBool() ? ((bool) property.value ? 1.0 : 0.0) : (double) property.value;

                if (! unchanged (name, x, false))
                    report (type, n, name, x);
            }
        }
    }
}

} // namespace tracktion::engine
