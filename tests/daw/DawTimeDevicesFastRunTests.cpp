// Work done in runs against its one-at-a-time form: the modulation delay line's reads and
// pushes of a stretch at once against one read and one push at a time, the chain's boundary
// meters in one pass against their plain sums, the auto filter's envelope step without a
// comparison against the step with one, and the device pools' walk over their records.
#include "daw/devices/ChainBlockMath.h"
#include "daw/devices/ChainModDelayLine.h"
#include "daw/devices/DeviceChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

TEST (DawTimeDevicesFastPaths, DelayLineRunsGiveTheReadsAndPushesOfOneSampleAtATime)
{
    // A stretch of `run` samples reads at delays from `lo` to `hi` (each at least run + 1 and at
    // most the maximum less 2, as the flanger keeps them): the same values, bit for bit, as
    // reading and pushing one sample after the other, and the ring left the same.
    struct Case { int maxDelay; int run; float lo, hi; int channels; };
    const Case cases[] = {
        { 5048, 64, 65.0f, 5046.0f, 2 },   // the flanger's ring, long runs, up to its longest delay
        { 5048, 3, 4.0f, 9.5f, 2 },        // the shortest delays: runs of three
        { 70, 17, 18.0f, 68.0f, 1 },       // a small ring: runs wrap round it often
        { 70, 64, 65.0f, 68.0f, 2 },
        { 300, 1, 2.0f, 298.0f, 1 },       // runs of one
        { 5048, 40, 41.0f, 41.0f, 2 },     // one whole delay
        { 5048, 64, 65.0f, 65.999f, 2 },   // fractions near 1
    };

    for (const auto& c : cases)
    {
        monitorchain::ModDelayLine single { 16384 }, runs { 16384 };
        const juce::dsp::ProcessSpec spec { 48000.0, 512, (juce::uint32) c.channels };
        single.prepare (spec);
        runs.prepare (spec);
        single.setMaximumDelayInSamples (c.maxDelay);
        runs.setMaximumDelayInSamples (c.maxDelay);

        std::mt19937 rng ((unsigned) c.maxDelay * 31u + (unsigned) c.run);
        std::uniform_real_distribution<float> sample (-1.0f, 1.0f), where (c.lo, c.hi);
        std::uniform_int_distribution<int> length (1, c.run);
        int mismatches = 0, reads = 0;

        for (int done = 0; done < 4 * c.maxDelay + 500;)
        {
            const int n = length (rng);

            for (int ch = 0; ch < c.channels; ++ch)
            {
                std::vector<float> delays ((size_t) n), pushed ((size_t) n), one ((size_t) n), many ((size_t) n);

                for (int s = 0; s < n; ++s)
                {
                    delays[(size_t) s] = s % 13 == 0 ? c.hi : where (rng);
                    pushed[(size_t) s] = sample (rng);
                }

                for (int s = 0; s < n; ++s)
                {
                    one[(size_t) s] = single.popSample (ch, delays[(size_t) s], true);
                    single.pushSample (ch, pushed[(size_t) s]);
                }

                runs.popRun (ch, delays.data(), many.data(), n);
                runs.pushRun (ch, pushed.data(), n);

                for (int s = 0; s < n; ++s)
                    mismatches += one[(size_t) s] != many[(size_t) s] ? 1 : 0;

                reads += n;
            }

            done += n;
        }

        // Afterwards the rings hold the same samples: single reads at every whole delay agree.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int d = 0; d <= c.maxDelay; ++d)
                mismatches += single.popSample (ch, (float) d, false) != runs.popSample (ch, (float) d, false) ? 1 : 0;

        EXPECT_EQ (mismatches, 0) << "ring " << c.maxDelay << ", runs of " << c.run;
        EXPECT_GT (reads, 4 * c.maxDelay) << "ring " << c.maxDelay;
    }
}

TEST (DawTimeDevicesFastPaths, BoundaryMetersInOnePassGiveThePlainSumAndPeak)
{
    struct Case { int length; float scale; int spike; };
    const Case cases[] = {
        { 0, 1.0f, -1 }, { 1, 0.5f, -1 }, { 7, 1.0f, 3 }, { 8, 1.0f, -1 }, { 9, 2.0f, 8 },
        { 512, 0.25f, 300 }, { 1000, 1.0f, 999 }, { 64, 0.0f, -1 },
    };

    std::mt19937 rng (17);
    std::uniform_real_distribution<float> u (-1.0f, 1.0f);

    for (const auto& c : cases)
    {
        std::vector<float> samples ((size_t) c.length + 1);

        for (auto& x : samples)
            x = c.scale * u (rng);

        if (c.spike >= 0)
            samples[(size_t) c.spike] = -3.5f;   // the largest magnitude a negative sample

        double plainSum = 0.0;
        float plainPeak = 0.0f;

        for (int i = 0; i < c.length; ++i)
            plainPeak = std::max (plainPeak, std::abs (samples[(size_t) i]));

        plainSum = chainblock::sumOfSquares (samples.data(), c.length);
        double sum = -1.0;
        float peak = -1.0f;
        chainblock::squaresAndPeak (samples.data(), c.length, sum, peak);

        EXPECT_EQ (sum, plainSum) << c.length;
        EXPECT_EQ (peak, plainPeak) << c.length;

        if (c.spike >= 0)
            EXPECT_EQ (peak, 3.5f) << c.length;
    }
}

TEST (DawTimeDevicesFastPaths, EnvelopeStepWithoutAComparisonIsTheStepWithOne)
{
    // The auto filter's envelope takes, of its two candidates, the larger when the attack's
    // factor is the smaller and the smaller otherwise: the value of choosing the factor by
    // comparing the envelope with the level first, bit for bit.
    struct Case { double attack, release; };
    const Case cases[] = { { 0.9, 0.999 }, { 0.999, 0.9 }, { 0.5, 0.5 }, { 0.0, 0.99999 }, { 0.99999, 0.0 }, { 1.0e-300, 0.7 } };

    std::mt19937 rng (29);
    std::uniform_real_distribution<double> level (0.0, 120.0);

    for (const auto& c : cases)
    {
        double env = 0.0;
        int differs = 0;

        for (int i = 0; i < 200000; ++i)
        {
            const double l = i % 50 == 0 ? env : (i / 1000) % 2 == 0 ? level (rng) : 0.0;
            const double chosen = (env < l ? c.attack : c.release) * (env - l) + l;
            const double difference = env - l;
            const double viaAttack = c.attack * difference + l, viaRelease = c.release * difference + l;
            const double stepped = c.attack <= c.release ? std::max (viaAttack, viaRelease) : std::min (viaAttack, viaRelease);
            differs += chosen != stepped ? 1 : 0;
            env = chosen;
        }

        EXPECT_EQ (differs, 0) << c.attack << " / " << c.release;
    }
}

TEST (DawTimeDevicesFastPaths, PoolsVisitEveryRecordTheyOwnOnceAfterEachReseat)
{
    auto engine = std::make_unique<DeviceChain>();
    engine->prepare (48000.0, 2, 64, false);
    const int counts[] = { 5, 2, 0, 7, 128, 3 };

    for (const int count : counts)
    {
        juce::String json ("{\"entries\": [");

        for (int i = 0; i < count; ++i)
            json << (i > 0 ? "," : "") << "{\"type\": \"flanger\", \"rate_hz\": " << (0.1 + i) << "}";

        engine->applyDeviceChain (juce::JSON::parse (json + "]}"), false);
        ASSERT_TRUE (engine->tryEnterStateLockForBlock());
        engine->reseatState();
        engine->exitStateLock();

        std::set<const DeviceChain::FlaMem*> seen;
        int visits = 0;
        engine->flaPool.forEachRecord ([&] (DeviceChain::FlaMem& m) { seen.insert (&m); ++visits; });

        EXPECT_EQ (engine->flaPool.seatCount, count);
        EXPECT_EQ (visits, engine->flaPool.owned()) << count;
        EXPECT_EQ ((int) seen.size(), visits) << count;
        EXPECT_GE (visits, count) << count;
    }
}
