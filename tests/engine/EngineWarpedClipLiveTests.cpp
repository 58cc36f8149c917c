/*
 * Plays eight time-stretched clips through a fake audio device and checks that processing a block
 * allocates nothing while sound still comes out. The fixture swaps the base fixture's engine for
 * one whose behaviour object answers the read-ahead question with the test parameter, so the test
 * runs once with read-ahead off and once with it on. The behaviour also counts how often it was
 * asked, which shows that the switch reached the graph.
 */
#include "EngineTransportSupport.h"
#include "StretchTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AllocationCounter.h"

namespace warped_clip_live_test
{
    /** Engine hooks that switch read-ahead for stretch nodes on or off. */
    struct Behaviour : public tracktion::engine::EngineBehaviour
    {
        explicit Behaviour (bool on) : readAhead (on) {}
        bool enableReadAheadForTimeStretchNodes() override     { ++asked; return readAhead; }
        const bool readAhead;
        std::atomic<int> asked { 0 };
    };
}

/** The transport fixture over an engine whose read-ahead switch is the test's parameter. */
class EngineWarpedClipLive : public EngineTransportTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        EngineTransportTest::SetUp();
        // The edit goes before the engine it was made with, and the device is closed while its
        // manager still exists.
        edit.reset();
        engine->getDeviceManager().deviceManager.closeAudioDevice();
        engine.reset();

        namespace te = tracktion::engine;
        // The engine takes ownership through the unique_ptr below; this raw pointer is for reading
        // the count and is valid only as long as the engine lives.
        behaviour = new warped_clip_live_test::Behaviour (GetParam());
        engine = std::make_unique<te::Engine> (std::make_unique<te::PropertyStorage> ("QuorvelWarpedLive"), nullptr,
                                               std::unique_ptr<te::EngineBehaviour> (behaviour));
        qtest::FakeAudioDeviceOptions o;
        o.sampleRate = transport_test::rate;
        o.blockSize = deviceBlock;
        o.numInputChannels = 0;
        fake = qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, o);
        ASSERT_NE (fake, nullptr);
    }

    warped_clip_live_test::Behaviour* behaviour = nullptr;
};

INSTANTIATE_TEST_SUITE_P (EngineStretchReadAheadOnOff, EngineWarpedClipLive, ::testing::Bool());

TEST_P (EngineWarpedClipLive, EightWarpedClipsPlayThroughTheDeviceWithoutAllocating)
{
    namespace te = tracktion::engine;
    edit = render_graph_test::makeEdit (*engine, 8);
    edit->tempoSequence.getTempo (0)->setBpm (100.0);
    auto file = render_graph_test::writeSource (home(), "clicks", stretch_test::clickTrain (2.0, { 0.0, 0.5, 1.0, 1.5 }, transport_test::rate));

    auto tracks = te::getAudioTracks (*edit);
    for (int i = 0; i < 8; ++i)
    {
        // Starts run from 0 to 0.07 s and four beats at 100 bpm last 2.4 s, so the loop from 0.3
        // to 0.9 s lies inside every clip.
        auto* c = render_graph_test::addClip (*tracks[i], file, 0.01 * i, 2.4);
        te::LoopInfo info;
        info.setNumBeats (4.0);
        info.setRootNote (i % 12);
        c->setLoopInfo (info);
        c->setTimeStretchMode (i % 2 == 0 ? 4 : 3);
        c->setAutoTempo (true);
        c->setUsesProxy (false);     // stretched in the graph
        c->setPitchChange ((float) (i - 4));
        c->setAutoPitch (i == 7);
        if (i == 5)
            c->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });
    }

    // Loops over a stretch of the clips, so that the stretchers start afresh at every wrap.
    transport().setLoopRange ({ te::TimePosition::fromSeconds (0.3), te::TimePosition::fromSeconds (0.9) });
    transport().looping = true;
    transport().play (false);
    // Eight blocks are played before any counting, so the work of starting up is not held against
    // the blocks measured below.
    auto first = run (8 * deviceBlock);
    EXPECT_GT (qtest::audio::peak (first), 0.1f);

    long allocations = 0;
    float level = 0.0f;
    for (int b = 0; b < 200; ++b)
    {
        // Block sizes cycle through 1500, 300 and deviceBlock, so buffers must cope with a size
        // that changes at every call.
        const int n = b % 3 == 0 ? 1500 : (b % 3 == 1 ? 300 : deviceBlock);
        // Made anew for each block and read straight after processBlock, so the level measurement
        // is not counted.
        qtest::ScopedAllocationCount counter;
        fake->processBlock (n);
        allocations += counter.get();
        level = std::max (level, fake->getOutputBuffer().getMagnitude (0, 0, n));
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (level, 0.1f);

    // The graph that played asked the engine whether to read its stretch nodes ahead.
    EXPECT_GT (behaviour->asked.load(), 0);
}
