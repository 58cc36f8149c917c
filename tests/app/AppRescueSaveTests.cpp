// The session window's part of the rescue save: it registers its edit as a target when it
// opens and withdraws it, with its slot and its unsaved bit, when it closes. The rescue save's
// own workings are the core's tests (tests/core/CoreRescueSaveTests.cpp).
#include "daw/app/CrashReporter.h"
#include "daw/app/RescueSave.h"
#include "daw/window/DawComponent.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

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
    qtest::pumpFor (50);

    ASSERT_EQ (std::count_if (rescuesave::g_targets.begin(), rescuesave::g_targets.end(),
                              [owner] (const rescuesave::Target& t) { return t.owner == owner; }), 1);
    const int slot = rescuesave::slotOf (owner);
    EXPECT_GE (slot, 0);

    auto* edit = window->getEdit();
    ASSERT_NE (edit, nullptr);
    edit->state.setProperty ("rescueMark", 0, nullptr);

    // Held in a signal handler before anything counted the edit's changes: the copy is
    // still taken, from this thread's view of the window.
    rescuesave::Copy early;
    EXPECT_TRUE (window->rescueCopy (false, early));
    EXPECT_TRUE (early.tree.isEquivalentTo (edit->state));

    edit->resetChangedStatus();
    rescuesave::Copy none;
    EXPECT_FALSE (window->rescueCopy (true, none));

    const auto before = window->editVersion();
    edit->state.setProperty ("rescueMark", 1, nullptr);
    EXPECT_EQ (window->editVersion(), before + 1);

    rescuesave::Copy copy;
    ASSERT_TRUE (window->rescueCopy (true, copy));
    EXPECT_TRUE (copy.tree.isEquivalentTo (edit->state));
    EXPECT_FALSE (copy.tree == edit->state);   // a deep copy, not the live tree
    EXPECT_EQ (copy.editName, "session.tracktionedit");
    EXPECT_EQ (copy.inPlace, folder.getChildFile (".tmp_session"));
    EXPECT_EQ (copy.project, folder);
    EXPECT_EQ (copy.version, before + 1);
    EXPECT_FALSE (copy.standing);

    // Once that version is on disk the window has nothing more to give.
    copy.writtenVersion->store (copy.version);
    rescuesave::Copy again;
    EXPECT_FALSE (window->rescueCopy (true, again));

    crashreport::g_unsavedEdits.store (1u << slot);
    window.reset();
    EXPECT_EQ (rescuesave::slotOf (owner), -1);
    EXPECT_EQ (std::count_if (rescuesave::g_targets.begin(), rescuesave::g_targets.end(),
                              [owner] (const rescuesave::Target& t) { return t.owner == owner; }), 0);
    EXPECT_EQ (crashreport::g_unsavedEdits.load(), 0u);
}
