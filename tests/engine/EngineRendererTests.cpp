/*
 * Renders small edits to files and checks the results by reading the audio back. The fixture
 * builds an engine and a one-track edit for each test, the test adds clips and settings, and the
 * parameters then go either through the one-call renderer or through a task stepped by hand.
 * Expected values come from the source signal and the fader gains, with tolerances taken from the
 * file's bit depth. The last test writes no file: it follows a plug-in's prepared state as graphs
 * are built and dropped.
 */
#include "RenderGraphTestSupport.h"

#include "engine/graph/Renderer.h"
#include "tests/support/GtestFixtures.h"
#include "engine/io/AudioFormats.h"

using namespace render_graph_test;

class EngineRenderer : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelRenderer");
        registerTestPlugins (*engine);
        edit = makeEdit (*engine, 1);
    }

    // The edit was made from the engine, so it goes first; the temporary home goes last, after
    // everything that may use it.
    void TearDown() override
    {
        edit.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    // Start and end are in seconds of the edit. Bit depth, dither and the choice of tracks keep
    // their defaults until a test sets them.
    te::Renderer::Parameters paramsFor (const juce::String& name, double start, double end)
    {
        te::Renderer::Parameters p (*edit);
        p.destFile = home().getChildFile ("out/" + name);
        p.sampleRateForAudio = rate;
        p.time = { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) };
        return p;
    }

    // Answers 0 when no registered format can open the file, so a broken render shows up as a
    // wrong depth and not as a null reader.
    static int bitsOf (const juce::File& f)
    {
        juce::AudioFormatManager m;
        tracktion::engine::registerAudioFormats (m);
        std::unique_ptr<juce::AudioFormatReader> r (m.createReaderFor (f));
        return r == nullptr ? 0 : (int) r->bitsPerSample;
    }

    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
};

TEST_F (EngineRenderer, WritesEachDepthAndFormatWithinItsStep)
{
    // A 0.3-amplitude sine; without dither every sample is the nearest step of the depth
    // (error at most half a step), 32-bit float is exact.
    auto source = qtest::audio::sine (440.0, 0.3f, 0.25, rate);
    addClip (*te::getAudioTracks (*edit)[0], writeSource (home(), "sine", source), 0.0, 0.25);

    struct Case { const char* name; int bits; double maxError; };
    // The small addend covers float rounding on top of half a step: at 16 bits the bound is about
    // 1.53e-5, at 24 bits about 1.6e-7.
    const Case cases[] = {
        { "a.wav", 16, 0.5 / 32768.0 + 1.0e-7 },
        { "b.wav", 24, 0.5 / 8388608.0 + 1.0e-7 },
        { "c.wav", 32, 1.0e-7 },
        { "d.aiff", 16, 0.5 / 32768.0 + 1.0e-7 },
        { "e.flac", 24, 0.5 / 8388608.0 + 1.0e-7 },
    };

    for (auto& c : cases)
    {
        auto p = paramsFor (c.name, 0.0, 0.25);
        p.bitDepth = c.bits;
        auto file = te::Renderer::renderToFile ("Export", p);
        ASSERT_TRUE (file.existsAsFile()) << c.name;
        EXPECT_EQ (bitsOf (file), c.bits) << c.name;

        auto out = qtest::audio::read (file);
        // A quarter of a second at 48000 frames per second is 12000 frames.
        ASSERT_EQ (out.getNumSamples(), 12000) << c.name;
        EXPECT_LE (maxError (out, 0, 0, 12000, [&] (int i) { return source.getSample (0, i); }), c.maxError) << c.name;
    }
}

TEST_F (EngineRenderer, DitherAddsNoiseOfAboutOneStepBelowThirtyTwoBits)
{
    // Silence: without dither it stays exactly silent; with it, triangular noise of at most
    // one step either way (plus the rounding) appears at 16 and 24 bits, and never at 32.
    struct Case { int bits; bool dither; bool expectNoise; };
    const Case cases[] = { { 16, false, false }, { 16, true, true }, { 24, true, true }, { 32, true, false } };
    edit->getMasterVolumePlugin()->setVolumeDb (0.0f);

    for (auto& c : cases)
    {
        auto p = paramsFor ("d" + juce::String (c.bits) + (c.dither ? "y" : "n") + ".wav", 0.0, 0.1);
        p.bitDepth = c.bits;
        p.ditheringEnabled = c.dither;
        auto out = qtest::audio::read (te::Renderer::renderToFile ("Export", p));
        ASSERT_EQ (out.getNumSamples(), 4800);

        // Full scale is 1.0, so a step is 1/32768 at 16 bits and 1/8388608 at 24.
        auto step = 1.0 / std::pow (2.0, c.bits - 1);
        auto peak = out.getMagnitude (0, 4800);
        if (c.expectNoise)
        {
            EXPECT_GT (peak, 0.0f) << c.bits;
            EXPECT_LE (peak, 2.0 * step + 1.0e-9) << c.bits;
            // A peak alone could come from a single stray sample: one step in one frame of 4800
            // has an RMS of only about 0.014 of a step. The quarter step asks for noise
            // throughout.
            EXPECT_GT (qtest::audio::rms (out), 0.25 * step) << c.bits;
        }
        else
        {
            EXPECT_EQ (peak, 0.0f) << c.bits;
        }
    }
}

TEST_F (EngineRenderer, NormalisesToThePeakAndTrimsSilence)
{
    // 0.25 from 0.5 s to 1.0 s inside a 0..2 s range.
    addClip (*te::getAudioTracks (*edit)[0], writeSource (home(), "dc", dc (0.25f, 24000)), 0.5, 0.5);

    auto p = paramsFor ("n.wav", 0.0, 2.0);
    p.bitDepth = 32;
    p.shouldNormalise = true;
    p.normaliseToLevelDb = -1.0f;
    p.trimSilenceAtEnds = true;
    auto out = qtest::audio::read (te::Renderer::renderToFile ("Export", p));
    // Half a second is left of the two: the silence before and after the clip is gone.
    EXPECT_EQ (out.getNumSamples(), 24000);
    // -1 dB is a gain of about 0.891, so the 0.25 signal was raised about 3.57 times.
    EXPECT_NEAR (out.getMagnitude (0, out.getNumSamples()), gainOfDb (-1.0), 1.0e-6);
    // The very first frame is already at full level, so no leading silence was left, and the other
    // channel got the same gain.
    EXPECT_NEAR (out.getSample (1, 0), gainOfDb (-1.0), 1.0e-6);

    p.destFile = home().getChildFile ("out/plain.wav");
    p.shouldNormalise = p.trimSilenceAtEnds = false;
    out = qtest::audio::read (te::Renderer::renderToFile ("Export", p));
    EXPECT_EQ (out.getNumSamples(), 96000);
    // Frame 30000 is 0.625 s, inside the clip, and holds the source level again once normalising
    // is off.
    EXPECT_NEAR (out.getSample (0, 30000), 0.25f, 1.0e-7);
}

TEST_F (EngineRenderer, TaskStepsWithProgressStopsAndCountsTheRender)
{
    addClip (*te::getAudioTracks (*edit)[0], writeSource (home(), "dc", dc (0.25f, 48000)), 0.0, 1.0);
    // Ten seconds for a one-second clip, so that the render takes enough steps for its progress to
    // be watched.
    auto p = paramsFor ("task.wav", 0.0, 10.0);
    // Starts below any real progress, so a value the task never wrote can't pass for one.
    std::atomic<float> progress { -1.0f };

    {
        auto task = te::render_utils::createRenderTask (p, "Export", &progress, nullptr);
        ASSERT_NE (task, nullptr);
        EXPECT_EQ (edit->getNumRendersInProgress(), 1);

        std::vector<float> seen;
        // The call that finishes the render adds nothing to the list, which is why the last value
        // seen is still below 1.
        while (task->runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain)
            seen.push_back (task->getCurrentTaskProgress());

        EXPECT_TRUE (task->errorMessage.isEmpty());
        ASSERT_GT (seen.size(), 3u);
        EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
        EXPECT_GT (seen.front(), 0.0f);
        EXPECT_LT (seen.back(), 1.0f);
        EXPECT_EQ (progress.load(), 1.0f);
        EXPECT_EQ (qtest::audio::read (p.destFile).getNumSamples(), 480000);
    }
    // The count drops when the task is destroyed at the end of the scope above, not when its last
    // step returns.
    EXPECT_EQ (edit->getNumRendersInProgress(), 0);

    // Stopped after two steps: an error text, and no file left behind.
    p.destFile = home().getChildFile ("out/stopped.wav");
    // The same ten-second range took more than three steps above, so two steps leave this render
    // unfinished.
    auto task = te::render_utils::createRenderTask (p, "Export", nullptr, nullptr);
    task->runJob();
    task->runJob();
    task->signalJobShouldExit();
    EXPECT_EQ (task->runJob(), juce::ThreadPoolJob::jobHasFinished);
    EXPECT_TRUE (task->errorMessage.isNotEmpty());
    EXPECT_FALSE (p.destFile.exists());

    p.time = {};
    EXPECT_EQ (te::render_utils::createRenderTask (p, "Export", nullptr, nullptr), nullptr) << "an empty range makes no task";
}

TEST_F (EngineRenderer, OnlyTheChosenTracksPluginsAndClipsPlay)
{
    auto* a = te::getAudioTracks (*edit)[0];
    auto* b = edit->insertNewAudioTrack (te::TrackInsertPoint::getEndOfTracks (*edit), nullptr, true).get();
    makeUnity (b->getVolumePlugin());
    auto* clipA = addClip (*a, writeSource (home(), "a", dc (0.125f, 4800)), 0.0, 0.1);
    addClip (*a, writeSource (home(), "a2", dc (0.5f, 4800)), 0.1, 0.1);
    addClip (*b, writeSource (home(), "b", dc (0.25f, 4800)), 0.0, 0.1);
    a->getVolumePlugin()->setVolumeDb (-6.0f);
    edit->getMasterVolumePlugin()->setVolumeDb (-3.0f);

    // A track of -1 leaves the choice of tracks at its default; 0 and 1 count from the first
    // track. The two levels are those expected inside the first and the second clip.
    struct Case { int track; bool plugins, master; bool onlyFirstClip; double at0, at1; };
    // In the first case the start of the file holds (0.125 * 0.501 + 0.25) * 0.708, about 0.221:
    // only the first track is turned down by 6 dB, and the master lowers the sum.
    const Case cases[] = {
        { -1, true,  true,  false, (0.125 * gainOfDb (-6) + 0.25) * gainOfDb (-3), 0.5 * gainOfDb (-6) * gainOfDb (-3) },
        { 0,  true,  false, false, 0.125 * gainOfDb (-6), 0.5 * gainOfDb (-6) },
        { 0,  false, false, true,  0.125, 0.0 },
        { 1,  true,  true,  false, 0.25 * gainOfDb (-3), 0.0 },
    };

    for (auto& c : cases)
    {
        auto p = paramsFor ("sel.wav", 0.0, 0.2);
        p.bitDepth = 32;
        if (c.track >= 0)
        {
            p.tracksToDo.clear();
            // The bits are places in the edit's whole track list, so the first audio track's own
            // index is the base; the second track was added at the end and follows it.
            p.tracksToDo.setBit (a->getIndexInEditTrackList() + c.track);
        }
        p.usePlugins = c.plugins;
        p.useMasterPlugins = c.master;
        if (c.onlyFirstClip)
            p.allowedClips.add (clipA);

        auto out = qtest::audio::read (te::Renderer::renderToFile ("Export", p));
        ASSERT_EQ (out.getNumSamples(), 9600);
        EXPECT_NEAR (out.getSample (0, 100), c.at0, 1.0e-5) << (&c - cases);
        // The second clip begins at 0.1 s, frame 4800, so frame 5000 lies inside it, where the
        // second track is already silent.
        EXPECT_NEAR (out.getSample (0, 5000), c.at1, 1.0e-5) << (&c - cases);
    }
}

TEST_F (EngineRenderer, TurnOffAllPluginsLeavesThemToBePreparedAgain)
{
    auto* vol = te::getAudioTracks (*edit)[0]->getVolumePlugin();
    {
        te::EditRenderGraph::Options o;
        auto g = te::EditRenderGraph::build (*edit, o);
        EXPECT_TRUE (vol->isInitialised());
        vol->baseClassInitialise ({ te::TimePosition(), 44100.0, 512 });   // a second user, e.g. a live graph
        // Two users hold the plug-in now, yet one call must release it fully, however many there
        // are.
        te::Renderer::turnOffAllPlugins (*edit);
        EXPECT_FALSE (vol->isInitialised());
    }
    EXPECT_FALSE (vol->isInitialised()) << "a graph does not deinitialise below zero";

    // The graph above has gone and given up its use of a plug-in already turned off. A new graph
    // must still prepare it, at the new graph's own rate.
    auto g = te::EditRenderGraph::build (*edit, { 96000.0, 256 });
    EXPECT_EQ (vol->getSampleRate(), 96000.0);
}
