// What a duplicated edit carries through the window: the co-edits and renames flushed to the
// stand-in brain before the copy (and when a window closes). The brain folder's seed and the
// kept freeze renders are tested on their own (tests/core/CoreDuplicatedEditsTests.cpp), and
// the undo limit every opened session gets headless (tests/core/CoreUndoFollowUpTests.cpp).
#include "tests/app/AppTrackVerbsFixture.h"

namespace
{
    using namespace app_routing;

    class AppTrackVerbsDuplicatedEdits : public AppTrackVerbsTest {};
}

TEST_F (AppTrackVerbsDuplicatedEdits, TheFlushSendsRenamesBeforeCoeditsAndWaitsForTheErrandThread)
{
    // The brain comes up through an errand; the window's connection stays.
    ASSERT_TRUE (window().startAction ("flush_coedits"));
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000));

    holdErrands (window());
    window().queueTrackRename ("Kick", "Kick In");
    window().queueCoedit ("/api/set_stem?stem=Kick&excluded=false", true);
    record.deleteFile();
    window().flushCoeditsNow (1500);
    EXPECT_TRUE (received ("rename_stem").isEmpty()) << "nothing is sent while the errand thread runs";
    releaseErrands();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000));

    record.deleteFile();
    window().queueTrackRename ("Snare", "Snare Top");
    window().queueCoedit ("/api/set_stem?stem=Snare&excluded=false", true);
    window().flushCoeditsNow (1500);
    const auto heard = record.loadFileAsString();
    const int rename = heard.indexOf ("rename_stem"), coedit = heard.indexOf ("stem=Snare&excluded=false");
    ASSERT_GE (rename, 0) << heard;
    ASSERT_GE (coedit, 0) << heard;
    EXPECT_LT (rename, coedit) << "the renames go first";

    // Closing the window sends what still waits.
    record.deleteFile();
    window().queueTrackRename ("Vox", "Lead Vox");
    window().queueCoedit ("/api/set_stem?stem=Vox&excluded=false", true);
    song.w.reset();
    const auto atClose = record.loadFileAsString();
    EXPECT_TRUE (atClose.contains ("rename_stem")) << atClose;
    EXPECT_TRUE (atClose.contains ("stem=Vox&excluded=false")) << atClose;
}
