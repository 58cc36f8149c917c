// The track commands that add, select and fold tracks, through the interpreter: replies,
// the edit, the window's selection, folds and track heads, and the stand-in brain's record.
// What track.select refuses, the fold commands' refusals and counts, and what track.add
// refuses of a file are tested headless (tests/core/CoreTrackSelectionTests.cpp,
// CoreTrackFoldsTests.cpp, CoreProjectDropsTests.cpp); a file's registration reaching the
// brain runs on the window's register errand and stays here.
#include "tests/app/AppTrackVerbsFixture.h"

#include "daw/timeline/TrackHeadColumn.h"

namespace
{
    using namespace app_routing;

    class AppTrackCommands : public AppTrackVerbsTest
    {
    protected:
        static juce::String pathArg (const juce::File& file)
        {
            return "{\"path\": " + juce::JSON::toString (file.getFullPathName()) + "}";
        }
    };
}

TEST_F (AppTrackCommands, AddImportsAFileAsANewLaneRegisteredWithTheBrain)
{
    const auto kick = render_graph_test::writeSource (folderInHome ("drops"), "Clap", render_graph_test::dc (0.5f, 96000));
    const auto reply = song.run ("track.add", pathArg (kick));

    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Clap", "stack": false, "registered": true})");
    auto* lane = song.track ("Clap");
    ASSERT_NE (lane, nullptr);
    ASSERT_EQ (lane->getClips().size(), 1);
    EXPECT_NEAR (lane->getClips()[0]->getPosition().getStart().inSeconds(), 0.0, 1.0e-9);
    EXPECT_NEAR (lane->getClips()[0]->getPosition().getEnd().inSeconds(), 2.0, 1.0e-6);
    EXPECT_EQ (window().focusedNode, "Clap");
    EXPECT_EQ (window().statusText, "added Clap");

    // The registration reaches the brain as an import of the file under the lane's name.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000));
    juce::var imported;
    for (const auto& line : qtest::standInReceived (record))
        if (line["method"].toString() == "import")
            imported = line["params"];
    EXPECT_EQ (imported["path"].toString(), kick.getFullPathName());
    EXPECT_EQ (imported["stem_id"].toString(), "Clap");

    // The project keeps the lane: it is in the saved edit.
    ASSERT_TRUE (window().saveSession());
    EXPECT_TRUE (folderInHome ("Song").getChildFile ("session.tracktionedit").loadFileAsString().contains ("name=\"Clap\""));
}

TEST_F (AppTrackCommands, SelectAndSelectAllFollowTheHeaderRows)
{
    // The header column is made with the track interface, after the song's lanes.
    window().buildTrackUI();

    // The window's focus and selection are the session's (its refusals are tested headless).
    EXPECT_EQ (errorOf (song.run ("track.select", R"({"track":"Snare"})")), "<ok>");
    EXPECT_EQ (window().focusedNode, "Snare");
    EXPECT_EQ (window().selectedTrackNames.joinIntoString (","), "Snare");

    EXPECT_EQ (errorOf (song.run ("track.select_all")), "<ok>");
    EXPECT_EQ (window().selectedTrackNames.joinIntoString (","), "Kick,Snare,Vox");
    EXPECT_EQ (window().selectionAnchor, "Kick");
    EXPECT_EQ (window().focusedNode, "Snare") << "the focus stays where it was among the rows";

    window().selectNode ("master");
    EXPECT_EQ (errorOf (song.run ("track.select_all")), "<ok>");
    EXPECT_EQ (window().focusedNode, "Kick");

    // Without a header column there are no rows to select and no arrangement to fold.
    window().trackHeads.reset();
    EXPECT_EQ (errorOf (song.run ("track.select_all")), "no tracks");
    EXPECT_EQ (errorOf (song.run ("track.fold_height", R"({"track":"Kick"})")), "no arrangement");
}

TEST_F (AppTrackCommands, FoldHeightFoldsARowAndAGroupHeadFoldsItsGroup)
{
    song.realize (R"({"buses":{"Drums":["Kick","Snare"]}})");
    window().buildTrackUI();
    ASSERT_NE (window().trackHeads, nullptr);
    EXPECT_EQ (window().trackHeads->orderedIds().joinIntoString (","), "bus:Drums,Kick,Snare,Vox");

    EXPECT_EQ (errorOf (song.run ("track.fold_height", R"({"track":"Vox"})")), "<ok>");
    const auto voxFolded = [this] { return window().trackHeads->isLaneFolded (window().trackHeads->orderedIds().indexOf ("Vox")); };
    EXPECT_TRUE (voxFolded());
    EXPECT_EQ (errorOf (song.run ("track.fold_height", R"({"track":"Vox"})")), "<ok>");
    EXPECT_FALSE (voxFolded());

    window().selectNode ("master");
    EXPECT_EQ (errorOf (song.run ("track.fold_height")), "needs a track");

    EXPECT_EQ (errorOf (song.run ("track.fold_height", R"({"track":"bus:Drums"})")), "<ok>");
    EXPECT_TRUE (window().foldedGroups.contains ("Drums"));
    EXPECT_TRUE (qtest::pumpUntil ([this] { return window().trackHeads->orderedIds().joinIntoString (",") == "bus:Drums,Vox"; }, 2000))
        << window().trackHeads->orderedIds().joinIntoString (",");
    EXPECT_EQ (errorOf (song.run ("track.fold_height", R"({"track":"Kick"})")),
               "track.fold_height: no track head for 'Kick' (a member of a folded group has none: track.fold_toggle opens the group)");
}

TEST_F (AppTrackCommands, AFoldToggleFoldsTheWindowsGroupsIntoTheSavedViewState)
{
    song.realize (R"({"buses":{"Drums":["Kick","Snare"]}})");

    auto fold = [this] (const char* args) { return juce::JSON::toString (song.run ("track.fold_toggle", args), true); };

    // The focused group folds without a name; unfolding all empties the window's folds.
    window().selectNode ("bus:Drums");
    EXPECT_EQ (fold ("{}"), R"({"ok": true, "track": "bus:Drums", "folded": true})");
    EXPECT_EQ (window().foldedGroups.joinIntoString (","), "Drums");
    EXPECT_EQ (juce::JSON::toString (song.run ("track.unfold_all"), true), R"({"ok": true, "unfolded": 1})");
    EXPECT_TRUE (window().foldedGroups.isEmpty());

    // The fold is part of the saved view state.
    EXPECT_EQ (fold (R"({"track":"bus:Drums"})"), R"({"ok": true, "track": "bus:Drums", "folded": true})");
    qtest::pumpFor (50);
    ASSERT_TRUE (window().saveSession());
    const auto saved = juce::parseXML (folderInHome ("Song").getChildFile ("session.tracktionedit"));
    ASSERT_NE (saved, nullptr);
    const auto view = juce::JSON::parse (saved->getStringAttribute (DawComponent::kViewProp.toString()));
    EXPECT_EQ (juce::JSON::toString (view["folded_groups"], true), R"(["Drums"])");
}
