// What a duplicated edit carries through the window: the co-edits and renames still waiting
// are sent to the stand-in brain as the window closes. The flush's order and its wait for the
// errand thread, and a session's own close, are tested headless
// (tests/core/CoreLaneVerbsTests.cpp); the brain folder's seed and the kept freeze renders on
// their own (tests/core/CoreDuplicatedEditsTests.cpp), and the undo limit every opened session
// gets (tests/core/CoreUndoFollowUpTests.cpp).
#include "tests/app/AppTrackVerbsFixture.h"

namespace
{
    using namespace app_routing;

    class AppTrackVerbsDuplicatedEdits : public AppTrackVerbsTest {};
}

TEST_F (AppTrackVerbsDuplicatedEdits, ClosingTheWindowSendsTheRenamesAndCoeditsStillWaiting)
{
    // The brain comes up through an errand; the window's connection stays.
    ASSERT_TRUE (window().startAction ("flush_coedits"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000));

    record.deleteFile();
    window().queueTrackRename ("Vox", "Lead Vox");
    window().queueCoedit ("/api/set_stem?stem=Vox&excluded=false", true);
    song.w.reset();
    const auto atClose = record.loadFileAsString();
    EXPECT_TRUE (atClose.contains ("rename_stem")) << atClose;
    EXPECT_TRUE (atClose.contains ("stem=Vox&excluded=false")) << atClose;
}
