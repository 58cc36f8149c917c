// A meter fed nothing (its chain sleeps while idle) falls to its floor and then stands: once
// it says it is at rest, an update publishes exactly what it published before, so its drain
// may leave it alone and what it shows does not change.
#include "daw/mixer/LiveMeters.h"

#include "tests/support/AudioGen.h"
#include "tests/support/LiveMeterFeed.h"

namespace app_live_meters_rest
{
    bool same (const LiveMeters::Snapshot& a, const LiveMeters::Snapshot& b)
    {
        return a.spectrum == b.spectrum && a.sideSpectrum == b.sideSpectrum && a.bands == b.bands
            && a.momentaryLufs == b.momentaryLufs && a.shortTermLufs == b.shortTermLufs && a.integratedLufs == b.integratedLufs
            && a.peakDb == b.peakDb && a.peakDbL == b.peakDbL && a.peakDbR == b.peakDbR && a.active == b.active
            && a.rmsDbL == b.rmsDbL && a.rmsDbR == b.rmsDbR && a.crestDb == b.crestDb
            && a.truePeakDbL == b.truePeakDbL && a.truePeakDbR == b.truePeakDbR && a.overs == b.overs
            && a.balance == b.balance && a.correlation == b.correlation;
    }
}

class DawLiveMetersRest : public qtest::meters::ClockTest {};

TEST_F (DawLiveMetersRest, AMeterFedNothingSettlesAndThenAnUpdateChangesNothing)
{
    using namespace app_live_meters_rest;
    constexpr double rate = 48000.0;
    LiveMeters meter;
    meter.prepare (rate, 2);

    // A loud tone, then nothing fed while the clock runs on, an update every 20 ms.
    juce::int64 fed = 0;
    qtest::meters::feed (meter, qtest::audio::sine (997.0, 0.8f, 1.0, rate, 2), fed);
    const auto loud = meter.readSnapshot();
    ASSERT_TRUE (loud.active);
    EXPECT_FALSE (meter.isAtRest());

    int updates = 0;
    auto previous = loud;
    bool changedLate = false;

    while (! meter.isAtRest() && updates < 10 * LiveMeters::restingUpdatesToSettle)
    {
        qtest::meters::clockMs() += 20;
        meter.updateSnapshot();
        ++updates;
        auto now = meter.readSnapshot();
        changedLate = ! same (now, previous);
        previous = now;
    }

    ASSERT_TRUE (meter.isAtRest());
    EXPECT_LE (updates, LiveMeters::restingUpdatesToSettle + 20);
    EXPECT_FALSE (same (loud, previous)) << "the readings fell first";
    EXPECT_FALSE (previous.active);
    EXPECT_FLOAT_EQ (previous.momentaryLufs, LiveMeters::Snapshot::silentDb);
    EXPECT_NEAR (previous.peakDb, LiveMeters::Snapshot::silentDb, 1.0e-3f);
    EXPECT_FALSE (changedLate) << "the last update before rest already changed nothing";

    for (int i = 0; i < 500; ++i)
    {
        qtest::meters::clockMs() += 20;
        meter.updateSnapshot();
        ASSERT_TRUE (same (meter.readSnapshot(), previous)) << "update " << i << " after rest";
    }

    // A sound wakes it: it measures and publishes again.
    qtest::meters::feed (meter, qtest::audio::sine (997.0, 0.8f, 0.1, rate, 2), fed);
    EXPECT_FALSE (meter.isAtRest());
    EXPECT_TRUE (meter.readSnapshot().active);
}
