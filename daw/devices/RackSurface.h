#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The rack's own surface. This form carries the process-wide query it asks before saving
    a rack preset over one of the same name. */
class RackSurface
{
public:
    /** Whether a rack preset of the name exists; set by the session window when it is
        built. Empty: every save goes through without asking. Message thread. */
    static std::function<bool (const juce::String& name)> presetExists;
};
