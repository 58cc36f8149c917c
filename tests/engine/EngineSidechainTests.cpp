/*
 * Renders small edits in which a plug-in on one track is keyed from another track, and checks what
 * reaches that plug-in and the mix. Most tests build two tracks, attach a recording plug-in
 * through keyedRecorder, render, and then read the channels the recorder kept: 0 and 1 are the
 * main input, 2 and 3 the key. The allocation test drives a render graph block by block instead,
 * and the hosted test judges the mix alone. Clips, routing and keys are set before each render.
 */
#include "HostedPluginTestSupport.h"
#include "RenderGraphTestSupport.h"

#include "engine/model/TrackOutput.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/GtestFixtures.h"

namespace
{
    using namespace render_graph_test;

    /** Keeps the lines the engine writes to the log while it lives. */
    struct SidechainLogCapture : public juce::Logger
    {
        SidechainLogCapture()               { juce::Logger::setCurrentLogger (this); }
        // The logger is held as a bare pointer, so it must be cleared before this object goes, or
        // the next log call would use a dead one.
        ~SidechainLogCapture() override     { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override  { lines.add (message); }
        juce::StringArray lines;
    };

    // The index is the place in the keyed track's plug-in chain: what sits before it is heard in
    // the main input. The pointer is not owned, so read it while the edit lives.
    SidechainRecorder* keyedRecorder (te::AudioTrack& keyed, te::Track& source, int index)
    {
        auto* recorder = dynamic_cast<SidechainRecorder*> (addPlugin (keyed, SidechainRecorder::xmlTypeName, index));
        recorder->setSidechainSourceID (source.itemID);
        return recorder;
    }

    /** The largest difference between two channels of a buffer. */
    float channelDifference (const juce::AudioBuffer<float>& b, int a, int c, int numSamples)
    {
        float most = 0.0f;
        // Compares equal frame numbers, so a shift of one frame counts as a difference just as a
        // wrong level does.
        for (int i = 0; i < numSamples; ++i)
            most = std::max (most, std::abs (b.getSample (a, i) - b.getSample (c, i)));
        return most;
    }
}

class EngineSidechain : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelSidechain");
        registerTestPlugins (*engine);
    }

    void TearDown() override
    {
        // Edits are locals of the test bodies, so they are gone before the engine they were made
        // with.
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    te::AudioTrack& track (te::Edit& e, int i)  { return *te::getAudioTracks (e)[i]; }

    // The peak of 0.25 sets the level limits in the tests: one track alone reaches about 0.25, two
    // in phase about 0.5.
    juce::File sineFile()
    {
        return writeSource (home(), "key-sine", qtest::audio::sine (440.0, 0.25f, 1.0, rate));
    }

    std::unique_ptr<te::Engine> engine;
};

TEST_F (EngineSidechain, KeyArrivesAsChannelsTwoAndThreeInLineWithTheMainPath)
{
    // Both tracks play the same sine: whatever latency either path has, the keyed plug-in
    // hears its main input and its key sample for sample alike.
    struct Case { bool latencyOnSource, latencyBeforeKeyed; };

    for (auto c : { Case { false, false }, Case { true, false }, Case { false, true }, Case { true, true } })
    {
        SCOPED_TRACE (juce::String ((int) c.latencyOnSource) + " " + juce::String ((int) c.latencyBeforeKeyed));
        auto edit = makeEdit (*engine, 2);
        auto& source = track (*edit, 0);
        auto& keyed = track (*edit, 1);
        const auto file = sineFile();
        addClip (source, file, 0.0, 1.0);
        addClip (keyed, file, 0.0, 1.0);

        if (c.latencyOnSource)
            addPlugin (source, LatencyPlugin::xmlTypeName, 0);
        if (c.latencyBeforeKeyed)
            addPlugin (keyed, LatencyPlugin::xmlTypeName, 0);

        // Index 1 puts the recorder behind the latency plug-in just inserted at 0; in front of it,
        // the main input would not be delayed.
        auto* recorder = keyedRecorder (keyed, source, c.latencyBeforeKeyed ? 1 : 0);
        render (*edit, 9600, 256);

        // The fewest channels of any block, so that even one block without its key fails.
        EXPECT_EQ (recorder->fewestChannels, 4);
        // Two silent inputs would also be equal, so the level is checked before the differences.
        EXPECT_GT (recorder->heard.getMagnitude (2, 0, 9600), 0.2f) << "the key arrived";
        EXPECT_LT (channelDifference (recorder->heard, 0, 2, 9600), 1.0e-6f);
        EXPECT_LT (channelDifference (recorder->heard, 1, 3, 9600), 1.0e-6f);
    }
}

TEST_F (EngineSidechain, KeyIsTheSourceAsItReachesItsFader)
{
    // The levels expected below hold only for this tap, so another setting stops the test here.
    ASSERT_EQ (te::constants::sidechainTap, te::constants::SidechainTap::afterPlugins);

    // The source's fader right down: the key still carries the track at full level, and
    // what the source sends to the mix is silent.
    auto edit = makeEdit (*engine, 2);
    auto& source = track (*edit, 0);
    auto& keyed = track (*edit, 1);
    auto sine = qtest::audio::sine (440.0, 0.25f, 1.0, rate);
    addClip (source, writeSource (home(), "key-sine", sine), 0.0, 1.0);
    source.getVolumePlugin()->setVolumeDb (-100.0f);
    auto* recorder = keyedRecorder (keyed, source, 0);

    auto out = render (*edit, 4800, 128);
    // As a plain gain, -100 dB is 0.00001, which leaves 0.25 × 0.00001 = 0.0000025 of the sine.
    EXPECT_LT (out.getMagnitude (0, 4800), 1.0e-4f);
    EXPECT_LT (maxError (recorder->heard, 2, 0, 4800, [&] (int i) { return sine.getSample (0, i); }), 1.0e-6f);
    EXPECT_LT (recorder->heard.getMagnitude (0, 0, 4800), 1.0e-9f) << "the keyed track itself plays nothing";
}

// Each track would have to wait for the other, so one key must go. Which one is left open: the
// checks accept either.
TEST_F (EngineSidechain, TracksKeyingEachOtherRenderWithOneKeyLeftOutAndOneLine)
{
    auto edit = makeEdit (*engine, 2);
    auto& kick = track (*edit, 0);
    auto& bass = track (*edit, 1);
    kick.setName ("Kick");
    bass.setName ("Bass");
    const auto file = sineFile();
    addClip (kick, file, 0.0, 1.0);
    addClip (bass, file, 0.0, 1.0);
    auto* onKick = keyedRecorder (kick, bass, 0);
    auto* onBass = keyedRecorder (bass, kick, 0);

    // Made just before the render, so that only lines written from here on are counted.
    SidechainLogCapture log;
    auto out = render (*edit, 4800, 256);

    EXPECT_GT (out.getMagnitude (0, 4800), 0.4f) << "both tracks still play";
    EXPECT_EQ ((onKick->mostChannels == 4) + (onBass->mostChannels == 4), 1) << "exactly one key is fed";
    EXPECT_EQ (std::min (onKick->mostChannels, onBass->mostChannels), 2) << "the other device hears no key";
    // 4800 frames in blocks of 256 take 19 blocks, so a message repeated for each block would fail
    // here.
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].contains ("\"Kick\"") && log.lines[0].contains ("\"Bass\"")) << log.lines[0];
}

TEST_F (EngineSidechain, KeyThroughRoutingIntoTheKeyedTrackIsLeftOut)
{
    // Kick plays into bass: a key from bass into kick would have each wait for the other.
    auto edit = makeEdit (*engine, 2);
    auto& kick = track (*edit, 0);
    auto& bass = track (*edit, 1);
    kick.getOutput().setOutputToTrack (&bass);
    auto* onKick = keyedRecorder (kick, bass, 0);
    addClip (kick, sineFile(), 0.0, 1.0);

    SidechainLogCapture log;
    auto out = render (*edit, 2400, 256);

    EXPECT_GT (out.getMagnitude (0, 2400), 0.2f);
    // There is only one key here, so unlike with mutual keys it is known which recorder must stay
    // at two channels.
    EXPECT_EQ (onKick->mostChannels, 2);
    EXPECT_EQ (log.lines.size(), 1);
}

TEST_F (EngineSidechain, FeedingTheKeyAllocatesNothing)
{
    auto edit = makeEdit (*engine, 2);
    auto& source = track (*edit, 0);
    auto& keyed = track (*edit, 1);
    addClip (source, sineFile(), 0.0, 1.0);
    // Latency on the source makes the two paths unequal, so that lining them up is part of what is
    // measured.
    addPlugin (source, LatencyPlugin::xmlTypeName, 0);
    keyedRecorder (keyed, source, 0);

    te::EditRenderGraph::Options o;
    o.sampleRate = rate;
    o.maxBlockSize = 256;
    o.isRendering = true;
    auto graph = te::EditRenderGraph::build (*edit, o);
    juce::AudioBuffer<float> out (2, 256);

    // The first four blocks may still allocate on first use; they run before the counter exists.
    for (int b = 0; b < 4; ++b)
        graph->process (b * 256, 256, out);

    qtest::ScopedAllocationCount counter;
    // Goes on without a jump from frame 1024, for 56 blocks. The output buffer was made earlier,
    // so it does not count.
    for (int b = 4; b < 60; ++b)
        graph->process (b * 256, 256, out);
    EXPECT_EQ (counter.get(), 0);
}

//==============================================================================
class EngineSidechainHosted : public hosted_test::HostedTest {};

TEST_F (EngineSidechainHosted, HostedPluginWithASidechainBusHearsTheKey)
{
    // "Key mix" 1 adds the sidechain to the plug-in's output: a silent track keyed from a
    // sine plays that sine, so the mix is the sine twice.
    auto sine = addSine (track (0), 440.0, 0.25f);
    auto* gain = hosted_test::host (*edit, track (1), testPlugin ("QTestGain"));
    ASSERT_NE (gain, nullptr);
    hosted_test::paramNamed (*gain, "Key mix")->setParameter (1.0f, juce::sendNotificationSync);
    gain->setSidechainSourceID (track (0).itemID);

    auto out = render_graph_test::render (*edit, 4800, 256);
    EXPECT_LT (render_graph_test::maxError (out, 0, 0, 4800, [&] (int i) { return 2.0f * sine.getSample (0, i); }), 1.0e-5f);
    EXPECT_LT (render_graph_test::maxError (out, 1, 0, 4800, [&] (int i) { return 2.0f * sine.getSample (1, i); }), 1.0e-5f);

    // "Key mix" stays at 1, so the source is the only thing that changes; a key still fed would
    // put the result off by up to 0.25.
    gain->setSidechainSourceID ({});
    auto alone = render_graph_test::render (*edit, 4800, 256);
    EXPECT_LT (render_graph_test::maxError (alone, 0, 0, 4800, [&] (int i) { return sine.getSample (0, i); }), 1.0e-5f)
        << "without a source the sidechain bus hears silence";
}
