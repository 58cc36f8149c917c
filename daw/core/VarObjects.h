#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace dawcore
{
    /** A new object of the fields given, in their order: a command's arguments as the core
        hands them to whatever runs it. */
    inline juce::var objectOf (std::initializer_list<std::pair<juce::Identifier, juce::var>> fields)
    {
        auto* object = new juce::DynamicObject();

        for (const auto& [name, value] : fields)
            object->setProperty (name, value);

        return juce::var (object);
    }
}
