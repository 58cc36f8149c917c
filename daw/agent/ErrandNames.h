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
}
