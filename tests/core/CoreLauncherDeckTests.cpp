// The launcher deck as a player on a headless session: a launch handing playback to the deck
// (at once, or when a quantised launch sounds), the session timer's step over it, the loop it
// holds and gives back, and the row and deck commands that launch, stop and hand playback back
// on a session of three channels ("Bass", "Keys", "Lead") and four scenes.
#include "daw/app/StoredIds.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"

#include "engine/model/Identifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/ClipTestTexts.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/LauncherTestSupport.h"

namespace core_launcher_deck_tests_detail
{
    namespace te = tracktion::engine;

    /** A host that keeps where the arrangement's playhead was held (none: it follows again). */
    struct DeckHost : qtest::KeepingHost
    {
        void deckPlayheadHeld (std::optional<double> seconds) override { held.push_back (seconds); }

        std::vector<std::optional<double>> held;
    };

    /** A session whose two channels hold a MIDI pad each in slot 0, with the transport loop on. */
    class CoreLauncherDeck : public qtest::SessionTestWith<DeckHost>
    {
    protected:
        void SetUp() override
        {
            SessionTestWith::SetUp();
            edit().ensureNumberOfAudioTracks (2);

            for (int t = 0; t < 2; ++t)
            {
                track (t).setName ("Audio " + juce::String (t + 1));
                track (t).getClipSlotList().ensureNumberOfSlots (2);
                auto clip = track (t).insertMIDIClip ("pad", edit().tempoSequence.toTime (
                    te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
                ASSERT_TRUE (track (t).getClipSlotList().getClipSlots()[0]->setClip (clip.get()));
            }

            transport().setLoopRange ({ te::TimePosition::fromSeconds (0.0), te::TimePosition::fromSeconds (8.0) });
            transport().looping = true;
            edit().getUndoManager().clearUndoHistory();
        }

        te::AudioTrack& track (int i)       { return *te::getAudioTracks (edit())[i]; }
        te::TransportControl& transport()   { return edit().getTransport(); }
        dawcore::DeckPlay& deck()           { return session->deck(); }

        std::shared_ptr<te::LaunchHandle> padHandle (int t)
        {
            return track (t).getClipSlotList().getClipSlots()[0]->getClip()->getLaunchHandle();
        }

        int tracksInSlotMode()   { return dawsession::slotModeTrackCount (edit()); }

        /** Moves a handle through a block at an edit beat (the play head does not move without a
            device), so that its clip plays from there. */
        void soundFrom (te::LaunchHandle& h, double beat)
        {
            const te::MonotonicBeat m { te::BeatPosition::fromBeats (beat) };
            h.advance ({ { m, te::BeatPosition::fromBeats (beat) },
                         { { te::BeatPosition::fromBeats (beat + 0.25) }, te::BeatPosition::fromBeats (beat + 0.25) } });
        }
    };

    /** The deck's commands on three channels ("Bass", "Keys", "Lead") and four scenes. */
    class CoreLauncherDeckCommands : public qtest::SessionTest
    {
    protected:
        void SetUp() override
        {
            qtest::SessionTest::SetUp();
            edit().ensureNumberOfAudioTracks (3);
            const char* names[] = { "Bass", "Keys", "Lead" };

            for (int i = 0; i < 3; ++i)
                track (i).setName (names[i]);

            scenes().ensureNumberOfScenes (4);
            edit().getUndoManager().clearUndoHistory();
        }

        te::AudioTrack& track (int i)   { return *te::getAudioTracks (edit())[i]; }
        te::SceneList& scenes()         { return edit().getSceneList(); }
        te::Clip* pad (int t, int scene)   { return launcher_test_support::padOf (track (t), scene); }
        bool plays (int t, int scene)      { return launcher_test_support::padPlays (track (t), scene); }

        /** A four-beat MIDI clip, named, put into a pad. */
        te::Clip& fill (int t, int scene, const juce::String& name = "pad")
        {
            return launcher_test_support::fillPad (track (t), scene, name);
        }

        /** An arrangement MIDI clip over [start, end) seconds. */
        void addMidi (int t, double start, double end, const juce::String& name)
        {
            launcher_test_support::addArrangementMidi (track (t), start, end, name);
        }

        juce::String sceneNames()       { return launcher_test_support::sceneNamesOf (edit()); }
        juce::String snapshotScenes()   { return launcher_test_support::snapshotScenesOf (edit()); }
        juce::String undoName()         { return edit().getUndoManager().getUndoDescription(); }
        bool deckPlays()                { return session->deck().playback; }

        void storeSnapshots (const juce::String& json)   { launcher_test_support::storeSnapshotsIn (edit(), json); }
        static juce::String entry (const char* trackName, int scene)   { return launcher_test_support::snapshotEntry (trackName, scene); }

        static juce::String errorOf (const juce::var& reply)   { return qtest::refusalOf (reply); }
        static void expectOk (const juce::var& reply)           { qtest::expectOkReply (reply); }
    };
}

using namespace core_launcher_deck_tests_detail;

TEST_F (CoreLauncherDeck, AQuantisedLaunchWaitsForTheDeckToSoundThenTakesOver)
{
    transport().setPosition (te::TimePosition::fromSeconds (1.5));
    transport().play (false);
    ASSERT_TRUE (transport().isPlaying());

    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, te::MonotonicBeat { te::BeatPosition::fromBeats (8.0) }));
    session->enterDeckPlayback (true);
    EXPECT_TRUE (deck().playback);
    EXPECT_TRUE (deck().pending) << "the arrangement plays until the launch";
    EXPECT_EQ (tracksInSlotMode(), 0);
    EXPECT_FALSE (transport().looping.get()) << "the loop is held";
    EXPECT_DOUBLE_EQ (deck().returnSeconds, 1.5);

    session->tickDeck();
    EXPECT_TRUE (deck().pending) << "still queued";

    // The pad sounds from beat 8: every channel goes to slot mode, the arrangement returns there.
    soundFrom (*padHandle (0), 8.0);
    session->tickDeck();
    EXPECT_FALSE (deck().pending);
    EXPECT_EQ (tracksInSlotMode(), 2);
    EXPECT_DOUBLE_EQ (deck().returnSeconds, 4.0);
    ASSERT_FALSE (host.held.empty());
    ASSERT_TRUE (host.held.back().has_value());
    EXPECT_DOUBLE_EQ (*host.held.back(), 4.0) << "the arrangement's playhead is held there";

    // Leaving: the transport stops back there, slot mode and the loop hold are given back.
    session->exitDeckPlayback();
    EXPECT_FALSE (deck().playback);
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 4.0);
    EXPECT_EQ (tracksInSlotMode(), 0);
    EXPECT_TRUE (transport().looping.get());
    EXPECT_EQ (padHandle (0)->getPlayingStatus(), te::LaunchHandle::PlayState::stopped);
    EXPECT_FALSE (host.held.back().has_value()) << "the arrangement's playhead follows again";

    transport().setPosition (te::TimePosition::fromSeconds (6.0));
    session->exitDeckPlayback();
    EXPECT_DOUBLE_EQ (transport().getPosition().inSeconds(), 6.0) << "a second exit does nothing";
}

TEST_F (CoreLauncherDeck, ALaunchStoppedBeforeItsBarLeavesTheArrangementPlaying)
{
    transport().play (false);
    const te::MonotonicBeat bar { te::BeatPosition::fromBeats (4.0) };
    dawsession::launchSlot (track (1), 0, true, bar);
    session->enterDeckPlayback (true);
    ASSERT_TRUE (deck().pending);

    dawsession::stopSlot (track (1), 0, bar);
    session->tickDeck();
    EXPECT_FALSE (deck().playback);
    EXPECT_FALSE (deck().pending);
    EXPECT_TRUE (transport().looping.get()) << "the loop is given back";
    EXPECT_TRUE (transport().isPlaying());
    EXPECT_EQ (tracksInSlotMode(), 0);
}

TEST_F (CoreLauncherDeck, AnImmediateLaunchSwitchesAtOnceAndTheHoldWaitsForARecording)
{
    session->enterDeckPlayback (false);
    EXPECT_TRUE (deck().playback);
    EXPECT_FALSE (deck().pending);
    EXPECT_EQ (tracksInSlotMode(), 2);

    // A loop switched on meanwhile is held again on the next tick; a new track joins slot mode.
    transport().looping = true;
    edit().ensureNumberOfAudioTracks (3);
    session->tickDeck();
    EXPECT_FALSE (transport().looping.get());
    EXPECT_EQ (tracksInSlotMode(), 3);
}

TEST_F (CoreLauncherDeck, LaunchingAddsNoUndoStepAndTheTimerKeepsTheRedo)
{
    auto& um = edit().getUndoManager();
    um.beginNewTransaction ("rename");
    track (0).setName ("Keys");
    um.beginNewTransaction();

    // The launch as the interpreter makes it: the deck takes over at once.
    ASSERT_TRUE (dawsession::launchSlot (track (0), 0, true, std::nullopt));
    session->enterDeckPlayback (false);
    ASSERT_EQ (tracksInSlotMode(), 2);

    ASSERT_TRUE (um.undo());
    EXPECT_EQ (track (0).getName(), "Audio 1") << "only the rename is undone";
    EXPECT_EQ (tracksInSlotMode(), 2) << "the tracks stay in slot mode";
    EXPECT_FALSE (transport().looping.get()) << "the loop stays held";

    for (int tick = 0; tick < 3; ++tick)
        session->tickDeck();

    ASSERT_TRUE (um.canRedo()) << "the timer's re-assertion keeps the redo";
    ASSERT_TRUE (um.redo());
    EXPECT_EQ (track (0).getName(), "Keys");
    EXPECT_EQ (tracksInSlotMode(), 2);
}

TEST_F (CoreLauncherDeck, AnEditSavedWhileTheDeckHeldTheLoopReopensOnTheArrangement)
{
    session->enterDeckPlayback (false);
    ASSERT_FALSE (transport().looping.get());
    ASSERT_TRUE ((bool) transport().state.getProperty (storedids::deckLoopHeld));

    reopen (true);
    ASSERT_NE (session->edit(), nullptr);
    EXPECT_TRUE (transport().looping.get());
    EXPECT_FALSE (transport().state.hasProperty (storedids::deckLoopHeld));
    EXPECT_EQ (tracksInSlotMode(), 0);
    EXPECT_FALSE (deck().playback);
}

//==============================================================================
TEST_F (CoreLauncherDeckCommands, LaunchingARowStartsItsPadsAndStopsTheOtherChannels)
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
    EXPECT_TRUE (deckPlays());
    EXPECT_FALSE (edit().getUndoManager().canUndo()) << "launching is no edit";

    // An empty row while two pads play: they stop and the deck hands playback back.
    reply = run ("scene.launch", R"({"scene":3})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "launched": 0, "stopped": 2})");
    EXPECT_FALSE (plays (0, 1));
    EXPECT_FALSE (deckPlays());
    EXPECT_EQ (errorOf (run ("scene.launch", R"({"scene":3})")), "no clips in that scene") << "nothing plays now";

    EXPECT_EQ (juce::JSON::toString (run ("transport.stop_clips"), true), R"({"ok": true, "stopped": 0})")
        << "a deck holding pads and playing none";
}

TEST_F (CoreLauncherDeckCommands, PlayingTheDeckLeavesAPlayingChannelAndStartsTheSilentOnes)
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
    EXPECT_FALSE (deckPlays());
}

TEST_F (CoreLauncherDeckCommands, BackToArrangementHandsTheDeckBackOrRefusesOneTrackWhileItOwnsPlayback)
{
    EXPECT_EQ (errorOf (run ("transport.back_to_arrangement", R"({"track":"Nope"})")), "no track Nope");
    fill (0, 0);
    fill (1, 0);
    expectOk (run ("scene.launch", R"({"scene":0})"));
    ASSERT_TRUE (deckPlays());

    EXPECT_EQ (errorOf (run ("transport.back_to_arrangement", R"({"track":"Bass"})")),
               juce::String::fromUTF8 ("the session owns playback \xe2\x80\x94 transport.back_to_arrangement with no track hands the "
                                       "whole session back, or track.stop_clips stops just this track's clips"));
    EXPECT_TRUE (plays (0, 0));

    auto reply = run ("transport.back_to_arrangement");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "tracks_returned": 3})") << "every channel was in slot mode";
    EXPECT_FALSE (deckPlays());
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

TEST_F (CoreLauncherDeckCommands, DeletingARowStopsItsPadsAtOnceAndKeepsTheSnapshotsOnTheirPads)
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

TEST_F (CoreLauncherDeckCommands, SnapshotsSaveThePlayingPadsUnderUniqueNames)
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
    EXPECT_TRUE (host.saw ("snapshot saved: SNAP A")) << host.statusText();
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

TEST_F (CoreLauncherDeckCommands, RecallingASnapshotLaunchesWhatIsLeftAndSaysWhatIsGone)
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
    EXPECT_TRUE (host.saw ("recalled X - 1 pad is gone (Bass scene 3)")) << host.statusText();
    expectOk (run ("transport.stop_clips"));

    expectOk (run ("slot.clear", R"({"track":"Keys","scene":3})"));
    expectOk (run ("slot.launch", R"({"track":"Lead","scene":1})"));
    EXPECT_EQ (errorOf (run ("launcher.snapshot_recall", R"({"snap":"X"})")),
               "snapshot \"X\" launches nothing now - every pad it holds has been cleared, or its track is gone (Bass scene 3, Keys "
               "scene 3). Nothing was started or stopped");
    EXPECT_TRUE (plays (2, 1)) << "nothing was stopped";
}
