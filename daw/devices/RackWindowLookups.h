#pragma once

#include <juce_core/juce_core.h>

#include "engine/model/EditItemID.h"

class DawComponent;

namespace tracktion::engine
{
class Edit;
class MacroParameter;
class MonitorChainPlugin;
class RackType;
}

/** Racks as the session window finds them: the rack in a slot of the shown channel, a
    built-in device's knob inside a rack, the macro a target text names, and arming a rack
    macro's map-by-touch. Message thread. */
namespace dawrack
{
    /** Resolves a built-in device's knob `target` inside chain argument "chain" (default
        -1) of the rack: empty and the chain's device-chain plug-in in `node`, else the
        refusal text and `node` none. */
    juce::String rackNativeTarget (tracktion::engine::RackType&, const juce::var& args, const juce::String& target,
                                   tracktion::engine::MonitorChainPlugin*& node);
    /** The macro "macro:" + rack name + "#" + index names (a rest without "#" is the rack
        name, index 0; an index that is not a number reads as 0); none without an edit, for
        another text, or when no rack of exactly that name has that macro. */
    tracktion::engine::MacroParameter* macroParamFromTarget (tracktion::engine::Edit*, const juce::String& text);
}

namespace dawwindow
{
    /** The rack of the rack instance at that index of the focused channel's plug-in list;
        none when the channel, the index or the instance is missing. */
    tracktion::engine::RackType* rackAt (const DawComponent&, int pluginIndex);

    /** A map-by-touch of a rack macro as the window holds it beside its macroArmIndex: the
        slot of the shown channel whose rack is armed (-1 none), when the arm gives up
        (seconds of the high-resolution millisecond counter; 0 while idle), the note shown
        beside the rack, and the armed rack (by id, so a rack deleted meanwhile is simply
        not found). */
    struct MacroArm
    {
        int slot = -1;
        double deadline = 0.0;
        juce::String note;
        tracktion::engine::EditItemID rack;
    };

    /** The window's map-by-touch state (macroArmIndex is the armed macro). */
    MacroArm macroArmOf (const DawComponent&);
    /** Arms map-by-touch of the macro for the rack in that slot of the shown channel (the
        next touched control is mapped; the session timer's poll ends it), or cancels it for
        a negative macro; status lines say which. Nothing without an open edit. */
    void armRackMacroMap (DawComponent&, int slot, int macroIndex);
    /** The rack an armed map-by-touch maps onto; none while idle or when it is gone. */
    tracktion::engine::RackType* macroArmedRack (const DawComponent&);
}
