// The sampler's own operations on a minute of audio: decoding a WAV and a FLAC file against a
// plain reader filling a buffer, slice detection against one pass of 512-frame RMS levels, the
// warp rebuild at ratio 0.833 against Debian's `soundstretch -tempo=+20`, and a tempo ramp
// that hands the stretch to the worker against rebuilding on the message thread, with the
// longest the message thread was held up by each.
#include "bench/Compare.h"
#include "daw/instruments/SimplerPlugin.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginList.h"
#include "engine/model/PluginManager.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TempHome.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace sampler_ops_bench
{
    namespace te = tracktion::engine;
    // The rate of both files. plainOnsets and the length checks also take it as given and do not
    // ask the audio for its own.
    constexpr double rate = 48000.0;
    constexpr double seconds = 60.0;

    /** A minute of drum-like material: decaying noise hits every 0.25 s over a quiet tone. */
    juce::AudioBuffer<float> material()
    {
        auto b = qtest::audio::sine (110.0, 0.1f, seconds, rate);
        juce::Random random (3);
        // 240 hits, 12000 frames apart. Each lasts 4800 frames, 100 ms, so it has ended before the
        // next one starts.
        for (int hit = 0; hit < (int) (seconds * 4); ++hit)
            for (int i = 0, start = (int) (hit * 0.25 * rate); i < 4800 && start + i < b.getNumSamples(); ++i)
            {
                // The level falls by a factor e every 600 frames and is down to about 0.0003 of
                // its start after 4800. With the tone at 0.1 the sum stays within 0.8, so nothing
                // clips. Both channels get the same value, so averaging them does not weaken a
                // hit.
                const float v = 0.7f * std::exp (-i / 600.0f) * (random.nextFloat() * 2.0f - 1.0f);
                b.addSample (0, start + i, v);
                b.addSample (1, start + i, v);
            }
        return b;
    }

    // The files, edit and sampler shared by all the comparisons here. Since they share one
    // sampler, a comparison that turns warp on has to turn it off again in its tear-down.
    struct World
    {
        World() : engine ("QuorvelSamplerOpsBench")
        {
            folder = qtest::makeTempFolder ("quorvel-sampler-ops-bench");
            wav = folder.getChildFile ("minute.wav");
            flac = folder.getChildFile ("minute.flac");
            const auto audio = material();
            // Both files are written at 24 bits from the same buffer, so the two decode
            // comparisons work on the same material.
            if (! qtest::audio::write (wav, audio, rate, 24) || ! qtest::audio::write (flac, audio, rate, 24, qtest::audio::Format::flac))
                throw std::runtime_error ("could not write the bench files");

            // The type must be known to the plugin manager before insertPlugin is asked for it;
            // otherwise no sampler comes back and the constructor throws.
            engine.getPluginManager().createBuiltInType<te::SimplerPlugin>();
            edit = te::Edit::createEdit ({ engine, {}, te::ProjectItemID (1, 1) });
            auto track = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
            sampler = dynamic_cast<te::SimplerPlugin*> (track->pluginList.insertPlugin (
                          juce::ValueTree (te::IDs::PLUGIN).setProperty (te::IDs::type, te::SimplerPlugin::xmlTypeName, nullptr), 0).get());
            // setSample answers an error text, empty on success. The null test comes first, so the
            // call is not made on a missing sampler.
            if (sampler == nullptr || sampler->setSample (wav, 60).isNotEmpty())
                throw std::runtime_error ("the sampler did not load the minute");
            tracktion::engine::registerAudioFormats (formats);
        }

        ~World()
        {
            // The edit, and the sampler in it, go before the files they were loaded from. The
            // engine is declared ahead of the edit and outlives it.
            sampler = nullptr;
            edit.reset();
            folder.deleteRecursively();
        }

        /** What a plain reader makes of the file: its first two channels in a buffer. */
        juce::AudioBuffer<float> plainRead (const juce::File& f)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
            if (reader == nullptr)
                throw std::runtime_error ("no reader");
            // The length is narrowed to int, which a minute's 2880000 frames fit easily.
            juce::AudioBuffer<float> out (2, (int) reader->lengthInSamples);
            reader->read (&out, 0, out.getNumSamples(), 0, true, true);
            return out;
        }

        te::Engine engine;
        juce::AudioFormatManager formats;
        juce::File folder, wav, flac;
        std::unique_ptr<te::Edit> edit;
        te::SimplerPlugin* sampler = nullptr;
    };

    // Made on the first call, not at registration, so starting the bench without running these
    // comparisons writes no files.
    World& world()
    {
        static World w;
        return w;
    }

    // Demands equal samples, without tolerance: both sides decode the same file, so any difference
    // means the sampler altered the audio.
    benchcmp::SameResult sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        auto r = benchcmp::SameResult::agree();
        // The loops below index both buffers by the size of the first, so unequal sizes must be
        // turned away here.
        if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
            return r.differ ("the buffers differ in size");
        float worst = 0.0f;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        r.figure ("largest_difference", worst);
        return worst == 0.0f ? r : r.differ ("the samples differ");
    }

    //==============================================================================
    void addDecode (const char* name, juce::File World::* file)
    {
        // The file is given as a pointer to member because registration runs before World exists;
        // it is resolved against world() when the work is called.
        benchcmp::Comparison c;
        c.name = name;
        // Shared by the timed functions and the check, which compares what the last runs left
        // behind and decodes nothing again.
        auto blob = std::make_shared<te::SimplerPlugin::SampleBlob::Ptr>();
        auto out = std::make_shared<juce::AudioBuffer<float>>();
        c.quorvel = [file, blob] { auto& w = world(); *blob = w.sampler->loadFile (w.*file); };
        c.peer = [file, out] { auto& w = world(); *out = w.plainRead (w.*file); };
        c.sameResult = [blob, out]
        {
            // An empty pointer is a failed load, reported as a difference before the audio is
            // reached through it.
            if (*blob == nullptr)
                return benchcmp::SameResult().differ ("the sampler decoded nothing");
            return sameAudio ((*blob)->audio, *out);
        };
        c.repeats = 5;
        benchcmp::add (std::move (c));
    }

    const bool decodeRegistered = []
    {
        addDecode ("sampler_load_60s_wav_vs_plain_reader", &World::wav);
        addDecode ("sampler_load_60s_flac_vs_plain_reader", &World::flac);
        return true;
    }();

    //==============================================================================
    /** The plain pass: the 512-frame RMS levels of the mid signal over the region, then the
        same onset rule on them, so that both sides answer the same points. */
    juce::Array<double> plainOnsets (const juce::AudioBuffer<float>& audio, double sensitivity)
    {
        // For mono audio right becomes 0, and the mid signal is then the channel itself. A minute
        // gives 5625 windows, of which the last is not measured. The audio must hold at least
        // three windows, as the mean below divides by windows - 2.
        const int n = audio.getNumSamples(), windows = n / 512, right = std::min (1, audio.getNumChannels() - 1);
        std::vector<double> level ((size_t) windows - 1);
        for (int j = 0; j < windows - 1; ++j)
        {
            double sum = 0.0;
            for (int i = j * 512; i < j * 512 + 512; ++i)
            {
                const double m = 0.5 * ((double) audio.getSample (0, i) + (double) audio.getSample (right, i));
                sum += m * m;
            }
            level[(size_t) j] = std::sqrt (sum / 512.0);
        }

        // The rise of a window is its gain in level over the one before; a fall counts as 0. The
        // first window has none before it and stays at 0.
        std::vector<double> rise ((size_t) windows - 1, 0.0);
        double total = 0.0;
        for (int j = 1; j <= windows - 2; ++j)
            total += (rise[(size_t) j] = std::max (level[(size_t) j] - level[(size_t) j - 1], 0.0));
        // The threshold is a multiple of the mean rise: 4 at sensitivity 0, 0.5 at sensitivity 1,
        // and 2.25 at the 0.5 used here. A higher sensitivity therefore lets smaller rises
        // through.
        const double threshold = (4.0 - 3.5 * sensitivity) * total / (windows - 2);
        // The least distance between points, 50 ms rounded up to whole windows: 2400 / 512 is
        // 4.69, so 5.
        const int gap = (int) std::ceil (rate * 0.05 / 512.0);

        juce::Array<double> points { 0.0 };
        // Stops at windows - 3 because the test looks one window ahead. The limit of 64 includes
        // the point at 0. A point must exceed the threshold and be no smaller than its neighbours;
        // where two neighbours are equal, the gap keeps the second one out.
        for (int k = 1, last = 0; k <= windows - 3 && points.size() < 64; ++k)
            if (rise[(size_t) k] > threshold && rise[(size_t) k] >= rise[(size_t) k - 1] && rise[(size_t) k] >= rise[(size_t) k + 1] && k - last >= gap)
            {
                // Points are fractions of the whole length: window 24 starts at frame 12288, which
                // gives about 0.00427.
                points.add (512.0 * k / n);
                last = k;
            }
        return points;
    }

    const bool slicesRegistered = []
    {
        auto ours = std::make_shared<juce::Array<double>>();
        auto plain = std::make_shared<juce::Array<double>>();
        benchcmp::Comparison c;
        c.name = "sampler_detect_slices_60s_vs_plain_rms_pass";
        c.quorvel = [ours] { *ours = world().sampler->detectSlices (0.5); };
        // Reads the blob the sampler already holds, so that both sides work on the same decoded
        // samples and neither pays for decoding.
        c.peer = [plain] { *plain = plainOnsets (world().sampler->getSampleBlob()->audio, 0.5); };
        c.sameResult = [ours, plain]
        {
            auto r = benchcmp::SameResult::agree().figure ("points", ours->size());
            // The counts are compared first, since the loop reads both arrays by the length of
            // ours.
            if (ours->size() != plain->size())
                return r.differ ("different numbers of points");
            // The tolerance allows for rounding alone: a shift of one window would be about
            // 0.00018.
            for (int i = 0; i < ours->size(); ++i)
                if (std::abs ((*ours)[i] - (*plain)[i]) > 1.0e-12)
                    return r.differ ("point " + std::to_string (i) + " differs");
            return r;
        };
        return benchcmp::add (std::move (c));
    }();

    //==============================================================================
    juce::File soundstretchOut()    { return world().folder.getChildFile ("soundstretch.wav"); }

    const bool warpRegistered = []
    {
        benchcmp::Comparison c;
        c.name = "sampler_warp_60s_ratio0833_vs_soundstretch";
        // An empty string means that the comparison can run; any text is the reason it is left
        // out.
        c.skipReason = [] { return juce::File ("/usr/bin/soundstretch").existsAsFile() ? std::string() : std::string ("soundstretch is not installed"); };
        c.setUp = []
        {
            // A song at 120 over a sample at 100 plays 1.2 times as fast, which is the tool's +20
            // percent. The minute shrinks to about 50 s on both sides.
            auto* s = world().sampler;
            s->setSongTempo (120.0);
            s->setWarpBpm (100.0);
            s->setWarpOn (true);
        };
        c.quorvel = [] { world().sampler->rebuildWarpNow(); };
        // command makes a callable and the trailing parentheses run it, so starting the process
        // and its file reading and writing are part of the peer's time.
        c.peer = [] { benchcmp::command ("/usr/bin/soundstretch", { world().wav.getFullPathName().toStdString(),
                                                                     soundstretchOut().getFullPathName().toStdString(), "-tempo=+20" })(); };
        c.sameResult = []
        {
            // Different SoundTouch settings (the sampler's better quality against the tool's
            // defaults) make different samples; the lengths agree.
            auto theirs = qtest::audio::read (soundstretchOut());
            const auto ourSeconds = world().sampler->getWarpedLengthSeconds();
            const auto theirSeconds = theirs.getNumSamples() / rate;
            auto r = benchcmp::SameResult::agree().figure ("warped_seconds", ourSeconds).figure ("soundstretch_seconds", theirSeconds);
            // Allows 1024 frames, about 21 ms, on some 50 s. differ marks r in place, so its
            // answer need not be kept.
            if (std::abs (ourSeconds - theirSeconds) > 1024.0 / rate)
                r.differ ("the stretched lengths differ");
            return r;
        };
        // The sampler is shared, so warp must not stay on for whichever comparison runs next.
        c.tearDown = [] { world().sampler->setWarpOn (false); };
        c.repeats = 3;
        return benchcmp::add (std::move (c));
    }();

    //==============================================================================
    // A tempo ramp of 30 steps, a step every 33 ms: the sampler stretching on its worker
    // against rebuilding on the message thread at every step, as it did before.
    struct RampFigures
    {
        // The worst over all runs of a side; nothing sets them back between runs.
        double worstBackgroundMs = 0.0, worstSyncMs = 0.0;
    };

    RampFigures& rampFigures()
    {
        static RampFigures f;
        return f;
    }

    /** Runs the ramp; answers the longest the message thread was held past a step's 33 ms. */
    double ramp (bool onWorker)
    {
        // Must run on the message thread, as it drives the dispatch loop itself. It expects warp
        // to be on and leaves the sampler at tempo 120 with a finished copy, so that the next ramp
        // starts from the same state.
        auto* s = world().sampler;
        auto* mm = juce::MessageManager::getInstance();
        double worst = 0.0;
        for (int step = 0; step < 30; ++step)
        {
            // Steps from 120.5 up to 135.
            const auto bpm = 120.0 + 0.5 * (step + 1);
            // Taken before the tempo is set, so that whatever setSongTempo does on this thread
            // counts as holding it up.
            const auto t0 = std::chrono::steady_clock::now();
            s->setSongTempo (bpm);
            if (! onWorker)
                s->rebuildWarpNow();
            mm->runDispatchLoopUntil (33);
            const auto ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count();
            // The loop is meant to run for 33 ms, so the time beyond that is the hold-up: a
            // rebuild of 200 ms makes a step of about 233 ms and counts as 200.
            worst = std::max (worst, ms - 33.0);
        }
        // Lets the worker finish before the tempo goes back. This wait and the rebuild after it
        // lie outside the measured steps.
        qtest::pumpUntil ([s] { return ! s->isWarpRebuildPending(); }, 60000);
        s->setSongTempo (120.0);
        s->rebuildWarpNow();
        return std::max (worst, 0.0);
    }

    const bool rampRegistered = []
    {
        benchcmp::Comparison c;
        c.name = "sampler_tempo_ramp_worker_vs_message_thread";
        c.setUp = []
        {
            auto* s = world().sampler;
            s->setSongTempo (120.0);
            s->setWarpBpm (100.0);
            s->setWarpOn (true);
        };
        // Keeps the larger of the earlier worst and this run's, since the harness times the whole
        // ramp and knows nothing of single steps.
        c.quorvel = [] { rampFigures().worstBackgroundMs = std::max (rampFigures().worstBackgroundMs, ramp (true)); };
        c.peer = [] { rampFigures().worstSyncMs = std::max (rampFigures().worstSyncMs, ramp (false)); };
        c.sameResult = []
        {
            // Both ramps end on the same copy: the one for the last tempo.
            auto* s = world().sampler;
            // ramp ends by going back to 120, so the last tempo, 135, has to be set again before
            // the copies can be compared.
            ramp (true);
            s->setSongTempo (135.0);
            // Waits for the copy made for 135; the length read before that could still be the one
            // for 120. The exact comparison works because 135.0 has an exact double value.
            qtest::pumpUntil ([s] { return s->getWarpTempo() == 135.0; }, 60000);
            const auto viaWorker = s->getWarpedLengthSeconds();
            // Makes the copy again at the same tempo, now on this thread. The two lengths, about
            // 44.4 s, must then be exactly equal.
            s->rebuildWarpNow();
            const auto here = s->getWarpedLengthSeconds();
            // Puts the tempo and the copy back to where the set-up left them.
            s->setSongTempo (120.0);
            s->rebuildWarpNow();
            auto r = benchcmp::SameResult::agree().figure ("worker_seconds", viaWorker).figure ("message_thread_seconds", here);
            return viaWorker == here ? r : r.differ ("the two ramps end on different copies");
        };
        // The two times passed in are ignored: both contain 30 waits of 33 ms, about 990 ms, which
        // would hide the hold-up this comparison is after.
        c.figures = [] (double, double)
        {
            std::printf ("sampler_tempo_ramp_worker_vs_message_thread.longest_message_block_ms worker %.1f message_thread %.1f\n",
                         rampFigures().worstBackgroundMs, rampFigures().worstSyncMs);
        };
        c.tearDown = [] { world().sampler->setWarpOn (false); };
        // One run already takes the longest hold-up over 30 steps.
        c.repeats = 1;
        return benchcmp::add (std::move (c));
    }();
}
