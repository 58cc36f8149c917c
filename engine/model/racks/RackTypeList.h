#pragma once

#include "RackType.h"

namespace tracktion::engine
{

/** The edit's rack types: the "RACK" children of the edit's "RACKS" tree, in stored order.
    It follows the tree, so undo, redo and load rebuild it. */
class RackTypeList : private juce::ValueTree::Listener
{
public:
    explicit RackTypeList (Edit&);
    ~RackTypeList() override;

    Edit& edit;

    /** Every rack type in stored order. */
    juce::ReferenceCountedArray<RackType> getTypes() const  { return types; }
    int size() const noexcept                           { return types.size(); }
    RackType::Ptr getRackType (int index) const         { return types[index]; }
    RackType::Ptr getRackTypeForID (EditItemID) const;
    /** The rack type holding a plug-in, or null. */
    RackType::Ptr findRackTypeContaining (const Plugin&) const;

    /** Adds an empty rack type named RackType::getDefaultName(). */
    RackType::Ptr addNewRackType();
    /** Adds a rack type made from a copy of a "RACK" tree (ids as they are; a missing id
        or one another rack type has is replaced by a new one). Null for any other tree. */
    RackType::Ptr addRackTypeFrom (const juce::ValueTree&);
    /** Removes a rack type's tree (its instances stay, pointing at nothing). */
    void removeRackType (const RackType::Ptr&);

    /** Drops the objects before the edit goes. */
    void releaseObjects();

private:
    juce::ReferenceCountedArray<RackType> types;
    bool released = false;

    juce::ValueTree getState() const;
    juce::ValueTree getOrCreateState();
    bool isListTree (const juce::ValueTree& parent, const juce::ValueTree& child) const;
    void rebuild();

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;

    JUCE_DECLARE_NON_COPYABLE (RackTypeList)
};

} // namespace tracktion::engine
