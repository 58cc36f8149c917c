#pragma once

#include "../EditItemID.h"
#include "../clips/ClipOwner.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class AudioTrack;
class ClipSlotList;

/** One launcher slot of a track ("CLIPSLOT" in the track's "CLIPSLOTS"): at most one clip,
    whose tree is the slot's child. The slot has an item id of the edit, so recording can
    target it. A view over its tree: the clip object follows the tree through undo and
    load. */
class ClipSlot : public ClipOwner
{
public:
    ClipSlot (const juce::ValueTree&, ClipSlotList&);
    ~ClipSlot() override;

    juce::ValueTree state;
    ClipSlotList& slotList;
    AudioTrack& track;
    /** The slot's id ("id"; given one when the tree had none). */
    const EditItemID itemID;

    /** The slot's place in its track's list, which is its scene index; -1 once it has left
        the list. */
    int getIndex() const;

    /** The slot's clip, or null when it is empty. */
    Clip* getClip() const noexcept              { return clip.get(); }
    /** The slot's clips as a list: none or one. */
    const juce::Array<Clip*>& getClips() const noexcept override  { return clipPointers; }
    juce::ValueTree& getClipOwnerState() override                 { return state; }

    /** Moves a clip into the slot, taking its tree from wherever it is (a track or another
        slot) and keeping the clip object; the slot's old clip is removed. Null empties the
        slot. False when the clip is of a kind an audio track cannot hold (markers, chords,
        sections). */
    bool setClip (Clip*);

    /** Inserts a clip tree (given a new id when it has none or one in use), replacing the
        slot's clip; answers the new clip, or null when refused. */
    Clip* insertClipWithState (juce::ValueTree clipState) override;

    /** Rebuilds the clip object from the tree; the list calls it when the slot's children
        change. */
    void rebuildClip();

private:
    Clip::Ptr clip;
    juce::Array<Clip*> clipPointers;

    void removeClipStates();

    JUCE_DECLARE_NON_COPYABLE (ClipSlot)
};

} // namespace tracktion::engine
