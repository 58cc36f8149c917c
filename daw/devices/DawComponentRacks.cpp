// Rack chains seen from the session window: the rack a slot of the shown channel means, macro
// target texts and arming map-by-touch of a macro, all the session's (daw/core/RackOps.cpp,
// daw/core/MacroArm.cpp).
#include "daw/window/DawComponent.h"
#include "daw/core/MacroArm.h"
#include "daw/core/RackOps.h"

#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackModel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"

namespace te = tracktion::engine;

juce::String DawComponent::nodeIdForRackNode (te::RackType& rack, te::DeviceChainPlugin* node)
{
    return dawcore::rackops::nodeIdForRackNode (rack, node);
}

te::Plugin* DawComponent::rackDeviceAt (te::RackType& rack, const juce::var& args)
{
    return dawcore::rackops::rackDeviceAt (rack, args);
}

te::RackType* DawComponent::rackFromArgs (const juce::var& args) const
{
    return dawcore::rackops::rackFromArgs (*session, args);
}

// The index counts on the focused channel, so the same number can mean another rack once the focus
// moves. Null is an expected answer: rackNameAt turns it into an empty name and onOpenRackDevice
// then opens nothing.
te::RackType* DawComponent::rackAt (int pluginIndex) const
{
    return dawcore::rackops::rackAt (*session, focusedNode, pluginIndex);
}

// The node parameter is a reference to the caller's pointer, so the session's function can set it
// besides returning the text.
juce::String DawComponent::rackNativeTarget (te::RackType& rack, const juce::var& args, const juce::String& target,
                                             te::DeviceChainPlugin*& node)
{
    return dawcore::rackops::rackNativeTarget (rack, args, target, node);
}

te::MacroParameter* DawComponent::macroParamFromTarget (const juce::String& text) const
{
    // The edit is dereferenced for the call, so without one the answer is null before the text is
    // looked at.
    return edit != nullptr ? dawcore::rackops::macroFromTarget (*edit, text) : nullptr;
}

te::RackType* DawComponent::macroArmedRack() const
{
    return dawcore::macroarm::armedRack (*session);
}

void DawComponent::armRackMacroMap (int slot, int macroIndex)
{
    // Milliseconds become seconds here, 2500 giving 2.5. catchNativeParamForMacro passes its touch
    // time from the same clock with the same division, so the two must change together.
    dawcore::macroarm::arm (*session, slot, macroIndex, nowHiResMs() / 1000.0);
}
