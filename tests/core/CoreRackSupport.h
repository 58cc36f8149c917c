#pragma once

// A headless session for the rack commands: the built test plug-ins in the engine's known
// list (QTestGain, an effect; QTestSynth, an instrument), an audio track "Bass" and a MIDI
// track "Keys", and the rendering of the session's edit.
#include "tests/core/CoreInstrumentSupport.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/core/HostedPlugins.h"
#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/DeviceChainPlugin.h"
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
#include "tests/support/RackTestQueries.h"

namespace core_rack_support
{
    namespace te = tracktion::engine;

    using rack_test_queries::dcLevel;
    using rack_test_queries::paramIndexNamed;
    using rack_test_queries::probeAt;
    using rack_test_queries::renderLength;

    class RackSessionTest : public core_instrument_support::InstrumentSessionTest
    {
    protected:
        /** The last status line the session showed; empty when none. */
        juce::String status() const
        {
            const juce::ScopedLock sl (host.lock);
            return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1];
        }

        te::RackType* rackNamed (const juce::String& name)                   { return rack_test_queries::rackNamed (edit(), name); }
        std::vector<dawrack::Chain> chainsOf (const juce::String& name)    { return rack_test_queries::chainsOf (edit(), name); }
        static std::vector<int> sizesOf (const std::vector<dawrack::Chain>& chains) { return rack_test_queries::sizesOf (chains); }
        /** Lane targets of the node, sorted. */
        static juce::StringArray laneTargets (te::DeviceChainPlugin& node) { return rack_test_queries::laneTargets (node); }
        static int rackIndexOn (te::AudioTrack& t)                          { return rack_test_queries::rackIndexOn (t); }
        /** A steady level on both channels of Bass for the first second. */
        void dcOnBass()                                                     { rack_test_queries::dcOn (*bass, home()); }
        /** The left channel at the probe, as a multiple of the input level. */
        float heard()                                                       { return rack_test_queries::heardAtProbe (edit()); }
    };

    /** The suite of the rack commands' core tests. */
    class CoreRackCommands : public RackSessionTest {};
}
