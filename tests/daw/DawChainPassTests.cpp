/*
 * Drives DeviceChain's audio pass with synthetic blocks and compares the output, sample by sample
 * or by level, with values worked out in the test. The usual path is to prepare an engine, apply a
 * chain from JSON, then call process on blocks that carry their absolute sample position, with
 * part 0 before later parts on the same buffer. An enabled limiter delays the signal by 144
 * samples at this rate, and many expectations are shifted by that amount. To reach rare paths the
 * tests write engine state directly: the lock, the step hook, the silence count, step ranges and
 * filter sections.
 */
#include "daw/devices/DeviceChain.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
    // The sample counts in the tests, such as the 144-sample limiter delay, the 960-sample gain
    // ramp and the 2400-sample fade, hold at this rate.
    constexpr double kPassRate = 48000.0;

    // The block argument is the length the engine is prepared for; some tests send longer blocks
    // on purpose.
    std::unique_ptr<DeviceChain> passEngine (int channels = 2, int block = 512)
    {
        auto engine = std::make_unique<DeviceChain>();
        engine->prepare (kPassRate, channels, block, false);
        return engine;
    }

    void passApply (DeviceChain& engine, const juce::String& json, bool processed = true)
    {
        engine.applyDeviceChain (juce::JSON::parse (json), true);
        engine.setProcessed (processed);
    }

    /** A block whose samples are a running counter times a small step, so that any delay or
        gain is visible sample by sample. */
    juce::AudioBuffer<float> passRamp (int channels, int n, std::int64_t start)
    {
        juce::AudioBuffer<float> b (channels, n);

        // The counter wraps at 997, so channel 0 stays between -0.4 and 0.596 and each further
        // channel lies 0.1 higher. Away from the wrap, a delay of 144 samples shows as a
        // difference of 0.144.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, (float) (0.001 * (double) ((start + i) % 997) + 0.1 * c - 0.4));

        return b;
    }

    // The phase comes from the absolute position, so consecutive blocks join without a step that a
    // filter or limiter would react to.
    juce::AudioBuffer<float> passSine (int channels, int n, double hz, std::int64_t start, double amp = 0.5)
    {
        juce::AudioBuffer<float> b (channels, n);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                b.setSample (c, i, (float) (amp * std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) (start + i) / kPassRate)));

        return b;
    }

    // Swaps the argument order to the start-then-length form in which passRun calls its generator.
    juce::AudioBuffer<float> passRampStereo (std::int64_t start, int n) { return passRamp (2, n, start); }

    // The start offset lets a caller skip the samples in which a filter or delay line is still
    // settling. The lower limit of 1 on the divisor gives 0 instead of a division by zero when
    // nothing is left to measure.
    double passRms (const juce::AudioBuffer<float>& b, int channel, int from = 0)
    {
        double sum = 0.0;

        for (int i = from; i < b.getNumSamples(); ++i)
            sum += (double) b.getSample (channel, i) * b.getSample (channel, i);

        return std::sqrt (sum / std::max (1, b.getNumSamples() - from));
    }

    /** Runs part 0 (and the later parts given) over consecutive blocks of the generator's signal,
        returning the whole output of channel 0. */
    template <typename Make>
    std::vector<float> passRun (DeviceChain& engine, int blocks, int n, Make make, int parts = 1)
    {
        std::vector<float> out;

        for (int k = 0; k < blocks; ++k)
        {
            auto b = make (k * (std::int64_t) n, n);
            // Each block is announced as chunk 0 of 1 before its first part runs.
            engine.chunkCount = 1;
            engine.chunkIndex = 0;

            // The parts share one buffer, so each receives what the part before it wrote.
            for (int p = 0; p < parts; ++p)
                engine.process (b, nullptr, k * (std::int64_t) n, true, p);

            for (int i = 0; i < n; ++i)
                out.push_back (b.getSample (0, i));
        }

        return out;
    }

    // For example, -20 dB gives 0.1 and -6 dB about 0.501.
    float passGainOf (double db) { return (float) std::pow (10.0, db / 20.0); }
}

//==============================================================================
TEST (DawChainPass, AnEmptyBufferReturnsFalseAndTouchesNothing)
{
    auto engine = passEngine();
    passApply (*engine, R"({"entries": [{"type": "gain", "gain_db": -6}]})");
    // A marker that differs from the position passed below, so an overwritten start position would
    // show.
    engine->blockStartSample.store (77);
    const int resets = engine->nonFiniteResets.load();

    // Both ways of being empty are covered: channels without samples, and samples without
    // channels.
    for (const auto& shape : { std::pair<int, int> { 2, 0 }, { 0, 64 } })
    {
        juce::AudioBuffer<float> empty (shape.first, shape.second);
        EXPECT_FALSE (engine->process (empty, nullptr, 1000, true, 0));
    }

    EXPECT_EQ (engine->blockStartSample.load(), 77);
    EXPECT_EQ (engine->nonFiniteResets.load(), resets);
    // The chain asks for -6 dB, so a gain still at 1 shows that the ramp has not moved.
    EXPECT_EQ (engine->stemGain, 1.0f);
    EXPECT_EQ (engine->stateLock.load(), 0);
}

TEST (DawChainPass, AChainGainChangeRampsOverTwentyMilliseconds)
{
    auto engine = passEngine();
    passApply (*engine, R"({"entries": [{"type": "gain", "gain_db": -12}, {"type": "eq", "enabled": false}]})");
    // The ramp is 960 samples, two of the 480-sample blocks below, so it has to continue across a
    // block boundary. The other two blocks check that it stays at the target.
    const int steps = (int) std::floor (0.02 * kPassRate);
    ASSERT_EQ (steps, 960);
    const float target = passGainOf (-12.0);

    // With a constant input of 1 the output is the gain curve itself.
    auto out = passRun (*engine, 4, 480, [] (std::int64_t, int n)
    {
        juce::AudioBuffer<float> b (2, n);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), 1.0f, n);
        return b;
    });

    for (int i = 0; i < (int) out.size(); ++i)
    {
        // The gain has already moved by one step on the first sample: sample 0 is about 0.9992,
        // and sample 959 is the first to reach the target of 0.2512.
        const double expected = i < steps ? 1.0 + (target - 1.0) * (double) (i + 1) / steps : target;
        ASSERT_NEAR (out[(size_t) i], expected, 1.0e-4) << "sample " << i;   // float steps of the smoother
    }

    EXPECT_NEAR (engine->stemGain, target, 1.0e-6);
}

TEST (DawChainPass, NonFiniteInputSamplesAreZeroedOneByOne)
{
    auto engine = passEngine();
    // A disabled limiter adds no delay, so output and input can be compared at the same index and
    // exactly.
    passApply (*engine, R"({"entries": [{"type": "limiter", "enabled": false}]})");
    auto b = passRamp (2, 256, 0);
    const auto reference = passRamp (2, 256, 0);
    b.setSample (0, 5, std::numeric_limits<float>::quiet_NaN());
    b.setSample (1, 9, std::numeric_limits<float>::infinity());

    EXPECT_TRUE (engine->process (b, nullptr, 0, true, 0));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            EXPECT_EQ (b.getSample (c, i), (c == 0 && i == 5) || (c == 1 && i == 9) ? 0.0f : reference.getSample (c, i));

    // Bad input is repaired before the devices see it and does not count as a device failure, so
    // no reset takes place.
    EXPECT_EQ (engine->nonFiniteResets.load(), 0);
}

namespace
{
    // The hook runs inside the pass, after the input has been checked, so this NaN is treated as
    // if a device had produced it.
    void passInjectNaN (DeviceChain&, juce::AudioBuffer<float>& buffer, int)
    {
        buffer.setSample (1, 3, std::numeric_limits<float>::quiet_NaN());
    }

    void passThrow (DeviceChain&, juce::AudioBuffer<float>&, int)
    {
        throw std::runtime_error ("device failed");
    }
}

TEST (DawChainPass, ADeviceThatProducesANonFiniteSampleOrThrowsLosesOnlyThatBlock)
{
    // Both failures silence the block and count one reset; they differ in the return value, true
    // for a NaN and false for an exception.
    struct Case { const char* name; void (*hook) (DeviceChain&, juce::AudioBuffer<float>&, int); bool result; };

    for (const auto& c : { Case { "nan", passInjectNaN, true }, Case { "throw", passThrow, false } })
    {
        SCOPED_TRACE (c.name);
        auto engine = passEngine();
        passApply (*engine, R"({"entries": [{"type": "gain", "gain_db": -6}, {"type": "limiter"}]})");
        // The four blocks make 1024 samples, which is past the 960-sample gain ramp, and they
        // leave signal in the limiter line that the reset then has to clear.
        passRun (*engine, 4, 256, passRampStereo);
        engine->silentSamples = 0;
        const int resets = engine->nonFiniteResets.load();

        engine->beforeStepHook = c.hook;
        auto bad = passRamp (2, 256, 1024);
        EXPECT_EQ (engine->process (bad, nullptr, 1024, true, 0), c.result);
        EXPECT_EQ (engine->nonFiniteResets.load(), resets + 1);
        // The lock must be free after an exception too, or later blocks would be treated as
        // missed.
        EXPECT_EQ (engine->stateLock.load(), 0);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (bad.getSample (ch, i), 0.0f);

        // The next block runs normally: the limiter line starts from rest, the gain holds.
        engine->beforeStepHook = nullptr;
        auto next = passRamp (2, 256, 1280);
        const auto in = passRamp (2, 256, 1280);
        EXPECT_TRUE (engine->process (next, nullptr, 1280, true, 0));
        const float g = passGainOf (-6.0);

        // Sample 144 is the first input sample times 0.501. A reset that also restarted the gain
        // from 1 would fail here, as would old signal left in the line.
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (next.getSample (0, i), i < 144 ? 0.0f : in.getSample (0, i - 144) * g, 1.0e-6);
    }
}

TEST (DawChainPass, AMissedLockKeepsTheFaderGainAndTheLimiterLinesOfThePart)
{
    // At -20 dB the ramp signal peaks near 0.07, so the limiter acts as a plain delay and the
    // expected output is input times gain, shifted by the given number of samples.
    struct Case { const char* chain; int delay; };

    for (const auto& c : { Case { R"({"entries": [{"type": "gain", "gain_db": -20}, {"type": "eq"}]})", 0 },
                           Case { R"({"entries": [{"type": "gain", "gain_db": -20}, {"type": "eq"}, {"type": "limiter"}]})", 144 } })
    {
        SCOPED_TRACE (c.chain);
        auto engine = passEngine();
        passApply (*engine, c.chain);
        const int n = 480;
        auto normal = passRun (*engine, 4, n, passRampStereo);   // the ramp has finished
        const float g = passGainOf (-20.0);
        ASSERT_NEAR (engine->stemGain, g, 1.0e-6);

        // Holding the lock by hand makes process take the path for a block it cannot run in full.
        // It returns false, but the audio must still carry the same gain and delay, or the miss
        // would be heard as a jump.
        engine->stateLock.store (1);
        auto missed = passRamp (2, n, 4 * n);
        EXPECT_FALSE (engine->process (missed, nullptr, 4 * n, true, 0));
        engine->stateLock.store (0);

        for (int i = 0; i < n; ++i)
        {
            // A one-sample ramp at an absolute position gives the value due there. With the
            // limiter, sample 0 of the missed block is input sample 1920 - 144 = 1776, which
            // arrived a block earlier.
            const auto source = passRamp (2, 1, 4 * n + i - c.delay);
            ASSERT_NEAR (missed.getSample (0, i), source.getSample (0, 0) * g, 1.0e-6) << i;
        }

        // The line continues seamlessly into the next processed block.
        auto after = passRamp (2, n, 5 * n);
        // The first output here is input sample 2400 - 144 = 2256, which lies in the missed block.
        // It can only be right if that block was also written into the line.
        EXPECT_TRUE (engine->process (after, nullptr, 5 * n, true, 0));
        const auto source = passRamp (2, 1, 5 * n - c.delay);
        EXPECT_NEAR (after.getSample (0, 0), source.getSample (0, 0) * g, 1.0e-6);
        juce::ignoreUnused (normal);
    }
}

TEST (DawChainPass, ALaterPartRunsItsLinesOnlyWhenMissedOrCalledWithoutPartZero)
{
    auto engine = passEngine();
    // The part name is registered before the chain is applied, so that "after": "Synth" can place
    // the limiter in a second part.
    engine->setChainParts ({ "Synth" });
    passApply (*engine, R"({"entries": [{"type": "gain", "gain_db": -20}, {"type": "limiter", "after": "Synth"}],
                            "rides": [{"start_s": 0, "end_s": 100, "delta_db": -6}]})");
    ASSERT_EQ (engine->live().partCount, 2);
    const int n = 480;
    passRun (*engine, 4, n, passRampStereo, 2);

    const float fader = passGainOf (-20.0), ride = passGainOf (-6.0);
    struct Case { const char* name; bool lockHeld; };

    for (const auto& c : { Case { "part 1 without part 0", false }, Case { "part 1 misses the lock", true } })
    {
        // Each case has to leave the engine ready for the next one, since both run on the same
        // engine and at the same position.
        SCOPED_TRACE (c.name);
        const std::int64_t at = 4 * n;
        auto in = passRamp (2, n, at);
        auto before = in;
        // What reaches part 1 in a normal block: the faded input of part 0.
        before.applyGain (fader);

        if (c.lockHeld)
        {
            auto p0 = in;
            engine->chunkCount = 1; engine->chunkIndex = 0;
            EXPECT_TRUE (engine->process (p0, nullptr, at, true, 0));
            engine->stateLock.store (1);
            // Part 0 has already applied the fader to this buffer, so the missed part 1 must not
            // apply it again.
            EXPECT_FALSE (engine->process (p0, nullptr, at, true, 1));
            engine->stateLock.store (0);
            // Limiter line of part 1 ran, nothing else: no ride, no second fader gain.
            EXPECT_NEAR (p0.getSample (0, 144), in.getSample (0, 0) * fader, 1.0e-6);
            engine->firstPartRan = false;
        }
        else
        {
            auto p1 = before;
            engine->chunkCount = 1; engine->chunkIndex = 0;
            // Clearing the flag makes part 1 look as if part 0 had not run for this block. The
            // call still returns true, unlike a missed lock, but the ride is left out in both
            // cases.
            engine->firstPartRan = false;
            EXPECT_TRUE (engine->process (p1, nullptr, at, true, 1));
            EXPECT_NEAR (p1.getSample (0, 144), before.getSample (0, 0), 1.0e-6);   // delayed, no ride
            // Restart the sequence in order for the next case.
            passRun (*engine, 1, n, [] (std::int64_t s, int m) { return passRamp (2, m, s); }, 2);
        }
    }

    // In order, both parts run: fader, limiter line and the ride.
    auto in = passRamp (2, n, 100 * n);
    auto b = in;
    engine->chunkCount = 1; engine->chunkIndex = 0;
    engine->process (b, nullptr, 100 * n, true, 0);
    engine->process (b, nullptr, 100 * n, true, 1);
    // Output sample 200 is input sample 56 times 0.1 for the fader and 0.501 for the ride.
    EXPECT_NEAR (b.getSample (0, 200), in.getSample (0, 200 - 144) * fader * ride, 1.0e-6);
}

TEST (DawChainPass, AStepWhoseRangeLiesOutsideTheBlockPassesDryAndDoesNotCount)
{
    auto engine = passEngine();
    passApply (*engine, R"({"entries": [{"type": "limiter"}]})");
    ASSERT_EQ (engine->live().stepKind[0], monitorchain::LinStep::Limiter);
    // The range is in seconds and is written straight into the applied state. The first block lies
    // near 0 s, outside it, and the second at 6 s, inside it.
    engine->live().stepRangeStart[0] = 5.0f;
    engine->live().stepRangeEnd[0] = 10.0f;

    auto b = passRamp (2, 512, 0);
    const auto in = b;
    EXPECT_TRUE (engine->process (b, nullptr, 0, true, 0));

    // Dry means without the limiter's delay too, so the samples match at the same index.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (b.getSample (0, i), in.getSample (0, i));

    EXPECT_FALSE (engine->limActiveLast[0]);

    // Inside the range the limiter line runs and counts.
    const auto at = (std::int64_t) (6.0 * kPassRate);
    auto inside = passRamp (2, 512, at);
    EXPECT_TRUE (engine->process (inside, nullptr, at, true, 0));
    EXPECT_TRUE (engine->limActiveLast[0]);
    // The line starts empty, which shows that nothing from the dry block was left in it.
    EXPECT_EQ (inside.getSample (0, 0), 0.0f);
}

TEST (DawChainPass, TheChainGainReductionStaysBetweenMinus24And0)
{
    // The limiters' own reductions, measured on the audio, summed and kept within -24..0.
    struct Case { const char* chain; double amp; bool clamped; };

    for (const auto& c : { Case { R"({"entries": [{"type": "limiter", "gain_db": 24}, {"type": "limiter", "gain_db": 24}]})", 1.0, true },
                           Case { R"({"entries": [{"type": "limiter", "gain_db": 3}, {"type": "limiter"}]})", 1.0, false },
                           Case { R"({"entries": [{"type": "limiter"}, {"type": "limiter"}]})", 0.25, false } })
    {
        SCOPED_TRACE (c.chain);
        auto engine = passEngine();
        passApply (*engine, c.chain);

        // Forty blocks are about 0.43 s of sine, enough for the limiters to report a reduction for
        // a steady signal.
        for (int k = 0; k < 40; ++k)
        {
            auto b = passSine (2, 512, 440.0, k * 512, c.amp);
            engine->process (b, nullptr, k * 512, true, 0);
        }

        const float sum = engine->limGrDb[0].load() + engine->limGrDb[1].load();
        // First confirms that the case is on the intended side of -24 dB, so that the clamped row
        // really exercises the clamp.
        EXPECT_EQ (sum < -24.0f, c.clamped);
        EXPECT_FLOAT_EQ (engine->chainGrDb[0].load(), juce::jlimit (-24.0f, 0.0f, sum));
        EXPECT_LE (engine->chainGrDb[0].load(), 0.0f);
    }
}

TEST (DawChainPass, SilenceSleepsAfterTheWaitTheWetRingsSet)
{
    struct Case { int ringsHolding; int wait; };

    // The wait is 2 s and grows by 2.3 s for each ring that holds sound, up to two rings: 2, 4.3
    // and 6.6 s, and still 6.6 s with three.
    for (const auto& c : { Case { 0, (int) (2.0 * kPassRate) }, Case { 1, (int) (4.3 * kPassRate) },
                           Case { 2, (int) (6.6 * kPassRate) }, Case { 3, (int) (6.6 * kPassRate) } })
    {
        SCOPED_TRACE (c.ringsHolding);
        auto engine = passEngine();
        passApply (*engine, R"({"entries": [{"type": "limiter"}]})");

        for (int r = 0; r < c.ringsHolding; ++r)
        {
            // One non-zero sample, on the second channel and away from the start, must be enough
            // for the ring to count as holding sound.
            engine->wetRings[(size_t) r].delay.setSize (2, 16);
            engine->wetRings[(size_t) r].delay.clear();
            engine->wetRings[(size_t) r].delay.setSample (1, 7, 0.25f);
        }

        const int n = 480;
        ASSERT_EQ (c.wait % n, 0);
        juce::AudioBuffer<float> silent (2, n);

        // Feeds exactly the wait and no more. The chain is still awake at its end, and only the
        // next silent block is slept through, which fixes the boundary to the block.
        for (int k = 0; k < c.wait / n; ++k)
        {
            silent.clear();
            engine->process (silent, nullptr, k * n, true, 0);
        }

        EXPECT_EQ (engine->silentSamples, c.wait);
        EXPECT_EQ (engine->sleptBlocks.load(), 0);
        EXPECT_FALSE (engine->sleeping);

        silent.clear();
        engine->process (silent, nullptr, c.wait, true, 0);
        EXPECT_TRUE (engine->sleeping);
        EXPECT_EQ (engine->sleptBlocks.load(), 1);

        // The first sound wakes it.
        auto loud = passRamp (2, n, 0);
        // The block that carries the sound is itself processed awake and sets the silence count
        // back to zero.
        engine->process (loud, nullptr, c.wait + n, true, 0);
        EXPECT_FALSE (engine->sleeping);
        EXPECT_EQ (engine->silentSamples, 0);
    }
}

TEST (DawChainPass, AFaderLevelSetWhileAsleepIsTheLevelTheFirstSoundWakesAt)
{
    // The level is set as a lane sets it, once per block, before silence, while awake in it and
    // while asleep: the first sound after the rest plays at the level due from its first sample.
    struct Case { const char* when; int setAtBlock; };

    const int n = 480;
    // Without wet rings the wait is 96000 samples, or 200 blocks, and the chain sleeps from the
    // next one. The rest is 204 blocks, so a write at block 202 falls in the sleep.
    const int restBlocks = (int) (2.0 * kPassRate) / n + 4;

    for (const auto& c : { Case { "before the silence", -1 }, Case { "in the silence, awake", 2 }, Case { "asleep", restBlocks - 2 } })
    {
        SCOPED_TRACE (c.when);
        auto engine = passEngine (2, n);
        passApply (*engine, R"({"entries": [{"type": "limiter"}]})");
        juce::AudioBuffer<float> silent (2, n);
        std::int64_t at = 0;

        if (c.setAtBlock < 0)
            engine->setLiveParam ("gain.gain_db", -30.0f);

        for (int k = 0; k < restBlocks; ++k, at += n)
        {
            if (k == c.setAtBlock)
                engine->setLiveParam ("gain.gain_db", -30.0f);

            silent.clear();
            engine->process (silent, nullptr, at, true, 0);
        }

        ASSERT_TRUE (engine->sleeping) << "the silence put the chain to sleep";

        auto first = passSine (2, n, 440.0, at, 0.5);
        // The untouched copy gives the level that the processed block is measured against.
        auto dry = first;
        engine->process (first, nullptr, at, true, 0);
        ASSERT_FALSE (engine->sleeping);

        // The first 5 ms, where a glide from another level would show.
        const auto level = [] (const juce::AudioBuffer<float>& b) { return b.getMagnitude (0, 0, 240); };
        // The limiter line leaves 96 of the 240 samples audible. A period of 440 Hz is about 109
        // samples, so a peak of the sine still falls inside and the two magnitudes can be
        // compared. A gain gliding from 0 dB over 20 ms would be far louder than -30 dB here.
        EXPECT_NEAR (juce::Decibels::gainToDecibels (level (first) / level (dry)), -30.0f, 0.5f);
    }
}

TEST (DawChainPass, TheSilenceCountSaturates)
{
    auto engine = passEngine();
    passApply (*engine, R"({"entries": []})");
    // The count starts 100 below its ceiling, so a block of 480 samples would pass it by 380.
    // Stopping there keeps the counter from overflowing however long the silence lasts.
    engine->silentSamples = 1073741824 - 100;
    juce::AudioBuffer<float> silent (2, 480);

    for (int k = 0; k < 3; ++k)
    {
        silent.clear();
        engine->process (silent, nullptr, 0, true, 0);
        EXPECT_EQ (engine->silentSamples, 1073741824);
    }
}

TEST (DawChainPass, BandSoloListensOnlyWhenProcessedLiveAndOn)
{
    struct Case { bool processed, rendering, on, filtered; };

    // Only the first row meets all three conditions; each other row breaks exactly one of them.
    for (const auto& c : { Case { true, false, true, true }, Case { false, false, true, false },
                           Case { true, true, true, false }, Case { true, false, false, false } })
    {
        SCOPED_TRACE (std::to_string (c.processed) + std::to_string (c.rendering) + std::to_string (c.on));
        auto engine = passEngine();
        passApply (*engine, R"({"entries": []})", c.processed);
        engine->rendering = c.rendering;
        engine->setBandSolo (c.on, 5000.0f, 1.0f);
        // The tone at 100 Hz lies far below the soloed band at 5000 Hz, so listening to the band
        // almost removes it.
        const int n = 4800;
        auto b = passSine (2, n, 100.0, 0);
        engine->process (b, nullptr, 0, true, 0);
        // Only the second half is measured, after the filter has settled. Those 2400 samples are
        // five whole periods of the tone, so the level does not depend on the phase.
        const double ratio = passRms (b, 0, n / 2) / passRms (passSine (2, n, 100.0, 0), 0, n / 2);

        if (c.filtered)
            EXPECT_LT (ratio, 0.01);
        else
            EXPECT_NEAR (ratio, 1.0, 1.0e-6);
    }
}

//==============================================================================
TEST (DawChainPassRanges, MasksFadeOverHalfTheRangeAtMostFiftyMilliseconds)
{
    auto engine = passEngine (2, 8192);
    struct Case { float start, end; bool hard, any; };
    // The length of one sample in seconds, used for the shortest range that is not empty.
    const float one = (float) (1.0 / kPassRate);

    for (const auto& c : { Case { 1.0f, 1.06f, false, true }, Case { 1.0f, 11.0f, false, true }, Case { 1.0f, 1.0f + one, true, true },
                           Case { 1.0f, 1.0f, false, false }, Case { 2.0f, 1.0f, false, false } })
    {
        SCOPED_TRACE (c.end - c.start);
        const auto s0 = (std::int64_t) (kPassRate * c.start), s1 = (std::int64_t) (kPassRate * c.end);
        // The block starts 100 samples before the range, so mask index 100 is the first sample of
        // the range.
        engine->blockStartSeconds.store ((double) (s0 - 100) / kPassRate);
        EXPECT_EQ (engine->fillRangeShape (c.start, c.end, 8192, 0), c.any);
        const auto& m = engine->rangeMask;

        // An empty or reversed range returns false and must also clear the mask, which still holds
        // the shape of the case before.
        if (! c.any)
        {
            for (int i = 0; i < 8192; ++i)
                ASSERT_EQ (m[(size_t) i], 0.0f);
            continue;
        }

        EXPECT_EQ (m[99], 0.0f);

        // A single sample leaves no room for a fade, so the mask jumps to 1 and back to 0.
        if (c.hard)
        {
            EXPECT_EQ (m[100], 1.0f);
            EXPECT_EQ (m[101], 0.0f);
            continue;
        }

        // Half the range (60 ms: 30 ms, to the sample the float times give), at most 50 ms.
        const int fade = (int) std::min<std::int64_t> ((s1 - s0) / 2, 2400);
        EXPECT_NEAR (fade, c.end - c.start < 1.0f ? 1440 : 2400, 1);
        EXPECT_EQ (m[100], 0.0f);   // the rise starts at 0
        const int third = fade / 3;
        // A third of the way into a raised cosine the weight is 0.5 - 0.5 * cos(60 degrees) =
        // 0.25, where a straight line would give 0.33.
        EXPECT_NEAR (m[(size_t) (100 + third)], 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * third / fade), 1.0e-6);
        EXPECT_EQ (m[(size_t) (100 + fade)], 1.0f);
    }
}

TEST (DawChainPassRanges, RidesHaveSoftEdgesAndMultiply)
{
    struct Case { const char* rides; std::int64_t probe; double expected; };
    const double pi = juce::MathConstants<double>::pi;
    const double half = passGainOf (-6.0);
    // Gives the gain k samples into an edge of e samples: 1 at k = 0 and g at k = e. Halfway into
    // a -6 dB ride it is 1 - 0.499 * 0.5, about 0.75.
    auto edge = [pi] (double k, double e, double g) { return 1.0 + (g - 1.0) * (0.5 - 0.5 * std::cos (pi * k / e)); };

    // Falling edges are counted back from the last sample of the ride. The 0.6 s ride ends before
    // sample 76800, so the probe 600 samples before 76799 mirrors the rise. The 40 ms ride covers
    // samples 48000 to 49919; its middle, 48960, lies 959 samples before the last one and so
    // already belongs to the fall. The 30 microsecond ride covers one sample and gets no edge.
    const Case cases[] = {
        // 0.6 s ride: 2400-sample edges.
        { R"([{"start_s": 1, "end_s": 1.6, "delta_db": -6}])", 48000 + 1200, edge (1200, 2400, half) },
        { R"([{"start_s": 1, "end_s": 1.6, "delta_db": -6}])", 48000 + 2400, half },
        { R"([{"start_s": 1, "end_s": 1.6, "delta_db": -6}])", 76800 - 1 - 600, edge (600, 2400, half) },
        // 40 ms ride: 20 ms (960-sample) edges.
        { R"([{"start_s": 1, "end_s": 1.04, "delta_db": -6}])", 48000 + 480, edge (480, 960, half) },
        { R"([{"start_s": 1, "end_s": 1.04, "delta_db": -6}])", 48000 + 960, edge (959, 960, half) },
        // Shorter than two samples: hard.
        { R"([{"start_s": 1, "end_s": 1.00003, "delta_db": -6}])", 48000, half },
        { R"([{"start_s": 1, "end_s": 1.00003, "delta_db": -6}])", 48001, 1.0 },
        // Two rides multiply; below -60 dB is 0.001.
        { R"([{"start_s": 0, "end_s": 10, "delta_db": -6}, {"start_s": 0, "end_s": 10, "delta_db": -6}])", 240000, half * half },
        { R"([{"start_s": 0, "end_s": 10, "delta_db": -70}])", 240000, 0.001 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rides) + " @" + juce::String (c.probe));
        auto engine = passEngine();
        passApply (*engine, juce::String (R"({"entries": [], "rides": )") + c.rides + "}");
        const int n = 64;
        // The probed sample lands at index 10 of a block that starts at an arbitrary position, so
        // the ride gain has to follow from the absolute position and not from earlier blocks.
        const auto at = c.probe - 10;
        juce::AudioBuffer<float> b (2, n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, n);
        engine->process (b, nullptr, at, true, 0);
        EXPECT_NEAR (b.getSample (0, 10), c.expected, 2.0e-6);
        EXPECT_EQ (b.getSample (0, 10), b.getSample (1, 10));
    }
}

TEST (DawChainPassRanges, BoundaryTapsReportSilenceAndMonoAsTheySay)
{
    auto engine = passEngine();
    // Holds the level at the previous boundary; the call takes the difference from it and then
    // overwrites it with the new level, ready for the next tap.
    float prev = -3.0f;
    juce::AudioBuffer<float> silent (2, 64);
    silent.clear();
    EXPECT_EQ (engine->tapChainBoundary (silent, 64, 2, 5, prev), -120.0f);
    EXPECT_EQ (engine->slotLevelDb[5][0].load(), -120.0f);
    EXPECT_EQ (engine->slotPeakDb[5][1].load(), -120.0f);
    EXPECT_EQ (engine->slotDeltaDb[5].load(), -60.0f);   // -117 dB down, clamped
    EXPECT_EQ (prev, -120.0f);

    juce::AudioBuffer<float> mono (1, 64);
    juce::FloatVectorOperations::fill (mono.getWritePointer (0), 0.5f, 64);
    prev = -120.0f;
    // A level of 0.5 is -6.02 dB, a rise of about 114 dB from -120, which the delta limits to 60.
    // With one channel, both sides of the meter show the same reading.
    const float level = engine->tapChainBoundary (mono, 64, 1, 7, prev);
    EXPECT_NEAR (level, 20.0 * std::log10 (0.5), 1.0e-4);
    EXPECT_EQ (engine->slotLevelDb[7][0].load(), engine->slotLevelDb[7][1].load());
    EXPECT_EQ (engine->slotPeakDb[7][0].load(), engine->slotPeakDb[7][1].load());
    EXPECT_NEAR (engine->slotDeltaDb[7].load(), 60.0f, 1.0e-6);
}

//==============================================================================
namespace
{
    /** Direct double-precision filtering of one channel through a cascade, the reference. */
    std::vector<double> passFilterReference (const std::vector<double>& x, const std::vector<monitorchain::BiquadD>& cascade)
    {
        // The sections run in series on this copy, each starting from zero state and taking the
        // previous one's output.
        auto y = x;

        for (const auto& f : cascade)
        {
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

            for (auto& v : y)
            {
                // The input is kept apart because v is overwritten before the next sample needs it
                // as x1.
                const double in = v;
                const double out = f.b0 * in + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
                x2 = x1; x1 = in; y2 = y1; y1 = out;
                // Rounds to float between sections as a float audio buffer would, while the
                // feedback terms keep double precision.
                v = (double) (float) out;
            }
        }

        return y;
    }
}

TEST (DawChainPassEqBank, BandsFilterByChannelModeAgainstADirectReference)
{
    struct Case { int mode; int channels; };

    // Mode 0 filters both channels, 1 the mid, 2 the side, 3 the first channel and 4 the second.
    // The last two rows cover a mid mode on a mono engine, where the plain path applies, and a
    // four-channel buffer.
    for (const auto& c : { Case { 0, 2 }, Case { 1, 2 }, Case { 2, 2 }, Case { 3, 2 }, Case { 4, 2 }, Case { 1, 1 }, Case { 0, 4 } })
    {
        SCOPED_TRACE (juce::String (c.mode) + "/" + juce::String (c.channels));
        auto engine = passEngine (c.channels);
        passApply (*engine, R"({"entries": [{"type": "eq"}]})");
        auto& band = engine->live().eqBands[0];
        // The sections replace those the chain application computed. The count must be set with
        // them, since it decides how many of them run.
        band.sections[0] = DeviceChain::makeBiquadD (0, kPassRate, 1000.0, 2.0, 9.0);
        band.sections[1] = DeviceChain::makeBiquadD (6, kPassRate, 150.0, 0.7071, 0.0);
        band.sectionCount = 2;
        band.channelMode = c.mode;

        const int n = 1024;
        juce::AudioBuffer<float> in (c.channels, n);
        // The fixed seed makes a failure repeatable. Independent noise on each channel ensures
        // that both mid and side carry signal.
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < n; ++i)
                in.setSample (ch, i, noise (rng));

        auto b = in;
        ASSERT_TRUE (engine->process (b, nullptr, 0, true, 0));
        const std::vector<monitorchain::BiquadD> cascade { band.sections[0], band.sections[1] };

        auto channelOf = [&] (int ch) { std::vector<double> v; for (int i = 0; i < n; ++i) v.push_back (in.getSample (ch, i)); return v; };
        std::vector<double> expL, expR;
        // With fewer than two channels there is no mid or side, so the reference falls back to
        // plain filtering.
        const int mode = c.channels < 2 ? 0 : c.mode;

        if (mode == 1 || mode == 2)
        {
            std::vector<double> m, s;
            for (int i = 0; i < n; ++i)
            {
                // Mid and side are half the sum and half the difference, so mid + side gives back
                // the left channel and mid - side the right. Only one of them is filtered below.
                m.push_back ((float) ((in.getSample (0, i) + in.getSample (1, i)) * 0.5f));
                s.push_back ((float) ((in.getSample (0, i) - in.getSample (1, i)) * 0.5f));
            }
            // Mid/side runs each section per sample on the pair; the reference filters the
            // whole path once, so compare after the first section only to rounding.
            auto& f = mode == 1 ? m : s;
            f = passFilterReference (f, cascade);
            for (int i = 0; i < n; ++i) { expL.push_back (m[(size_t) i] + s[(size_t) i]); expR.push_back (m[(size_t) i] - s[(size_t) i]); }
        }
        else
        {
            expL = mode == 4 ? channelOf (0) : passFilterReference (channelOf (0), cascade);

            if (c.channels > 1)
                expR = mode == 3 ? channelOf (1) : passFilterReference (channelOf (1), cascade);
        }

        for (int i = 0; i < n; ++i)
        {
            ASSERT_NEAR (b.getSample (0, i), expL[(size_t) i], 2.0e-5) << i;
            if (c.channels > 1)
                ASSERT_NEAR (b.getSample (1, i), expR[(size_t) i], 2.0e-5) << i;
        }

        // Channels beyond the first pair must come through bit for bit.
        for (int ch = 2; ch < c.channels; ++ch)
            EXPECT_EQ (b.getSample (ch, 100), in.getSample (ch, 100));
    }
}

TEST (DawChainPassEqBank, TheStepGainMultipliesEveryChannelUnlessExactlyOne)
{
    for (const float gain : { 1.0f, 0.5f })
    {
        auto engine = passEngine (4);
        passApply (*engine, R"({"entries": [{"type": "eq"}]})");
        // Set directly, so the gain is tested apart from any eq setting. Unlike the band filters,
        // it also has to reach channels 2 and 3.
        engine->live().stepGain[0] = gain;
        auto b = passRamp (4, 256, 0);
        const auto in = b;
        engine->process (b, nullptr, 0, true, 0);

        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < 256; i += 17)
                EXPECT_EQ (b.getSample (ch, i), in.getSample (ch, i) * gain);
    }
}

TEST (DawChainPassEqBank, RangedBandsCrossfadeAndLongBlocksSwitchWhole)
{
    auto engine = passEngine (2, 512);
    passApply (*engine, R"({"entries": [{"type": "eq", "time_range_s": [5, 10]}]})");
    auto& band = engine->live().eqBands[0];
    ASSERT_EQ (band.startS, 5.0f);
    // Without sections the band changes nothing but the level, so a sample shows directly how much
    // of the band is mixed in.
    band.sectionCount = 0;
    band.outputGain = 0.25f;   // makes the range visible without a filter

    struct Case { double at; int n; double expected; };

    for (const auto& c : { Case { 4.0, 512, 1.0 }, Case { 7.0, 512, 0.25 }, Case { 11.0, 512, 1.0 },
                           Case { 7.0, 1024, 1.0 } /* too long for the mask: whole-block switch, no output gain */ })
    {
        SCOPED_TRACE (juce::String (c.at) + " " + juce::String (c.n));
        juce::AudioBuffer<float> b (2, c.n);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, c.n);
        engine->process (b, nullptr, (std::int64_t) (c.at * kPassRate), true, 0);
        EXPECT_NEAR (b.getSample (0, c.n / 2), c.expected, 1.0e-6);
    }

    // The fade at the range start: 50 ms raised cosine.
    juce::AudioBuffer<float> b (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0f, 512);
    // The block starts 1000 samples into the range, so the sample checked at index 100 is 1100
    // samples into the 2400-sample fade.
    engine->process (b, nullptr, (std::int64_t) (5.0 * kPassRate) + 1000, true, 0);
    // The weight is about 0.435, so a signal of 1 heading for 0.25 stands at about 0.674.
    const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * 1100.0 / 2400.0);
    EXPECT_NEAR (b.getSample (0, 100), 1.0 + (0.25 - 1.0) * w, 1.0e-6);
}

//==============================================================================
TEST (DawChainPass, TheAudioPassAllocatesNothing)
{
    auto engine = passEngine();
    engine->setChainParts ({ "Synth" });
    passApply (*engine, R"({"entries": [{"type": "gain", "gain_db": -3}, {"type": "eq", "time_range_s": [0, 1]},
                            {"type": "tilt"}, {"type": "limiter"}, {"type": "utility", "gain_db": -2}, {"type": "gate"},
                            {"type": "limiter", "after": "Synth"}, {"type": "eq", "after": "Synth"}],
                            "rides": [{"start_s": 0, "end_s": 0.5, "delta_db": -6}]})");
    engine->setBandSolo (true, 2000.0f, 1.0f);
    // The warm-up runs both parts before counting starts, so the count covers only the running
    // state.
    passRun (*engine, 4, 512, [] (std::int64_t s, int n) { return passSine (2, n, 440.0, s); }, 2);

    std::vector<juce::AudioBuffer<float>> blocks;
    // The blocks are made in advance because creating a buffer allocates and would be counted.
    for (int k = 0; k < 40; ++k)
        blocks.push_back (passSine (2, 512, 440.0, k * 512));

    qtest::ScopedAllocationCount count;

    for (int k = 0; k < 40; ++k)
    {
        engine->chunkCount = 1;
        engine->chunkIndex = 0;
        engine->process (blocks[(size_t) k], nullptr, (4 + k) * 512, true, 0);
        engine->process (blocks[(size_t) k], nullptr, (4 + k) * 512, true, 1);
    }

    // The path for a missed lock runs on the audio thread as well, so it is included in the count.
    engine->stateLock.store (1);
    engine->process (blocks[0], nullptr, 0, true, 0);
    engine->stateLock.store (0);

    EXPECT_EQ (count.get(), 0);
}

namespace
{
    // Spoils the memory of a filter section and leaves the buffer alone, so the NaN reaches the
    // audio only through the filter's own calculation.
    void passPoisonBand (DeviceChain& e, juce::AudioBuffer<float>&, int)
    {
        e.eqBankState[0].z[0][1][0] = std::numeric_limits<double>::quiet_NaN();
    }
}

TEST (DawChainPass, ANaNInABandSectionSilencesTheBlockAndResetsEveryDevice)
{
    auto engine = passEngine();
    passApply (*engine, R"({"entries": [{"type": "eq", "gain_db": 6, "freq_hz": 1000}, {"type": "limiter"}]})");
    passRun (*engine, 3, 512, [] (std::int64_t s, int n) { return passSine (2, n, 1000.0, s); });

    engine->beforeStepHook = passPoisonBand;
    auto bad = passSine (2, 512, 1000.0, 1536);
    EXPECT_TRUE (engine->process (bad, nullptr, 1536, true, 0));
    engine->beforeStepHook = nullptr;
    EXPECT_EQ (engine->nonFiniteResets.load(), 1);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (bad.getSample (c, i), 0.0f);

    // A NaN left in a section's memory would feed back into each later sample, so the reset has to
    // clear the whole bank, not only the buffer.
    for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE (std::isfinite (engine->eqBankState[0].z[k][c][0]) && std::isfinite (engine->eqBankState[0].z[k][c][1]));

    auto next = passSine (2, 512, 1000.0, 2048);
    EXPECT_TRUE (engine->process (next, nullptr, 2048, true, 0));
    // A count still at 1 shows that the single reset was enough and the fault did not return with
    // the next block.
    EXPECT_EQ (engine->nonFiniteResets.load(), 1);
    // A sine of amplitude 0.5 has an RMS of 0.354 even before the boost, so a result above 0.3
    // rules out silence. Measuring starts at 200, beyond the empty limiter line.
    EXPECT_GT (passRms (next, 1, 200), 0.3);   // boosted sine after the 144-sample line
}
