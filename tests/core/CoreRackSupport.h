#pragma once

// A headless session for the rack commands: the built test plug-ins in the engine's known
// list (QTestGain, an effect; QTestSynth, an instrument), an audio track "Bass" and a MIDI
// track "Keys", and the rendering of the session's edit.
#include "tests/core/CoreInstrumentSupport.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/HostedPlugins.h"
#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/MonitorChainPlugin.h"
#include "daw/devices/RackGrouping.h"
#include "daw/devices/RackMacros.h"
#include "daw/devices/RackModel.h"
#include "daw/devices/RackPresets.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/session/DawRackRides.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTrackRouting.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginCache.h"
#include "engine/model/racks/MacroParameter.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/ExternalPlugin.h"

namespace core_rack_support
{
    namespace te = tracktion::engine;
    namespace rg = render_graph_test;

    inline constexpr float dcLevel = 0.25f;
    inline constexpr int renderLength = 48000;
    inline constexpr int probeAt = 30000;

    /** The index of a plug-in's parameter of that name. */
    inline int paramIndexNamed (te::Plugin& p, const juce::String& name)
    {
        const auto params = p.getAutomatableParameters();

        for (int i = 0; i < params.size(); ++i)
            if (params[i]->getParameterName() == name)
                return i;

        return -1;
    }

    class RackSessionTest : public core_instrument_support::InstrumentSessionTest
    {
    protected:
        /** The last status line the session showed; empty when none. */
        juce::String status() const
        {
            const juce::ScopedLock sl (host.lock);
            return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
        }

        te::RackType* rackNamed (const juce::String& name)
        {
            for (auto* type : edit().getRackList().getTypes())
                if (type->getName() == name)
                    return type;

            return nullptr;
        }

        std::vector<dawrack::Chain> chainsOf (const juce::String& name)
        {
            auto* rack = rackNamed (name);
            EXPECT_NE (rack, nullptr) << name;
            return rack != nullptr ? dawrack::deriveChains (*rack) : std::vector<dawrack::Chain>();
        }

        static std::vector<int> sizesOf (const std::vector<dawrack::Chain>& chains)
        {
            std::vector<int> sizes;

            for (auto& c : chains)
                sizes.push_back (c.plugins.size());

            return sizes;
        }

        /** Lane targets of the node, sorted. */
        static juce::StringArray laneTargets (te::MonitorChainPlugin& node)
        {
            juce::StringArray targets;

            if (const auto all = node.serializeLanesUncapped(); auto* lanes = all.getArray())
                for (auto& lane : *lanes)
                    targets.add (lane["param"].toString());

            targets.sort (false);
            return targets;
        }

        static int rackIndexOn (te::AudioTrack& t)
        {
            for (int i = 0; i < t.pluginList.size(); ++i)
                if (dynamic_cast<te::RackInstance*> (t.pluginList[i]) != nullptr)
                    return i;

            return -1;
        }

        /** A steady level on both channels of Bass for the first second. */
        void dcOnBass()
        {
            rg::addClip (*bass, rg::writeSource (home(), "dc", rg::dc (dcLevel, renderLength + 4800)), 0.0, 1.1);
        }

        /** The left channel at the probe, as a multiple of the input level. */
        float heard()
        {
            const auto out = rg::render (edit(), renderLength, 512);
            return out.getSample (0, probeAt) / dcLevel;
        }
    };

    /** The suite of the rack commands' core tests. */
    class CoreRackCommands : public RackSessionTest {};
}
