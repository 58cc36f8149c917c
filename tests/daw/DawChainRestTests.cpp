// A device chain at rest: while every device of it changes no sample, holds nothing that still
// sounds and nothing reads its meters, its blocks pass untouched. Asserted on rendered samples
// against the same chain kept awake: whatever wakes it (input, a parameter, a lane, a meter
// read), it plays bit for bit what the awake chain plays, and its meters read right once awake.
#include "tests/daw/ChainPluginTestSupport.h"

#include "daw/devices/ChainBlockMath.h"

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace chain_rest_test
{
    using namespace chain_plugin_test;

    constexpr int kRestBlock = 512;

    /** Seconds of audio in whole blocks. */
    int blocksOf (double seconds)   { return (int) std::ceil (seconds * rate / kRestBlock); }

    /** One block of the input a case plays: silence before `soundFrom` (and after `soundTo`),
        independent noise on the two channels in between. */
    juce::AudioBuffer<float> inputBlock (std::mt19937& gen, int index, int soundFrom, int soundTo)
    {
        juce::AudioBuffer<float> b (2, kRestBlock);
        b.clear();

        if (index >= soundFrom && index < soundTo)
        {
            std::uniform_real_distribution<float> noise (-0.4f, 0.4f);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kRestBlock; ++i)
                    b.setSample (ch, i, noise (gen));
        }

        return b;
    }

    bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < 2; ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) kRestBlock) != 0)
                return false;

        return true;
    }

    /** A chain, what its input does, and what changes at `changeAt` (a block index). */
    struct RestCase
    {
        const char* name;
        const char* chain;
        int soundFrom, soundTo;      // blocks
        int changeAt;                // -1: nothing changes
        const char* changeTo;        // the chain set at changeAt, or null
        const char* lane;            // a lane written from the start ({"target": [[t, v], ...]}), or null
        bool rests;                  // the chain must rest at some block
        int badFrom = -1;            // from this block on, some samples are not finite
        double trackDelayMs = 0.0;   // the track's own delay after the chain
    };

    /** Plants infinities and NaNs in a block: a few per channel, and one whole stretch of eight
        (a vector's worth) on the left. */
    void spoil (juce::AudioBuffer<float>& b, int index)
    {
        const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

        for (int k = 0; k < 5; ++k)
            b.setSample (k % 2, (index * 37 + k * 101) % kRestBlock, bad[(size_t) ((index + k) % 3)]);

        for (int i = 64; i < 72; ++i)
            b.setSample (0, i, bad[(size_t) (i % 3)]);

        b.setSample (1, kRestBlock - 1, bad[(size_t) (index % 3)]);
    }

    bool samePower (float a, float b)   { return std::memcmp (&a, &b, sizeof a) == 0; }

    const char* const kAtRest = R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "width", "width": 1}]})";
}

using namespace chain_rest_test;

class DawChainRest : public ChainPluginTest
{
protected:
    /** The chain of a fresh track, prepared for blocks of kRestBlock, resting allowed or not. */
    te::DeviceChainPlugin& chainFor (const juce::String& name, const char* chain, bool mayRest)
    {
        auto& c = chainOf (lane (name));
        c.setChain (description (chain));
        prepare (c, kRestBlock);
        c.getMonitor().restAllowed.store (mayRest);
        return c;
    }

    static void writeLane (te::DeviceChainPlugin& c, const char* laneJson)
    {
        const auto lanes = juce::JSON::parse (laneJson);

        for (const auto& prop : lanes.getDynamicObject()->getProperties())
        {
            juce::Array<juce::var> points;

            for (const auto& p : *prop.value.getArray())
            {
                auto* o = new juce::DynamicObject();
                o->setProperty ("t_s", p[0]);
                o->setProperty ("value", p[1]);
                points.add (juce::var (o));
            }

            ASSERT_TRUE (c.writeAutomation (prop.name.toString(), points, te::DeviceChainPlugin::LaneWrite::wholeLane, nullptr, false));
        }
    }
};

TEST_F (DawChainRest, AWokenChainPlaysBitForBitWhatTheAwakeChainPlays)
{
    const int rest = blocksOf (3.0), total = blocksOf (6.0);
    const float hair = std::nextafter (1.0f, 2.0f);
    const auto hairWidth = juce::String (R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "width", "width": )")
                           + juce::String (hair, 9) + "}]}";

    const RestCase cases[] = {
        { "input arrives after silence", kAtRest, rest, total, -1, nullptr, nullptr, true },
        { "the width moves while sound plays", kAtRest, 0, total, rest,
          R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "width", "width": 1.5}]})", nullptr, true },
        { "the fader moves while sound plays", kAtRest, 0, total, rest,
          R"({"entries": [{"type": "gain", "gain_db": -3}, {"type": "width", "width": 1}]})", nullptr, true },
        { "stereoize is switched on at width 1", kAtRest, 0, total, rest,
          R"({"entries": [{"type": "width", "width": 1, "stereoize": true}]})", nullptr, true },
        { "a lane moves the width", kAtRest, 0, total, -1, nullptr, R"({"width.width": [[0, 1], [3.2, 1], [4.0, 0.4]]})", true },
        { "an empty chain, sound throughout", R"({"entries": []})", 0, total, -1, nullptr, nullptr, true },
        { "a hair above width 1", hairWidth.toRawUTF8(), 0, total, -1, nullptr, nullptr, false },
        { "a hair below 0 dB", R"({"entries": [{"type": "gain", "gain_db": -0.0001}, {"type": "width", "width": 1}]})",
          0, total, -1, nullptr, nullptr, false },
        { "a delay rings after the sound stops", R"({"entries": [{"type": "width", "width": 1},
              {"type": "return_delay", "delay_ms": 90, "feedback": 0.85, "mix": 1}]})", 0, blocksOf (0.5), -1, nullptr, nullptr, false },
        { "a device that changes the sound", R"({"entries": [{"type": "width", "width": 0.7}]})", 0, total, -1, nullptr, nullptr, false },
        { "infinities and NaNs arrive while the chain rests", kAtRest, 0, total, -1, nullptr, nullptr, true, rest + 4 },
        { "not finite from the first block", kAtRest, 0, total, -1, nullptr, nullptr, true, 0 },
        { "the track's own delay after a resting chain", kAtRest, 0, total, -1, nullptr, nullptr, true, -1, 7.5 },
        { "a delayed track with infinities and NaNs", kAtRest, 0, total, -1, nullptr, nullptr, true, rest, 3.0 },
    };

    int index = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& resting = chainFor ("R" + juce::String (index), c.chain, true);
        auto& awake = chainFor ("A" + juce::String (index), c.chain, false);
        ++index;

        if (c.lane != nullptr)
        {
            writeLane (resting, c.lane);
            writeLane (awake, c.lane);
        }

        resting.applyTrackDelay (c.trackDelayMs);
        awake.applyTrackDelay (c.trackDelayMs);

        std::mt19937 gen (7u + (unsigned) index);
        int restedWhile = 0;

        for (int b = 0; b < total; ++b)
        {
            if (b == c.changeAt && c.changeTo != nullptr)
            {
                resting.setChain (description (c.changeTo));
                awake.setChain (description (c.changeTo));
            }

            auto in = inputBlock (gen, b, c.soundFrom, c.soundTo);

            if (c.badFrom >= 0 && b >= c.badFrom)
                spoil (in, b);

            juce::AudioBuffer<float> other (in);
            const int restedBefore = resting.getMonitor().restedBlocks.load();
            runBlock (resting, in, b * kRestBlock / rate);
            runBlock (awake, other, b * kRestBlock / rate);
            restedWhile += resting.getMonitor().restedBlocks.load() - restedBefore;

            if (! sameBits (in, other))
                FAIL() << "block " << b << " differs";

            // The post-fader power the mix-sum watch reads, to the bit.
            if (! samePower (resting.getPostFaderPower(), awake.getPostFaderPower()))
                FAIL() << "block " << b << ": power " << resting.getPostFaderPower() << " against " << awake.getPostFaderPower();
        }

        if (c.trackDelayMs > 0.0)
            EXPECT_GT (resting.getTrackDelayLine().getDelaySamplesNow(), 0) << "the delay was in force";

        EXPECT_EQ (awake.getMonitor().restedBlocks.load(), 0);

        if (c.rests)
            EXPECT_GT (restedWhile, blocksOf (0.5)) << "the chain never rested: the case proves nothing";
        else
            EXPECT_EQ (restedWhile, 0);

        resting.baseClassDeinitialise();
        awake.baseClassDeinitialise();
    }
}

TEST_F (DawChainRest, ARestingChainWakesWhenTheChangeComesAndRestsAgainAfterIt)
{
    // The width moves to 1.5 and back to 1: the chain wakes at the first block of the change and
    // rests again once nothing reads it for a while after the width came back to rest.
    auto& c = chainFor ("R", kAtRest, true);
    std::mt19937 gen (3u);
    const int first = blocksOf (3.0);

    auto run = [&] (int b)
    {
        auto in = inputBlock (gen, b, 0, 1 << 20);
        const int before = c.getMonitor().restedBlocks.load();
        runBlock (c, in, b * kRestBlock / rate);
        return c.getMonitor().restedBlocks.load() > before;
    };

    for (int b = 0; b < first; ++b)
        run (b);

    ASSERT_TRUE (run (first));
    c.setChain (description (R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "width", "width": 1.5}]})"));
    EXPECT_FALSE (run (first + 1)) << "a moved width runs at once";
    c.setChain (description (kAtRest));

    int b = first + 2;
    while (! run (b) && b < first + blocksOf (2.0))
        ++b;

    EXPECT_LT (b, first + blocksOf (2.0)) << "the chain rested again once the width was back at 1";
    c.baseClassDeinitialise();
}

TEST_F (DawChainRest, ARenderedChainNobodyReadsRestsFromItsFirstBlockAndALiveOneWaitsItsSeconds)
{
    // A render runs faster than its audio: there the wait for readers holds only once a reader
    // came. Each case: rendering or live, when a reader reads (every block from `readFrom` to
    // before `readTo`, or never), and the first block that must rest (-1: none within the
    // case's blocks). The first block runs whole, as it seats the chain.
    struct Case { const char* name; bool rendering; int readFrom; int readTo; int firstRest; };
    const int wait = blocksOf (DeviceChain::kRestAfterSeconds);
    const Case cases[] = {
        { "render, nobody reads",                  true,  -1, -1,       1 },
        { "live, nobody reads",                    false, -1, -1,       wait },
        { "render, read before the first block",   true,   0,  1,       wait },
        { "render, read from block 5 to 20",       true,   5, 21,       1 },
        { "render, read at every block",           true,   0, 1 << 20, -1 },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name);
        auto& c = chainFor (k.name, kAtRest, true);
        auto& awake = chainFor (juce::String (k.name) + " awake", kAtRest, false);
        std::mt19937 gen (5u);
        int firstRest = -1, restedAfterRead = 0;

        for (int b = 0; b < wait + 40; ++b)
        {
            if (b >= k.readFrom && b < k.readTo)
                (void) c.getInputPeakDb();

            auto in = inputBlock (gen, b, 0, 1 << 20);
            juce::AudioBuffer<float> other (in);
            const int before = c.getMonitor().restedBlocks.load();
            runBlock (c, in, b * kRestBlock / rate, -1, k.rendering);
            runBlock (awake, other, b * kRestBlock / rate, -1, k.rendering);
            ASSERT_TRUE (sameBits (in, other)) << "block " << b;

            const bool rested = c.getMonitor().restedBlocks.load() > before;
            if (rested && firstRest < 0)
                firstRest = b;
            if (rested && k.readFrom >= 0 && b >= k.readFrom && b < k.readTo - 1 + wait)
                ++restedAfterRead;
        }

        EXPECT_EQ (firstRest, k.firstRest);
        if (k.readFrom > 0)
            EXPECT_EQ (restedAfterRead, 0) << "from a read on, the chain waits its seconds again";

        c.baseClassDeinitialise();
        awake.baseClassDeinitialise();
    }
}

TEST_F (DawChainRest, AMeterReadWakesTheChainAndItsMetersReadRightFromTheNextBlock)
{
    auto& resting = chainFor ("R", kAtRest, true);
    auto& awake = chainFor ("A", kAtRest, false);
    CountingIntake intakeResting, intakeAwake;
    resting.meterIntake = &intakeResting;
    awake.meterIntake = &intakeAwake;
    std::mt19937 gen (11u);
    const int readAt = blocksOf (4.0), total = readAt + blocksOf (1.5);

    for (int b = 0; b < total; ++b)
    {
        if (b == readAt)
        {
            ASSERT_GT (resting.getMonitor().restedBlocks.load(), blocksOf (1.0)) << "the chain rested before the read";
            EXPECT_LT (intakeResting.pushes, intakeAwake.pushes) << "a resting chain feeds no meters";
            (void) resting.getInputPeakDb();   // a reader starts
        }

        auto in = inputBlock (gen, b, 0, total);
        juce::AudioBuffer<float> other (in);
        const int restedBefore = resting.getMonitor().restedBlocks.load();
        const int pushesBefore = intakeResting.pushes;
        runBlock (resting, in, b * kRestBlock / rate);
        runBlock (awake, other, b * kRestBlock / rate);
        ASSERT_TRUE (sameBits (in, other)) << "block " << b;

        if (b < readAt)
            continue;

        SCOPED_TRACE (b);
        EXPECT_EQ (resting.getMonitor().restedBlocks.load(), restedBefore) << "awake from the read on";
        EXPECT_EQ (intakeResting.pushes, pushesBefore + 1) << "the meters are fed again";

        // The block's levels at every boundary, the input peak and the device rows, as the
        // awake chain reads them (each read keeps the reader's chain awake).
        auto& m = resting.getMonitor();
        auto& a = awake.getMonitor();

        for (int k = 0; k <= 1; ++k)
            for (int ch = 0; ch < 2; ++ch)
            {
                EXPECT_EQ (m.slotLevelDb[(size_t) k][(size_t) ch].load(), a.slotLevelDb[(size_t) k][(size_t) ch].load());
                EXPECT_EQ (m.slotPeakDb[(size_t) k][(size_t) ch].load(), a.slotPeakDb[(size_t) k][(size_t) ch].load());
            }

        EXPECT_EQ (resting.getInputPeakDb(), awake.getInputPeakDb());
        const auto rows = resting.getDeviceLevelsVar(), awakeRows = awake.getDeviceLevelsVar();
        ASSERT_EQ (rows.size(), 1);
        ASSERT_EQ (awakeRows.size(), 1);

        for (const auto* key : { "type", "enabled", "in_db", "out_db", "delta_db", "out_peak_db" })
            EXPECT_EQ (rows[0][key], awakeRows[0][key]) << key;

        // The correlation meter starts afresh at the wake (its average holds no older blocks).
        EXPECT_NEAR ((double) rows[0]["corr"], (double) awakeRows[0]["corr"], 0.15);

        // The correlation starts afresh at the wake; a second on it reads as the awake one's.
        if (b == total - 1)
            EXPECT_NEAR (m.widthCorr[0].load(), a.widthCorr[0].load(), 0.02);
    }

    EXPECT_GT (intakeAwake.pushes, 0);
    resting.meterIntake = nullptr;
    awake.meterIntake = nullptr;
    resting.baseClassDeinitialise();
    awake.baseClassDeinitialise();
}

namespace chain_rest_test
{
    /** The guard and the power's sums as they were written sample by sample. */
    bool zeroNonFiniteOneByOne (float* d, int n)
    {
        std::uint32_t sound = 0;

        for (int i = 0; i < n; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, d + i, sizeof bits);
            bits = (bits & 0x7F800000u) == 0x7F800000u ? 0u : bits;
            std::memcpy (d + i, &bits, sizeof bits);
            sound |= bits & 0x7FFFFFFFu;
        }

        return sound != 0;
    }
}

TEST (DawChainRestMath, TheBlockGuardAndThePowerSumsGiveTheBitsOfTheOneByOneForms)
{
    std::mt19937 gen (5u);
    std::uniform_real_distribution<float> value (-1.5f, 1.5f);
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), -0.0f, 0.0f, std::numeric_limits<float>::denorm_min(),
                               -std::numeric_limits<float>::max() };

    for (const int n : { 0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 33, 64, 255, 512, 1000, 1024 })
        for (int special = -1; special < (int) std::size (specials); ++special)
            for (const bool silent : { false, true })
            {
                SCOPED_TRACE (juce::String (n) + " samples, special " + juce::String (special) + (silent ? ", silent" : ""));
                std::vector<float> a ((size_t) n), b ((size_t) n);

                for (auto& x : a)
                    x = silent ? 0.0f : value (gen);

                for (auto& x : b)
                    x = silent ? -0.0f : value (gen);

                if (special >= 0 && n > 0)
                {
                    a[(size_t) (n - 1)] = specials[special];
                    b[(size_t) (n / 2)] = specials[special];
                }

                // The right channel's last sample too, where a block does not end on a whole
                // vector: the guard's tail looks at both channels.
                if (special >= 0 && n % 8 != 0 && (n & 1) != 0)
                    b[(size_t) (n - 1)] = specials[special];

                auto guarded = a, byOne = a;
                EXPECT_EQ (chainblock::zeroNonFinite (guarded.data(), n), zeroNonFiniteOneByOne (byOne.data(), n));
                EXPECT_EQ (std::memcmp (guarded.data(), byOne.data(), sizeof (float) * (size_t) n), 0);

                // The guard of both channels with their sums in one read.
                auto guardedA = a, guardedB = b, bothA = a, bothB = b;
                const bool soundOne = zeroNonFiniteOneByOne (guardedA.data(), n) | zeroNonFiniteOneByOne (guardedB.data(), n);
                double bothSumA = -1.0, bothSumB = -1.0;
                EXPECT_EQ (chainblock::zeroNonFiniteSummed (bothA.data(), bothB.data(), n, bothSumA, bothSumB), soundOne);
                EXPECT_EQ (std::memcmp (bothA.data(), guardedA.data(), sizeof (float) * (size_t) n), 0);
                EXPECT_EQ (std::memcmp (bothB.data(), guardedB.data(), sizeof (float) * (size_t) n), 0);

                zeroNonFiniteOneByOne (a.data(), n);
                zeroNonFiniteOneByOne (b.data(), n);
                double sumA = -1.0, sumB = -1.0;
                chainblock::sumsOfSquares (a.data(), b.data(), n, sumA, sumB);
                const double oneA = chainblock::sumOfSquares (a.data(), n), oneB = chainblock::sumOfSquares (b.data(), n);
                EXPECT_EQ (std::memcmp (&sumA, &oneA, sizeof sumA), 0) << sumA << " against " << oneA;
                EXPECT_EQ (std::memcmp (&sumB, &oneB, sizeof sumB), 0) << sumB << " against " << oneB;
                EXPECT_EQ (std::memcmp (&bothSumA, &oneA, sizeof bothSumA), 0) << bothSumA << " against " << oneA;
                EXPECT_EQ (std::memcmp (&bothSumB, &oneB, sizeof bothSumB), 0) << bothSumB << " against " << oneB;
            }
}
