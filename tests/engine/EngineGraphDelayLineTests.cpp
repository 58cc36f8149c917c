// A connection's delay fed silence without a source: what it still holds comes out in time,
// it says it holds silence only once nothing else is left in it, and a sound fed after that
// is heard from its first sample, as from a line fed zeros all along.
#include "engine/graph/GraphDelayLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    namespace te = tracktion::engine;
    constexpr int block = 512;

    /** A block of a tone that differs on every sample (and between the channels), or silence. */
    juce::AudioBuffer<float> makeBlock (int index, bool sounds)
    {
        juce::AudioBuffer<float> b (2, block);
        b.clear();
        if (sounds)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    b.setSample (ch, i, (float) (1 + ch) * std::sin (0.01f * (float) (index * block + i)));
        return b;
    }
}

TEST (EngineGraphDelayLine, SilenceFedWithoutASourceGivesWhatZerosFedGive)
{
    // Blocks that sound (1) or are silent (0), through lines of several delays.
    const std::vector<int> pattern { 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0 };

    for (int delay : { 0, 1, 64, block - 1, block, block + 1, 3 * block })
    {
        SCOPED_TRACE (delay);
        te::GraphDelayLine fedZeros, fedSilence;
        fedZeros.prepare (2, delay);
        fedSilence.prepare (2, delay);
        EXPECT_TRUE (fedSilence.holdsSilence()) << "a new line holds silence";

        int silentSince = 0;   // samples of silence fed since the last sound

        for (size_t k = 0; k < pattern.size(); ++k)
        {
            const bool sounds = pattern[k] != 0;
            const auto in = makeBlock ((int) k, sounds);
            juce::AudioBuffer<float> expected (2, block), got (2, block);
            expected.clear();
            got.clear();

            fedZeros.processAdding (in, expected, block);
            if (sounds)
                fedSilence.processAdding (in, got, block);
            else
                fedSilence.processSilenceAdding (got, block);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    ASSERT_EQ (got.getSample (ch, i), expected.getSample (ch, i)) << "block " << k << " sample " << i;

            silentSince = sounds ? 0 : silentSince + block;
            const bool anySoundYet = std::find (pattern.begin(), pattern.begin() + (long) k + 1, 1) != pattern.begin() + (long) k + 1;
            EXPECT_EQ (fedSilence.holdsSilence(), delay == 0 || ! anySoundYet || silentSince > delay)
                << "block " << k << ": silence once the last sound is out";
        }
    }
}
