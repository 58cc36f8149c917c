// The device-chain plug-in's block frame, asserted on the samples it writes: chunks and
// their positions, lanes under their lock, mono blocks, the master's guard, the track
// delay, the meters' intake and the post-fader power, latency and tail, the send trim.
#include "tests/daw/ChainPluginTestSupport.h"

#include "engine/model/tempo/TempoSequence.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "tests/support/AllocationCounter.h"

namespace
{
    using namespace chain_plugin_test;

    /** What each chunk of a block told the chain engine, gathered by its step hook. */
    struct ChunkSeen
    {
        std::int64_t sample;
        DeviceChain::HostPosition position;
    };

    // The step hook is a plain function with no captures, so what it gathers travels to the test
    // through this function-local static. The list outlives a single test, so a test clears it
    // before it installs the hook.
    std::vector<ChunkSeen>& chunksSeen()
    {
        static std::vector<ChunkSeen> seen;
        return seen;
    }

    // Runs on the thread that processes the block, before the engine's steps. It copies the
    // position by value, since the engine's own field moves on with the next chunk.
    void noteChunk (DeviceChain& m, juce::AudioBuffer<float>&, int step)
    {
        // The hook is called with a step number, and recording at step 0 alone gives one entry per
        // chunk however many steps the chain has.
        if (step == 0)
            chunksSeen().push_back ({ m.blockStartSample.load(), m.hostPosition });
    }

    // The power expected after one chunk when the smoother starts from zero with a time constant
    // of 0.3 s. At 48 kHz, 256 samples with a mean square of 0.25 give (1 - exp(-0.01778)) × 0.25,
    // about 0.0044 for one channel.
    double chunkPowerOf (double meanSquare, int numSamples)
    {
        return (1.0 - std::exp (numSamples / (rate * -0.3))) * meanSquare;
    }
}

class DawChainPluginProcess : public ChainPluginTest {};

// A normal block first leaves one meter push and a non-zero power behind. Both kinds of empty call
// that follow must leave those figures exactly as they are.
TEST_F (DawChainPluginProcess, EmptyBlocksDoNothing)
{
    auto& chain = chainOf (lane ("A"));
    CountingIntake intake;
    chain.meterIntake = &intake;
    prepare (chain, 256);

    auto loud = level (0.5f, 256);
    runBlock (chain, loud, 0.0);
    ASSERT_EQ (intake.pushes, 1);
    const float power = chain.getPostFaderPower();
    EXPECT_GT (power, 0.0f);

    // This context is left at its defaults and goes straight to applyToBuffer, whereas the second
    // case below has a real buffer but a length of zero.
    te::PluginRenderContext none;
    chain.applyToBuffer (none);

    // A chunk at 1.0 s would store its own non-negative start sample here, so a surviving -1 shows
    // that none began.
    chain.getMonitor().blockStartSample = -1;
    auto empty = level (0.5f, 256);
    runBlock (chain, empty, 1.0, 0);

    EXPECT_EQ (chain.getMonitor().blockStartSample.load(), -1) << "no chunk ran";
    EXPECT_EQ (intake.pushes, 1) << "nothing went to the meters";
    // The comparison is exact on purpose: even one small decay step of the smoothed power would
    // show.
    EXPECT_EQ (chain.getPostFaderPower(), power);
    EXPECT_EQ (empty.getSample (0, 0), 0.5f);
    // The intake lives on this test's stack, so the chain must let go of the pointer before the
    // test returns.
    chain.meterIntake = nullptr;
    chain.baseClassDeinitialise();
}

// The chain is prepared for 256 samples and given 1024, which makes four chunks. They start at
// samples 95520, 95776, 96032 and 96288, and the tempo changes at 96000, inside the second one.
TEST_F (DawChainPluginProcess, LongBlocksRunInChunksWithTheirOwnPositions)
{
    // 120 BPM up to beat 4 (2 s), then 60 BPM: the block crosses the change.
    edit->tempoSequence.getTempo (0)->setBpm (120.0);
    edit->tempoSequence.insertTempo (te::BeatPosition::fromBeats (4.0), 60.0, 1.0f);

    auto& chain = chainOf (lane ("A"));
    chain.setChain (description (R"({"entries": [{"type": "eq", "gain_db": 0}]})"));
    prepare (chain, 256);
    chunksSeen().clear();
    chain.getMonitor().beforeStepHook = noteChunk;

    const double start = 1.99;
    // 1.99 × 48000 need not come out as a whole number in floating point, so it is rounded to
    // 95520 instead of truncated.
    const auto first = (std::int64_t) std::llround (start * rate);
    auto block = level (0.25f, 1024);
    runBlock (chain, block, start);
    chain.getMonitor().beforeStepHook = nullptr;

    ASSERT_EQ (chunksSeen().size(), 4u);
    EXPECT_EQ (chain.getMonitor().chunkCount, 4);

    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (k);
        const auto& seen = chunksSeen()[(size_t) k];
        const auto sample = first + 256 * k;
        // The local te hides the namespace alias only where it stands alone. Before "::" the
        // language looks up just namespaces and types, so te::TimePosition below still names the
        // engine's type.
        const double ts = sample / rate, te = ts + 256 / rate;
        EXPECT_EQ (seen.sample, sample);
        EXPECT_TRUE (seen.position.valid);
        EXPECT_NEAR (seen.position.ppqStart, edit->tempoSequence.toBeats (te::TimePosition::fromSeconds (ts)).inBeats(), 1.0e-9);
        // The end must be converted from its own time, not from the start tempo times the length.
        // The second chunk runs from beat 3.99067 to 4.00067; at a constant 120 BPM it would end
        // at 4.00133.
        EXPECT_NEAR (seen.position.ppqEnd, edit->tempoSequence.toBeats (te::TimePosition::fromSeconds (te)).inBeats(), 1.0e-9);
        EXPECT_NEAR (seen.position.beatsPerSecond, edit->tempoSequence.getBpmAt (te::TimePosition::fromSeconds (ts)) / 60.0, 1.0e-9);
    }

    // Fixed figures for the first and last chunk back up the loop, whose expected values come from
    // the same tempo sequence.
    EXPECT_NEAR (chunksSeen()[0].position.beatsPerSecond, 2.0, 1.0e-9);
    EXPECT_NEAR (chunksSeen()[3].position.beatsPerSecond, 1.0, 1.0e-9);
    chain.baseClassDeinitialise();
}

TEST_F (DawChainPluginProcess, HeldLaneLockSkipsLanesButNotTheChain)
{
    auto& chain = chainOf (lane ("A"));
    // -6.0206 dB is a factor of 0.5, so the input level of 0.5 leaves the chain as 0.25.
    chain.setChain (description (R"({"entries": [{"type": "gain", "gain_db": -6.0206}]})"));
    prepare (chain, 512);

    // Let the fader's ramp settle, then hold the lock as a writer would.
    for (int b = 0; b < 4; ++b)
    {
        auto warm = level (0.5f, 512);
        runBlock (chain, warm, b * 512 / rate);
    }

    {
        // The blocks below run on the thread that holds this lock, and a juce::SpinLock is not
        // re-entrant. A block frame that waited for it would hang here, so the test finishes only
        // if the frame tries the lock and moves on.
        const juce::SpinLock::ScopedLockType writer (chain.laneLock);

        for (int b = 0; b < 3; ++b)
        {
            auto block = level (0.5f, 512);
            runBlock (chain, block, (4 + b) * 512 / rate);
            EXPECT_NEAR (block.getSample (0, 100), 0.25f, 1.0e-4f) << "the chain still ran";
        }
    }

    // Each block is as long as the prepared size, so three blocks under the lock count three
    // misses. The block after the release must add none.
    EXPECT_EQ (chain.getLaneLockMisses(), 3);
    auto after = level (0.5f, 512);
    runBlock (chain, after, 7 * 512 / rate);
    EXPECT_EQ (chain.getLaneLockMisses(), 3);
    chain.baseClassDeinitialise();
}

TEST_F (DawChainPluginProcess, MonoBlocksUseTheirOneChannelOnBothSides)
{
    auto& chain = chainOf (lane ("A"));
    CountingIntake intake;
    chain.meterIntake = &intake;
    prepare (chain, 256);

    auto mono = level (0.5f, 256, 1);
    runBlock (chain, mono, 0.0);

    EXPECT_EQ (intake.channels, 1);
    // The power is the sum of both sides, so the single channel counts twice: 2 × 0.0044, about
    // 0.0088 after one block.
    EXPECT_NEAR (chain.getPostFaderPower(), 2.0 * chunkPowerOf (0.25, 256), 1.0e-7);
    EXPECT_FLOAT_EQ (mono.getSample (0, 200), 0.5f);
    chain.meterIntake = nullptr;
    chain.baseClassDeinitialise();
}

TEST_F (DawChainPluginProcess, OnlyTheMasterZeroesNonFiniteSamplesAfterTheDelay)
{
    struct Case { bool master; };

    for (auto c : { Case { true }, Case { false } })
    {
        SCOPED_TRACE (c.master ? "master" : "track");
        auto& chain = c.master ? masterChain() : chainOf (lane ("A"));
        prepare (chain, 256);
        chain.applyTrackDelay (1.0);   // 48 samples

        auto first = level (0.25f, 256);
        runBlock (chain, first, 0.0);

        // The ring now holds the first block; the next block reads ring[256 - 48] first.
        auto& line = chain.getTrackDelayLine();
        ASSERT_EQ (line.getDelaySamplesNow(), 48);
        // The bad values are planted inside the delay ring, past the chain's processing, so only a
        // guard that runs after the delay can catch them. With a delay of 48 they sit at index 208
        // and come out as sample 0 of the next block.
        line.getRing().setSample (0, 256 - 48, std::numeric_limits<float>::quiet_NaN());
        line.getRing().setSample (1, 256 - 48, std::numeric_limits<float>::infinity());

        auto second = level (0.25f, 256);
        runBlock (chain, second, 256 / rate);

        if (c.master)
        {
            EXPECT_EQ (second.getSample (0, 0), 0.0f);
            EXPECT_EQ (second.getSample (1, 0), 0.0f);
        }
        else
        {
            // A track without the guard passes the values on unchanged, which also proves that
            // they really reached the output in the master's case.
            EXPECT_TRUE (std::isnan (second.getSample (0, 0)));
            EXPECT_TRUE (std::isinf (second.getSample (1, 0)));
        }

        EXPECT_FLOAT_EQ (second.getSample (0, 1), 0.25f) << "the rest is the delayed block";
        chain.baseClassDeinitialise();
    }
}

TEST_F (DawChainPluginProcess, TrackDelayStopsAtItsLimitWhateverTheBlockLength)
{
    // 0.8 s is 38400 samples at 48 kHz, and the 1000 ms asked for below must be cut down to it.
    const int limit = (int) std::ceil (0.8 * rate);

    // Blocks of the prepared size, through a render.
    {
        auto& t = lane ("A");
        juce::AudioBuffer<float> impulse (2, 4800);
        impulse.clear();
        impulse.setSample (0, 0, 1.0f);
        impulse.setSample (1, 0, 1.0f);
        render_graph_test::addClip (t, render_graph_test::writeSource (home(), "impulse", impulse), 0.0, 0.1);
        chainOf (t).applyTrackDelay (1000.0);

        // The 1000 samples past the limit leave room for the impulse and 999 samples after it, so
        // an early, late or repeated impulse is noticed.
        auto out = render_graph_test::render (*edit, limit + 1000, 256);
        EXPECT_EQ (out.getSample (0, limit), 1.0f);
        EXPECT_EQ (out.getMagnitude (0, 0, limit), 0.0f);
        EXPECT_EQ (out.getMagnitude (0, limit + 1, 999), 0.0f);
    }

    // Blocks longer (and shorter) than the chain was prepared for keep the same delay.
    for (int blockLength : { 1024, 300, 4096 })
    {
        SCOPED_TRACE (blockLength);
        // A track of its own for each length gives each run a fresh delay ring.
        auto& chain = chainOf (lane ("B" + juce::String (blockLength)));
        prepare (chain, 256);
        chain.applyTrackDelay (1000.0);

        int landed = -1;
        // The loop runs two blocks beyond the limit, so a late impulse is still found and reported
        // by its position; if none arrives, landed stays -1 and the check fails. With 1024 samples
        // the impulse lands in block 37 at index 512, with 300 on the first sample of block 128.
        for (int pos = 0; pos < limit + 2 * blockLength && landed < 0; pos += blockLength)
        {
            juce::AudioBuffer<float> block (2, blockLength);
            block.clear();
            if (pos == 0)
                block.setSample (0, 0, 1.0f);

            runBlock (chain, block, pos / rate);

            for (int i = 0; i < blockLength && landed < 0; ++i)
                if (block.getSample (0, i) != 0.0f)
                    landed = pos + i;
        }

        EXPECT_EQ (landed, limit);
        chain.baseClassDeinitialise();
    }
}

TEST_F (DawChainPluginProcess, MutedTrackMetersFallWhileItsAudioStillPasses)
{
    auto& t = lane ("A");
    auto& chain = chainOf (t);
    chain.setChain (description (R"({"entries": [{"type": "gain", "gain_db": -6.0206}]})"));
    CountingIntake intake;
    chain.meterIntake = &intake;
    prepare (chain, 480);

    int b = 0;
    // 300 blocks of 480 samples are 3 s, ten time constants of 0.3 s, so the power is within about
    // 0.005 % of its final value. The counter carries on into the second loop to keep the block
    // times continuous.
    for (; b < 300; ++b)
    {
        auto block = level (0.5f, 480);
        runBlock (chain, block, b * 480 / rate);
    }

    const float heard = chain.getPostFaderPower();
    EXPECT_NEAR (heard, 2.0 * 0.25 * 0.25, 1.0e-3) << "three seconds of a steady level";
    EXPECT_EQ (intake.lastLeft, 1.0f);

    t.setMute (true);
    // Brings the track's audibility up to date now, so that the first block of the next loop
    // already sees the mute.
    edit->updateMuteSoloStatuses();
    ASSERT_FALSE (t.isAudible());

    for (int end = b + 300; b < end; ++b)
    {
        auto block = level (0.5f, 480);
        runBlock (chain, block, b * 480 / rate);
        ASSERT_NEAR (block.getSample (0, 200), 0.25f, 1.0e-4f) << "the chain still plays";
    }

    EXPECT_EQ (intake.lastLeft, 0.0f);
    EXPECT_EQ (intake.lastRight, 0.0f);
    // After another ten time constants exp(-10), about 4.5e-5 of the old power, remains, which is
    // just under this bound.
    EXPECT_LT (chain.getPostFaderPower(), heard * 1.0e-4f);
    chain.meterIntake = nullptr;
    chain.baseClassDeinitialise();
}

TEST_F (DawChainPluginProcess, LatencyAndTailComeFromTheChainEngine)
{
    auto& chain = chainOf (lane ("A"));
    chain.setChain (description (R"({"entries": [{"type": "limiter", "lookahead_ms": 3}, {"type": "eq", "after": "X"}]})"));
    // The entry marked "after": "X" falls into a second part, so this plug-in answers only for
    // part 0, the limiter's.
    chain.setChainParts ({ "X" });
    prepare (chain, 512);

    auto& engine = chain.getMonitor();
    const int firstPart = engine.getLatencySamplesFor (0);
    EXPECT_GT (firstPart, 0) << "the limiter's lookahead";
    EXPECT_DOUBLE_EQ (chain.getLatencySeconds(), firstPart / rate);

    const double tail = engine.tailSecondsOf (engine.live());
    EXPECT_DOUBLE_EQ (chain.getTailLength(), tail);

    // While the engine's lock is held elsewhere the cached figure answers at once.
    engine.tailSeconds = 7.25;
    // The lock is marked as held by hand on this same thread, so a getTailLength that waited would
    // never return. 7.25 is a made-up figure that tells the cached answer from a computed one.
    engine.stateLock = 1;
    EXPECT_DOUBLE_EQ (chain.getTailLength(), 7.25);
    engine.exitStateLock();
    // With the lock free again, the figure is worked out from the live chain and the planted 7.25
    // is gone.
    EXPECT_DOUBLE_EQ (chain.getTailLength(), tail);

    EXPECT_EQ (chain.getName(), "Pelvaron Chain");
    juce::StringArray ins, outs;
    chain.getChannelNames (&ins, &outs);
    EXPECT_EQ (ins, juce::StringArray ({ "Left", "Right", "Sidechain L", "Sidechain R" }));
    EXPECT_EQ (outs, juce::StringArray ({ "Left", "Right" }));
    chain.baseClassDeinitialise();
}

TEST_F (DawChainPluginProcess, SendAfterTheChainIsNeverLouderThanThePreFaderSignal)
{
    // A steady 0.5 into the chain, a send after it to a return, the track's own fader shut:
    // the mix is the send alone. The chain's fader is pulled from 0 to -60 dB in one step.
    auto& source = lane ("A");
    auto& ret = lane ("R");
    auto send = make (te::AuxSendPlugin::xmlTypeName);
    dynamic_cast<te::AuxSendPlugin&> (*send).setBusNumber (1);
    dynamic_cast<te::AuxSendPlugin&> (*send).setGainDb (0.0f);
    source.pluginList.insertPlugin (send, 1);
    auto returnPlugin = make (te::AuxReturnPlugin::xmlTypeName);
    dynamic_cast<te::AuxReturnPlugin&> (*returnPlugin).setBusNumber (1);
    ret.pluginList.insertPlugin (returnPlugin, 0);
    source.getVolumePlugin()->setSliderPos (0.0f);
    render_graph_test::addClip (source, render_graph_test::writeSource (home(), "steady", level (0.5f, 48000)), 0.0, 1.0);

    auto& chain = chainOf (source);
    chain.setChain (description (R"({"entries": [{"type": "gain", "gain_db": 0}]})"));

    te::EditRenderGraph::Options o;
    o.sampleRate = rate;
    o.maxBlockSize = 256;
    o.isRendering = true;
    auto graph = te::EditRenderGraph::build (*edit, o);
    // With no latency in the graph, the output of block b belongs to the input of block b, so the
    // block numbers below can be used directly.
    ASSERT_EQ (graph->getLatencySamples(), 0);

    juce::AudioBuffer<float> out (2, 256);
    float loudest = 0.0f, last = 0.0f;

    for (int b = 0; b < 120; ++b)
    {
        // The change falls between two blocks, at sample 5120, after the level before it has been
        // checked at block 10.
        if (b == 20)
            chain.getMonitor().applyDeviceChain (description (R"({"entries": [{"type": "gain", "gain_db": -60}]})"), false);

        graph->process (b * 256, 256, out);
        if (b >= 20)
            loudest = std::max (loudest, out.getMagnitude (0, 0, 256));
        last = out.getSample (0, 255);

        if (b == 10)
            EXPECT_NEAR (last, 0.5f, 1.0e-5f) << "at rest the send carries the level before the fader";
    }

    // -60 dB is a factor of 0.001. Undoing that gain at once, while the audio still carried the
    // old one, would make the send up to 1000 times too loud, so the peak is watched through the
    // whole change.
    EXPECT_LE (loudest, 0.5f + 1.0e-5f);
    EXPECT_NEAR (last, 0.5f, 1.0e-3f) << "once the fader rests the send carries the pre-fader level again";
}

TEST_F (DawChainPluginProcess, BlocksOfUpToThirtyTwoChannelsAllocateNothing)
{
    auto& chain = chainOf (lane ("A"));
    chain.setChain (description (R"({"entries": [{"type": "gain", "gain_db": -3}, {"type": "eq", "gain_db": 4, "freq_hz": 900},
                                                 {"type": "limiter"}, {"type": "eq", "after": "X"}]})"));
    chain.setChainParts ({ "X" });
    chain.applyTrackDelay (10.0);
    prepare (chain, 256);

    auto tail = make (te::DeviceChainTailPlugin::xmlTypeName);
    tail->state.setProperty (te::DeviceChainTailPlugin::followsProp(), "X", nullptr);
    chain.getOwnerTrack()->pluginList.insertPlugin (tail, 1);
    prepare (*tail, 256);
    // Confirms that the tail plug-in has found the second part; otherwise its blocks below would
    // not exercise that part of the chain.
    ASSERT_EQ (dynamic_cast<te::DeviceChainTailPlugin&> (*tail).getPartNumber(), 1);

    for (int channels : { 1, 2, 4, 32 })
    {
        SCOPED_TRACE (channels);
        // 1024 samples are four times the prepared size, so splitting a long block is covered by
        // the count too.
        juce::AudioBuffer<float> block (channels, 1024);

        auto fill = [&]
        {
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 1024; ++i)
                    block.setSample (ch, i, 0.3f * std::sin (0.01f * (float) i + (float) ch));
        };

        // Three uncounted blocks at this channel count come first, so that only the steady state
        // is measured.
        for (int b = 0; b < 3; ++b)
        {
            fill();
            runBlock (chain, block, b * 1024 / rate);
            runBlock (*tail, block, b * 1024 / rate);
        }

        fill();
        // Counting starts after the buffer is made and filled. The five blocks then process the
        // same buffer in place without a refill, which keeps the test's own work out of the count.
        qtest::ScopedAllocationCount counter;
        for (int b = 3; b < 8; ++b)
        {
            runBlock (chain, block, b * 1024 / rate);
            runBlock (*tail, block, b * 1024 / rate);
        }
        EXPECT_EQ (counter.get(), 0);
    }

    tail->baseClassDeinitialise();
    chain.baseClassDeinitialise();
}
