// The render's own work around the engine: renderEditToFile (missing-media check, disk
// check, detached-render frame, watch, coverage check and move) against a bare
// Renderer::renderToFile of the same 32-track edit; and the missing-media walk over 5000
// clips against 5000 existence checks of the same paths.
#include "bench/Compare.h"
#include "bench/EngineBenchMix.h"
#include "daw/export/DawMissingMedia.h"
#include "daw/export/DawRenderToFile.h"
#include "engine/graph/Renderer.h"
#include "engine/model/EditTracks.h"


namespace render_to_file_bench
{
    using namespace engine_bench_mix;

    static juce::File bareFile()     { return mix().folder.getChildFile ("bare.wav"); }
    static juce::File guardedFile()  { return mix().folder.getChildFile ("guarded.wav"); }

    // Builds its own engine and edit in each run, as `renderGuarded` does, so the cost of both is
    // in both times. The engine is declared first and so outlives the edit.
    static void renderBare()
    {
        te::Engine engine ("QuorvelRenderToFileBench");
        auto edit = makeEdit (engine);
        te::Renderer::Parameters p (*edit);
        p.destFile = bareFile();
        p.bitDepth = 16;
        p.sampleRateForAudio = rate;
        p.blockSizeForAudio = 512;
        // The range is spelled out here, while `renderGuarded` passes none and leaves it to
        // `renderEditToFile`. `sameSamples` fails if the two lengths differ.
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (seconds) };
        if (! te::Renderer::renderToFile ("Bench", p).existsAsFile())
            throw std::runtime_error ("the bare render failed");
    }

    static void renderGuarded()
    {
        te::Engine engine ("QuorvelRenderToFileBench");
        auto edit = makeEdit (engine);
        dawsession::RenderOptions o;
        o.sampleRate = rate;
        o.bitDepth = 16;
        // The options hold only a pointer to this string, so it has to live until the render has
        // returned; the text then goes into the exception.
        juce::String error;
        o.error = &error;
        if (! dawsession::renderEditToFile (engine, *edit, guardedFile(), o))
            throw std::runtime_error ("renderEditToFile failed: " + error.toStdString());
    }

    static benchcmp::SameResult sameSamples()
    {
        auto a = qtest::audio::read (bareFile()), b = qtest::audio::read (guardedFile());
        // Two empty files would match in length and channels, so a length of zero counts as a
        // difference. Equal sizes also let the loops below index both buffers.
        if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels() || a.getNumSamples() == 0)
            return benchcmp::SameResult().differ ("the two files differ in length or channels");

        double largest = 0.0;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                largest = std::max (largest, (double) std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

        // The match has to be exact: a single 16-bit step, 1/32768 or about 0.00003, is enough to
        // fail.
        auto result = largest == 0.0 ? benchcmp::SameResult::agree() : benchcmp::SameResult().differ ("the samples differ");
        return result.figure ("largest_difference", largest);
    }

    static benchcmp::Comparison renderComparison()
    {
        benchcmp::Comparison c { "render_to_file_32x60s_vs_bare_renderer", makeSources, renderGuarded, renderBare, 3 };
        c.sameResult = sameSamples;
        return c;
    }

    const bool registered = benchcmp::add (renderComparison());

    //==============================================================================
    struct Media
    {
        juce::File folder;
        std::unique_ptr<te::Engine> engine;
        std::unique_ptr<te::Edit> edit;
        juce::StringArray paths;
        ~Media()
        {
            // The edit goes before the engine it was made with, and the folder last, when neither
            // can still be using its files. If `makeMedia` did not run, the path is empty and
            // nothing is deleted.
            edit.reset();
            engine.reset();
            if (folder.isDirectory())
                folder.deleteRecursively();
        }
    };

    // Lives until the program ends. The media comparison has no tear-down, so it is the destructor
    // of this object that removes the folder.
    static Media& media()
    {
        static Media m;
        return m;
    }

    static void makeMedia()
    {
        auto& m = media();
        // Set-up can run again without writing the 500 files and inserting the 5000 clips a second
        // time.
        if (m.edit != nullptr)
            return;

        m.folder = qtest::makeTempFolder ("quorvel-missing-media-bench");
        for (int i = 0; i < 500; ++i)
        {
            auto f = m.folder.getChildFile ("f" + juce::String (i) + ".wav");
            qtest::audio::write (f, qtest::audio::silence (0.01, rate), rate, 16);
            m.paths.add (f.getFullPathName());
        }

        m.engine = std::make_unique<te::Engine> ("QuorvelMissingMediaBench");
        m.edit = te::Edit::createEdit ({ *m.engine, {}, te::ProjectItemID (1, 1) });
        m.edit->ensureNumberOfAudioTracks (50);
        auto tracks = te::getAudioTracks (*m.edit);

        // Clip 1234 goes on track 1234 % 50 = 34, plays file 234 and starts at 1234 / 50 = 24 s by
        // whole-number division. Each track gets 100 clips one second apart and 0.01 s long, so
        // none overlap, and each file serves ten clips.
        for (int i = 0; i < 5000; ++i)
            tracks[i % 50]->insertWaveClip ("c", juce::File (m.paths[i % 500]),
                                            { { te::TimePosition::fromSeconds (i / 50), te::TimeDuration::fromSeconds (0.01) }, te::TimeDuration() },
                                            te::DeleteExistingClips::no);
    }

    static benchcmp::SameResult sameVerdict()
    {
        // Times one call by itself, apart from the comparison's own timing, to set it beside the
        // 20 ms goal. The goal is only printed: a slower call does not fail the check.
        const auto t0 = juce::Time::getMillisecondCounterHiRes();
        const auto found = dawsession::findMissingMedia (*media().edit).size();
        const auto ms = juce::Time::getMillisecondCounterHiRes() - t0;

        int present = 0;
        for (int i = 0; i < 5000; ++i)
            present += juce::File (media().paths[i % 500]).existsAsFile() ? 1 : 0;

        // All files are in place, so agreement means that the walk reports nothing missing and all
        // 5000 checks succeed. The case of a file that is really missing is not covered.
        auto result = found == 0 && present == 5000 ? benchcmp::SameResult::agree()
                                                     : benchcmp::SameResult().differ ("the walk and the existence checks disagree");
        // The goal: one call under 20 ms (one hold of the message-manager lock).
        return result.figure ("one_call_ms", ms).figure ("one_call_goal_ms", 20.0);
    }

    static benchcmp::Comparison mediaComparison()
    {
        benchcmp::Comparison c { "missing_media_5000_clips_vs_5000_exists", makeMedia,
                                 [] { dawsession::findMissingMedia (*media().edit); },
                                 []
                                 {
                                     // Repeats the 500 paths ten times over, to make as many
                                     // checks as there are clips. Testing the count afterwards
                                     // also keeps the result of the loop in use.
                                     int present = 0;
                                     for (int i = 0; i < 5000; ++i)
                                         present += juce::File (media().paths[i % 500]).existsAsFile() ? 1 : 0;
                                     if (present != 5000)
                                         throw std::runtime_error ("a file is gone");
                                 }, 5 };
        c.sameResult = sameVerdict;
        return c;
    }

    const bool registeredMedia = benchcmp::add (mediaComparison());
}
