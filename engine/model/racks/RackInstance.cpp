/*
 * Stores a rack instance as a plug-in tree holding only the rack type's id, and resolves that id
 * through the edit's rack list on each call.
 */
#include "RackInstance.h"
#include "RackIdentifiers.h"
#include "RackTypeList.h"
#include "../Edit.h"

namespace tracktion::engine
{

RackInstance::RackInstance (PluginCreationInfo info) : Plugin (info) {}
RackInstance::~RackInstance() = default;

juce::ValueTree RackInstance::create (RackType& type)
{
    juce::ValueTree v (IDs::PLUGIN);
    v.setProperty (IDs::type, xmlTypeName, nullptr);
    type.rackID.setProperty (v, IDs::rackType, nullptr);
    return v;
}

EditItemID RackInstance::getRackTypeID() const
{
    return EditItemID::fromProperty (state, IDs::rackType);
}

RackType::Ptr RackInstance::getRackType() const
{
    return edit.getRackList().getRackTypeForID (getRackTypeID());
}

juce::String RackInstance::getName() const
{
    if (auto type = getRackType())
        return type->getName();
    // Reached when the stored id matches no rack type, for example after removeRackType, which
    // leaves instances behind.
    return TRANS("Rack");
}

} // namespace tracktion::engine
