// The session timer's routing pass on an edit at the track limit (400 audio tracks: nested
// buses, 50 returns, 40 tracks holding hosted plug-ins with chain tails) with nothing
// changed, against the 33.3 ms of the 30 Hz tick it runs in.
#include "bench/Compare.h"
#include "bench/TrackRoutingEdit.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawChannelDelays.h"
#include "daw/session/DawNativeNodes.h"
#include "daw/session/DawTrackContents.h"
#include "daw/session/DawTrackRouting.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace track_routing_bench
{
    namespace te = tracktion::engine;

    constexpr int totalTracks = 400, buses = 20, returns = 50, hostedTracks = 40, passesPerRun = 30;

    struct Session
    {
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        juce::String signature;
    };

    Session& session()
    {
        static Session s;
        return s;
    }
}

void track_routing_bench::fillEdit (te::Edit& edit)
{
    using namespace track_routing_bench;

    std::vector<te::AudioTrack*> busTracks;
    for (int b = 0; b < buses; ++b)
        busTracks.push_back (dawsession::addBlankAudioTrack (edit, "bus:B" + juce::String (b), nullptr));

    // Every second bus plays into the one before it: nested buses.
    for (int b = 1; b < buses; b += 2)
        busTracks[(size_t) b]->getOutput().setOutputToTrack (busTracks[(size_t) b - 1]);

    for (int r = 0; r < returns; ++r)
    {
        auto* ret = dawsession::addBlankAudioTrack (edit, "return:R" + juce::String (r), nullptr);
        auto aux = edit.getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
        dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (r + 1);
        ret->pluginList.insertPlugin (aux, 0);
    }

    const int lanes = totalTracks - buses - returns;

    for (int i = 0; i < lanes; ++i)
    {
        auto* head = (te::DeviceChainPlugin*) nullptr;
        auto* lane = dawsession::addBlankAudioTrack (edit, "Lane " + juce::String (i + 1), &head);
        lane->getOutput().setOutputToTrack (busTracks[(size_t) (i % buses)]);
        lane->state.setProperty ("qorOutputTarget", "track:bus:B" + juce::String (i % buses), nullptr);

        auto send = edit.getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
        dynamic_cast<te::AuxSendPlugin&> (*send).setBusNumber (i % returns + 1);
        lane->pluginList.insertPlugin (send, lane->pluginList.size());

        if (i < hostedTracks)
        {
            // A hosted effect held as stored state, with a device of the chain after it.
            auto hosted = lane->pluginList.insertPlugin (juce::ValueTree (te::IDs::PLUGIN)
                                                             .setProperty (te::IDs::type, "vst", nullptr)
                                                             .setProperty (te::IDs::filename, "/plugins/Echo.vst3", nullptr),
                                                         1);
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("type", "comp");
            entry->setProperty ("after", hosted->itemID.toString());
            auto* chain = new juce::DynamicObject();
            chain->setProperty ("entries", juce::Array<juce::var> { juce::var (entry) });
            head->setChain (juce::var (chain));

            if (! dawsession::syncChainTails (lane->pluginList, head, true).tailsChanged)
                throw std::runtime_error ("no chain tail was made");
        }
    }

    if (te::getAudioTracks (edit).size() != totalTracks)
        throw std::runtime_error ("the edit does not hold 400 tracks");
}

namespace track_routing_bench
{
    void build()
    {
        auto& s = session();
        s.engine = std::make_unique<te::Engine> ("QuorvelRoutingBench");
        dawsession::registerNativeNodes (*s.engine);
        s.edit = te::Edit::createEdit ({ *s.engine, te::Edit::createEmptyEditState ({ 1, 1 }), { 1, 1 } });
        auto& edit = *s.edit;
        fillEdit (edit);

        // The first pass settles everything; the timed passes find nothing to change.
        dawsession::reconcileTrackOutputs (edit);
        dawsession::makeReturnsSoloSafe (edit);
        s.signature = dawsession::trackDelaySignature (edit);
        edit.resetChangedStatus();
    }

    void onePass()
    {
        auto& s = session();
        auto& edit = *s.edit;

        if (dawsession::trackDelaySignature (edit) != s.signature)
            throw std::runtime_error ("the delay signature changed on an unchanged edit");

        if (dawsession::reconcileTrackOutputs (edit) != 0)
            throw std::runtime_error ("an unchanged edit was re-routed");

        dawsession::makeReturnsSoloSafe (edit);

        if (dawsession::returnSoloSignature (edit).isNotEmpty())
            throw std::runtime_error ("no return is soloed");

        for (auto* track : te::getAudioTracks (edit))
            if (auto* head = track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>())
                dawsession::syncChainTails (track->pluginList, head, false);

        if (edit.hasChangedSinceSaved())
            throw std::runtime_error ("the pass marked the edit changed");
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "timer_routing_pass_400_tracks_x30_vs_30_ticks",
                                 [] { build(); },
                                 [] { for (int i = 0; i < passesPerRun; ++i) onePass(); },
                                 [] { std::this_thread::sleep_for (std::chrono::microseconds (33333 * passesPerRun)); },
                                 5 };
        c.tearDown = [] { session().edit.reset(); session().engine.reset(); };
        c.budgetOnly = "against the 30 Hz session tick the pass runs in";
        c.figures = [] (double quorvelMs, double)
        {
            std::printf ("timer_routing_pass_400_tracks.ms_per_pass %.4f\n", quorvelMs / passesPerRun);
        };
        return benchcmp::add (std::move (c));
    }();
}
