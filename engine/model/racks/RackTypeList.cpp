/*
 * Mirrors the edit's RACKS tree as a list of RackType objects. Adding and removing touch only the
 * tree; the listener callbacks then run rebuild synchronously, which is why a new type can be
 * looked up right after its tree is appended. Objects are matched to trees by identity, so a type
 * keeps its object for as long as its tree stays in the list.
 */
#include "RackTypeList.h"
#include "RackIdentifiers.h"
#include "../Edit.h"

namespace tracktion::engine
{

RackTypeList::RackTypeList (Edit& e) : edit (e)
{
    rebuild();
    // The "RACKS" tree itself may come and go (it is made with the first rack type, and
    // undoing that takes it away), so the edit's tree is followed.
    edit.state.addListener (this);
}

RackTypeList::~RackTypeList()
{
    releaseObjects();
}

void RackTypeList::releaseObjects()
{
    // The destructor calls this too, so after an earlier release it no longer touches the edit's
    // tree.
    if (released)
        return;
    released = true;
    // Stops the callbacks first, so no change to the tree can refill types once it is cleared.
    edit.state.removeListener (this);
    types.clear();
}

juce::ValueTree RackTypeList::getState() const
{
    return edit.state.getChildWithName (IDs::RACKS);
}

juce::ValueTree RackTypeList::getOrCreateState()
{
    return edit.state.getOrCreateChildWithName (IDs::RACKS, &edit.getUndoManager());
}

void RackTypeList::rebuild()
{
    juce::ReferenceCountedArray<RackType> fresh;
    // Without a RACKS tree, getState is invalid and has no children, so the list becomes empty.
    for (const auto& v : getState())
    {
        if (! v.hasType (IDs::RACK))
            continue;

        RackType::Ptr existing;
        for (auto* t : types)
            if (t->state == v)
                existing = t;

        // Reusing the object keeps pointers held elsewhere valid when other racks come, go or
        // move.
        fresh.add (existing != nullptr ? existing : RackType::Ptr (new RackType (edit, v)));
    }

    // A type whose tree left is done with the edit, even while a render graph holds it.
    for (auto* t : types)
        if (! fresh.contains (t))
            t->leaveEdit();

    types = fresh;
}

RackType::Ptr RackTypeList::getRackTypeForID (EditItemID id) const
{
    if (id.isValid())
        for (auto* t : types)
            if (t->rackID == id)
                return t;
    return {};
}

RackType::Ptr RackTypeList::findRackTypeContaining (const Plugin& p) const
{
    for (auto* t : types)
        if (t->containsPlugin (&p))
            return t;
    return {};
}

RackType::Ptr RackTypeList::addNewRackType()
{
    return addRackTypeFrom (RackType::createEmptyState (edit));
}

RackType::Ptr RackTypeList::addRackTypeFrom (const juce::ValueTree& source)
{
    if (! source.hasType (IDs::RACK))
        return {};

    auto v = source.createCopy();
    auto id = EditItemID::fromID (v);
    // The id is settled before the append, because RackType fixes its rackID on construction and
    // the lookup below relies on it.
    if (id.isInvalid() || getRackTypeForID (id) != nullptr)
    {
        id = edit.createNewItemID();
        id.writeID (v, nullptr);
    }

    getOrCreateState().appendChild (v, &edit.getUndoManager());
    return getRackTypeForID (id);
}

void RackTypeList::removeRackType (const RackType::Ptr& type)
{
    if (type == nullptr)
        return;
    auto list = getState();
    if (type->state.getParent() == list)
        list.removeChild (type->state, &edit.getUndoManager());
}

bool RackTypeList::isListTree (const juce::ValueTree& parent, const juce::ValueTree& child) const
{
    // Covers the RACKS tree itself arriving or leaving, and its direct children; changes deeper
    // inside a rack are left to that rack.
    return (parent == edit.state && child.hasType (IDs::RACKS))
        || (parent.hasType (IDs::RACKS) && parent.getParent() == edit.state);
}

void RackTypeList::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (isListTree (parent, child))
        rebuild();
}

void RackTypeList::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (isListTree (parent, child))
        rebuild();
}

void RackTypeList::valueTreeChildOrderChanged (juce::ValueTree& parent, int, int)
{
    if (parent.hasType (IDs::RACKS) && parent.getParent() == edit.state)
        rebuild();
}

} // namespace tracktion::engine
