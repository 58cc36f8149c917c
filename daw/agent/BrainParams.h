#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <utility>

namespace dawagent
{
    using ParamFields = std::initializer_list<std::pair<const char*, juce::var>>;

    /** The parameters of a brain request in the order given; void values are left out. */
    inline juce::var brainParams (ParamFields fields)
    {
        auto* o = new juce::DynamicObject();

        for (auto& [key, value] : fields)
            if (! value.isVoid())
                o->setProperty (key, value);

        return juce::var (o);
    }
}
