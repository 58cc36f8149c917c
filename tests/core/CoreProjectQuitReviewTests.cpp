// The review before a quit or an update as it reads a session with no window: a session is
// asked about while its edit holds unsaved changes, a "Don't Save" holds until the edit
// changes again (when the review honours declines) and a save clears it; the question's and
// the failed save's texts.
#include "daw/core/project/QuitReview.h"
#include "tests/support/CoreSessionFixture.h"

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
