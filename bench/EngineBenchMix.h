#pragma once

// The 32-track mix the engine's benchmarks share: 32 stereo tracks of 60 s (sines and
// noise), each with its own gain and pan, at 48 kHz.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EngineBehaviour.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"
#include "tests/support/TempHome.h"

namespace engine_bench_mix
{
    namespace te = tracktion::engine;

    constexpr int numTracks = 32;
    constexpr double seconds = 60.0, rate = 48000.0;

    struct Mix
    {
        juce::File folder;
        std::vector<juce::File> sources;
        std::vector<float> gainsDb, pans;

        // The sources take some 370 MB: gone when the program ends.
        ~Mix()  { if (folder.isDirectory()) folder.deleteRecursively(); }
    };

    inline Mix& mix()
    {
        static Mix m;
        return m;
    }

    /** Writes the sources once per run. */
    inline void makeSources()
    {
        auto& m = mix();
        if (! m.sources.empty())
            return;

        m.folder = qtest::makeTempFolder ("quorvel-render-bench");
        for (int i = 0; i < numTracks; ++i)
        {
            auto f = m.folder.getChildFile ("t" + juce::String (i) + ".wav");
            auto audio = i % 2 == 0 ? qtest::audio::sine (110.0 * (i + 1), 0.3f, seconds, rate)
                                    : qtest::audio::noise (0.2f, seconds, rate, 2, i);
            qtest::audio::write (f, audio, rate, 16);
            m.sources.push_back (f);
            m.gainsDb.push_back (-18.0f + 0.25f * (float) i);
            m.pans.push_back (-0.8f + 1.6f * (float) i / (numTracks - 1));
        }
    }

    /** An engine behaviour that processes the graph on a given number of threads. */
    struct ThreadCountBehaviour : public te::EngineBehaviour
    {
        explicit ThreadCountBehaviour (int n) : threads (n) {}
        int getNumberOfCPUsToUseForAudio() override     { return threads; }
        int threads;
    };

    /** An engine whose graphs run on a given number of threads. */
    inline std::unique_ptr<te::Engine> makeEngine (const juce::String& name, int threads)
    {
        return std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> (name), nullptr,
                                             std::make_unique<ThreadCountBehaviour> (threads));
    }

    /** A processing chain of the engine's filters in front of a track's fader: low-passes
        and high-passes in turn, each at its own cut-off, so every stage does real work. */
    inline void addFilterChain (te::AudioTrack& t, int depth, int seed)
    {
        for (int p = 0; p < depth; ++p)
        {
            const bool low = p % 2 == 0;
            auto hz = low ? 6000.0f + 250.0f * (float) ((p + seed) % 16) : 30.0f + 5.0f * (float) ((p + seed) % 8);
            juce::ValueTree v (te::IDs::PLUGIN);
            v.setProperty (te::IDs::type, "lowpass", nullptr)
             .setProperty (te::IDs::frequency, hz, nullptr)
             .setProperty (te::IDs::filterMode, low ? "lowpass" : "highpass", nullptr);
            t.pluginList.insertPlugin (v, p);
        }
    }

    /** The mix as an edit of the engine: one track a source, the "Balance" pan law; with a
        chain depth, every track runs that many filters before its fader. */
    inline std::unique_ptr<te::Edit> makeEdit (te::Engine& engine, int chainDepth = 0)
    {
        auto& m = mix();
        auto edit = te::Edit::createEdit ({ engine, {}, te::ProjectItemID (1, 1) });

        for (int i = 0; i < numTracks; ++i)
        {
            auto t = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
            auto* vol = t->getVolumePlugin();
            vol->panLaw = (int) te::PanLaw::balance;
            vol->setVolumeDb (m.gainsDb[(size_t) i]);
            vol->setPan (m.pans[(size_t) i]);
            addFilterChain (*t, chainDepth, i);
            t->insertWaveClip ("c", m.sources[(size_t) i],
                               { { te::TimePosition(), te::TimeDuration::fromSeconds (seconds) }, te::TimeDuration() },
                               te::DeleteExistingClips::no);
        }

        edit->getMasterVolumePlugin()->panLaw = (int) te::PanLaw::balance;
        edit->getMasterVolumePlugin()->setVolumeDb (0.0f);
        return edit;
    }

    /** The edit's playback context, prepared as a device of blockSize-sample blocks at the
        mix's rate would prepare it (the benchmarks then call its renderBlock themselves). */
    inline te::EditPlaybackContext& prepareBenchPlayback (te::Edit& edit, int blockSize)
    {
        auto& transport = edit.getTransport();
        transport.ensureContextAllocated();
        auto* context = transport.getCurrentPlaybackContext();
        if (context == nullptr)
            throw std::runtime_error ("no playback context");

        context->deviceAboutToStart (rate, blockSize);
        return *context;
    }
}
