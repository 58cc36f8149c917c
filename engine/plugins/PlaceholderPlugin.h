#pragma once

#include "../model/Plugin.h"

namespace tracktion::engine
{

/** Stands for a plug-in of a type this engine cannot make (a hosted plug-in before the
    host is there, a type of a newer program). It passes audio through and keeps its
    whole tree, so saving the edit loses nothing. */
class PlaceholderPlugin : public Plugin
{
public:
    explicit PlaceholderPlugin (PluginCreationInfo info) : Plugin (info) {}

    juce::String getName() const override
    {
        auto n = state[IDs::name].toString();
        return n.isNotEmpty() ? n : getPluginTypeName();
    }

    juce::String getPluginType() override               { return getPluginTypeName(); }
    bool keepsToItselfWhileProcessing() override        { return true; }
    double getRelativeProcessingCost() override         { return 0.0; }

private:
    JUCE_DECLARE_NON_COPYABLE (PlaceholderPlugin)
};

} // namespace tracktion::engine
