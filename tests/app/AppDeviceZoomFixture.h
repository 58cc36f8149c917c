#pragma once

// The session window the zoom panel and removal follow-up tests run on: the rack commands'
// window (Bass with its chain node, Keys a MIDI track) and an audio track "Vox" whose chain
// holds an EQ band, three compressors with a lane and a modulator each, and the strip width.
#include "tests/app/AppRackCommandsFixture.h"
#include "tests/support/RackTestQueries.h"

#include "daw/devices/DeviceZoomFollowUp.h"
#include "daw/devices/RackChainMeta.h"
#include "daw/devices/RackChains.h"
#include "engine/model/racks/RackType.h"

namespace app_device_zoom_tests
{
    namespace te = tracktion::engine;

    class AppDeviceZoomWindow : public app_rack_commands_tests::AppRackCommands
    {
    protected:
        te::AudioTrack* vox = nullptr;

        void SetUp() override
        {
            AppRackCommands::SetUp();
            if (HasFatalFailure())
                return;

            vox = dawsession::addBlankAudioTrack (edit(), "Vox", nullptr);
            ASSERT_NE (vox, nullptr);
            w->registerTrackNode (vox);
            auto* node = w->nodeForTrack ("Vox");
            ASSERT_NE (node, nullptr);
            node->setChain (juce::JSON::parse (R"({"entries": [{"type": "eq", "freq_hz": 200.0},
                {"type": "comp", "tag": "a"}, {"type": "comp", "tag": "b"}, {"type": "comp", "tag": "c"},
                {"type": "width", "width": 1.0}]})"));
            node->commitChainUndoable();

            for (int i = 0; i < 3; ++i)
            {
                const auto head = "comp#" + juce::String (i);
                const auto points = juce::JSON::parse ("[{\"t_s\": 0, \"value\": " + juce::String (10 + i) + "}, {\"t_s\": 1, \"value\": 20}]");
                EXPECT_TRUE (node->writeAutomation (head + ".attack_ms", points, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, true));
                EXPECT_TRUE (node->addModifier (juce::JSON::parse ("{\"target\": \"" + head + ".ratio\", \"depth\": 1}")));
            }

            edit().getUndoManager().clearUndoHistory();
        }

        te::DeviceChainPlugin& voxNode()        { return *w->nodeForTrack ("Vox"); }

        /** The tags of the node's compressors, in chain order. */
        static juce::StringArray compTags (te::DeviceChainPlugin& node)  { return rack_test_queries::compTags (node); }

        DeviceChainView* zoom() const            { return dawsession::deviceZoomView (*w); }

        /** Focuses the channel and brings the dock onto its chain at once. */
        void focusDock (const juce::String& id)
        {
            w->selectNode (id);
            ASSERT_NE (w->deviceView, nullptr);
            w->deviceView->lastSignature = {};
            w->deviceView->syncFromChain();
        }

        /** A rack "R" on Bass whose one chain holds `comps` compressors in its device-chain node. */
        te::RackType* rackWithComps (int comps)
        {
            runOk ("rack.create", R"({"track":"Bass","name":"R"})");
            for (int i = 0; i < comps; ++i)
                runOk ("rack.device_add", R"({"rack":"R","device":"comp","chain":0})");
            return rackNamed ("R");
        }

        static te::DeviceChainPlugin* firstNodeOf (te::RackType& rack)  { return rack_test_queries::firstChainNode (rack); }
    };
}
