#pragma once

#include "engine/model/Plugin.h"

#include <atomic>

namespace tracktion::engine
{
    class DeviceChainPlugin;

    /** A chain tail: stands directly after a hosted plug-in and runs a later part of its
        track's device chain there. It owns no chain: it borrows its track's device-chain
        plug-in (the "head", the master's for a tail in the master list) and has it run one
        part of its chain over the tail's block, with the head's own device state. */
    class DeviceChainTailPlugin : public Plugin
    {
    public:
        explicit DeviceChainTailPlugin (PluginCreationInfo);
        ~DeviceChainTailPlugin() override;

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
        void setPartNumber (int part) noexcept                  { partIndex.store (part); }
        int getPartNumber() const noexcept                      { return partIndex.load(); }

        /** Finds the head and the part the followed plug-in starts. */
        void initialise (const PluginInitialisationInfo&) override;
        void deinitialise() override;
        /** The head runs the part over the block; without a head the block passes. */
        void applyToBuffer (const PluginRenderContext&) override;
        /** The latency of the part the tail runs; 0 without a head. */
        double getLatencySeconds() override;

        /** The followed device-chain plug-in while initialised; null without one. */
        DeviceChainPlugin* getHead() const noexcept            { return headChain.load(); }

    private:
        Plugin::Ptr head;
        std::atomic<DeviceChainPlugin*> headChain { nullptr };
        std::atomic<int> partIndex { 0 };

        JUCE_DECLARE_NON_COPYABLE (DeviceChainTailPlugin)
    };

    using MonitorChainTailPlugin = DeviceChainTailPlugin;   // its earlier name
}
