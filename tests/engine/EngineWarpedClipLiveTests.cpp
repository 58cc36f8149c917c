#include "EngineTransportSupport.h"
#include "StretchTestSupport.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "tests/support/AllocationCounter.h"

class EngineWarpedClipLive : public EngineTransportTest {};

TEST_F (EngineWarpedClipLive, EightWarpedClipsPlayThroughTheDeviceWithoutAllocating)
{
    namespace te = tracktion::engine;
    edit = render_graph_test::makeEdit (*engine, 8);
    edit->tempoSequence.getTempo (0)->setBpm (100.0);
    auto file = render_graph_test::writeSource (home(), "clicks", stretch_test::clickTrain (2.0, { 0.0, 0.5, 1.0, 1.5 }, transport_test::rate));

    auto tracks = te::getAudioTracks (*edit);
    for (int i = 0; i < 8; ++i)
    {
        auto* c = render_graph_test::addClip (*tracks[i], file, 0.01 * i, 2.4);
        te::LoopInfo info;
        info.setNumBeats (4.0);
        info.setRootNote (i % 12);
        c->setLoopInfo (info);
        c->setTimeStretchMode (i % 2 == 0 ? 4 : 3);
        c->setAutoTempo (true);
        c->setPitchChange ((float) (i - 4));
        c->setAutoPitch (i == 7);
        if (i == 5)
            c->setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });
    }

    // Loops over a stretch of the clips, so that the stretchers start afresh at every wrap.
    transport().setLoopRange ({ te::TimePosition::fromSeconds (0.3), te::TimePosition::fromSeconds (0.9) });
    transport().looping = true;
    transport().play (false);
    auto first = run (8 * deviceBlock);
    EXPECT_GT (qtest::audio::peak (first), 0.1f);

    long allocations = 0;
    float level = 0.0f;
    for (int b = 0; b < 200; ++b)
    {
        const int n = b % 3 == 0 ? 1500 : (b % 3 == 1 ? 300 : deviceBlock);
        qtest::ScopedAllocationCount counter;
        fake->processBlock (n);
        allocations += counter.get();
        level = std::max (level, fake->getOutputBuffer().getMagnitude (0, 0, n));
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (level, 0.1f);
}
