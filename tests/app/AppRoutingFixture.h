#pragma once

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawRouting.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/RoutingPlanSupport.h"

namespace app_routing
{
    namespace te = tracktion::engine;

    /** A window on a song of three audio tracks, "Kick", "Snare" and "Vox", each holding
        one clip of a steady level (Kick 0.5, Snare 0.25, Vox 0.125), faders at unity. */
    struct Song
    {
        std::unique_ptr<DawComponent> w;

        void make (const juce::File& folder, const juce::File& audioDir)
        {
            w = std::make_unique<DawComponent> (folder);
            auto& e = edit();

            while (! te::getAudioTracks (e).isEmpty())
                e.deleteTrack (te::getAudioTracks (e).getFirst());

            const std::pair<const char*, float> lanes[] { { "Kick", 0.5f }, { "Snare", 0.25f }, { "Vox", 0.125f } };

            for (auto& [name, level] : lanes)
            {
                te::DeviceChainPlugin* chain = nullptr;
                auto* t = dawsession::addBlankAudioTrack (e, name, &chain);
                render_graph_test::addClip (*t, render_graph_test::writeSource (audioDir, name, render_graph_test::dc (level, 48000)), 0.0, 1.0);
                render_graph_test::makeUnity (t->getVolumePlugin());
                w->trackedNodes[name] = chain;
            }

            render_graph_test::makeUnity (e.getMasterVolumePlugin());
            e.getUndoManager().clearUndoHistory();
        }

        te::Edit& edit() { return *w->getEdit(); }

        te::AudioTrack* track (const juce::String& name) { return w->trackByExactName (name); }

        int undoSteps() { return edit().getUndoManager().getUndoDescriptions().size(); }

        /** Realises the plans as the brain's routing step does: one "agent routing" step,
            deleting only the returns and buses the answer's "remove_return" and "remove_bus" name. */
        void realize (const juce::String& json, std::vector<dawsession::SendNotPlaced>* notPlaced = nullptr)
        {
            auto* window = w.get();
            qtest::routing::realize (edit(), json, w->trackedNodes,
                                     [window] (te::AudioTrack& t) { return window->sendsLiveInEditOnly (t); }, notPlaced);
        }

        juce::var run (const char* key, const juce::String& args = "{}")
        {
            return w->invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
        }

        /** The name of the track the track plays into; "master" for the default output. */
        juce::String destinationOf (const juce::String& name) { return qtest::routing::destinationOf (track (name)); }

        /** The plug-in list as type names joined with ",". */
        juce::String layout (const juce::String& name) { return qtest::routing::layoutOf (track (name)); }
    };

    inline juce::String errorOf (const juce::var& reply)
    {
        return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
    }
}
