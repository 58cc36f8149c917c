#pragma once

// What the rack tests read of an edit's racks, alike on a headless session and in the session
// window: a rack by its name, its chains and their sizes, the lanes of a device chain, where a
// rack sits on a track, the node of a rack's first chain, a chain's compressors, and a steady
// level through Bass heard on rendered samples.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackChains.h"
#include "daw/devices/RackModel.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "tests/engine/RenderGraphTestSupport.h"

#include <vector>

namespace rack_test_queries
{
    namespace te = tracktion::engine;

    inline constexpr float dcLevel = 0.25f;
    inline constexpr int renderLength = 48000;
    inline constexpr int probeAt = 30000;

    /** The index of a plug-in's parameter of that name; -1 when none. */
    inline int paramIndexNamed (te::Plugin& p, const juce::String& name)
    {
        const auto params = p.getAutomatableParameters();

        for (int i = 0; i < params.size(); ++i)
            if (params[i]->getParameterName() == name)
                return i;

        return -1;
    }

    /** The device-chain node of the rack's first chain; null when it has none. */
    inline te::DeviceChainPlugin* firstChainNode (te::RackType& rack)
    {
        const auto chains = dawrack::deriveChains (rack);
        return chains.empty() ? nullptr : dawrack::chainNativeNode (chains.front());
    }

    /** The tags of the node's compressors, in chain order. */
    inline juce::StringArray compTags (te::DeviceChainPlugin& node)
    {
        juce::StringArray tags;

        if (const auto chain = node.getChainVar(); auto* entries = chain["entries"].getArray())
            for (auto& e : *entries)
                if (e["type"].toString() == "comp")
                    tags.add (e["tag"].toString());

        return tags;
    }

    /** The edit's rack of that name; null when none. */
    inline te::RackType* rackNamed (te::Edit& edit, const juce::String& name)
    {
        for (auto* type : edit.getRackList().getTypes())
            if (type->getName() == name)
                return type;

        return nullptr;
    }

    /** The chains of the rack of that name (none, with a failure, when there is no such rack). */
    inline std::vector<dawrack::Chain> chainsOf (te::Edit& edit, const juce::String& name)
    {
        auto* rack = rackNamed (edit, name);
        EXPECT_NE (rack, nullptr) << name;
        return rack != nullptr ? dawrack::deriveChains (*rack) : std::vector<dawrack::Chain>();
    }

    /** How many plug-ins each chain holds. */
    inline std::vector<int> sizesOf (const std::vector<dawrack::Chain>& chains)
    {
        std::vector<int> sizes;

        for (auto& c : chains)
            sizes.push_back (c.plugins.size());

        return sizes;
    }

    /** Lane targets of the node, sorted. */
    inline juce::StringArray laneTargets (te::DeviceChainPlugin& node)
    {
        juce::StringArray targets;

        if (const auto all = node.serializeLanesUncapped(); auto* lanes = all.getArray())
            for (auto& lane : *lanes)
                targets.add (lane["param"].toString());

        targets.sort (false);
        return targets;
    }

    /** The index of the first rack instance in the track's plug-in list; -1 when none. */
    inline int rackIndexOn (te::AudioTrack& t)
    {
        for (int i = 0; i < t.pluginList.size(); ++i)
            if (dynamic_cast<te::RackInstance*> (t.pluginList[i]) != nullptr)
                return i;

        return -1;
    }

    /** A steady level on both channels of the track for the first second (its source file in
        `folder`). */
    inline void dcOn (te::AudioTrack& track, const juce::File& folder)
    {
        namespace rg = render_graph_test;
        rg::addClip (track, rg::writeSource (folder, "dc", rg::dc (dcLevel, renderLength + 4800)), 0.0, 1.1);
    }

    /** The edit's left channel at the probe, as a multiple of the input level. */
    inline float heardAtProbe (te::Edit& edit)
    {
        const auto out = render_graph_test::render (edit, renderLength, 512);
        return out.getSample (0, probeAt) / dcLevel;
    }
}
