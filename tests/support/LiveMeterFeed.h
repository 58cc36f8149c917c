#pragma once

#include "daw/mixer/LiveMeters.h"
#include "tests/support/GtestFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

/** Feeding a `LiveMeters` as the meter drain does, on a wall clock the test owns. */
namespace qtest::meters
{
    /** The meters' clock while a test has set it with `useTestClock`, in milliseconds. */
    inline std::int64_t& clockMs()
    {
        static std::int64_t now = 1000;
        return now;
    }

    inline std::int64_t testClock()     { return clockMs(); }

    /** Sets the meters' clock to the test's, at 1000 ms; `false` gives the system its own back. */
    inline void useTestClock (bool on)
    {
        clockMs() = 1000;
        LiveMeters::setClock (on ? &testClock : nullptr);
    }

    /** A test in a temporary home whose meters run on the test's clock. */
    class ClockTest : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            qtest::TempHomeTest::SetUp();
            useTestClock (true);
        }

        void TearDown() override
        {
            useTestClock (false);
            qtest::TempHomeTest::TearDown();
        }
    };

    /** Feeds a buffer in blocks of at most `blockSize` samples with an update every 20 ms of
        audio, the clock following the audio from 1000 ms. `onUpdate` sees the number of
        samples fed so far after each update. */
    inline void feed (LiveMeters& meter, const juce::AudioBuffer<float>& audio, juce::int64& fedSoFar,
                      const std::function<void (juce::int64)>& onUpdate = {}, int blockSize = 512)
    {
        const auto rate = meter.getSampleRate();
        const auto updateEvery = (juce::int64) std::llround (0.02 * rate);
        const int total = audio.getNumSamples();

        for (int at = 0; at < total;)
        {
            const auto toUpdate = updateEvery - fedSoFar % updateEvery;
            const int n = (int) std::min<juce::int64> ({ (juce::int64) blockSize, toUpdate, (juce::int64) (total - at) });
            meter.process (audio, at, n);
            at += n;
            fedSoFar += n;
            clockMs() = 1000 + (std::int64_t) std::llround ((double) fedSoFar * 1000.0 / rate);

            if (fedSoFar % updateEvery == 0)
            {
                meter.updateSnapshot();

                if (onUpdate)
                    onUpdate (fedSoFar);
            }
        }
    }
}
