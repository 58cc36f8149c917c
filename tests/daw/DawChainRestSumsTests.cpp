// The resting chain's one-read guard and power sums, which find the samples to mend from the
// sums themselves: every place an infinity or a NaN can stand, and the largest finite samples
// a hair short of one, against the guard and the sums called one after the other.
#include "daw/devices/ChainBlockMath.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
    struct Block
    {
        std::vector<float> a, b;
    };

    /** Runs the one-read form and the two calls on copies of the block and compares the
        samples left, the answer and the bits of both sums. */
    void expectSameAsTheTwoCalls (const Block& block)
    {
        const int n = (int) block.a.size();
        auto oneA = block.a, oneB = block.b, twoA = block.a, twoB = block.b;
        double sumA = -1.0, sumB = -1.0;
        const bool sound = chainblock::zeroNonFiniteSummed (oneA.data(), oneB.data(), n, sumA, sumB);

        const bool soundA = chainblock::zeroNonFinite (twoA.data(), n), soundB = chainblock::zeroNonFinite (twoB.data(), n);
        const double wantA = chainblock::sumOfSquares (twoA.data(), n), wantB = chainblock::sumOfSquares (twoB.data(), n);

        EXPECT_EQ (sound, soundA || soundB);
        EXPECT_EQ (std::memcmp (oneA.data(), twoA.data(), sizeof (float) * (size_t) n), 0);
        EXPECT_EQ (std::memcmp (oneB.data(), twoB.data(), sizeof (float) * (size_t) n), 0);
        EXPECT_EQ (std::memcmp (&sumA, &wantA, sizeof sumA), 0) << sumA << " against " << wantA;
        EXPECT_EQ (std::memcmp (&sumB, &wantB, sizeof sumB), 0) << sumB << " against " << wantB;
    }

    Block randomBlock (int n, std::mt19937& gen)
    {
        std::uniform_real_distribution<float> value (-1.0f, 1.0f);
        Block block { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };

        for (auto* channel : { &block.a, &block.b })
            for (auto& x : *channel)
                x = value (gen);

        return block;
    }
}

TEST (DawChainRestSums, AnInfinityOrANaNAnywhereInEitherChannelIsMendedAsTheGuardMendsIt)
{
    std::mt19937 gen (11u);
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::signaling_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity() };

    // Whole vectors, a vector and a tail, and the block the engine runs.
    for (const int n : { 1, 7, 8, 9, 16, 17, 31, 512 })
        for (int place = 0; place < n; ++place)
            for (const float special : specials)
                for (const bool right : { false, true })
                {
                    SCOPED_TRACE (juce::String (n) + " samples, at " + juce::String (place) + (right ? " right" : " left"));
                    auto block = randomBlock (n, gen);
                    (right ? block.b : block.a)[(size_t) place] = special;
                    expectSameAsTheTwoCalls (block);

                    // Alone in a silent block: what is mended leaves silence.
                    Block silent { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, -0.0f) };
                    (right ? silent.b : silent.a)[(size_t) place] = special;
                    expectSameAsTheTwoCalls (silent);
                }
}

TEST (DawChainRestSums, TheLargestAndSmallestFiniteSamplesAreSummedAndNotMended)
{
    std::mt19937 gen (12u);
    constexpr float largest = std::numeric_limits<float>::max(), smallest = std::numeric_limits<float>::denorm_min();

    // A hair short of an infinity, in every place and filling the block (the sums of the
    // largest squares stay finite), and the smallest samples, which sound.
    for (const int n : { 9, 17, 512, 1024 })
    {
        for (int place = 0; place < n; ++place)
        {
            SCOPED_TRACE (juce::String (n) + " samples, largest at " + juce::String (place));
            auto block = randomBlock (n, gen);
            block.a[(size_t) place] = -largest;
            block.b[(size_t) (n - 1 - place)] = largest;
            expectSameAsTheTwoCalls (block);
        }

        for (const float fill : { largest, -largest, smallest, -smallest, 0.0f, -0.0f })
        {
            SCOPED_TRACE (juce::String (n) + " samples, all " + juce::String::toHexString ((int) std::bit_cast<std::uint32_t> (fill)));
            Block block { std::vector<float> ((size_t) n, fill), std::vector<float> ((size_t) n, -fill) };
            expectSameAsTheTwoCalls (block);

            double sumA = 0.0, sumB = 0.0;
            // Whether the block sounds is read from the bits: the smallest samples sound even
            // where the processor reads them as zero (denormals off).
            const bool sounds = (std::bit_cast<std::uint32_t> (fill) & 0x7FFFFFFFu) != 0;
            EXPECT_EQ (chainblock::zeroNonFiniteSummed (block.a.data(), block.b.data(), n, sumA, sumB), sounds);
            EXPECT_TRUE (std::isfinite (sumA) && std::isfinite (sumB));
        }
    }
}
