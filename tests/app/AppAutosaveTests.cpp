// The clean edit an export hands back to the session window, which stays clean only while
// nothing changed it, on the window's own timer. The hand-back's settling itself (its late
// updates settled away, a user step ending it) and the autosave of the temporary version are
// the core's tests (tests/core/CoreExportRunTests.cpp, CoreAutosaveTests.cpp).

#include "tests/app/AppSessionTimerClock.h"

#include "daw/app/Prefs.h"
#include "daw/session/DawTurnState.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"

namespace te = tracktion::engine;

class AppAutosave : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<qtest::ScopedEnv> noBrain, noAutoBrain;
    std::unique_ptr<AppSessionTimerClock> clock;
    std::unique_ptr<DawComponent> w;
    dawprefs::Prefs savedPrefs;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        noBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain").getFullPathName());
        noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        savedPrefs = dawprefs::live();
        dawprefs::live() = {};
        clock = std::make_unique<AppSessionTimerClock>();
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        w->stopSessionTimer();
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->session->loadSettled(); }, 10000)) << "the posted load settling";
        ASSERT_FALSE (w->isScratch());
        w->getEdit()->ensureNumberOfAudioTracks (1);
        ASSERT_TRUE (w->saveSession());
        ASSERT_NE (w->engineerPanel, nullptr);
    }

    void TearDown() override
    {
        w.reset();
        clock.reset();
        dawprefs::live() = savedPrefs;
        noAutoBrain.reset();
        noBrain.reset();
        TempHomeTest::TearDown();
    }

    te::Edit& edit()                 { return *w->getEdit(); }
    void tick (int n = 1)            { clock->tick (*w, n); }
};

//==============================================================================
// The clean edit an export hands back

TEST_F (AppAutosave, AnEditTheExportHandedBackStaysChangedWhenSomethingChangedItWithoutAUserStep)
{
    struct Case { bool changeMeanwhile; bool changedAtTheEnd; };
    const Case cases[] = { { false, false }, { true, true } };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (w->saveSession());
        ASSERT_FALSE (edit().hasChangedSinceSaved());
        w->takeExportBorrow();
        w->putBackExportBorrow();
        ASSERT_GT (w->exportSettleUntilMs, 0u);

        tick (30);
        const int userEdits = dawsession::userEditCount().load();

        // A second later: a track property written without an undo manager and without a
        // co-edit (as the master strip's pan move writes it).
        if (c.changeMeanwhile)
            te::getAudioTracks (edit()).getFirst()->state.setProperty ("qtestPan", 0.25, nullptr);

        EXPECT_EQ (dawsession::userEditCount().load(), userEdits) << "no user step counted";
        tick (90);
        EXPECT_EQ (edit().hasChangedSinceSaved(), c.changedAtTheEnd) << c.changeMeanwhile;
        EXPECT_EQ (w->exportSettleUntilMs, 0u) << "the settling is over";
    }
}
