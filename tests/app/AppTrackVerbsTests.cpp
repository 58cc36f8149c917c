// The lane verbs' window side: a return lane's rename through the window's routing errand, a
// rename carried into the views' state (the device view's folds and banks, the Engineer
// panel's tokens) and the panel's tokens of a renamed or gone track. Deleting, duplicating and
// renaming lanes are tested headless (tests/core/CoreLaneVerbsTests.cpp,
// CoreTrackCopiesTests.cpp).
#include "tests/app/AppTrackVerbsFixture.h"
#include "tests/support/FeedListing.h"

#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawTrackVerbs.h"


namespace
{
    using namespace app_routing;

    class AppTrackVerbs : public AppTrackVerbsTest {};
}

TEST_F (AppTrackVerbs, RenamingAReturnLaneRunsItsRenameCommand)
{
    song.realize (R"({"send_returns":{"returns":[{"id":"2"}],"sends":{}}})");
    record.deleteFile();
    EXPECT_EQ (errorOf (song.run ("track.rename", R"({"track":"return:2","name":"Verb"})")), "<ok>");
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000));

    juce::var params;
    for (const auto& line : qtest::standInReceived (record))
        if (line["method"].toString() == "rename_return")
            params = line["params"];

    // Beside what it asks, the request carries the routing the edit holds.
    ASSERT_TRUE (params["routing"].isObject()) << record.loadFileAsString();
    EXPECT_EQ (juce::JSON::toString (params["routing"]["returns"], true), R"([{"id": "2", "kind": "blank", "pre_fader": false}])");
    params.getDynamicObject()->removeProperty ("routing");
    EXPECT_EQ (juce::JSON::toString (params, true), R"({"return": "2", "new_name": "Verb"})") << record.loadFileAsString();
}

TEST_F (AppTrackVerbs, ARenameCarriesTheLanesStateOutsideTheEditAndADeleteForgetsItsFolds)
{
    auto& w = window();
    auto& um = song.edit().getUndoManager();
    ASSERT_NE (w.deviceView, nullptr);
    ASSERT_NE (w.engineerPanel, nullptr);

    // Deck snapshots name Kick by its id, by its name alone, and by the id of a track gone.
    const auto kickId = song.track ("Kick")->itemID.toString();
    dawsession::writeLauncherSnapshots (song.edit(), juce::JSON::parse (
        R"([{"name": "A", "on": [{"track": "Kick", "track_id": ")" + kickId + R"(", "scene": 0},
                                 {"track": "Snare", "track_id": "", "scene": 1}]},
            {"name": "B", "on": [{"track": "Kick", "scene": 2}, {"track": "Kick", "track_id": "987654", "scene": 3}]}])"));
    w.deckSources = { { "Kick", "/a/kick loop.wav" }, { "Kick In", "/a/stale.wav" }, { "Kicker", "/a/other.wav" } };
    w.captureRuns[{ "Kick", 1 }] = { "Kick", 1, 4.0, 8.0 };
    w.captureRuns[{ "Snare", 0 }] = { "Snare", 0, 0.0, 2.0 };
    w.captureEvents = { { "Kick", 0, 0.0, 4.0 }, { "Vox", 0, 0.0, 4.0 } };
    w.deviceView->foldedDevices = { "Kick|comp#0", "Kicker|eq#0", "Snare|plugin:Verb#1" };
    w.deviceView->bankEnabled = { { "Kick|eq", { true, false } }, { "Snare|eq", { true } } };
    // The tokens name a device and a track this song does not hold: the window's resolver,
    // which drops the tokens of things gone (tested with the panel's actions), stays out of
    // what is checked here, the rename moving each token's target.
    w.engineerPanel->resolveToken = nullptr;
    w.engineerPanel->addToken ("track", "Kick", "Kick", {}, "also work on the track \"Kick\"");
    w.engineerPanel->addToken ("device", "Kick:comp", "comp", {}, {});
    w.engineerPanel->addToken ("track", "Kicker", "Kicker", {}, {});
    um.clearUndoHistory();

    ASSERT_EQ (dawsession::renameTrack (w, "Kick", "Kick In", nullptr), "Kick In");

    const auto snaps = dawsession::launcherSnapshots (song.edit());
    EXPECT_EQ (snaps[0]["on"][0]["track"].toString(), "Kick In");
    EXPECT_EQ (snaps[0]["on"][1]["track"].toString(), "Snare");
    EXPECT_EQ (snaps[1]["on"][0]["track"].toString(), "Kick In");
    EXPECT_EQ (snaps[1]["on"][1]["track"].toString(), "Kick") << "an entry held by a gone track's id stays missing";
    EXPECT_EQ (dawsession::launcherSnapshotEntryTrack (song.edit(), snaps[0]["on"][0]), song.track ("Kick In"));

    const std::map<juce::String, juce::String> sources { { "Kick In", "/a/kick loop.wav" }, { "Kicker", "/a/other.wav" } };
    EXPECT_EQ (w.deckSources, sources);
    ASSERT_EQ (w.captureRuns.size(), 2u);
    ASSERT_EQ (w.captureRuns.count ({ "Kick In", 1 }), 1u);
    EXPECT_EQ (w.captureRuns.at ({ "Kick In", 1 }).track, "Kick In");
    EXPECT_DOUBLE_EQ (w.captureRuns.at ({ "Kick In", 1 }).start, 4.0);
    EXPECT_EQ (w.captureRuns.at ({ "Snare", 0 }).track, "Snare");
    EXPECT_EQ (w.captureEvents[0].track, "Kick In");
    EXPECT_EQ (w.captureEvents[1].track, "Vox");
    EXPECT_EQ (w.deviceView->foldedDevices.joinIntoString (","), "Kick In|comp#0,Kicker|eq#0,Snare|plugin:Verb#1");
    EXPECT_EQ (w.deviceView->bankEnabled.count ("Kick In|eq"), 1u);
    EXPECT_EQ (w.deviceView->bankEnabled.count ("Kick|eq"), 0u);

    juce::StringArray targets;
    for (const auto& token : w.engineerPanel->getTokens())
        targets.add (token.kind + "=" + token.target);
    EXPECT_EQ (targets.joinIntoString (","), "track=Kick In,device=Kick In:comp,track=Kicker");

    // The snapshots' rename is part of the rename's step.
    EXPECT_EQ (um.getUndoDescriptions().joinIntoString ("|"), "rename track");
    um.undo();
    EXPECT_EQ (dawsession::launcherSnapshots (song.edit())[0]["on"][0]["track"].toString(), "Kick");

    // A deleted lane's folds and bank memory go with it; another lane's that merely start
    // with its name stay.
    w.deviceView->foldedDevices = { "Snare|comp#0", "Snare 2|comp#0", "Snare|eq#0", "Vox|comp#1" };
    w.deleteTrack ("Snare", true);
    EXPECT_EQ (w.deviceView->foldedDevices.joinIntoString (","), "Snare 2|comp#0,Vox|comp#1");
    EXPECT_EQ (w.deviceView->bankEnabled.count ("Snare|eq"), 0u);
}

TEST_F (AppTrackVerbs, ChatTokensOfARenamedTrackAreResolvedAgainAndGoneOnesDropped)
{
    EngineerPanel panel;
    panel.addToken ("track", "Kick", "Kick", {}, "also work on the track \"Kick\"");
    panel.addToken ("track", "Kick", "Kick again", {}, {});
    panel.addToken ("track", "Gone", "Gone", {}, {});
    panel.addToken ("selection", "sel", "sel", {}, {});
    ASSERT_EQ (panel.getTokens().size(), 3) << "one token per kind and target";

    panel.resolveToken = [] (const juce::String& kind, const juce::String& target)
    {
        EngineerPanel::TokenResolution answer;
        answer.ok = kind == "track" && target != "Gone";
        answer.label = target;
        answer.hint = "also work on the track \"" + target + "\"";
        answer.colour = juce::Colour (0xff12ab9f);
        return answer;
    };
    panel.retargetTokens ("Kick", "Kick In");

    ASSERT_EQ (panel.getTokens().size(), 2);
    EXPECT_EQ (panel.getTokens()[0].label, "Kick In");
    EXPECT_EQ (panel.getTokens()[0].hint, "also work on the track \"Kick In\"");
    EXPECT_EQ (panel.getTokens()[0].colour, juce::Colour (0xff12ab9f));
    EXPECT_EQ (panel.getTokens()[1].kind, "selection");
    EXPECT_EQ (qtest::feedTexts (panel).joinIntoString ("|"), juce::String::fromUTF8 ("the attached track Gone is gone \xe2\x80\x94 token removed"));
}
