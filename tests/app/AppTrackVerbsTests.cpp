// The lane verbs through the interpreter and the window: deleting lanes (alone, the focused
// one, a mixed selection), duplicating them (the window's choice, its chain nodes and live
// strips, the brain's plug-in id maps) and renaming them (what waits for the brain, the
// views' state), read from replies, the window, the undo history and the sound. What the
// verbs do to the edit alone is tested headless (tests/core/CoreTrackCopiesTests.cpp).
#include "tests/app/AppTrackVerbsFixture.h"
#include "tests/support/FeedListing.h"

#include "daw/app/StoredIds.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/KeyFilterPlugin.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackVerbs.h"

#include "engine/model/ParameterControlMappings.h"
#include "engine/model/PluginCache.h"

namespace
{
    using namespace app_routing;

    class AppTrackVerbs : public AppTrackVerbsTest {};
}

TEST_F (AppTrackVerbs, DeletingALaneSendsItsFeedersToTheDefaultOutputAndOneUndoBringsThemBack)
{
    te::DeviceChainPlugin* chain = nullptr;
    dawsession::addBlankAudioTrack (song.edit(), "Lead Vox", &chain);
    window().trackedNodes["Lead Vox"] = chain;
    auto& um = song.edit().getUndoManager();

    for (auto* name : { "Kick", "Snare" })
    {
        song.track (name)->state.setProperty (storedids::outputTarget, "track:Lead Vox", &um);
        song.track (name)->getOutput().setOutputToTrack (song.track ("Lead Vox"));
    }

    um.clearUndoHistory();
    EXPECT_EQ (errorOf (song.run ("track.delete", R"({"track":"Lead Vox"})")), "<ok>");

    EXPECT_EQ (song.track ("Lead Vox"), nullptr);
    EXPECT_TRUE (window().queuedCoedits().contains ("/api/set_stem?stem=Lead%20Vox&excluded=true"))
        << window().queuedCoedits().joinIntoString ("\n");

    for (auto* name : { "Kick", "Snare" })
    {
        EXPECT_FALSE (song.track (name)->state.hasProperty (storedids::outputTarget)) << name;
        EXPECT_EQ (song.destinationOf (name), "master") << name;
    }

    EXPECT_NEAR (masterLevel(), 0.875f, 1.0e-3f) << "the feeders play through the master, not into the gone lane";
    EXPECT_EQ (um.getUndoDescriptions().size(), 1);
    EXPECT_EQ (um.getUndoDescriptions()[0], "delete track");
    ASSERT_TRUE (um.undo());

    for (auto* name : { "Kick", "Snare" })
        EXPECT_EQ (song.track (name)->state.getProperty (storedids::outputTarget).toString(), "track:Lead Vox") << name;
}

TEST_F (AppTrackVerbs, DeletingTheFocusedLaneMovesTheFocusAndKeepsAHeldStemsNameTaken)
{
    for (auto* name : { "Bass", "Keys" })
    {
        te::DeviceChainPlugin* chain = nullptr;
        dawsession::addBlankAudioTrack (song.edit(), name, &chain);
        window().trackedNodes[name] = chain;
    }

    window().selectNode ("Vox");
    EXPECT_EQ (errorOf (song.run ("track.delete", R"({"track":"Vox"})")), "<ok>");
    EXPECT_EQ (laneOrder().joinIntoString (","), "Kick,Snare,Bass,Keys");
    EXPECT_EQ (window().focusedNode, "Bass");

    // Kick holds a clip, so the brain holds its stem: the name stays taken.
    EXPECT_EQ (errorOf (song.run ("track.delete", R"({"track":"Kick"})")), "<ok>");
    EXPECT_TRUE (window().takenOutStems.contains ("Kick"));
    EXPECT_EQ (song.run ("track.add_blank", R"({"name":"Kick"})")["track"].toString(), "Kick 2");
    EXPECT_EQ (errorOf (song.run ("track.add_blank", R"({"name":"  master  "})")),
               "\"  master  \" can't be a track's name: \"master\" and any name with a ':' are reserved");

    // The blank lanes hold no stem, so their names come free again.
    EXPECT_EQ (errorOf (song.run ("track.delete", R"({"track":"Keys"})")), "<ok>");
    EXPECT_FALSE (window().takenOutStems.contains ("Keys"));
}

TEST_F (AppTrackVerbs, ASelectionDeletesItsRegularLanesInOneStepAndLeavesRoutingLanesToTheirCommands)
{
    const struct { std::vector<const char*> selected; const char* from; const char* left; const char* step; const char* status; } cases[] {
        { { "Kick", "return:A", "Snare" }, "Kick", "Vox,return:A", "delete tracks",
          "deleted 2 tracks \xe2\x80\x94 remove return:A on its own" },
        { { "Kick", "return:A" }, "Kick", "Snare,Vox,return:A", "delete track",
          "deleted 1 tracks \xe2\x80\x94 remove return:A on its own" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        song.make (folderInHome (juce::String ("Sel") + juce::String (c.selected.size())), folderInHome ("audio"));
        song.realize (R"({"send_returns":{"returns":[{"id":"A"}],"sends":{}}})");
        auto& undo = song.edit().getUndoManager();
        undo.clearUndoHistory();
        window().selectedTrackNames.clear();
        for (auto* s : c.selected)
            window().selectedTrackNames.add (s);

        window().deleteTracksFrom (c.from);
        EXPECT_TRUE (qtest::pumpUntil ([&] { return window().statusText == juce::String::fromUTF8 (c.status); }, 2000))
            << window().statusText;
        EXPECT_EQ (laneOrder().joinIntoString (","), c.left);
        EXPECT_EQ (undo.getUndoDescriptions().joinIntoString ("|"), c.step);
    }
}

TEST_F (AppTrackVerbs, ADuplicateIsTheWindowsChosenTrackAndASelectionsCopiesKeepTheirLiveStrips)
{
    const auto reply = song.run ("track.duplicate", R"({"track":"Kick"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Kick 2"})");
    EXPECT_EQ (window().statusText, "duplicated Kick -> Kick 2");
    EXPECT_EQ (window().focusedNode, "Kick 2");
    EXPECT_NE (window().trackedNodes.count ("Kick 2"), 0u);

    // The window's selection is what a duplicate without a track copies.
    window().selectedTrackNames = juce::StringArray ("Snare", "Vox");
    const auto batch = song.run ("track.duplicate", R"({"register":false})");
    EXPECT_EQ (juce::JSON::toString (batch["tracks"], true), R"(["Snare 2", "Vox 2"])");
    ASSERT_EQ (batch["copies"].size(), 2);
    EXPECT_EQ (juce::JSON::toString (batch["copies"][1]["strip"], true), juce::JSON::toString (window().liveStripVar ("Vox 2"), true));
}

TEST_F (AppTrackVerbs, ARenameCarriesTheNameIntoRoutingKeysAndWhatWaitsForTheBrain)
{
    auto& um = song.edit().getUndoManager();
    song.track ("Snare")->state.setProperty (storedids::outputTarget, "track:Kick", &um);

    // Vox ducks under Kick.
    auto* voxChain = window().trackedNodes["Vox"];
    ASSERT_NE (voxChain, nullptr);
    auto chain = voxChain->getChainVar().clone();
    if (! chain.isObject())
        chain = juce::var (new juce::DynamicObject());
    auto entries = chain.getProperty ("entries", juce::var (juce::Array<juce::var>()));
    auto* duck = new juce::DynamicObject();
    duck->setProperty ("type", "duck");
    duck->setProperty ("key_stem_id", "Kick");
    entries.append (juce::var (duck));
    chain.getDynamicObject()->setProperty ("entries", entries);
    voxChain->setChain (chain);
    ASSERT_EQ (voxChain->getTriggerStemId(), "Kick");

    {
        const juce::ScopedLock sl (window().registerLock);
        window().registerQueue.add (DawComponent::registerLine ("/x/Kick.wav", "Kick", "", "Kick", false, 0, false, 0.0));
    }

    window().queueCoedit ("/api/set_stem?stem=Kick&muted=true", true);
    window().queueCoedit ("/api/set_stem?stem=Kicker&muted=true", true);
    window().queueCoedit ("/api/copy_stem?source=Kick", true);
    dawsession::carryRenameOutsideEdit (window(), "Kick", "Kick In");
    EXPECT_EQ (window().queuedCoedits().joinIntoString ("|"),
               "/api/set_stem?stem=Kick%20In&muted=true|/api/set_stem?stem=Kicker&muted=true|/api/copy_stem?source=Kick%20In");
    {
        const juce::ScopedLock sl (window().registerLock);
        const auto lines = juce::StringArray::fromLines (window().registerQueue[0]);
        EXPECT_EQ (lines[1], "Kick In");
        EXPECT_EQ (lines[3], "Kick In");
        window().registerQueue.clear();
    }
    dawsession::carryRenameOutsideEdit (window(), "Kick In", "Kick");
    window().takePendingRenames();

    um.clearUndoHistory();
    const auto reply = song.run ("track.rename", R"({"track":"Kick","name":"Kick In"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "name": "Kick In"})");
    EXPECT_NE (song.track ("Kick In"), nullptr);
    EXPECT_EQ (song.track ("Snare")->state.getProperty (storedids::outputTarget).toString(), "track:Kick In");
    EXPECT_EQ (voxChain->getTriggerStemId(), "Kick In");
    EXPECT_NE (window().trackedNodes.count ("Kick In"), 0u);
    EXPECT_EQ (window().trackedNodes.count ("Kick"), 0u);
    EXPECT_EQ (window().statusText, "renamed to Kick In");
    EXPECT_EQ (um.getUndoDescriptions().joinIntoString ("|"), "rename track");

    // The flush errand takes the rename and the renamed co-edits to the brain.
    ASSERT_TRUE (qtest::pumpUntil ([this] { return ! window().runThread.isThreadRunning(); }, 20000));
    const auto heard = record.loadFileAsString();
    EXPECT_TRUE (heard.contains ("Kick%20In&muted=true")) << heard;
    EXPECT_FALSE (heard.contains ("stem=Kick&muted")) << heard;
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

TEST_F (AppTrackVerbs, ACopysPluginIdMapWaitsForItsRegistrationAndFollowsARename)
{
    auto& kick = *song.track ("Kick");
    auto filter = song.edit().getPluginCache().createNewPlugin (te::KeyFilterPlugin::xmlTypeName, {});
    ASSERT_NE (filter, nullptr);
    kick.pluginList.insertPlugin (filter, -1);
    const auto oldId = filter->itemID.toString();

    holdErrands (window());
    ASSERT_EQ (dawsession::duplicateTrackById (window(), "Kick", true, false, nullptr), "Kick 2");
    ASSERT_EQ (window().pendingAfterMaps.count ("Kick 2"), 1u);
    const auto newId = window().pendingAfterMaps["Kick 2"][juce::Identifier (oldId)].toString();
    EXPECT_TRUE (newId.isNotEmpty() && newId != oldId) << newId;

    bool copyHoldsIt = false;
    for (auto* plugin : song.track ("Kick 2")->pluginList)
        copyHoldsIt = copyHoldsIt || plugin->itemID.toString() == newId;
    EXPECT_TRUE (copyHoldsIt) << "the map names the copy's own plug-in";

    // Renamed before its registration went, the copy keeps its map.
    ASSERT_EQ (dawsession::renameTrack (window(), "Kick 2", "Kick Copy", nullptr), "Kick Copy");
    EXPECT_EQ (window().pendingAfterMaps.count ("Kick 2"), 0u);
    EXPECT_EQ (window().pendingAfterMaps["Kick Copy"][juce::Identifier (oldId)].toString(), newId);

    // A batch duplicate hands the map to its caller instead.
    juce::Array<juce::var> batch;
    ASSERT_EQ (dawsession::duplicateTrackById (window(), "Kick", true, true, &batch), "Kick 2");
    EXPECT_EQ (window().pendingAfterMaps.count ("Kick 2"), 0u);
    ASSERT_EQ (batch.size(), 1);
    EXPECT_TRUE (batch[0]["after_map"].hasProperty (juce::Identifier (oldId)));
}
