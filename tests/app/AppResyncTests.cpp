// Catching up with the brain: its whole state read back as a resync.

#include "daw/devices/MonitorChainPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/app/AppStandInBrainFixture.h"
#include "tests/support/MessageLoop.h"

#include <thread>


class AppResync : public AppStandInBrainTest
{
protected:
    /** Runs the call on a thread of its own, as the errand thread would, pumping meanwhile. */
    void offTheMessageThread (std::function<void()> call)
    {
        std::atomic<bool> done { false };
        std::thread t ([&] { call(); done = true; });
        qtest::pumpUntil ([&] { return done.load(); }, 20000);
        t.join();
    }
};

TEST_F (AppResync, AFailedBootSyncAppliesNothingAndLeavesTheChainsFresh)
{
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"boot_sync": {"error": "not now"}}})"));
    w = std::make_unique<DawComponent> (folderInHome ("Song"));
    qtest::pumpFor (30);
    w->chainsStale = true;
    offTheMessageThread ([&] { w->resyncChainsFromBrain(); });
    qtest::pumpFor (50);
    EXPECT_FALSE (w->chainsStale.load());
    EXPECT_EQ (w->mixResultsApplied, 0);
    EXPECT_FALSE (w->resyncNoticeArmed.load());
}
