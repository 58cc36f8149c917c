// Consolidate renders on the message thread behind the veil: gluing 8 clips that span 60 s
// against a bare Renderer::renderToFile of the same track and range (its figure is the glue's
// time per second of audio, goal well below 0.1). Normalising reads the whole played region
// on the message thread: normalizeClip on a ten-minute WAV against readMaxLevels over the
// same samples (goal: a ratio close to 1).
#include "bench/Compare.h"
#include "daw/session/DawConsolidate.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/LaneLayout.h"
#include "engine/graph/Renderer.h"
#include "engine/io/SmartThumbnail.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AudioGen.h"
#include "tests/support/TempHome.h"
#include "engine/io/AudioFormats.h"

#include <cmath>
#include <stdexcept>

namespace audio_clip_edits_bench
{
    namespace te = tracktion::engine;

    constexpr double rate = 48000.0, spanSeconds = 60.0, longSeconds = 600.0;
    constexpr int numClips = 8;

    struct Media
    {
        juce::File folder, source, longFile;
        ~Media()   { if (folder.isDirectory()) folder.deleteRecursively(); }
    };

    Media& media()
    {
        static Media m;
        return m;
    }

    te::Engine& engine()
    {
        static te::Engine e ("QuorvelAudioClipEditsBench");
        return e;
    }

    void makeSource()
    {
        auto& m = media();

        if (m.source.existsAsFile())
            return;

        m.folder = qtest::makeTempFolder ("quorvel-audio-clip-edits-bench");
        m.source = m.folder.getChildFile ("source.wav");
        qtest::audio::write (m.source, qtest::audio::noise (0.4f, spanSeconds, rate, 2, 3), rate, 24);
    }

    /** One track holding 8 clips of 7.5 s that together span 0..60 s of the source. */
    std::unique_ptr<te::Edit> makeEdit()
    {
        auto edit = te::Edit::createEdit ({ engine(), {}, te::ProjectItemID (1, 1) });
        edit->ensureNumberOfAudioTracks (1);
        auto* track = te::getAudioTracks (*edit)[0];
        track->setName ("Glue");
        const auto piece = spanSeconds / numClips;

        for (int i = 0; i < numClips; ++i)
            track->insertWaveClip ("c" + juce::String (i), media().source,
                                   { { te::TimePosition::fromSeconds (i * piece), te::TimeDuration::fromSeconds (piece) },
                                     te::TimeDuration::fromSeconds (i * piece) },
                                   te::DeleteExistingClips::no);
        return edit;
    }

    juce::File gluedFile()  { return media().folder.getChildFile ("Glue glued.wav"); }
    juce::File bareFile()   { return media().folder.getChildFile ("bare.wav"); }

    void glue()
    {
        gluedFile().deleteFile();
        auto edit = makeEdit();
        auto& track = *te::getAudioTracks (*edit)[0];
        juce::String error;

        if (dawsession::consolidateClips (*edit, track, track.getClips(), media().folder, false, {}, &error) == nullptr)
            throw std::runtime_error ("consolidate failed: " + error.toStdString());
    }

    void renderBare()
    {
        auto edit = makeEdit();
        auto* track = te::getAudioTracks (*edit)[0];
        te::Renderer::Parameters p (*edit);
        p.destFile = bareFile();
        p.audioFormat = nullptr;
        p.bitDepth = 32;
        p.sampleRateForAudio = rate;
        p.blockSizeForAudio = 512;
        p.usePlugins = false;
        p.useMasterPlugins = false;
        p.tracksToDo.clear();
        p.tracksToDo.setBit (te::getAllTracks (*edit).indexOf (track));
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (spanSeconds) };

        if (! te::Renderer::renderToFile ("Bench", p).existsAsFile())
            throw std::runtime_error ("the bare render failed");
    }

    benchcmp::SameResult sameSamples (const juce::File& a, const juce::File& b)
    {
        auto x = qtest::audio::read (a), y = qtest::audio::read (b);

        if (x.getNumSamples() != y.getNumSamples() || x.getNumChannels() != y.getNumChannels() || x.getNumSamples() == 0)
            return benchcmp::SameResult().differ ("the two files differ in length or channels");

        double largest = 0.0;

        for (int ch = 0; ch < x.getNumChannels(); ++ch)
            for (int i = 0; i < x.getNumSamples(); ++i)
                largest = std::max (largest, (double) std::abs (x.getSample (ch, i) - y.getSample (ch, i)));

        auto result = largest < 1.0e-6 ? benchcmp::SameResult::agree() : benchcmp::SameResult().differ ("the samples differ");
        return result.figure ("largest_difference", largest);
    }

    benchcmp::Comparison consolidateComparison()
    {
        benchcmp::Comparison c { "consolidate_8_clips_60s_vs_bare_render", makeSource, glue, renderBare, 3 };
        c.sameResult = [] { return sameSamples (gluedFile(), bareFile()); };
        c.figures = [] (double quorvelMs, double)
        {
            std::printf ("consolidate_8_clips_60s_vs_bare_render.render_seconds_per_audio_second %.4f\n",
                         quorvelMs / 1000.0 / spanSeconds);
            std::printf ("consolidate_8_clips_60s_vs_bare_render.goal_below 0.1\n");
        };
        return c;
    }

    const bool consolidateRegistered = benchcmp::add (consolidateComparison());

    //==============================================================================
    struct Normalise
    {
        std::unique_ptr<te::Edit> edit;
        LaneLayout layout;
        std::unique_ptr<ArrangeView> view;
        te::AudioClipBase* clip = nullptr;
        double gain = 0.0;
        float peerPeak = 0.0f;
    };

    Normalise& normalise()
    {
        static Normalise n;
        return n;
    }

    void makeLongClip()
    {
        auto& m = media();
        makeSource();

        if (! m.longFile.existsAsFile())
        {
            m.longFile = m.folder.getChildFile ("ten-minutes.wav");
            auto audio = qtest::audio::noise (0.3f, longSeconds, rate, 2, 5);
            audio.setSample (1, (int) (longSeconds * rate) - 10, 0.9f);
            qtest::audio::write (m.longFile, audio, rate, 24);
        }

        auto& n = normalise();
        n.edit = te::Edit::createEdit ({ engine(), {}, te::ProjectItemID (1, 1) });
        n.edit->ensureNumberOfAudioTracks (1);
        auto* track = te::getAudioTracks (*n.edit)[0];
        n.clip = track->insertWaveClip ("Long", m.longFile,
                                        { { {}, te::TimeDuration::fromSeconds (longSeconds) }, {} }, te::DeleteExistingClips::no).get();
        n.view = std::make_unique<ArrangeView> (*n.edit, juce::StringArray ("Audio 1"), n.layout);

        // The waveform's peaks are read in the background: that read is done before timing.
        for (int i = 0; i < 6000; ++i)
        {
            bool loaded = true;

            for (auto* box : n.view->clipBoxes)
                loaded = loaded && (box->thumbnail == nullptr || box->thumbnail->hasFinishedLoading());

            if (loaded)
                break;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
    }

    void peerMaxLevels()
    {
        juce::AudioFormatManager formats;
        tracktion::engine::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (media().longFile));
        juce::Range<float> levels[2];
        reader->readMaxLevels (0, reader->lengthInSamples, levels, 2);
        float peak = 0.0f;

        for (auto& r : levels)
            peak = std::max ({ peak, std::abs (r.getStart()), std::abs (r.getEnd()) });

        normalise().peerPeak = peak;
    }

    benchcmp::Comparison normaliseComparison()
    {
        benchcmp::Comparison c { "normalize_clip_10min_vs_read_max_levels", makeLongClip,
                                 [] { auto& n = normalise(); n.gain = dawcore::ClipOps (*n.edit).normalizeClip (*n.clip, -1.0); },
                                 peerMaxLevels, 5 };
        c.sameResult = []
        {
            auto& n = normalise();
            const auto expected = -1.0 - 20.0 * std::log10 ((double) n.peerPeak);
            auto result = std::abs (expected - n.gain) < 1.0e-6 ? benchcmp::SameResult::agree()
                                                                 : benchcmp::SameResult().differ ("the gains differ");
            return result.figure ("gain_db", n.gain);
        };
        c.tearDown = []
        {
            auto& n = normalise();
            n.view.reset();
            n.edit.reset();
        };
        c.figures = [] (double quorvelMs, double)
        {
            std::printf ("normalize_clip_10min_vs_read_max_levels.normalize_ms %.1f\n", quorvelMs);
        };
        return c;
    }

    const bool normaliseRegistered = benchcmp::add (normaliseComparison());
}
