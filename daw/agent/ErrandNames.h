#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

namespace errandnames
{
    /** True when the errand name is one of the names. */
    inline bool isOneOf (const juce::String& name, std::initializer_list<const char*> names)
    {
        for (auto* n : names)
            if (name == n)
                return true;

        return false;
    }

    /** The errands that ask the brain for a new routing plan and make its answer real. */
    inline bool isRoutingErrand (const juce::String& name)
    {
        return isOneOf (name, { "set_return_prefader", "add_return", "remove_return", "remove_bus", "route_bus",
                                "rename_bus", "rename_return", "route_stem", "group_stems" });
    }
}
