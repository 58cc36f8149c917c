// A scratch folder's settled load, with no window: until the load has settled a change neither
// makes the folder a project nor is autosaved; once it has, the session's clock makes the folder
// a project at the first change, as the session window's timer does.
#include "daw/app/Prefs.h"
#include "daw/core/Autosave.h"
#include "daw/core/Session.h"
#include "daw/core/project/SessionClock.h"
#include "daw/core/project/SessionTicks.h"

#include "tests/support/CoreSessionFixture.h"
#include "tests/support/ProjectFolders.h"

namespace core_load_settled_tests
{
    class CoreLoadSettled : public qtest::projectfolders::EngineHomeTest
    {
    protected:
        qtest::KeepingHost host;
    };
}

using namespace core_load_settled_tests;
using qtest::projectfolders::listing;

TEST_F (CoreLoadSettled, AScratchFolderBecomesAProjectAtTheFirstChangeOnceItsLoadHasSettled)
{
    const auto savedPrefs = dawprefs::live();
    dawprefs::live().autosaveSeconds = 5;

    auto f = folder ("Scratch");
    qtest::projectfolders::writeSineWav (f.getChildFile ("song.wav"));
    const auto before = listing (f);

    auto s = dawcore::Session::open (*engine, f, host);
    ASSERT_NE (s, nullptr);
    ASSERT_NE (s->clock(), nullptr);
    s->clock()->stop();             // the test ticks the clock itself
    ASSERT_TRUE (s->isScratch());
    EXPECT_TRUE (s->loadSettled()) << "a session with no window settles its load as it opens";

    // Nothing changed: the clock leaves the folder alone.
    s->clock()->tick();
    EXPECT_TRUE (s->isScratch());

    // A change while the load has not settled (as in a window still loading): neither the
    // clock's look nor the autosave writes into the folder.
    s->loadSettled() = false;
    s->edit()->markAsChanged();
    dawcore::sessionticks::scratchSteps (*s);
    dawcore::autosave::writeTempVersion (*s, s->editFile());
    EXPECT_TRUE (s->isScratch());
    EXPECT_EQ (listing (f), before) << "nothing written while the load settles";

    // Settled, the clock's next tick makes the folder a project, with the change kept.
    s->loadSettled() = true;
    s->clock()->tick();
    EXPECT_FALSE (s->isScratch());
    EXPECT_EQ (s->opening().becameProjectReason, "the edit changed");
    EXPECT_TRUE (s->edit()->hasChangedSinceSaved());

    s.reset();
    dawprefs::live() = savedPrefs;
}
