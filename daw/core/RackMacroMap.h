#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
    class AutomatableParameter;
    class RackType;
}

namespace dawcore
{
    /** A rack macro mapped to the control the user touches next (daw/core/RackMacroMap.cpp). */
    namespace rackmacromap
    {
        /** The arguments of rack.macro_map that map macro `macro` of the rack to the touched
            parameter: its chain, and the chain's device chain target or the plug-in's slot and
            parameter index; void when the parameter is no plug-in's of the rack. */
        juce::var argsFor (tracktion::engine::RackType& rack, tracktion::engine::AutomatableParameter& touched, int macro);
    }
}
