// What the sampler editor's wave pane and key strip cost on an edit of 400 MIDI tracks, each
// with a sampler, the editor open on one of them: the pane's peak picture built from a 1 s and
// a 60 s stereo WAV at 48 kHz against decoding the same frames once with the reader (the two
// must find the same largest value), and one paint of the pane at 1000 x 300 and of the key
// strip with 16 layers, and of the whole editor at 1400 x 420, each against the 60 Hz frame.
#include "Compare.h"
#include "SamplerBenchEdit.h"

#include "daw/instruments/SimplerPlugin.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/PluginManager.h"
#include "tests/support/MessageLoop.h"
#include "engine/io/AudioFormats.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <stdexcept>

namespace sampler_wave_bench
{
    namespace te = tracktion::engine;
    constexpr int kTracks = 400;
    // Paints in one timed run. fillOnly makes the same number of fills, and the figures divide
    // both times by it.
    constexpr int kPaints = 20;

    // The view is a member of the derived struct, so it is destroyed before the edit and engine of
    // the base, which it was built on.
    struct Rig : sampler_bench_edit::SamplerEdit
    {
        std::unique_ptr<SimplerEditorView> view;
        juce::File folder, shortFile, longFile;
        float decodedPeak = 0.0f;
        juce::Image paneImage, stripImage, fullImage;
    };

    Rig& rig()
    {
        static Rig r;
        return r;
    }

    /** Noise at -6 dBFS with one sample at full scale, so that neither side normalises it away. */
    juce::File writeWav (const juce::File& f, double seconds)
    {
        // One second gives 48000 frames, sixty give 2880000. The fixed seed below makes the same
        // noise on each run.
        const int n = (int) (seconds * 48000.0);
        juce::AudioBuffer<float> b (2, n);
        juce::Random random (7);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                b.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
        // The full-scale sample sits a third of the way in, at frame 16000 of the short file and
        // 960000 of the long one. It is in the left channel because decodeOnce reads that one
        // alone, and it is negative because 24-bit audio holds -1.0 exactly.
        b.setSample (0, n / 3, -1.0f);
        return sampler_bench_edit::writeWav (f, b);
    }

    void build()
    {
        auto& r = rig();
        // The set-up of all five comparisons. It returns early while a view stands; release clears
        // the view, so the next comparison builds afresh.
        if (r.view != nullptr)
            return;

        r.folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvel-sampler-wave-bench");
        r.folder.createDirectory();
        r.shortFile = writeWav (r.folder.getChildFile ("one-second.wav"), 1.0);
        r.longFile = writeWav (r.folder.getChildFile ("sixty-seconds.wav"), 60.0);

        sampler_bench_edit::build (r, "QuorvelSamplerWaveBench", kTracks);

        // Setting the property does not give a loaded sample at once, so the message loop is run
        // until the sampler reports one. The slices, the layers and the view come after that.
        r.sampler->state.setProperty (te::SimplerPlugin::sourceProp(), r.longFile.getFullPathName(), nullptr);
        if (! qtest::pumpUntil ([&r] { return r.sampler->hasSample(); }, 20000))
            throw std::runtime_error ("the sample did not load");
        r.sampler->setSlices ({ 0.0, 0.2, 0.4, 0.6, 0.8 });
        r.sampler->setParamByName ("mode", "slice", nullptr);
        r.sampler->setParamByName ("loop_on", true, nullptr);
        // The key pairs run 36 to 38, 39 to 41 and on to 81 to 83, so neighbouring layers touch
        // without overlapping.
        for (int i = 0; i < 16; ++i)
            r.sampler->addLayer (r.shortFile, 60, 36 + 3 * i, 38 + 3 * i, 1, 127, 0.0, nullptr, i % 3);

        r.view = std::make_unique<SimplerEditorView> (*r.edit, *r.track, *r.sampler);
        r.view->setBounds (0, 0, 1400, 420);
        // Must follow setBounds, which runs the editor's own layout and would replace these two
        // sizes.
        r.view->wavePane->setSize (1000, 300);
        r.view->keyStrip->setSize (490, 28);
        // Each image has the size of the component painted into it, so the fill used as reference
        // covers the same pixels.
        r.paneImage = juce::Image (juce::Image::ARGB, 1000, 300, true);
        r.stripImage = juce::Image (juce::Image::ARGB, 490, 28, true);
        r.fullImage = juce::Image (juce::Image::ARGB, 1400, 420, true);
    }

    void release()
    {
        auto& r = rig();
        // View, edit, engine: each is built on the next, so the order matters. The folder goes
        // last, once nothing here holds the sampler that reads its files.
        r.view.reset();
        r.edit.reset();
        r.engine.reset();
        r.folder.deleteRecursively();
    }

    /** The left channel of the file's first 60 s decoded once, in blocks; answers its peak. */
    float decodeOnce (const juce::File& f)
    {
        juce::AudioFormatManager formats;
        // The format set-up and the opening of the file are part of the decode's measured time.
        tracktion::engine::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f));
        if (reader == nullptr)
            throw std::runtime_error ("the reader could not open the file");

        // The cap is counted in the file's own sample rate. The 60 s file just meets it; a shorter
        // file is read to its end.
        const auto total = juce::jmin ((juce::int64) (reader->sampleRate * 60.0), reader->lengthInSamples);
        juce::AudioBuffer<float> block (1, 4096);
        float peak = 0.0f;
        for (juce::int64 at = 0; at < total; at += 4096)
        {
            // The last block is usually short: 48000 frames are eleven blocks of 4096 and one of
            // 2944. The peak is taken over n frames, so what an earlier block left behind does not
            // count.
            const int n = (int) juce::jmin ((juce::int64) 4096, total - at);
            reader->read (&block, 0, n, at, true, false);
            peak = juce::jmax (peak, block.getMagnitude (0, 0, n));
        }
        return peak;
    }

    // Points the sampler at the file, has the pane build its picture and answers the largest point
    // in it. No message loop runs in between, so the picture must be complete when ensurePeaks
    // returns.
    float buildPeaks (const juce::File& f)
    {
        auto& pane = *rig().view->wavePane;
        rig().sampler->state.setProperty (te::SimplerPlugin::sourceProp(), f.getFullPathName(), nullptr);
        // Without this, the picture of an earlier run would pass the size test below and the
        // timing would measure nothing.
        pane.peakCache.clear();
        pane.ensurePeaks();
        if (pane.peakCache.size() != (size_t) SimplerEditorView::WavePane::peakPoints)
            throw std::runtime_error ("the peak picture was not built");
        float m = 0.0f;
        for (auto p : pane.peakCache)
            m = juce::jmax (m, p);
        return m;
    }

    benchcmp::Comparison peaks (const std::string& name, bool longOne)
    {
        benchcmp::Comparison c;
        c.name = name;
        c.setUp = [] { build(); };
        c.quorvel = [longOne] { buildPeaks (longOne ? rig().longFile : rig().shortFile); };
        c.peer = [longOne] { rig().decodedPeak = decodeOnce (longOne ? rig().longFile : rig().shortFile); };
        // The 60 s file costs far more per run, so it gets fewer repeats.
        c.repeats = longOne ? 3 : 7;
        c.tearDown = release;
        // Runs both sides again instead of relying on what the timed runs left. Both should answer
        // 1.0, the full-scale sample, which shows that the picture did not skip over a single loud
        // frame.
        c.sameResult = [longOne]
        {
            const auto own = buildPeaks (longOne ? rig().longFile : rig().shortFile);
            const auto decoded = decodeOnce (longOne ? rig().longFile : rig().shortFile);
            // One 24-bit step is about 1.2e-7, so the tolerance covers some eight steps.
            auto r = std::abs (own - decoded) <= 1.0e-6f ? benchcmp::SameResult::agree()
                                                          : benchcmp::SameResult().differ ("the picture's largest point is not the file's peak");
            r.figure ("largest_point", own).figure ("decoded_peak", decoded);
            return r;
        };
        c.figures = [name] (double own, double peer)
        {
            std::printf ("%s.peaks_ms %.3f\n%s.decode_ms %.3f\n%s.ratio_to_decode %.3f\n", name.c_str(), own, name.c_str(), peer,
                         name.c_str(), peer > 0.0 ? own / peer : 0.0);
            std::fflush (stdout);
        };
        return c;
    }

    /** The least a paint does: one fill of the same image. */
    void fillOnly (juce::Image& image)
    {
        for (int i = 0; i < kPaints; ++i)
        {
            // A new Graphics for each fill, as the paint loops make one for each paint, so that
            // its cost is on both sides.
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
        }
    }

    benchcmp::Comparison paint (const std::string& name, std::function<void()> work, std::function<void()> peer)
    {
        benchcmp::Comparison c { name, [] { build(); }, std::move (work), std::move (peer), 5 };
        c.tearDown = release;
        c.budgetOnly = "a paint is measured against the 60 Hz frame; one fill of the same image is the reference, and the two make no common result";
        c.figures = [name] (double own, double fill)
        {
            // The times cover kPaints passes: 40 ms for a run is 2 ms a paint, a frame share of
            // 0.12.
            const double ms = own / kPaints;
            std::printf ("%s.paint_ms %.4f\n%s.frame_share %.4f\n%s.fill_ms %.4f\n%s.tracks %d\n", name.c_str(), ms, name.c_str(),
                         ms / (1000.0 / 60.0), name.c_str(), fill / kPaints, name.c_str(), kTracks);
            std::fflush (stdout);
        };
        return c;
    }

    const bool shortRegistered = benchcmp::add (peaks ("sampler-editor-2_peaks_1s_vs_decode", false));
    const bool longRegistered = benchcmp::add (peaks ("sampler-editor-2_peaks_60s_vs_decode", true));

    const bool paneRegistered = benchcmp::add (paint ("sampler-editor-2_wave_paint_1000x300_vs_fill", []
    {
        auto& r = rig();
        // Sets the size again, since build leaves a standing view as it is and the editor's layout
        // may have changed it.
        r.view->wavePane->setSize (1000, 300);
        // Has the picture ready before the first paint. This is inside the timed work, so a run
        // that has to build it carries that cost.
        r.view->wavePane->ensurePeaks();
        for (int i = 0; i < kPaints; ++i)
        {
            juce::Graphics g (r.paneImage);
            r.view->wavePane->paint (g);
        }
    }, [] { fillOnly (rig().paneImage); }));

    const bool fullRegistered = benchcmp::add (paint ("sampler-editor-2_full_editor_paint_1400x420_vs_fill", []
    {
        auto& r = rig();
        // Gives the pane and the key strip their laid-out sizes again, in place of the fixed ones
        // from build.
        r.view->resized(); // the editor's own layout
        for (int i = 0; i < kPaints; ++i)
        {
            juce::Graphics g (r.fullImage);
            // Paints the editor with its child components, where the other two comparisons call
            // one component's paint directly.
            r.view->paintEntireComponent (g, true);
        }
    }, [] { fillOnly (rig().fullImage); }));

    const bool stripRegistered = benchcmp::add (paint ("sampler-editor-2_key_strip_paint_16_layers_vs_fill", []
    {
        auto& r = rig();
        // The strip's size must match stripImage, whatever layout ran before.
        r.view->keyStrip->setSize (490, 28);
        for (int i = 0; i < kPaints; ++i)
        {
            juce::Graphics g (r.stripImage);
            r.view->keyStrip->paint (g);
        }
    }, [] { fillOnly (rig().stripImage); }));
}
