// Live playback following an edit: the time from an edit made while playing to the first
// block the device pulls that holds it, at 128 tracks with chains, against one 512-sample
// block at 48 kHz (the goal: heard within 2 blocks); and the rebuilds a 50-command burst
// makes (the goal: 1) with the message thread's time spent in them and in the whole burst,
// against one 60 Hz frame.
// Both compare against a budget, real time, which makes no samples: there is no peer result.
#include "bench/Compare.h"
#include "bench/EngineBenchMix.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include <iostream>
#include <thread>

namespace live_rebuild_bench
{
    using namespace engine_bench_mix;

    constexpr int liveTracks = 128, liveBlock = 512, liveChainDepth = 4;

    /** What the engine's behaviour says about holding rebuilds: held while a burst runs. */
    struct BurstBehaviour : public ThreadCountBehaviour
    {
        BurstBehaviour() : ThreadCountBehaviour (1) {}
        bool shouldHoldPlaybackRebuilds (te::Edit&) override   { return burstRunning; }
        bool burstRunning = false;
    };

    struct LivePlayer
    {
        LivePlayer()
        {
            auto b = std::make_unique<BurstBehaviour>();
            behaviour = b.get();
            engine = std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> ("QuorvelLiveRebuildBench"), nullptr, std::move (b));
            edit = te::Edit::createEdit ({ *engine, {}, te::ProjectItemID (1, 1) });
            auto& m = mix();

            for (int i = 0; i < liveTracks; ++i)
            {
                auto t = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
                t->getVolumePlugin()->setVolumeDb (m.gainsDb[(size_t) (i % numTracks)] - 12.0f);
                addFilterChain (*t, liveChainDepth, i);
                t->insertWaveClip ("c", m.sources[(size_t) (i % numTracks)],
                                   { { te::TimePosition(), te::TimeDuration::fromSeconds (seconds) }, te::TimeDuration() },
                                   te::DeleteExistingClips::no);
            }

            context = &prepareBenchPlayback (*edit, liveBlock);
            auto& transport = edit->getTransport();
            transport.setLoopRange ({ te::TimePosition(), te::TimePosition::fromSeconds (seconds - 1.0) });
            transport.looping = true;
            transport.play (false);
            pump();
            renderBlock();
        }

        void renderBlock()
        {
            float* outs[] = { left.data(), right.data() };
            context->renderBlock (nullptr, 0, outs, 2, liveBlock);
        }

        static void pump()   { juce::MessageManager::getInstance()->runDispatchLoopUntil (0); }

        /** Mutes or unmutes a track, then runs the message loop and pulls blocks until the
            graph made for the edit plays: answers the blocks pulled. */
        int editAndPullUntilHeard (int track)
        {
            auto* t = te::getAudioTracks (*edit)[track];
            t->setMute (! t->isMuted (false));
            int blocks = 0;

            for (;;)
            {
                pump();
                renderBlock();
                ++blocks;

                if (! context->isRestartPending() && context->isGraphInPlay())
                    return blocks;
            }
        }

        /** Fifty changes held as one burst, then let go: answers the rebuilds made. The
            message thread's work only (the audio thread plays on meanwhile elsewhere). */
        int burstOfFifty()
        {
            const int before = context->getNumGraphBuilds();
            behaviour->burstRunning = true;

            for (int i = 0; i < 50; ++i)
            {
                auto* t = te::getAudioTracks (*edit)[i % liveTracks];
                if (i % 2 == 0)
                    t->setMute (! t->isMuted (false));
                else
                    t->setSolo (! t->isSolo (false));
                pump();
            }

            behaviour->burstRunning = false;

            while (context->isRestartPending())
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

            return context->getNumGraphBuilds() - before;
        }

        BurstBehaviour* behaviour = nullptr;
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        te::EditPlaybackContext* context = nullptr;
        std::vector<float> left = std::vector<float> ((size_t) liveBlock), right = std::vector<float> ((size_t) liveBlock);
        int editsMade = 0, blocksToHear = 0, burstRebuilds = 0;
        double burstBuildSeconds = 0.0;
    };

    static std::unique_ptr<LivePlayer>& livePlayer()
    {
        static std::unique_ptr<LivePlayer> p;
        return p;
    }

    constexpr double blockMs = 1000.0 * liveBlock / rate;
    constexpr double frameMs = 1000.0 / 60.0;

    const bool registered = [] {
        {
            benchcmp::Comparison c { "live_rebuild_after_edit_128_tracks",
                                     [] { makeSources(); livePlayer() = std::make_unique<LivePlayer>(); },
                                     [] { auto& p = *livePlayer(); p.blocksToHear = std::max (p.blocksToHear, p.editAndPullUntilHeard (p.editsMade++ % liveTracks)); },
                                     [] { std::this_thread::sleep_for (std::chrono::microseconds ((int) (blockMs * 1000.0))); },
                                     5 };
            c.tearDown = [] { livePlayer().reset(); };
            c.budgetOnly = "against one 512-sample block at 48 kHz: the edit to the first block that holds it";
            c.figures = [] (double, double)
            {
                if (auto& p = livePlayer())
                    std::cout << "live_rebuild_after_edit_128_tracks.blocks_pulled_until_heard " << p->blocksToHear << "\n"
                              << "live_rebuild_after_edit_128_tracks.graph_builds " << p->context->getNumGraphBuilds() << "\n";
            };
            benchcmp::add (std::move (c));
        }
        {
            benchcmp::Comparison c { "live_rebuild_burst_50_commands",
                                     [] { makeSources(); livePlayer() = std::make_unique<LivePlayer>(); },
                                     [] {
                                         auto& p = *livePlayer();
                                         const auto spent = p.context->getSecondsSpentBuilding();
                                         p.burstRebuilds = std::max (p.burstRebuilds, p.burstOfFifty());
                                         p.burstBuildSeconds = std::max (p.burstBuildSeconds, p.context->getSecondsSpentBuilding() - spent);
                                         p.renderBlock();   // the graph made for the burst plays
                                     },
                                     [] { std::this_thread::sleep_for (std::chrono::microseconds ((int) (frameMs * 1000.0))); },
                                     5 };
            c.tearDown = [] { livePlayer().reset(); };
            c.budgetOnly = "against one 60 Hz frame: the message thread's work for a burst of 50 edits, its rebuilds included";
            c.figures = [] (double, double)
            {
                if (auto& p = livePlayer())
                    std::cout << "live_rebuild_burst_50_commands.rebuilds " << p->burstRebuilds << "\n"
                              << "live_rebuild_burst_50_commands.message_thread_ms_in_rebuilds " << p->burstBuildSeconds * 1000.0 << "\n"
                              << "live_rebuild_burst_50_commands.rebuild_vs_frame " << p->burstBuildSeconds * 1000.0 / frameMs << "\n";
            };
            benchcmp::add (std::move (c));
        }
        return true;
    }();
}
