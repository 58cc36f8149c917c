#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <map>

namespace tracktion::engine
{
class Edit;

/** The id of one item of an edit (track, clip, plug-in ...), unique within that edit
    and stored in the item's tree as the property "id". 0 means no item. */
class EditItemID
{
public:
    EditItemID() = default;

    /** The id stored in a tree's "id" property (invalid when there is none). */
    static EditItemID fromID (const juce::ValueTree&);
    /** The id stored in any named property of a tree. */
    static EditItemID fromProperty (const juce::ValueTree&, const juce::Identifier&);
    static EditItemID fromVar (const juce::var&);
    static EditItemID fromString (const juce::String&);
    static EditItemID fromRawID (uint64_t);

    /** Reads the tree's id, writing a new one of the edit's when it has none. */
    static EditItemID readOrCreateNewID (Edit&, juce::ValueTree&);

    bool isValid() const noexcept       { return rawID != 0; }
    bool isInvalid() const noexcept     { return rawID == 0; }
    uint64_t getRawID() const noexcept  { return rawID; }

    juce::String toString() const;
    juce::var toVar() const             { return toString(); }

    /** Writes this id as the tree's "id" property, or into a named property. */
    void writeID (juce::ValueTree&, juce::UndoManager*) const;
    void setProperty (juce::ValueTree&, const juce::Identifier&, juce::UndoManager*) const;

    using IDMap = std::map<EditItemID, EditItemID>;

    /** Gives the tree and every tree inside it new ids of the edit, and rewrites every
        property that refers to one of the old ids (e.g. a send's target, a sidechain
        source) to the new one. With a shared map, an id already remapped keeps the id it
        was given before, so several trees copied together keep their links. */
    static void remapIDs (juce::ValueTree&, juce::UndoManager*, Edit&, IDMap* sharedMap = nullptr);

    /** The same with a caller-made source of new ids (used without an edit). */
    static void remapIDs (juce::ValueTree&, juce::UndoManager*,
                          const std::function<EditItemID()>& createNewID, IDMap* sharedMap = nullptr);

    auto operator<=> (const EditItemID&) const = default;

private:
    explicit EditItemID (uint64_t raw) : rawID (raw) {}
    uint64_t rawID = 0;
};

/** Makes dest equal to source through the undo manager. When dest has a parent, its
    properties and children are replaced by the source's (dest stays the same tree
    object in its parent); a tree without a parent simply becomes a deep copy of the
    source. Answers a copy of dest. */
juce::ValueTree copyValueTree (juce::ValueTree& dest, const juce::ValueTree& source, juce::UndoManager*);

} // namespace tracktion::engine

template <>
struct std::hash<tracktion::engine::EditItemID>
{
    size_t operator() (const tracktion::engine::EditItemID& i) const noexcept { return std::hash<uint64_t>() (i.getRawID()); }
};
