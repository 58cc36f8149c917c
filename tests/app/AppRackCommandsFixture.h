#pragma once

// The session window the rack command tests run on: a project in a temporary home, the
// built test plug-ins in the engine's known list (QTestGain, an effect; QTestSynth, an
// instrument), an audio track "Bass" with its chain node and a MIDI track "Keys".
#include "tests/app/AppHostedPluginsWindow.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/window/DawComponent.h"
#include "daw/devices/RackGrouping.h"
#include "daw/devices/RackMacros.h"
#include "daw/devices/RackModel.h"
#include "daw/plugins/PluginGuard.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTurnState.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginManager.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackTypeList.h"
#include "engine/plugins/ExternalPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/RackTestQueries.h"

#include "daw/devices/DefaultDeviceEntries.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackPresets.h"
#include "daw/session/DawMidiLearn.h"
#include "daw/session/DawRackRides.h"
#include "engine/model/ParameterControlMappings.h"
#include "engine/model/racks/MacroParameter.h"

namespace app_rack_commands_tests
{
    namespace te = tracktion::engine;
    namespace rg = render_graph_test;

    using rack_test_queries::dcLevel;
    using rack_test_queries::paramIndexNamed;
    using rack_test_queries::probeAt;
    using rack_test_queries::renderLength;

    class AppRackCommands : public hosted_plugins_window::HostedPluginsWindowTest
    {
    protected:

        /** The status line once the window has shown what was posted to it. */
        juce::String status()
        {
            qtest::runOnMessageThread ([] {});   // what was posted before this call has run
            return w->statusText;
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
}
