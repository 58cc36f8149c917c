// The scene and deck-transport commands of the Rizu Vuva through the interpreter, on a
// session window of three channels ("Bass", "Keys", "Lead") and four scenes: what needs the
// window's deck (launching, playing and handing back, recording, pads launched by hand). The
// rows' own edits, the loop length and the snapshots' checks are tested headless.
#include "tests/app/AppClipFixture.h"
#include "tests/support/LauncherTestSupport.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"

#include "engine/model/Identifiers.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/StatusLines.h"

namespace launcher_scenes_tests
{
    class AppLauncherScenes : public AppClipFixture
    {
    protected:
        void SetUp() override
        {
            AppClipFixture::SetUp();
            setTrackCount (3);
            track (0).setName ("Bass");
            track (1).setName ("Keys");
            track (2).setName ("Lead");
            scenes().ensureNumberOfScenes (4);
            edit().getUndoManager().clearUndoHistory();
        }

        te::SceneList& scenes()   { return edit().getSceneList(); }

        te::Clip* pad (int t, int scene)   { return launcher_test_support::padOf (track (t), scene); }

        /** A four-beat MIDI clip, named, put into a pad. */
        te::Clip& fill (int t, int scene, const juce::String& name = "pad")
        {
            return launcher_test_support::fillPad (track (t), scene, name);
        }

        bool plays (int t, int scene)   { return launcher_test_support::padPlays (track (t), scene); }

        /** An arrangement MIDI clip over [start, end) seconds. */
        void addMidi (int t, double start, double end, const juce::String& name)
        {
            launcher_test_support::addArrangementMidi (track (t), start, end, name);
        }

        juce::String sceneNames()   { return launcher_test_support::sceneNamesOf (edit()); }

        /** The scenes of the stored snapshot entries, per snapshot: "A:0,2 B:3". */
        juce::String snapshotScenes()   { return launcher_test_support::snapshotScenesOf (edit()); }

        void storeSnapshots (const juce::String& json)   { launcher_test_support::storeSnapshotsIn (edit(), json); }

        static juce::String entry (const char* trackName, int scene)   { return launcher_test_support::snapshotEntry (trackName, scene); }
    };
}

using namespace launcher_scenes_tests;

TEST_F (AppLauncherScenes, RefusalsAnswerTheirTextsAndChangeNothing)
{
    fill (0, 0);
    edit().getUndoManager().clearUndoHistory();
    const auto before = edit().state.toXmlString();

    struct Case { const char* key; const char* args; const char* error; };
    // The window's row and deck commands; the session's refusals are tested headless.
    const Case cases[] = {
        { "scene.to_arrangement", R"({"scene":0,"start_s":-1})", "scene.to_arrangement: start_s is before the start of the timeline" },
        { "scene.to_arrangement", R"({"scene":3})", "no clips in that scene" },
        { "transport.back_to_arrangement", R"({"track":"Nope"})", "no track Nope" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " " + c.args);
        EXPECT_EQ (errorOf (run (c.key, c.args)), c.error);
        EXPECT_EQ (scenes().getNumScenes(), 4);
        EXPECT_FALSE (plays (0, 0));
    }

    EXPECT_FALSE (edit().getUndoManager().canUndo());
}

TEST_F (AppLauncherScenes, LaunchingARowStartsItsPadsAndStopsTheOtherChannels)
{
    fill (0, 1);
    fill (1, 1);
    fill (2, 0);
    edit().getUndoManager().clearUndoHistory();
    expectOk (run ("slot.launch", R"({"track":"Lead","scene":0})"));
    ASSERT_TRUE (plays (2, 0));

    // A standing transport launches at once: the row's pads play, the channel without one stops.
    auto reply = run ("scene.launch", R"({"scene":1})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "launched": 2})");
    EXPECT_TRUE (plays (0, 1));
    EXPECT_TRUE (plays (1, 1));
    EXPECT_FALSE (plays (2, 0));
    EXPECT_TRUE (w->launcherPlayback);
    EXPECT_FALSE (edit().getUndoManager().canUndo()) << "launching is no edit";

    // An empty row while two pads play: they stop and the deck hands playback back.
    reply = run ("scene.launch", R"({"scene":3})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "launched": 0, "stopped": 2})");
    EXPECT_FALSE (plays (0, 1));
    EXPECT_FALSE (w->launcherPlayback);
    EXPECT_EQ (errorOf (run ("scene.launch", R"({"scene":3})")), "no clips in that scene") << "nothing plays now";

    EXPECT_EQ (juce::JSON::toString (run ("transport.stop_clips"), true), R"({"ok": true, "stopped": 0})")
        << "a deck holding pads and playing none";
}

TEST_F (AppLauncherScenes, PlayingTheDeckLeavesAPlayingChannelAndStartsTheSilentOnes)
{
    EXPECT_EQ (errorOf (run ("transport.play_clips")),
               juce::String::fromUTF8 ("no loops loaded \xe2\x80\x94 drop a loop into the deck first"));

    fill (0, 2);
    fill (0, 3);
    fill (1, 1);
    fill (1, 2);
    expectOk (run ("slot.launch", R"({"track":"Bass","scene":3})"));

    auto reply = run ("transport.play_clips");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "playing": 2})");
    EXPECT_TRUE (plays (0, 3)) << "left alone";
    EXPECT_FALSE (plays (0, 2));
    EXPECT_TRUE (plays (1, 1)) << "the first filled pad of a silent channel";
    EXPECT_FALSE (plays (1, 2));

    reply = run ("track.stop_clips", R"({"track":"Keys"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Keys", "clips_stopped": 1})");
    EXPECT_FALSE (plays (1, 1));
    EXPECT_TRUE (plays (0, 3));

    EXPECT_EQ (juce::JSON::toString (run ("transport.stop_clips"), true), R"({"ok": true, "stopped": 1})");
    EXPECT_FALSE (w->launcherPlayback);
}

TEST_F (AppLauncherScenes, BackToArrangementHandsTheDeckBackOrRefusesOneTrackWhileItOwnsPlayback)
{
    fill (0, 0);
    fill (1, 0);
    expectOk (run ("scene.launch", R"({"scene":0})"));
    ASSERT_TRUE (w->launcherPlayback);

    EXPECT_EQ (errorOf (run ("transport.back_to_arrangement", R"({"track":"Bass"})")),
               juce::String::fromUTF8 ("the session owns playback \xe2\x80\x94 transport.back_to_arrangement with no track hands the "
                                       "whole session back, or track.stop_clips stops just this track's clips"));
    EXPECT_TRUE (plays (0, 0));

    auto reply = run ("transport.back_to_arrangement");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "tracks_returned": 3})") << "every channel was in slot mode";
    EXPECT_FALSE (w->launcherPlayback);
    EXPECT_FALSE (plays (0, 0));
    EXPECT_EQ (dawsession::slotModeTrackCount (edit()), 0);

    // Outside the session: one track back to its arrangement; a transport past the end goes to 0.
    track (1).state.setProperty (te::IDs::playSlotClips, true, nullptr);
    addMidi (0, 0.0, 4.0, "Arr");
    auto& transport = edit().getTransport();

    struct Case { double position; double after; };
    for (const auto c : { Case { 4.2, 0.0 }, Case { 4.04, 4.04 }, Case { 2.0, 2.0 } })
    {
        SCOPED_TRACE (c.position);
        transport.setPosition (te::TimePosition::fromSeconds (c.position));
        reply = run ("transport.back_to_arrangement", R"({"track":"Keys"})");
        expectOk (reply);
        EXPECT_NEAR (transport.getPosition().inSeconds(), c.after, 1.0e-6);
    }

    EXPECT_FALSE (track (1).playSlotClips.get());
}

TEST_F (AppLauncherScenes, DeletingARowStopsItsPadsAtOnceAndKeepsTheSnapshotsOnTheirPads)
{
    fill (0, 2);
    fill (1, 3, "keys D");
    scenes().getScene (3)->name = "Outro";
    storeSnapshots ("[{\"name\":\"SNAP A\",\"on\":[" + entry ("Bass", 2) + "]},"
                    "{\"name\":\"SNAP B\",\"on\":[" + entry ("Bass", 2) + "," + entry ("Keys", 3) + "," + entry ("Keys", 0) + "]}]");
    expectOk (run ("slot.launch", R"({"track":"Bass","scene":2})"));
    auto handle = pad (0, 2)->getLaunchHandle();
    ASSERT_TRUE (plays (0, 2));

    auto reply = run ("scene.delete", R"({"scene":2})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "scene": 2})");
    EXPECT_EQ (undoName(), "delete scene");
    EXPECT_EQ (handle->getPlayingStatus(), te::LaunchHandle::PlayState::stopped) << "at once, not on the grid";
    EXPECT_EQ (scenes().getNumScenes(), 3);
    EXPECT_EQ (sceneNames(), "||Outro");
    EXPECT_EQ (pad (1, 2)->getName(), "keys D");
    EXPECT_EQ (snapshotScenes(), "SNAP B:2,0") << "a snapshot of only that row goes; later entries move up";

    edit().getUndoManager().undo();
    EXPECT_EQ (scenes().getNumScenes(), 4);
    EXPECT_EQ (snapshotScenes(), "SNAP A:2 SNAP B:2,3,0");
    EXPECT_NE (pad (0, 2), nullptr);
}

TEST_F (AppLauncherScenes, ARowGoesIntoTheArrangementAtOneStart)
{
    fill (0, 0, "bass");
    fill (2, 0, "lead");
    fill (1, 1, "keys");

    auto reply = run ("scene.to_arrangement", R"({"scene":0,"start_s":2})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "clips": 2, "start_s": 2.0})");
    EXPECT_EQ (undoName(), "scene to arrangement");
    EXPECT_EQ (spans (0), "2.000-4.000");
    EXPECT_EQ (spans (2), "2.000-4.000");
    EXPECT_EQ (spans (1), "");
    EXPECT_EQ (pad (0, 0), nullptr) << "moved out of the pad";
    edit().getUndoManager().undo();
    EXPECT_NE (pad (0, 0), nullptr);
    EXPECT_EQ (spans (0), "");

    // A copy while the deck owns playback lands at the frozen playhead and says so.
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (3.0));
    expectOk (run ("scene.launch", R"({"scene":1})"));
    ASSERT_TRUE (w->launcherPlayback);
    reply = run ("scene.to_arrangement", R"({"scene":0,"copy":true})");
    EXPECT_EQ ((int) reply["clips"], 2);
    EXPECT_DOUBLE_EQ ((double) reply["start_s"], 3.0);
    EXPECT_EQ (undoName(), "copy scene to arrangement");
    EXPECT_TRUE (qtest::StatusLines::showsLine (*w, juce::String::fromUTF8 (
        "scene placed at the playhead \xe2\x80\x94 \xe2\x87\xa4 ARRANGE (or Space) plays the arrangement")));
    EXPECT_EQ (spans (0), "3.000-5.000");
    EXPECT_NE (pad (0, 0), nullptr) << "a copy leaves the pad";
}

TEST_F (AppLauncherScenes, SnapshotsSaveThePlayingPadsUnderUniqueNames)
{
    EXPECT_EQ (errorOf (run ("launcher.snapshot_save")),
               juce::String::fromUTF8 ("no loops are playing \xe2\x80\x94 launch some, then snapshot the combination"));
    EXPECT_EQ (errorOf (run ("launcher.snapshot_save", R"({"scene":4})")), "there is no scene 4 (scenes[] in the snapshot)");
    fill (2, 3);
    track (2).setName ("bus:Group");
    EXPECT_EQ (errorOf (run ("launcher.snapshot_save", R"({"scene":3})")), "scene 3 has no pads to make a key from");
    EXPECT_EQ (edit().state[storedids::launcherSnaps].toString(), "");

    fill (0, 0);
    expectOk (run ("slot.launch", R"({"track":"Bass","scene":0})"));
    auto reply = run ("launcher.snapshot_save", R"({"name":""})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "name": "SNAP A"})");
    EXPECT_EQ (undoName(), "save deck snapshot");
    EXPECT_TRUE (qtest::StatusLines::showsLine (*w, "snapshot saved: SNAP A"));
    EXPECT_EQ (edit().state[storedids::launcherSnaps].toString(),
               R"([{"name": "SNAP A", "on": [{"track": "Bass", "track_id": ")" + track (0).itemID.toString() + R"(", "scene": 0}]}])");
    EXPECT_EQ ((juce::String) run ("launcher.snapshot_save")["name"], "SNAP B");
    EXPECT_EQ ((juce::String) run ("launcher.snapshot_save", R"({"name":" snap a "})")["name"], "snap a 2");

    for (int i = 3; i < 26; ++i)
        expectOk (run ("launcher.snapshot_save"));
    EXPECT_EQ ((juce::String) dawsession::launcherSnapshots (edit())[25]["name"], "SNAP Y") << "SNAP A..Y plus \"snap a 2\"";
    expectOk (run ("launcher.snapshot_save"));
    EXPECT_EQ ((juce::String) run ("launcher.snapshot_save")["name"], "SNAP A2");

    edit().getUndoManager().undo();
    EXPECT_EQ (dawsession::launcherSnapshots (edit()).size(), 27);
    EXPECT_EQ (dawsession::launcherSnapshotIndex (dawsession::launcherSnapshots (edit()), " 1 "), 1);
}

TEST_F (AppLauncherScenes, RecallingASnapshotLaunchesWhatIsLeftAndSaysWhatIsGone)
{
    fill (0, 3);
    fill (1, 3);
    fill (2, 1);
    storeSnapshots (R"([{"name":"X","on":[)" + entry ("Bass", 3) + "," + entry ("Keys", 3) + "]}]");

    EXPECT_EQ (errorOf (run ("launcher.snapshot_recall", R"({"snap":"nope"})")), "no snapshot named nope");

    expectOk (run ("slot.launch", R"({"track":"Lead","scene":1})"));
    auto reply = run ("launcher.snapshot_recall", R"({"snap":"x"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "launched": 2, "stopped": 1, "missing": []})");
    EXPECT_TRUE (plays (0, 3));
    EXPECT_TRUE (plays (1, 3));
    EXPECT_FALSE (plays (2, 1)) << "a channel the snapshot does not name stops";
    expectOk (run ("transport.stop_clips"));

    expectOk (run ("slot.clear", R"({"track":"Bass","scene":3})"));
    reply = run ("launcher.snapshot_recall", R"({"snap":"X"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "launched": 1, "stopped": 0, "missing": [{"track": "Bass", "scene": 3}]})");
    EXPECT_TRUE (qtest::StatusLines::showsLine (*w, "recalled X - 1 pad is gone (Bass scene 3)"));
    expectOk (run ("transport.stop_clips"));

    expectOk (run ("slot.clear", R"({"track":"Keys","scene":3})"));
    expectOk (run ("slot.launch", R"({"track":"Lead","scene":1})"));
    EXPECT_EQ (errorOf (run ("launcher.snapshot_recall", R"({"snap":"X"})")),
               "snapshot \"X\" launches nothing now - every pad it holds has been cleared, or its track is gone (Bass scene 3, Keys "
               "scene 3). Nothing was started or stopped");
    EXPECT_TRUE (plays (2, 1)) << "nothing was stopped";
}
