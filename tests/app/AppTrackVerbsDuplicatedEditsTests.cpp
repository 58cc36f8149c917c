// What a duplicated edit carries through the window: the undo limit every opened edit gets,
// and the co-edits and renames flushed to the stand-in brain before the copy (and when a
// window closes). The brain folder's seed and the kept freeze renders are tested on their
// own (tests/core/CoreDuplicatedEditsTests.cpp).
#include "tests/app/AppTrackVerbsFixture.h"

#include "daw/app/Prefs.h"

namespace
{
    using namespace app_routing;

    class AppTrackVerbsDuplicatedEdits : public AppTrackVerbsTest {};
}

TEST_F (AppTrackVerbsDuplicatedEdits, EveryOpenedEditKeepsTheUndoHistoryThePreferencesAskFor)
{
    const auto kept = dawprefs::live().undoTransactions;

    for (const int limit : { 50, 0 })
    {
        dawprefs::live().undoTransactions = limit;
        Song other;
        other.make (folderInHome ("Undo" + juce::String (limit)), folderInHome ("audio"));
        auto& um = other.edit().getUndoManager();

        for (int i = 0; i < 60; ++i)
        {
            um.beginNewTransaction ("step " + juce::String (i));
            other.track ("Kick")->setColour (juce::Colour ((juce::uint32) (0xff000000u + (juce::uint32) i)));
        }

        const auto steps = um.getUndoDescriptions();
        EXPECT_EQ (steps.size(), limit == 0 ? 60 : 50) << limit;
        EXPECT_EQ (steps[0], "step 59") << limit;
    }

    dawprefs::live().undoTransactions = kept;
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
