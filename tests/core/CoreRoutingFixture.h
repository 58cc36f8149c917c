#pragma once

// The routing's headless session: a song of three audio tracks, "Kick", "Snare" and "Vox",
// each holding one clip of a steady level (Kick 0.5, Snare 0.25, Vox 0.125), faders at unity,
// with the brain's routing plans realised as its routing step realises them. The host keeps
// the routing errands the commands hand it (a session with a window starts them on the brain).
#include "daw/commands/interpreter/Call.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/RoutingOps.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawRouting.h"

#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/RoutingPlanSupport.h"

#include <vector>

namespace core_routing
{
    namespace te = tracktion::engine;

    /** A host that keeps the routing errands it is asked to start, and answers routingBusy as
        told (void: the brain is free). */
    struct RoutingHost : qtest::KeepingHost
    {
        struct Started
        {
            juce::String errand;
            dawcore::RoutingRequest request;
        };

        juce::var routingBusy (const juce::String& errand, const juce::var& args, bool agentTurn) override
        {
            busyAsked.add (errand + (agentTurn ? " in turn" : ""));
            lastBusyArgs = args;
            return busyReply;
        }

        bool startRouting (const juce::String& errand, const dawcore::RoutingRequest& request) override
        {
            started.push_back ({ errand, request });
            return true;
        }

        void outputsChanged() override { ++outputRefreshes; }

        std::vector<Started> started;
        juce::StringArray busyAsked;
        juce::var busyReply, lastBusyArgs;
        int outputRefreshes = 0;
    };

    inline juce::String errorOf (const juce::var& reply)
    {
        return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
    }

    /** The headless song. */
    class RoutingSessionTest : public qtest::SessionTestWith<RoutingHost>
    {
    protected:
        dawsession::ChainNodeMap chains;

        void SetUp() override
        {
            qtest::SessionTestWith<RoutingHost>::SetUp();

            if (HasFatalFailure())
                return;

            auto& e = edit();
            const auto audioDir = folderInHome ("audio");
            const std::pair<const char*, float> lanes[] { { "Kick", 0.5f }, { "Snare", 0.25f }, { "Vox", 0.125f } };

            for (auto& [name, level] : lanes)
            {
                te::DeviceChainPlugin* chain = nullptr;
                auto* t = dawsession::addBlankAudioTrack (e, name, &chain);
                render_graph_test::addClip (*t, render_graph_test::writeSource (audioDir, name, render_graph_test::dc (level, 48000)),
                                            0.0, 1.0);
                render_graph_test::makeUnity (t->getVolumePlugin());
                chains[name] = chain;
            }

            render_graph_test::makeUnity (e.getMasterVolumePlugin());
            e.getUndoManager().clearUndoHistory();
        }

        te::AudioTrack* track (const juce::String& name) { return session->tracks().trackByExactName (name); }

        /** Realises the plans as the brain's routing step does (qtest::routing::realize), the
            tracks whose sends stay in the edit keeping their own. */
        void realize (const juce::String& json, std::vector<dawsession::SendNotPlaced>* notPlaced = nullptr)
        {
            auto* s = session.get();
            qtest::routing::realize (edit(), json, chains,
                                     [s] (te::AudioTrack& t) { return dawcore::routingops::sendsLiveInEditOnly (*s, t); }, notPlaced);
        }

        /** The name of the track the track plays into; "master" for the default output. */
        juce::String destinationOf (const juce::String& name) { return qtest::routing::destinationOf (track (name)); }

        int undoSteps() { return edit().getUndoManager().getUndoDescriptions().size(); }

        /** The plug-in list as type names joined with ",". */
        juce::String layout (const juce::String& name) { return qtest::routing::layoutOf (track (name)); }

        te::AuxSendPlugin* sendOf (const juce::String& name, int bus)
        {
            for (auto* p : track (name)->pluginList)
                if (auto* send = dynamic_cast<te::AuxSendPlugin*> (p); send != nullptr && send->getBusNumber() == bus)
                    return send;

            return nullptr;
        }
    };
}
