// The device-chain plug-in's own frame cost: 64 tracks, each with a chain of "gain" and
// "width" at rest, rendered offline for 60 s, against the same edit without chain plug-ins.
// At rest the chain changes no sample, so both renders must write the same file.
#include "bench/Compare.h"
#include "bench/EngineBenchMix.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawNativeNodes.h"
#include "engine/graph/Renderer.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"

namespace chain_frame_bench
{
    using namespace engine_bench_mix;

    // Must not be smaller than numTracks: the loop in renderSixtyFourTracks only adds tracks to
    // reach this count, and the per-block figure divides by it.
    constexpr int chainTracks = 64;

    // Each side has its own file, so that both renders still exist when sameResult compares them.
    juce::File withChainsFile()     { return mix().folder.getChildFile ("chains.wav"); }
    juce::File withoutChainsFile()  { return mix().folder.getChildFile ("no-chains.wav"); }

    // Each call builds its own engine and edit, so nothing carries over from one render to the
    // next. That building is inside the time of both sides, and it largely cancels out where the
    // figures subtract one side from the other.
    void renderSixtyFourTracks (bool withChains, const juce::File& dest)
    {
        auto engine = makeEngine ("QuorvelChainFrameBench", 1);
        dawsession::registerNativeNodes (*engine);
        auto edit = makeEdit (*engine);
        auto& m = mix();

        // The shared mix has 32 sources: the second 32 tracks play them again, a little lower.
        for (int i = numTracks; i < chainTracks; ++i)
        {
            auto t = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
            auto* vol = t->getVolumePlugin();
            vol->panLaw = (int) te::PanLaw::balance;
            // The index wraps round the shared mix: with 32 sources, track 40 plays source 8
            // again, 3 dB lower and with its pan mirrored.
            vol->setVolumeDb (m.gainsDb[(size_t) (i % numTracks)] - 3.0f);
            vol->setPan (-m.pans[(size_t) (i % numTracks)]);
            t->insertWaveClip ("c", m.sources[(size_t) (i % numTracks)],
                               { { te::TimePosition(), te::TimeDuration::fromSeconds (seconds) }, te::TimeDuration() },
                               te::DeleteExistingClips::no);
        }

        if (withChains)
            for (auto* t : te::getAudioTracks (*edit))
            {
                auto p = edit->getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {});
                // Index 0 puts the chain at the front of the track's plug-in list, ahead of the
                // volume and pan plug-in.
                t->pluginList.insertPlugin (p, 0);
                dynamic_cast<te::DeviceChainPlugin&> (*p).setChain (juce::JSON::parse (
                    R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "width", "width": 1}]})"));
            }

        te::Renderer::Parameters p (*edit);
        p.destFile = dest;
        p.bitDepth = 32;
        p.sampleRateForAudio = rate;
        // The chain_us_per_track_block figure divides by 512.0, so the two numbers have to change
        // together.
        p.blockSizeForAudio = 512;
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (seconds) };
        // Without the throw, a failed render would be timed as if it had done the work, and a file
        // left by an earlier run could be compared in its place.
        if (! te::Renderer::renderToFile ("Bench", p).existsAsFile())
            throw std::runtime_error ("the render failed");
    }

    const bool registered = []
    {
        benchcmp::Comparison c { "chain_frame_64_tracks_60s_vs_no_chains",
                                 [] { makeSources(); },
                                 [] { renderSixtyFourTracks (true, withChainsFile()); },
                                 [] { renderSixtyFourTracks (false, withoutChainsFile()); },
                                 5 };
        c.sameResult = []
        {
            return benchcmp::sameBytes (withChainsFile().getFullPathName().toStdString(),
                                        withoutChainsFile().getFullPathName().toStdString());
        };
        c.figures = [] (double withMs, double withoutMs)
        {
            std::printf ("chain_frame_64_tracks_60s.with_chains_ms %.1f\n", withMs);
            std::printf ("chain_frame_64_tracks_60s.without_chains_ms %.1f\n", withoutMs);
            // The extra time in microseconds is shared out over tracks times blocks. For example,
            // 60 s at 48 kHz is 5625 blocks, or 360000 for 64 tracks, so a difference of 360 ms
            // reads as 1 us. Timing noise can make the figure negative.
            std::printf ("chain_frame_64_tracks_60s.chain_us_per_track_block %.3f\n",
                         1000.0 * (withMs - withoutMs) / (chainTracks * seconds * rate / 512.0));
        };
        return benchcmp::add (std::move (c));
    }();
}
