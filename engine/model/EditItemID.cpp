/*
 * Converts item ids to and from tree properties, and gives copied trees fresh ids without breaking
 * the links inside them. Ids are stored as decimal text, and 0, empty or non-numeric text reads as
 * invalid. remapIDs works in two passes that share one map from old to new ids: the first
 * renumbers the items, the second rewrites the properties that refer to them. copyValueTree is
 * separate and keeps ids as they are.
 */
#include "EditItemID.h"
#include "Edit.h"
#include "Identifiers.h"

#include <set>

namespace tracktion::engine
{

namespace edit_item_id_detail
{
    // Properties that hold the id of another item of the same edit; remapping rewrites
    // them along with the items' own ids so copied links stay links.
    static bool isReferenceProperty (const juce::Identifier& name)
    {
        // A property that holds an item id must be listed here, or remapping leaves it pointing at
        // the original item.
        static const juce::Identifier refs[] = { "targetID", "sidechainSourceID", "pluginID", "trackID",
                                                 "clipID", "src", "dst", "sourceID", "destID", "parentID",
                                                 "rackType" };
        for (auto& r : refs)
            if (r == name)
                return true;
        return false;
    }

    // Controller-mapping rows keep a controller number, not an item id, in "id".
    static bool holdsItemID (const juce::ValueTree& v)
    {
        // Renumbering such a row would change which controller it maps.
        return ! v.hasType ("MAP");
    }

    // Gathers parents before their children, v included. The collected trees share data with the
    // originals, so writing to them changes the tree itself.
    static void collect (const juce::ValueTree& v, std::vector<juce::ValueTree>& out)
    {
        if (holdsItemID (v) && v.hasProperty (IDs::id))
            out.push_back (v);
        for (const auto& c : v)
            collect (c, out);
    }

    static void rewriteReferences (juce::ValueTree v, const EditItemID::IDMap& map, juce::UndoManager* um)
    {
        // Setting a property that already exists keeps the count and order, so walking by index
        // stays valid while values change.
        for (int i = 0; i < v.getNumProperties(); ++i)
        {
            auto name = v.getPropertyName (i);
            if (! isReferenceProperty (name))
                continue;
            auto old = EditItemID::fromVar (v.getProperty (name));
            // With 5 mapped to 12, a reference to 5 becomes 12; a reference to 9, which was not
            // copied, stays 9 and still means the item outside the copy.
            if (auto found = map.find (old); old.isValid() && found != map.end())
                v.setProperty (name, found->second.toVar(), um);
        }
        for (auto c : v)
            rewriteReferences (c, map, um);
    }
}

EditItemID EditItemID::fromID (const juce::ValueTree& v)                 { return fromVar (v.getProperty (IDs::id)); }
EditItemID EditItemID::fromProperty (const juce::ValueTree& v, const juce::Identifier& p) { return fromVar (v.getProperty (p)); }
EditItemID EditItemID::fromRawID (uint64_t raw)                          { return EditItemID (raw); }

EditItemID EditItemID::fromVar (const juce::var& v)
{
    if (v.isInt() || v.isInt64())
        return EditItemID ((uint64_t) (juce::int64) v);
    return fromString (v.toString());
}

EditItemID EditItemID::fromString (const juce::String& s)
{
    auto t = s.trim();
    // " 42 " gives 42, while "12a" and "-5" give the invalid id rather than a partly read number.
    if (t.isEmpty() || ! t.containsOnly ("0123456789"))
        return {};
    return EditItemID ((uint64_t) t.getLargeIntValue());
}

EditItemID EditItemID::readOrCreateNewID (Edit& edit, juce::ValueTree& v)
{
    auto existing = fromID (v);
    if (existing.isValid())
        return existing;
    auto fresh = edit.createNewItemID();
    // Written without an undo manager, so undo cannot take the id away again.
    fresh.writeID (v, nullptr);
    return fresh;
}

juce::String EditItemID::toString() const
{
    // An invalid id becomes empty text, which fromString reads back as invalid.
    return isValid() ? juce::String ((juce::int64) rawID) : juce::String();
}

void EditItemID::writeID (juce::ValueTree& v, juce::UndoManager* um) const
{
    setProperty (v, IDs::id, um);
}

void EditItemID::setProperty (juce::ValueTree& v, const juce::Identifier& p, juce::UndoManager* um) const
{
    v.setProperty (p, toVar(), um);
}

void EditItemID::remapIDs (juce::ValueTree& v, juce::UndoManager* um, Edit& edit, IDMap* sharedMap)
{
    remapIDs (v, um, [&edit] { return edit.createNewItemID(); }, sharedMap);
}

void EditItemID::remapIDs (juce::ValueTree& v, juce::UndoManager* um,
                           const std::function<EditItemID()>& createNewID, IDMap* sharedMap)
{
    using namespace edit_item_id_detail;
    IDMap localMap;
    // Entries added to a shared map stay in it for the caller's next tree.
    auto& map = sharedMap != nullptr ? *sharedMap : localMap;

    std::vector<juce::ValueTree> items;
    collect (v, items);

    // Every item gets a new id, even when two items of the copy carried the same one:
    // a copy must never bring a duplicate into the edit.
    std::set<EditItemID> usedInThisCopy;
    for (auto& item : items)
    {
        auto old = fromID (item);
        EditItemID fresh;
        // Two items with id 5 and an empty map: the first gets 101, the second finds 101 already
        // used and gets 102. If an earlier tree left 5 mapped to 101, the first item here takes
        // 101.
        if (auto found = map.find (old); old.isValid() && found != map.end() && ! usedInThisCopy.contains (found->second))
            fresh = found->second;
        else
            fresh = createNewID();

        // The first mapping wins, so references to a duplicated id go to the first item that
        // carried it.
        if (old.isValid() && ! map.contains (old))
            map[old] = fresh;
        usedInThisCopy.insert (fresh);
        fresh.writeID (item, um);
    }

    // Runs after the whole item pass, because a reference can stand earlier in the tree than the
    // item it names.
    rewriteReferences (v, map, um);
}

juce::ValueTree copyValueTree (juce::ValueTree& dest, const juce::ValueTree& source, juce::UndoManager* um)
{
    // Without a parent, dest is pointed at a new tree: other holders of the old one see no change,
    // and the undo manager records nothing.
    if (! dest.getParent().isValid())
    {
        dest = source.createCopy();
        return dest.createCopy();
    }

    dest.copyPropertiesFrom (source, um);
    dest.removeAllChildren (um);
    // Children are copied because a tree can have only one parent; appending them directly would
    // conflict with source's ownership.
    for (const auto& c : source)
        dest.appendChild (c.createCopy(), um);
    return dest.createCopy();
}

} // namespace tracktion::engine
