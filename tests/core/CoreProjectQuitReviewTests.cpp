// The review before a quit or an update as it reads a session with no window: a session is
// asked about while its edit holds unsaved changes, a "Don't Save" holds until the edit
// changes again (when the review honours declines) and a save clears it; the question's and
// the failed save's texts; a "Save" answered writes a changed edit, unless an export still holds it.
#include "daw/core/project/QuitReview.h"
#include "daw/core/export/ExportRun.h"
#include "tests/support/CoreSessionFixture.h"

#include "engine/model/Edit.h"

class CoreProjectQuitReview : public qtest::SessionTest
{
};

TEST_F (CoreProjectQuitReview, AnUnsavedEditIsAskedAboutUntilDeclinedAndADeclineHoldsUntilTheEditChanges)
{
    namespace review = dawcore::quitreview;
    ASSERT_TRUE (session->save());
    EXPECT_FALSE (review::asks (*session, false)) << "a saved edit is not asked about";

    ASSERT_EQ (session->addBlankTrack ("Bass", false), "Bass");
    EXPECT_TRUE (review::asks (*session, false));
    EXPECT_TRUE (review::asks (*session, true));
    EXPECT_FALSE (review::declineStands (*session));

    review::decline (*session);
    EXPECT_TRUE (session->declinedSave().declined);
    EXPECT_TRUE (review::declineStands (*session));
    EXPECT_FALSE (review::asks (*session, true)) << "an untouched decline is honoured";
    EXPECT_TRUE (review::asks (*session, false)) << "a review that does not honour declines asks again";

    // A change after the decline: asked again either way, the mark still set.
    ASSERT_EQ (session->addBlankTrack ("Keys", false), "Keys");
    EXPECT_FALSE (review::declineStands (*session));
    EXPECT_TRUE (session->declinedSave().declined);
    EXPECT_TRUE (review::asks (*session, true));

    // A save clears the decline and leaves nothing to ask about.
    review::decline (*session);
    ASSERT_TRUE (session->save());
    EXPECT_FALSE (session->declinedSave().declined);
    EXPECT_FALSE (review::declineStands (*session));
    EXPECT_FALSE (review::asks (*session, false));
}

TEST_F (CoreProjectQuitReview, TheQuestionSaysWhereAProjectStandsOnlyAmongTwoOrMore)
{
    struct Case { const char* project; const char* label; int position, count; juce::String text; };
    const juce::String among = " with unsaved changes. Nothing is saved or dropped until you have answered for each; Cancel "
                               "leaves them all as they are.";
    const Case cases[] = {
        { "P", "quitting", 1, 1, "Save changes to \"P\" before quitting?" },
        { "P", "installing the update", 1, 0, "Save changes to \"P\" before installing the update?" },
        { "A", "quitting", 1, 3, "Save changes to \"A\" before quitting?\n\nProject 1 of the 3" + among },
        { "Song \"2\"", "quitting", 2, 2, "Save changes to \"Song \"2\"\" before quitting?\n\nProject 2 of the 2" + among },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dawcore::quitreview::question (c.project, c.label, c.position, c.count), c.text) << c.project << " " << c.count;

    const juce::String tail = " could not be written, so nothing was closed. Free up disk space or check that the project "
                              "folder still exists and can be written to, then try again.";
    EXPECT_EQ (dawcore::quitreview::couldNotSave ({ "A" }), "\"A\"" + tail);
    EXPECT_EQ (dawcore::quitreview::couldNotSave ({ "A", "C" }), "\"A\", \"C\"" + tail);
}

TEST_F (CoreProjectQuitReview, ASaveAnsweredWritesAChangedEditAndFailsWhileAnExportStillHoldsIt)
{
    namespace review = dawcore::quitreview;
    auto& run = session->exportRun();
    const auto editFile = folder.getChildFile ("session.tracktionedit");
    ASSERT_TRUE (session->save());
    const auto savedAt = editFile.getLastModificationTime();

    // Nothing changed: nothing to write, and no export to stop.
    EXPECT_TRUE (review::saveAnswered (*session));
    EXPECT_EQ (editFile.getLastModificationTime(), savedAt);
    EXPECT_FALSE (review::exporting (*session));
    EXPECT_TRUE (review::stopExport (*session, 100)) << "no export: stopped at once";

    // A change is written.
    ASSERT_EQ (session->addBlankTrack ("Bass", false), "Bass");
    EXPECT_TRUE (review::saveAnswered (*session));
    EXPECT_FALSE (edit().hasChangedSinceSaved());
    EXPECT_TRUE (editFile.loadFileAsString().contains ("Bass"));

    // While an export still renders, the save is only owed to its end: no save reached the disk.
    ASSERT_EQ (session->addBlankTrack ("Keys", false), "Keys");
    run.running = true;
    EXPECT_TRUE (review::exporting (*session));
    EXPECT_FALSE (review::saveAnswered (*session));
    EXPECT_TRUE (session->saveOwedAfterExport());
    EXPECT_TRUE (edit().hasChangedSinceSaved());
    EXPECT_FALSE (editFile.loadFileAsString().contains ("Keys"));
    run.running = false;
    session->saveOwedAfterExport() = false;
}
