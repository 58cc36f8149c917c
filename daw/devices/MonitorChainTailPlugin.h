#pragma once

#include "engine/model/Plugin.h"

namespace tracktion::engine
{
    /** A chain tail: stands directly after a hosted plug-in and runs a later part of its
        track's device chain there. Until the chain engine runs parts, audio passes through. */
    class MonitorChainTailPlugin : public Plugin
    {
    public:
        explicit MonitorChainTailPlugin (PluginCreationInfo);
        ~MonitorChainTailPlugin() override;

        static constexpr const char* xmlTypeName = "pelvaronChainTail";

        /** "pelvaronFollows": the item id of the hosted plug-in the tail runs after. */
        static const juce::Identifier& followsProp();

        juce::String getName() const override                   { return "Pelvaron Chain Tail"; }
        juce::String getPluginType() override                   { return xmlTypeName; }
        juce::String getSelectableDescription() override        { return getName(); }
        juce::String getShortName (int) override                { return getName(); }
        bool canBeDisabled() override                           { return false; }

        /** The followed plug-in's item id as text; empty when absent. */
        juce::String getFollows() const                         { return state[followsProp()].toString(); }

        /** The part of the head's chain the tail runs: 0 none, n >= 1 part n. Not stored. */
        void setPartNumber (int part) noexcept                  { partNumber = part; }
        int getPartNumber() const noexcept                      { return partNumber; }

    private:
        int partNumber = 0;
        JUCE_DECLARE_NON_COPYABLE (MonitorChainTailPlugin)
    };
}
