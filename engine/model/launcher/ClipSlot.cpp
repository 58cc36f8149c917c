/*
 * Ties a launcher slot's tree to the one clip object made from it. Edits change only the tree; the
 * slot list, listening to the track, then calls back to rebuild the clip, so undo takes the same
 * path. Slot and clip point at each other, and each change of clip must keep both ends in step.
 */
#include "ClipSlot.h"
#include "ClipSlotList.h"
#include "LaunchHandle.h"
#include "../AudioTrack.h"
#include "../Edit.h"
#include "../clips/ClipFactory.h"

namespace tracktion::engine
{

ClipSlot::ClipSlot (const juce::ValueTree& v, ClipSlotList& list)
    : state (v), slotList (list), track (list.track),
      itemID (EditItemID::readOrCreateNewID (list.track.edit, state))
{
    rebuildClip();
}

ClipSlot::~ClipSlot()
{
    // The clip may outlive the slot or already be held by another one, so the pointer is cleared
    // only if it still names this slot.
    if (clip != nullptr && clip->holdingSlot == this)
        clip->holdingSlot = nullptr;
}

int ClipSlot::getIndex() const
{
    return slotList.indexOf (*this);
}

void ClipSlot::rebuildClip()
{
    juce::ValueTree clipState;

    for (auto child : state)
    {
        if (Clip::isClipState (child))
        {
            clipState = child;
            break;
        }
    }

    // A clip whose tree is still the slot's is kept, so a rebuild caused by some other child
    // doesn't replace it.
    Clip::Ptr next = clip;

    if (! clipState.isValid())
        next = nullptr;
    else if (clip == nullptr || clip->state != clipState)
        next = ClipFactory::create (clipState, track);

    // The old clip must let go before it is released below, as others may still hold it.
    if (next != clip && clip != nullptr && clip->holdingSlot == this)
        clip->holdingSlot = nullptr;

    clip = next;

    if (clip != nullptr)
        clip->holdingSlot = this;

    clipPointers.clearQuick();

    if (clip != nullptr)
        clipPointers.add (clip.get());
}

void ClipSlot::removeClipStates()
{
    // A clip leaving its slot stops at once: nothing is left to play it.
    if (clip != nullptr)
        if (auto handle = clip->getLaunchHandle())
            handle->stop (std::nullopt);

    auto* um = &track.edit.getUndoManager();

    // Counting down keeps the remaining indices right as children go.
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild (i);

        if (Clip::isClipState (child))
            state.removeChild (i, um);
    }
}

bool ClipSlot::setClip (Clip* newClip)
{
    if (newClip == nullptr)
    {
        removeClipStates();
        return true;
    }

    // Without this early return, the slot's own clip would be taken out and put back, stopping its
    // launch.
    if (newClip == clip.get())
        return true;

    if (&newClip->edit != &track.edit || ! Clip::canTrackHoldClip (track, newClip->type))
        return false;

    // The clip object moves with its tree, so holders of the clip keep a live view.
    Clip::Ptr keepAlive (newClip);
    ClipFactory::ScopedMove move (*newClip);
    auto clipState = newClip->state;
    auto* um = &track.edit.getUndoManager();

    // A tree can have only one parent, so it leaves the old one before it is appended here.
    if (auto oldParent = clipState.getParent(); oldParent.isValid())
        oldParent.removeChild (clipState, um);

    // The old clip goes first, since a rebuild takes the first clip child it finds.
    removeClipStates();
    state.appendChild (clipState, um);
    return true;
}

Clip* ClipSlot::insertClipWithState (juce::ValueTree clipState)
{
    if (! Clip::isClipState (clipState)
         || ! Clip::canTrackHoldClip (track, TrackItem::xmlTypeToClipType (clipState.getType())))
        return nullptr;

    auto& edit = track.edit;
    auto* um = &edit.getUndoManager();
    auto id = EditItemID::fromID (clipState);

    if (id.isInvalid() || edit.findClipForID (id) != nullptr)
    {
        id = edit.createNewItemID();
        // The id is written outside undo, before the tree joins the slot.
        id.writeID (clipState, nullptr);
    }

    if (auto oldParent = clipState.getParent(); oldParent.isValid())
        oldParent.removeChild (clipState, um);

    removeClipStates();
    state.appendChild (clipState, um);
    // The append has already led the list to rebuild this slot, so the clip is compared with the
    // tree to confirm that it was made from it.
    return clip != nullptr && clip->state == clipState ? clip.get() : nullptr;
}

} // namespace tracktion::engine
