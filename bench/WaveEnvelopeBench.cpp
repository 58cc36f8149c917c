// The waveform envelope of a 10-minute stereo 48 kHz file through the engine's thumbnail, over
// 1200 x 100 px at scale 2: the first paint of a zoom level, a repaint of the same view and a
// scroll by a tenth of the view, each with the source's bin cache against the same paint
// whose cache starts empty (so it computes every bin again); both make the same image.
#include "bench/Compare.h"
#include "daw/timeline/WavePaint.h"

#include "engine/io/SmartThumbnail.h"
#include "engine/model/Engine.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace wave_envelope_bench
{
    namespace te = tracktion::engine;

    // The view leaves 60 s of the file over, so the scroll by a tenth, to 54 to 594 s, still lies
    // wholly inside the audio.
    constexpr double rate = 48000.0, fileSeconds = 600.0, viewSeconds = 540.0;
    constexpr int width = 1200, height = 100;

    // Holds all that the paints share. The thumbnail refers to the engine and the view, so it is
    // declared after them; the destructor drops it before deleting the folder with the file it
    // reads.
    struct Rig
    {
        te::Engine engine { "QuorvelWaveEnvelopeBench" };
        juce::File folder;
        juce::Component view;
        std::unique_ptr<te::SmartThumbnail> thumb;
        wavepaint::BinCache warm;          // filled for the first view
        // The cache the cached side paints with. What it holds at the start of a paint is up to
        // each comparison's prepare function.
        wavepaint::BinCache scratch;
        // Bins computed by the latest timed paint of each side, kept for the printed figures.
        int quorvelBins = 0, peerBins = 0;

        ~Rig()
        {
            thumb.reset();
            folder.deleteRecursively();
        }
    };

    std::unique_ptr<Rig> rig;

    void writeFile (const juce::File& file)
    {
        // The writer takes over the stream. It is destroyed when the function returns, which
        // completes the WAV header before the thumbnail opens the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::FileOutputStream (file), rate, 2, 16, {}, 0));

        if (writer == nullptr)
            throw std::runtime_error ("the bench file could not be written");

        juce::AudioBuffer<float> block (2, 48000);
        // The fixed seed gives the same noise, and so the same envelope, on every run.
        juce::Random random (7);

        for (int second = 0; second < (int) fileSeconds; ++second)
        {
            // The loudness changes from second to second between 0.2 and 0.8, so that the envelope
            // has a shape: 0.2 at second 0, close to 0.8 at second 31.
            const float level = 0.2f + 0.6f * (float) std::abs (std::sin (second * 0.05));

            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const float v = level * (random.nextFloat() * 2.0f - 1.0f);
                block.setSample (0, i, v);
                // The second channel is the first one inverted at half level, so the two differ:
                // 0.6 on the left is -0.3 on the right.
                block.setSample (1, i, -v * 0.5f);
            }

            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }
    }

    void setUp()
    {
        // An existing rig is kept, so preparing again does not write the file and load the
        // thumbnail a second time.
        if (rig != nullptr)
            return;

        rig = std::make_unique<Rig>();
        rig->folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("quorvel-wave-envelope-bench-"
                                                                                                + juce::String (juce::Time::currentTimeMillis()));
        rig->folder.createDirectory();
        const auto file = rig->folder.getChildFile ("ten-minutes.wav");
        writeFile (file);
        rig->thumb = std::make_unique<te::SmartThumbnail> (rig->engine, te::AudioFile (file), rig->view, nullptr);

        // Loading needs the message loop to run. 60000 turns of 10 ms allow it about ten minutes.
        for (int i = 0; i < 60000 && ! rig->thumb->hasFinishedLoading(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        if (! rig->thumb->hasFinishedLoading())
            throw std::runtime_error ("the thumbnail did not finish loading");
    }

    // Paints one view into a new, cleared image and reports through bins how many bins this paint
    // had to compute.
    juce::Image paint (double start, wavepaint::BinCache& cache, int& bins)
    {
        juce::Image image (juce::Image::ARGB, width * 2, height * 2, true);
        juce::Graphics g (image);
        // Drawing is in 1200 x 100 units while the image has 2400 x 200 pixels, as on a display of
        // scale 2.
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.setColour (juce::Colours::white);
        // The counter adds up over the cache's life and is copied along with it, so only the
        // difference belongs to this paint: from 2000 to 2200 means 200 bins.
        const int before = cache.binsComputed;
        wavepaint::drawMonoEnvelope (g, *rig->thumb, { 0, 0, width, height }, start, start + viewSeconds, 1.0f, &cache,
                                     te::SmartThumbnail::sourceSamplesPerThumbnailSample / rate);
        bins = cache.binsComputed - before;
        return image;
    }

    // Both images must have the same size and pixel format, which holds for any two made by
    // paint(). Rows are compared one by one, over their pixels only, because a row may be padded
    // at its end.
    bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
                return false;

        return true;
    }

    /** The comparison of one paint: `prepare` readies the cache of the Quorvel side, which
        then paints the view at `start`; the peer paints it with an empty cache. */
    benchcmp::Comparison envelope (const char* name, double start, std::function<void (wavepaint::BinCache&)> prepare)
    {
        benchcmp::Comparison c { name,
                                 []
                                 {
                                     setUp();
                                     // warm is filled with the view at 0 and then serves as the
                                     // master copy; scratch is emptied so that nothing from an
                                     // earlier preparation is left in it.
                                     rig->warm = {};
                                     rig->scratch = {};
                                     int bins = 0;
                                     paint (0.0, rig->warm, bins);
                                 },
                                 [start, prepare]
                                 {
                                     // Readying the cache is inside the timed work, so any copy
                                     // made by prepare counts for this side.
                                     prepare (rig->scratch);
                                     paint (start, rig->scratch, rig->quorvelBins);
                                 },
                                 [start]
                                 {
                                     wavepaint::BinCache empty;
                                     paint (start, empty, rig->peerBins);
                                 } };
        c.repeats = 7;
        c.sameResult = [start, prepare]
        {
            // The timed paints throw their images away, so both are made once more here. The local
            // bins keeps the counts of the timed paints from being overwritten.
            prepare (rig->scratch);
            int bins = 0;
            const auto cached = paint (start, rig->scratch, bins);
            wavepaint::BinCache empty;
            const auto fresh = paint (start, empty, bins);
            return sameImage (cached, fresh) ? benchcmp::SameResult::agree()
                                             : benchcmp::SameResult().differ ("the cached and the fresh envelope differ");
        };
        c.figures = [name] (double, double)
        {
            std::printf ("%s.bins_computed_cached %d\n", name, rig->quorvelBins);
            std::printf ("%s.bins_computed_empty_cache %d\n", name, rig->peerBins);
        };
        // Destroys the rig and its folder, so the next comparison's setUp() starts with a new file
        // and thumbnail.
        c.tearDown = [] { rig.reset(); };
        return c;
    }

    // The cache is emptied before each paint, so this side computes all its bins as the peer does,
    // and the two times should show the cache's own cost to be small or none.
    const bool firstPaint = benchcmp::add (envelope ("wave_envelope_first_paint_of_a_zoom_level_vs_empty_cache", 0.0,
                                                     [] (wavepaint::BinCache& cache) { cache = {}; }));
    // warm is copied only while scratch has no levels, on the first paint; later repeats find
    // their bins already there and pay for no copy.
    const bool repaint = benchcmp::add (envelope ("wave_envelope_repaint_vs_empty_cache", 0.0,
                                                  [] (wavepaint::BinCache& cache) { if (cache.levels.empty()) cache = rig->warm; }));
    // Copied afresh before every paint, since a second one would otherwise find the scrolled
    // view's bins already computed. The start of 54 s leaves 54 to 540 s in common with the warm
    // view.
    const bool scroll = benchcmp::add (envelope ("wave_envelope_scroll_by_a_tenth_vs_empty_cache", viewSeconds / 10.0,
                                                 [] (wavepaint::BinCache& cache) { cache = rig->warm; }));
}
