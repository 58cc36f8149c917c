#include "ClipSlotList.h"
#include "LaunchHandle.h"
#include "LauncherIdentifiers.h"
#include "../AudioTrack.h"
#include "../Edit.h"

namespace tracktion::engine
{

ClipSlotList::ClipSlotList (AudioTrack& t) : track (t)
{
    track.state.addListener (this);
}

void ClipSlotList::initialise()
{
    rebuildSlots();
}

ClipSlotList::~ClipSlotList()
{
    track.state.removeListener (this);
}

juce::ValueTree ClipSlotList::getState() const
{
    return track.state.getChildWithName (IDs::CLIPSLOTS);
}

juce::ValueTree ClipSlotList::getOrCreateState()
{
    return track.state.getOrCreateChildWithName (IDs::CLIPSLOTS, &track.edit.getUndoManager());
}

void ClipSlotList::ensureNumberOfSlots (int minimumNumber)
{
    const int target = std::min (minimumNumber, maxNumSlots);

    while (getNumSlots() < target)
        if (insertSlot (getNumSlots()) == nullptr)
            break;
}

ClipSlot* ClipSlotList::insertSlot (int index)
{
    const int numSlots = getNumSlots();

    if (index < 0 || index > numSlots || numSlots >= maxNumSlots)
        return nullptr;

    auto parent = getOrCreateState();
    const int childIndex = slots.childIndexForRow (parent, index);

    juce::ValueTree slotState (IDs::CLIPSLOT);
    track.edit.createNewItemID().writeID (slotState, nullptr);
    parent.addChild (slotState, childIndex, &track.edit.getUndoManager());

    return findSlotForState (slotState);
}

void ClipSlotList::deleteSlot (ClipSlot& slot)
{
    if (findSlotForState (slot.state) == nullptr)
        return;

    if (auto* c = slot.getClip())
        if (auto handle = c->getLaunchHandle())
            handle->stop (std::nullopt);

    auto slotState = slot.state;
    slotState.getParent().removeChild (slotState, &track.edit.getUndoManager());
}

ClipSlot* ClipSlotList::findSlotForID (EditItemID id) const
{
    for (int i = 0; i < slots.size(); ++i)
        if (auto* s = slots.get (i); s->itemID == id)
            return s;

    return nullptr;
}

//==============================================================================
void ClipSlotList::rebuildSlots()
{
    // A slot that stays keeps its clip: a change of its own children reaches it by itself
    // (treeChildrenChanged), and a slot tree that comes back gets a new object. So a row that
    // comes or goes costs nothing per slot beyond finding it.
    slots.rebuild (getState(), IDs::CLIPSLOT,
                   [this] (const juce::ValueTree& v) { return std::make_unique<ClipSlot> (v, *this); });
}

bool ClipSlotList::isSlotsState (const juce::ValueTree& v) const
{
    return v.hasType (IDs::CLIPSLOTS) && v.getParent() == track.state;
}

void ClipSlotList::treeChildrenChanged (const juce::ValueTree& parent)
{
    if (parent == track.state || isSlotsState (parent))
    {
        rebuildSlots();
        return;
    }

    if (parent.hasType (IDs::CLIPSLOT))
        if (auto* slot = findSlotForState (parent))
            slot->rebuildClip();
}

void ClipSlotList::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent != track.state || child.hasType (IDs::CLIPSLOTS))
        treeChildrenChanged (parent);
}

void ClipSlotList::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent != track.state || child.hasType (IDs::CLIPSLOTS))
        treeChildrenChanged (parent);
}

void ClipSlotList::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (isSlotsState (parent))
        rebuildSlots();
}

//==============================================================================
ClipSlotList& AudioTrack::getClipSlotList()
{
    // Made on first use; it holds nothing the track's tree does not.
    // The list is in place before its clips are made, so a clip or plug-in that looks
    // itself up meanwhile finds this list rather than making another.
    if (clipSlotList == nullptr)
    {
        clipSlotList = std::make_shared<ClipSlotList> (*this);
        clipSlotList->initialise();
    }

    return *clipSlotList;
}

Clip* findClipInSlots (AudioTrack& t, EditItemID id)
{
    if (id.isInvalid())
        return nullptr;

    for (auto* slot : t.getClipSlotList().getClipSlots())
        if (auto* c = slot->getClip(); c != nullptr && c->itemID == id)
            return c;

    return nullptr;
}

ClipSlot* findClipSlotForID (Edit& edit, EditItemID id)
{
    if (id.isInvalid())
        return nullptr;

    for (auto* t : getAudioTracks (edit))
        if (auto* slot = t->getClipSlotList().findSlotForID (id))
            return slot;

    return nullptr;
}

} // namespace tracktion::engine
