#pragma once

#include "RackType.h"

namespace tracktion::engine
{

/** A rack placed in a plug-in list: a plug-in of type "rack" whose "rackType" names its
    rack type by item id. It holds no copy of the rack: the type is looked up in the edit's
    rack list each time, so undo, redo and load never leave it pointing at a stale object.
    The render graph runs the type's wired graph in its place. */
class RackInstance : public Plugin
{
public:
    explicit RackInstance (PluginCreationInfo);
    ~RackInstance() override;

    static constexpr const char* xmlTypeName = "rack";

    /** A new instance's tree for a rack type (not yet in any list). */
    static juce::ValueTree create (RackType&);

    /** The rack type, or null when the edit has none with the stored id. */
    RackType::Ptr getRackType() const;
    EditItemID getRackTypeID() const;

    juce::String getName() const override;
    juce::String getPluginType() override               { return xmlTypeName; }
    bool canBeAddedToRack() override                    { return false; }
    bool takesMidiInput() override                      { return true; }

private:
    JUCE_DECLARE_NON_COPYABLE (RackInstance)
};

} // namespace tracktion::engine
