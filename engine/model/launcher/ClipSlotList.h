#pragma once

#include "ClipSlot.h"
#include "RowObjectList.h"

namespace tracktion::engine
{
class AudioTrack;
class Edit;

/** The launcher slots of one audio track: the "CLIPSLOT" children of its "CLIPSLOTS"
    child, in order; slot i belongs to scene i. The child is made (through the edit's undo
    manager) when the first slot is added. The list rebuilds itself when the tree changes,
    reusing the objects of slots that stay. */
class ClipSlotList : private juce::ValueTree::Listener
{
public:
    explicit ClipSlotList (AudioTrack&);
    ~ClipSlotList() override;

    /** Builds the slots and their clips from the tree; called once, after construction. */
    void initialise();

    AudioTrack& track;

    /** No track has more slots than the launcher has scenes at most. */
    static constexpr int maxNumSlots = 512;

    juce::Array<ClipSlot*> getClipSlots() const     { return slots.getArray(); }
    int getNumSlots() const noexcept                { return slots.size(); }
    /** The slot at an index, or null outside the list. */
    ClipSlot* getSlot (int index) const noexcept    { return slots.get (index); }
    /** A slot's index, or -1 when it is not in the list. */
    int indexOf (const ClipSlot& s) const noexcept  { return slots.indexOf (&s); }

    /** Appends slots until there are at least this many (at most maxNumSlots). */
    void ensureNumberOfSlots (int);

    /** Inserts an empty slot before an index (the end: index = the number of slots);
        null when the index lies outside 0..size or the list is full. */
    ClipSlot* insertSlot (int index);

    /** Removes a slot and its clip. */
    void deleteSlot (ClipSlot&);

    ClipSlot* findSlotForID (EditItemID) const;
    ClipSlot* findSlotForState (const juce::ValueTree& v) const noexcept  { return slots.findForState (v); }

    /** The "CLIPSLOTS" tree, invalid while the track has none. */
    juce::ValueTree getState() const;

private:
    RowObjectList<ClipSlot> slots;

    juce::ValueTree getOrCreateState();
    void rebuildSlots();
    bool isSlotsState (const juce::ValueTree&) const;

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void treeChildrenChanged (const juce::ValueTree& parent);

    JUCE_DECLARE_NON_COPYABLE (ClipSlotList)
};

/** The clip with an id in one of a track's slots, or null. */
Clip* findClipInSlots (AudioTrack&, EditItemID);

/** The slot with an id on any audio track of an edit (a recording target), or null. */
ClipSlot* findClipSlotForID (Edit&, EditItemID);

} // namespace tracktion::engine
