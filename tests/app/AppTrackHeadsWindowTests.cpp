// The window's header column: built from the arrangement rows and the returns, one list of
// folded groups with the arrangement, the rename through the row's name field, the track
// commands that find the column and one grid origin.
#include "tests/app/AppTrackVerbsFixture.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/TrackHeadColumn.h"

namespace
{
    using namespace app_routing;

    // Sets up a window whose song has a two-track group, a track outside it and one effect return,
    // then compares the header column with the arrangement's lanes after each change. The two meet
    // in the window's laneLayout: the tests compare addresses as well as values, so a copy that
    // merely holds the same value fails. Folds and renames finish on the message loop, so the
    // tests pump it until the new rows appear before checking further.
    class AppTrackHeadsWindow : public AppTrackVerbsTest
    {
    protected:
        void SetUp() override
        {
            AppTrackVerbsTest::SetUp();
            ASSERT_EQ (dawsession::renameTrack (window(), "Vox", "Bass", nullptr), "Bass");
            song.realize (R"({"buses": {"Drums": ["Kick", "Snare"]},
                              "send_returns": {"returns": [{"id": "Verb"}], "sends": {"Kick": {"Verb": -6}, "Bass": {"Verb": -6}}}})");
            // The rename and the setup above would otherwise stay in the undo history, and the
            // rename test expects to find exactly one entry there.
            song.edit().getUndoManager().clearUndoHistory();
            window().buildTrackUI();
            // The bounds checks need a laid-out window. At 1400 wide, the column's right edge is
            // expected at 1392.
            window().setSize (1400, 900);
        }

        TrackHeadColumn& heads()
        {
            return *window().trackHeads;
        }

        // Names the lanes from top to bottom. A lane without a track gives "?", so it shows up as
        // a mismatch in the comparison instead of a null dereference.
        juce::StringArray laneNames()
        {
            juce::StringArray names;

            for (auto* track : window().laneLayout.laneTracks)
                names.add (track != nullptr ? track->getName() : "?");

            return names;
        }
    };
}

TEST_F (AppTrackHeadsWindow, TheColumnFollowsTheRowsAndFoldsWithTheArrangement)
{
    // The arrangement's own order puts the bus after its members, while the column moves the group
    // head above them. The indices used below follow the column: 0 Drums, 1 Kick, 2 Snare, 3 Bass,
    // 4 Verb.
    EXPECT_EQ (laneOrder(), juce::StringArray ({ "Kick", "Snare", "Bass", "bus:Drums", "return:Verb" }));
    ASSERT_NE (window().trackHeads, nullptr);
    EXPECT_EQ (heads().orderedIds(), juce::StringArray ({ "bus:Drums", "Kick", "Snare", "Bass", "return:Verb" }));

    juce::StringArray names;
    for (const auto& spec : heads().specs)
        names.add (spec.name);

    EXPECT_EQ (names, juce::StringArray ({ "Drums", "Kick", "Snare", "Bass", "Verb" }));
    EXPECT_TRUE (heads().specs[0].isGroup);
    EXPECT_EQ (heads().specs[0].childCount, 2);
    EXPECT_EQ (heads().specs[1].depth, 1);
    EXPECT_EQ (heads().specs[3].depth, 0);
    EXPECT_EQ (heads().specs[4].letter, "A");
    EXPECT_NE (heads().specs[1].chain, nullptr);
    EXPECT_EQ (window().editReturnIds(), juce::StringArray ("Verb"));
    EXPECT_EQ (heads().rows[1]->sendIds, juce::StringArray ("Verb"));
    EXPECT_TRUE (heads().rows[4]->sends.isEmpty());

    // The column stands at the main area's right edge, beside the arrangement, as tall as it.
    EXPECT_TRUE (heads().isVisible());
    EXPECT_EQ (heads().getParentComponent(), &window());
    ASSERT_NE (window().arrangeView, nullptr);
    EXPECT_EQ (heads().getWidth(), window().headWidth);
    EXPECT_EQ (heads().getRight(), window().getWidth() - 8);
    EXPECT_EQ (heads().getY(), window().arrangeView->getY());
    EXPECT_EQ (heads().getHeight(), window().arrangeView->getHeight());
    EXPECT_LT (window().arrangeView->getRight(), heads().getX());
    EXPECT_EQ (&heads().layout, &window().laneLayout) << "the column and the arrangement share one layout";
    EXPECT_EQ (laneNames(), heads().orderedIds()) << "each row has its lane";

    // Folding the group head hides its members in the column and in the arrangement.
    heads().foldHead (0);
    // Folding does not show at once. Five rows less Kick and Snare leave three, which is the sign
    // that the rows have been rebuilt.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return heads().orderedIds().size() == 3; }, 5000));
    EXPECT_EQ (heads().orderedIds(), juce::StringArray ({ "bus:Drums", "Bass", "return:Verb" }));
    EXPECT_EQ (laneNames(), heads().orderedIds());
    EXPECT_EQ (window().foldedGroups, juce::StringArray ("Drums"));
    EXPECT_EQ (&window().foldedGroups, &window().laneLayout.foldedGroups) << "one list of folded groups";

    ASSERT_TRUE (window().saveSession());
    // The view settings are stored as JSON text in one property of the edit's state, so they are
    // parsed before the list is read. The group is kept as "Drums", without the "bus:" prefix its
    // row id carries.
    const auto view = juce::JSON::parse (song.edit().state[storedids::view].toString());
    EXPECT_EQ (juce::JSON::toString (view["folded_groups"], true), R"(["Drums"])");

    // The fold command finds the column; a member of a folded group has no row.
    EXPECT_EQ (errorOf (song.run ("track.fold_height", R"({"track": "Kick"})")),
               "track.fold_height: no track head for 'Kick' (a member of a folded group has none: track.fold_toggle opens the group)");
    // Rows and lanes have the same order, so a row's index also picks its height. With the group
    // still folded Bass is at 1, not 3.
    const int bass = heads().orderedIds().indexOf ("Bass");
    const int before = window().laneLayout.heights[(size_t) bass];
    EXPECT_EQ (juce::JSON::toString (song.run ("track.fold_height", R"({"track": "Bass"})"), true), R"({"ok": true})");
    EXPECT_EQ (window().laneLayout.heights[(size_t) bass], 24);
    EXPECT_EQ (juce::JSON::toString (song.run ("track.fold_height", R"({"track": "Bass"})"), true), R"({"ok": true})");
    // The command is a toggle: the second run must bring back the height from before the first, so
    // that height is read ahead of both.
    EXPECT_EQ (window().laneLayout.heights[(size_t) bass], before);

    EXPECT_EQ (errorOf (song.run ("track.select_all")), "<ok>");
    // The group is still folded, so selecting all takes the three rows on show and leaves Kick and
    // Snare out.
    EXPECT_EQ (window().selectedTrackNames, heads().orderedIds());
}

TEST_F (AppTrackHeadsWindow, TheMixersGroupFocusDimsTheRowsOutsideIt)
{
    ASSERT_NE (window().mixerWall.onGroupFocus, nullptr);
    window().mixerWall.onGroupFocus ("Drums");
    EXPECT_EQ (window().laneLayout.focusedGroup, "Drums");
    EXPECT_EQ (&window().focusedGroup, &window().laneLayout.focusedGroup) << "one focus group";

    // A component keeps its alpha in 8 bits, so 0.62 comes back as 158/255, about 0.6196. One step
    // of tolerance absorbs that rounding.
    const float step = 1.0f / 255.0f;
    EXPECT_NEAR (heads().rows[1]->mute.getAlpha(), 1.0f, step) << "Kick is in the group";
    EXPECT_NEAR (heads().rows[3]->mute.getAlpha(), 0.62f, step) << "Bass is not";

    // An empty name ends the focus, and Bass returns to full strength.
    window().mixerWall.onGroupFocus ({});
    EXPECT_NEAR (heads().rows[3]->mute.getAlpha(), 1.0f, step);
}

TEST_F (AppTrackHeadsWindow, RenamingThroughTheRowsNameField)
{
    window().noDialogs = true;
    EXPECT_EQ (errorOf (song.run ("track.rename", R"({"track": "Bass"})")), "<ok>");
    EXPECT_EQ (heads().renamingId, "Bass") << "the row's name field is open";
    EXPECT_TRUE (heads().renameField.isVisible());
    EXPECT_EQ (heads().renameField.getText(), "Bass");
    // With noDialogs set, a skipped dialog would be counted here; zero shows that the rename did
    // not fall back to one.
    EXPECT_EQ (window().dialogsSkipped, 0);

    // The spaces around the name are there to be trimmed: the track must end up as "Sub".
    heads().renameField.setText (" Sub ");
    heads().renameField.commit();
    ASSERT_TRUE (qtest::pumpUntil ([this] { return song.track ("Sub") != nullptr; }, 5000));
    EXPECT_EQ (song.track ("Bass"), nullptr);
    EXPECT_EQ (song.edit().getUndoManager().getUndoDescriptions(), juce::StringArray ("rename track"));
    EXPECT_TRUE (heads().orderedIds().contains ("Sub"));

    // The master has no name field: the refusal shows as before.
    window().noDialogs = false;
    EXPECT_FALSE (heads().startRename ("master"));
}

TEST_F (AppTrackHeadsWindow, AnEditSavedWithAGridOriginOpensWithIt)
{
    // The null undo manager keeps this change out of the undo history; it stands in for an edit
    // that already has an origin.
    song.edit().state.setProperty (storedids::gridOrigin, 2.0, nullptr);
    ASSERT_TRUE (window().saveSession());
    // The save may have left the run thread busy, so it gets up to 20 seconds to end before the
    // window is destroyed. The old window goes first, then a new one opens the same folder and has
    // to read the origin from what was saved.
    qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000);
    song.w.reset();

    song.w = std::make_unique<DawComponent> (folderInHome ("Song"));
    EXPECT_DOUBLE_EQ (window().laneLayout.gridOriginS, 2.0);
    EXPECT_EQ (&window().gridOriginSeconds, &window().laneLayout.gridOriginS) << "one grid origin";
}
