// The session window's part of the rescue save: it registers its edit as a target when it
// opens and withdraws it, with its slot and its unsaved bit, when it closes. The rescue save's
// own workings are the core's tests (tests/core/CoreRescueSaveTests.cpp).
#include "daw/app/CrashReporter.h"
#include "daw/app/RescueSave.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/RescueCopyChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

class AppRescueSave : public qtest::TempHomeTest
{
protected:
    void TearDown() override
    {
        crashreport::g_unsavedEdits.store (0);
        qtest::TempHomeTest::TearDown();
    }
};

TEST_F (AppRescueSave, AWindowRegistersItsEditAndWithdrawsOnClose)
{
    auto folder = home().getChildFile ("P");
    ASSERT_TRUE (folder.createDirectory());
    auto window = std::make_unique<DawComponent> (folder);
    const void* owner = window.get();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return window->session->loadSettled(); }, 10000)) << "the posted load settling";

    ASSERT_EQ (std::count_if (rescuesave::g_targets.begin(), rescuesave::g_targets.end(),
                              [owner] (const rescuesave::Target& t) { return t.owner == owner; }), 1);
    const int slot = rescuesave::slotOf (owner);
    EXPECT_GE (slot, 0);

    auto* edit = window->getEdit();
    ASSERT_NE (edit, nullptr);
    qtest::rescuecopies::expectCopiesOfAChange (*edit, folder,
                                                [&window] (bool onMessageThread, rescuesave::Copy& c) { return window->rescueCopy (onMessageThread, c); },
                                                [&window] { return window->editVersion(); });

    crashreport::g_unsavedEdits.store (1u << slot);
    window.reset();
    EXPECT_EQ (rescuesave::slotOf (owner), -1);
    EXPECT_EQ (std::count_if (rescuesave::g_targets.begin(), rescuesave::g_targets.end(),
                              [owner] (const rescuesave::Target& t) { return t.owner == owner; }), 0);
    EXPECT_EQ (crashreport::g_unsavedEdits.load(), 0u);
}
