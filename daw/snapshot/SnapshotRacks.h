#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Edit;
class RackType;
}

/** The edit's racks as the snapshot shows them: their plug-ins, serial chains with their
    devices, and macros with what they drive. Message thread. */
namespace editsnapshot
{
    /** One rack record. The quarantine list (may be null) marks hosted plug-ins. */
    juce::var rackVar (tracktion::engine::RackType& rack, const juce::StringArray* quarantine);

    /** "racks": every rack type placed somewhere (also only inside another rack type), in
        the edit's order; only when there is one. */
    void racksInto (juce::DynamicObject& snapshot, tracktion::engine::Edit&, const juce::StringArray* quarantine);
}
