// A session's worker threads stopped for a close (dawcore::closing::stopWorkers), with no
// window: each only waited for within its limit, an errand that hears the stop ends, one that
// does not is reported as not stopped and the brain's waits are told to give up either way.
#include "daw/core/Session.h"
#include "daw/core/brain/Errands.h"
#include "daw/core/export/ExportRun.h"
#include "daw/core/project/Closing.h"

#include "tests/support/CoreSessionFixture.h"

class CoreProjectClosing : public qtest::SessionTest
{
};

TEST_F (CoreProjectClosing, TheWorkersStopWithinTheirLimitsAndOneThatDoesNotHearTheStopIsReported)
{
    struct Case { const char* errand; bool stops; };
    const Case cases[] = { { nullptr, true }, { "console_park", true }, { "console_park_deaf", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.errand != nullptr ? c.errand : "nothing running");
        auto& errands = session->errands();
        session->errandQueues().parkMs = 3000;

        if (c.errand != nullptr)
            ASSERT_TRUE (session->startErrand (c.errand));

        EXPECT_EQ (dawcore::closing::stopWorkers (*session, c.stops ? 4000 : 200, -1), c.stops);
        EXPECT_EQ (errands.isRunning(), ! c.stops);
        EXPECT_TRUE (session->exportRun().cancel.load()) << "the export is told to give up";
        EXPECT_TRUE (session->brain().client().stopping.load()) << "the brain's waits give up";

        // The deaf one ends once its time is up; the next case starts afresh.
        ASSERT_TRUE (qtest::pumpUntil ([&errands] { return ! errands.isRunning(); }, 10000));
        session->brain().client().stopping.store (false);
        session->exportRun().cancel.store (false);
    }
}
