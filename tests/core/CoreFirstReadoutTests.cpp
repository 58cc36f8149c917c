// The project's first readout, decided and started by the session (sessionticks::firstReadoutSteps)
// for the window's timer and for the session's own clock alike: it starts on the look after the
// count reaches its mark and never again, waits while the automatic brain is off, is counted
// again from 0 when another errand holds the errand thread, and a session no window holds starts
// it from its own clock.
#include "daw/core/brain/MixApply.h"
#include "daw/core/project/SessionClock.h"
#include "daw/core/project/SessionTicks.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"
#include "tests/support/MessageLoop.h"

#include <memory>

namespace core_first_readout_tests
{
    class CoreFirstReadout : public qtest::WithStandInBrain<qtest::SessionTest>
    {
    protected:
        void SetUp() override
        {
            WithStandInBrain::SetUp();
            // The test looks itself, with the automatic brain on.
            session->clock()->stop();
            noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", juce::String());
        }

        void TearDown() override
        {
            noAutoBrain.reset();
            WithStandInBrain::TearDown();
        }

        /** `n` looks of `tickSpan` thirtieths of a second each. */
        void look (int n = 1, int tickSpan = 1)
        {
            for (int i = 0; i < n; ++i)
                dawcore::sessionticks::firstReadoutSteps (*session, tickSpan);
        }

        int count()          { return session->brainLink().autoReadoutTicks; }
        bool errandRuns()    { return session->errands().isRunning(); }

        /** Waits for the errand thread to be idle again. */
        bool errandEnds (int limitMs = 15000)
        {
            return qtest::pumpUntil ([this] { return ! errandRuns(); }, limitMs);
        }

        std::unique_ptr<qtest::ScopedEnv> noAutoBrain;
    };
}

using namespace core_first_readout_tests;

//==============================================================================
TEST_F (CoreFirstReadout, StartsOnTheThirtyFirstLookAndNotEarlier)
{
    ASSERT_GE ((int) dawcore::mixapply::chainNodes (*session).size(), 1) << "the master's chain counts";

    look (30);
    EXPECT_EQ (count(), 30);
    EXPECT_FALSE (errandRuns());
    EXPECT_FALSE (link().isUp());

    look();
    EXPECT_EQ (count(), -1) << "started on the 31st look";
    EXPECT_EQ (requestsOf ("boot_sync").size(), 1) << "the readout errand brought the brain up";
    ASSERT_TRUE (errandEnds());

    // Once started it never starts again.
    look (100);
    EXPECT_EQ (count(), -1);
    EXPECT_FALSE (errandRuns());
}

TEST_F (CoreFirstReadout, NoAutobrainHoldsTheReadoutAndClearingItStartsItOnTheNextLook)
{
    noAutoBrain->set ("1");
    look (120);
    EXPECT_GE (count(), 0);
    EXPECT_FALSE (errandRuns());
    EXPECT_FALSE (link().isUp());

    noAutoBrain->set ({});
    look();
    EXPECT_EQ (count(), -1);
    EXPECT_EQ (requestsOf ("boot_sync").size(), 1);
    ASSERT_TRUE (errandEnds());
}

TEST_F (CoreFirstReadout, ARefusedReadoutIsTriedAgainThirtyOneLooksLater)
{
    // Another errand holds the errand thread when the readout's look comes.
    useScript (R"({"methods": {"boot_sync": {"delay_ms": 1500}}})");
    ASSERT_TRUE (session->startErrand ("readout"));
    ASSERT_TRUE (errandRuns());

    look (31);
    EXPECT_EQ (count(), 0) << "refused: counted again from 0";
    ASSERT_TRUE (errandEnds());

    look (30);
    EXPECT_EQ (count(), 30);
    EXPECT_FALSE (errandRuns());
    look();
    EXPECT_EQ (count(), -1);
    ASSERT_TRUE (errandEnds());
}

TEST_F (CoreFirstReadout, TheSessionsOwnClockStartsIt)
{
    // The clock counts SessionClock::tickSpan a tick: the mark is passed on the third.
    static_assert (dawcore::SessionClock::tickSpan * 2 >= 30 && dawcore::SessionClock::tickSpan < 30);
    session->clock()->tick();
    session->clock()->tick();
    EXPECT_EQ (count(), 30);
    EXPECT_FALSE (errandRuns());

    session->clock()->tick();
    EXPECT_EQ (count(), -1) << "the headless clock started the readout";
    EXPECT_EQ (requestsOf ("boot_sync").size(), 1);
    ASSERT_TRUE (errandEnds());
}
