// Time-stretch: the engine's TimeStretcher against Debian's `soundstretch` (the same
// SoundTouch library) on the same 60 s file, and the cost of warped clips in the graph.
#include "bench/Compare.h"
#include "engine/graph/Renderer.h"
#include "engine/io/TimeStretcher.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/TempHome.h"

#include <cstdio>

namespace engine_stretch_bench
{
    namespace te = tracktion::engine;
    constexpr double rate = 48000.0;

    struct Files
    {
        juce::File folder, source;
        ~Files()  { if (folder.isDirectory()) folder.deleteRecursively(); }
    };

    static Files& files()
    {
        static Files f;
        return f;
    }

    static void makeSource()
    {
        if (files().source.existsAsFile())
            return;

        files().folder = qtest::makeTempFolder ("quorvel-stretch-bench");
        files().source = files().folder.getChildFile ("in.wav");

        // Music-like material: two tones over quiet noise.
        auto b = qtest::audio::noise (0.05f, 60.0, rate);
        auto a = qtest::audio::sine (220.0, 0.3f, 60.0, rate);
        auto c = qtest::audio::sine (659.0, 0.2f, 60.0, rate);
        for (int ch = 0; ch < 2; ++ch)
        {
            b.addFrom (ch, 0, a, ch, 0, b.getNumSamples());
            b.addFrom (ch, 0, c, ch, 0, b.getNumSamples());
        }
        qtest::audio::write (files().source, b, rate, 16);
    }

    static juce::File engineOut()       { return files().folder.getChildFile ("engine.wav"); }
    static juce::File peerOut()         { return files().folder.getChildFile ("soundstretch.wav"); }

    // soundstretch's "-tempo=+20" plays 1.2 times as fast: the output is 1 ÷ 1.2 = 0.833 as long.
    constexpr float ratio = (float) (1.0 / 1.2);

    /** Reads, stretches in Normal (the library's default settings, which are soundstretch's)
        and writes 16-bit, as soundstretch does. */
    static void stretchWithEngine()
    {
        auto in = qtest::audio::read (files().source);
        auto out = te::stretchBufferOffline (in, rate, te::TimeStretcher::soundtouchNormal, ratio, 0.0f);
        if (! out.has_value() || ! qtest::audio::write (engineOut(), *out, rate, 16))
            throw std::runtime_error ("the engine's stretch failed");
    }

    static std::function<void()> runSoundstretch()
    {
        return [] { benchcmp::command ("/usr/bin/soundstretch", { files().source.getFullPathName().toStdString(),
                                                                   peerOut().getFullPathName().toStdString(), "-tempo=+20" })(); };
    }

    /** Both sides once, then the same-result check: lengths within 1024 frames and the
        difference of the two outputs at least 40 dB under the signal. */
    static void setUpAndCheck()
    {
        auto& check = benchcmp::setUpCheck ("stretch_60s_ratio0833_vs_soundstretch", "the two stretched files' lengths and samples");
        check.reset();

        if (! juce::File ("/usr/bin/soundstretch").existsAsFile())
            throw std::runtime_error ("soundstretch is not installed (tools/setup.sh)");

        makeSource();
        stretchWithEngine();
        runSoundstretch()();

        auto a = qtest::audio::read (engineOut());
        auto b = qtest::audio::read (peerOut());
        auto n = std::min (a.getNumSamples(), b.getNumSamples());
        double signal = 0.0, diff = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
            {
                auto x = a.getSample (ch, i), y = b.getSample (ch, i);
                signal += (double) x * x;
                diff += (double) (x - y) * (x - y);
            }

        auto db = 10.0 * std::log10 (signal / std::max (1.0e-30, diff));
        std::printf ("stretch_60s_ratio0833_vs_soundstretch.same_result lengths %d/%d, difference %.1f dB under the signal\n",
                     a.getNumSamples(), b.getNumSamples(), db);

        if (std::abs (a.getNumSamples() - b.getNumSamples()) > 1024 || db < 40.0)
            throw std::runtime_error ("the engine and soundstretch made different audio");

        check.passed();
    }

    const bool soundstretchRegistered = []
    {
        benchcmp::Comparison c { "stretch_60s_ratio0833_vs_soundstretch", setUpAndCheck, stretchWithEngine, runSoundstretch(), 3 };
        c.sameResult = benchcmp::setUpCheck ("stretch_60s_ratio0833_vs_soundstretch", "the two stretched files' lengths and samples").result();
        return benchcmp::add (std::move (c));
    }();

    //==============================================================================
    // 16 clips following a tempo of 100 bpm from 120 bpm loops (auto-tempo, Better, proxies
    // off), rendered at 512-sample blocks, against the same clips unwarped.
    constexpr int numClips = 16;
    constexpr double renderSeconds = 30.0;

    /** Engine hooks with read-ahead for stretch nodes switched on or off. */
    struct ReadAheadHooks : public te::EngineBehaviour
    {
        explicit ReadAheadHooks (bool on) : readAhead (on) {}
        bool enableReadAheadForTimeStretchNodes() override     { return readAhead; }
        const bool readAhead;
    };

    static juce::File renderClips (bool warped, bool readAhead = false)
    {
        te::Engine engine (std::make_unique<te::PropertyStorage> ("QuorvelStretchBench"), nullptr,
                           std::make_unique<ReadAheadHooks> (readAhead));
        auto edit = te::Edit::createEdit ({ engine, {}, te::ProjectItemID (1, 1) });
        edit->tempoSequence.getTempo (0)->setBpm (100.0);

        for (int i = 0; i < numClips; ++i)
        {
            auto t = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true);
            te::ClipPosition pos { { te::TimePosition(), te::TimeDuration::fromSeconds (renderSeconds) }, te::TimeDuration() };
            auto c = t->insertWaveClip ("c", files().source, pos, te::DeleteExistingClips::no);
            c->setUsesProxy (false);

            if (warped)
            {
                te::LoopInfo info;
                info.setNumBeats (120.0);           // 60 s at 120 bpm
                c->setLoopInfo (info);
                c->setTimeStretchMode (4);
                c->setAutoTempo (true);
                c->setPosition (pos);
            }
        }

        te::Renderer::Parameters p (*edit);
        p.destFile = files().folder.getChildFile (juce::String (warped ? "warped" : "plain") + (readAhead ? "_ahead.wav" : ".wav"));
        p.bitDepth = 16;
        p.sampleRateForAudio = rate;
        p.blockSizeForAudio = 512;
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (renderSeconds) };
        auto f = te::Renderer::renderToFile ("Bench", p);
        if (! f.existsAsFile())
            throw std::runtime_error ("the render failed");
        return f;
    }

    /** Different audio by design: the check is that both renders hold the full length of sound. */
    static void setUpClips()
    {
        auto& check = benchcmp::setUpCheck ("warped_16clips_vs_unwarped", "the two renders' lengths and levels");
        check.reset();
        makeSource();
        auto warped = qtest::audio::read (renderClips (true));
        auto plain = qtest::audio::read (renderClips (false));
        std::printf ("warped_16clips_vs_unwarped.same_result lengths %d/%d, levels %.3f/%.3f (warped and plain differ by design)\n",
                     warped.getNumSamples(), plain.getNumSamples(), qtest::audio::rms (warped), qtest::audio::rms (plain));

        if (warped.getNumSamples() != plain.getNumSamples() || qtest::audio::rms (warped) < 0.1f * qtest::audio::rms (plain))
            throw std::runtime_error ("the warped render is not a full render");

        check.passed();
    }

    const bool clipsRegistered = []
    {
        benchcmp::Comparison c { "warped_16clips_vs_unwarped", setUpClips, [] { renderClips (true); }, [] { renderClips (false); }, 3 };
        c.sameResult = benchcmp::setUpCheck ("warped_16clips_vs_unwarped", "the two renders' lengths and levels").result();
        return benchcmp::add (std::move (c));
    }();

    //==============================================================================
    // The same 16 warped clips rendered offline with the stretch nodes read ahead on their
    // own thread, against the graph stretching them itself: the samples must be the same.
    const bool readAheadRegistered = []
    {
        benchcmp::Comparison c { "warped_16clips_readahead_vs_direct", makeSource,
                                 [] { renderClips (true, true); }, [] { renderClips (true, false); }, 3 };
        c.sameResult = []
        {
            return benchcmp::sameBytes (files().folder.getChildFile ("warped_ahead.wav").getFullPathName().toStdString(),
                                        files().folder.getChildFile ("warped.wav").getFullPathName().toStdString());
        };
        return benchcmp::add (std::move (c));
    }();
}
