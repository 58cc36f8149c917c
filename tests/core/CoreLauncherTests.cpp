// The Rizu Vuva's commands on a headless session of three channels ("Bass", "Keys", "Lead")
// and four scenes: the row and deck commands' refusals, launching rows and pads, playing,
// stopping and handing the deck's playback back, the loop length and its shortcuts, the deck
// snapshots (their checks, saves, follow actions, renames and deletes, and recalls that launch
// the pads they name), and adding, duplicating, deleting and renaming rows, building them
// from sections and placing one into the arrangement.
#include "daw/app/StoredIds.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"

#include "engine/model/Identifiers.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/LauncherTestSupport.h"

namespace core_launcher_tests_detail
{
    namespace te = tracktion::engine;

    // Channels and scenes are addressed by zero-based index throughout, while the commands under
    // test take a channel's name and a scene's index. So pad (0, 3) and {"track":"Bass","scene":3}
    // mean the same place.
    class CoreLauncher : public qtest::SessionTest
    {
    protected:
        // Every test starts from the same state: three named channels, four unnamed scenes with
        // empty pads and nothing to undo. Many expectations depend on these counts, such as
        // "scene": 4 for the first added row.
        void SetUp() override
        {
            // The base fixture is set up before edit() is first used.
            qtest::SessionTest::SetUp();
            edit().ensureNumberOfAudioTracks (3);
            const char* names[] = { "Bass", "Keys", "Lead" };

            // Commands find a channel by this name, so the refusal for "Nope" and the entries
            // built by entry() depend on these exact spellings.
            for (int i = 0; i < 3; ++i)
                te::getAudioTracks (edit())[i]->setName (names[i]);

            edit().getSceneList().ensureNumberOfScenes (4);
            // Creating channels and scenes may itself be undoable. Clearing here lets a later
            // canUndo() or undo() speak only for what the test did.
            edit().getUndoManager().clearUndoHistory();
        }

        // The track is looked up by position on each call and the index is not checked, so i must
        // be below the number of audio tracks.
        te::AudioTrack& track (int i)   { return *te::getAudioTracks (edit())[i]; }

        te::SceneList& scenes()   { return edit().getSceneList(); }

        // An empty pad gives nullptr, which the tests use to show that a pad was cleared, moved
        // out or never filled. Assert on it before using the clip.
        te::Clip* pad (int t, int scene)   { return launcher_test_support::padOf (track (t), scene); }

        bool plays (int t, int scene)   { return launcher_test_support::padPlays (track (t), scene); }

        /** A four-beat MIDI clip, named, put into a pad. */
        te::Clip& fill (int t, int scene, const juce::String& name = "pad")
        {
            // Four beats last 2 s at this session's tempo: a pad placed at 2 s later reads
            // "2.000-4.000" in spans().
            return launcher_test_support::fillPad (track (t), scene, name);
        }

        /** An arrangement MIDI clip over [start, end) seconds. */
        void addMidi (int t, double start, double end, const juce::String& name)
        {
            launcher_test_support::addArrangementMidi (track (t), start, end, name);
        }

        // One name per scene, joined with "|", and an unnamed scene contributes nothing between
        // the bars. Four unnamed scenes read "|||" and a fifth adds one more bar, so the string
        // checks the row count as well as the names.
        juce::String sceneNames()   { return launcher_test_support::sceneNamesOf (edit()); }

        /** The track's clips as "start-end" with three decimals, in list order. */
        juce::String spans (int t)
        {
            // A track without arrangement clips gives an empty string. Rounding to three decimals
            // keeps tiny errors from beat-to-second conversion out of the string comparisons.
            juce::StringArray out;

            for (auto* c : track (t).getClips())
                out.add (juce::String (c->getPosition().getStart().inSeconds(), 3) + "-"
                         + juce::String (c->getPosition().getEnd().inSeconds(), 3));

            return out.joinIntoString (" ");
        }

        // Names the step that the next undo() would take back, so it must be read before anything
        // else is edited.
        juce::String undoName()   { return edit().getUndoManager().getUndoDescription(); }

        /** The scenes of the stored snapshot entries, per snapshot: "A:0,2 B:3". */
        juce::String snapshotScenes()   { return launcher_test_support::snapshotScenesOf (edit()); }

        // Plants snapshots directly instead of through launcher.snapshot_save, so a test can hold
        // entries for pads that are empty or not playing.
        void storeSnapshots (const juce::String& json)   { launcher_test_support::storeSnapshotsIn (edit(), json); }

        // Returns a piece of JSON text for one pad, to be spliced between the brackets of a
        // snapshot's "on" array; several entries need a comma between them.
        static juce::String entry (const char* trackName, int scene)   { return launcher_test_support::snapshotEntry (trackName, scene); }

        // Checks the refusal and returns its text in one go. A reply with no "ok" at all also
        // counts as refused, since a missing property converts to false; comparing the returned
        // text is what tells the two apart.
        juce::String errorOf (const juce::var& reply)
        {
            EXPECT_FALSE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
            return reply["error"].toString();
        }

        // A failure here is recorded with the whole reply printed, but the test goes on, so later
        // expectations may fail as a consequence.
        void expectOk (const juce::var& reply)   { EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true); }
    };
}

using namespace core_launcher_tests_detail;

// The one filled pad proves that a refused launch starts nothing, and the cleared history proves
// that no refusal leaves an undo step behind.
TEST_F (CoreLauncher, RefusalsAnswerTheirTextsAndChangeNothing)
{
    fill (0, 0);
    edit().getUndoManager().clearUndoHistory();
    const auto before = edit().state.toXmlString();

    // A scene index is checked in two stages. 600, -1 or none at all falls outside 0..511 and gets
    // the "needs" text; 9 is within that range but past the four existing rows, so it gets "out of
    // range". Scene 3 exists and is refused only because it holds no clips.
    struct Case { const char* key; const char* args; const char* error; };
    // The session's row and deck commands (scene.to_arrangement's refusals have their own test).
    const Case cases[] = {
        { "scene.launch", R"({"scene":600})", "scene.launch needs a scene index in 0..511" },
        { "transport.back_to_arrangement", R"({"track":"Nope"})", "no track Nope" },
        { "scene.launch", R"({})", "scene.launch needs a scene index in 0..511" },
        { "scene.duplicate", R"({"scene":-1})", "scene.duplicate needs a scene index in 0..511" },
        { "scene.duplicate", R"({"scene":9})", "scene index out of range" },
        { "scene.delete", R"({"scene":9})", "scene index out of range" },
        { "scene.rename", R"({"scene":0})", "scene.rename needs a name" },
        { "scene.rename", R"({"scene":9,"name":"X"})", "scene index out of range" },
        { "scene.launch", R"({"scene":3})", "no clips in that scene" },
        { "scene.from_sections", R"({})", "no arrangement sections (add some with section.add)" },
        { "track.stop_clips", R"({"track":"Nope"})", "no track Nope" },
    };

    for (const auto& c : cases)
    {
        // The cases share the same expectations, so the trace is what tells which command and
        // arguments failed.
        SCOPED_TRACE (juce::String (c.key) + " " + c.args);
        EXPECT_EQ (errorOf (run (c.key, c.args)), c.error);
        EXPECT_EQ (scenes().getNumScenes(), 4);
        EXPECT_FALSE (plays (0, 0));
    }

    // One check after the loop covers every case, because a step left by any of them would still
    // be in the history.
    EXPECT_FALSE (edit().getUndoManager().canUndo());
}


// Two filled pads are set up so that the reply's "clips" has a count to report.
TEST_F (CoreLauncher, LoopLengthsTakeOnlyTheGridsValues)
{
    fill (0, 0);
    fill (1, 0);
    edit().getUndoManager().clearUndoHistory();
    // A value off the list, a negative one and a missing one share this single text, so it is
    // written once.
    const juce::String needs = "launcher.set_loop_length needs bars: 0 (free) / 0.5 / 1 / 2 / 4 / 8";
    EXPECT_EQ (refused ("launcher.set_loop_length", R"({"bars":3})"), needs);
    EXPECT_EQ (refused ("launcher.set_loop_length", R"({"bars":-1})"), needs);
    EXPECT_EQ (refused ("launcher.set_loop_length"), needs);
    EXPECT_FALSE (edit().getUndoManager().canUndo());

    struct Case { const char* bars; const char* status; };
    const Case cases[] = {
        { "0.5", "loop length: 1/2 bar" },
        { "0", "loop length: free (full clip)" },
        { "1", "loop length: 1 bar" },
        { "4", "loop length: 4 bars" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bars);
        // The number is pasted into the JSON as text, so "0.5" reaches the command as a fraction
        // and "4" as a whole number.
        auto reply = ok ("launcher.set_loop_length", juce::String (R"({"bars":)") + c.bars + "}");
        EXPECT_TRUE (host.saw (c.status)) << host.statusText();
        const double bars = juce::String (c.bars).getDoubleValue();
        EXPECT_DOUBLE_EQ ((double) reply["bars"], bars);
        EXPECT_EQ ((int) reply["clips"], 2);
        // The length is kept on the edit's own state as well as reported in the reply, so both are
        // compared with the requested value.
        EXPECT_DOUBLE_EQ ((double) edit().state[storedids::launcherLoopBars], bars);
        EXPECT_EQ (undoName(), "launcher loop length");
    }

    // The loop above ended on 4 bars, so half a bar is set again before looking at its stored
    // text. A numeric comparison would not notice a change in how the value is written.
    ok ("launcher.set_loop_length", R"({"bars":0.5})");
    EXPECT_EQ (edit().state[storedids::launcherLoopBars].toString(), "0.5") << "as the edit file stores it";

    // The shortcut is compared with the plain command carrying the same value: both must report
    // the same clip count.
    const auto viaLength = run ("launcher.set_loop_length", R"({"bars":0})");
    const auto viaShortcut = run ("launcher.loop_free");
    EXPECT_EQ ((int) viaShortcut["bars"], 0);
    EXPECT_EQ (viaShortcut["clips"], viaLength["clips"]);
}

TEST_F (CoreLauncher, EveryLoopShortcutSetsItsBarsThroughTheLoopLength)
{
    fill (0, 0);
    struct Case { const char* key; double bars; };
    // Neighbouring cases have different lengths, so a shortcut that did nothing would leave the
    // previous value behind and fail. Half a bar has no entry here; it is covered through
    // launcher.set_loop_length.
    const Case cases[] = { { "launcher.loop_8_bars", 8.0 }, { "launcher.loop_4_bars", 4.0 }, { "launcher.loop_2_bars", 2.0 },
                           { "launcher.loop_1_bar", 1.0 }, { "launcher.loop_free", 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        const auto reply = ok (c.key);
        EXPECT_DOUBLE_EQ ((double) reply["bars"], c.bars);
        EXPECT_DOUBLE_EQ ((double) edit().state[storedids::launcherLoopBars], c.bars);
        EXPECT_EQ (undoName(), "launcher loop length");
    }
}

// No pad is filled here: following, renaming and deleting work on the stored entries alone,
// whether or not the pads they name hold clips.
TEST_F (CoreLauncher, SnapshotFollowRenameAndDeleteCheckTheirArguments)
{
    storeSnapshots (R"([{"name":"SNAP A","on":[)" + entry ("Bass", 0) + R"(]},{"name":"SNAP B","on":[)" + entry ("Keys", 0) + "]}]");
    // The same list ends two different refusals, one for a missing action and one for an unknown
    // action.
    const auto actions = juce::String ("next, previous, first, last, any, other, again, stop, none");

    struct Case { const char* key; const char* args; juce::String error; };
    // A missing argument is reported before any lookup, with a "needs" text, while an unknown
    // snapshot gets "no snapshot". A name of two spaces counts as missing because it is trimmed
    // first; a scene name, by contrast, may be empty.
    const Case cases[] = {
        { "launcher.snapshot_follow", R"({"action":"next"})", "launcher.snapshot_follow needs snap: the key's name or index" },
        { "launcher.snapshot_follow", R"({"snap":"SNAP A"})", "launcher.snapshot_follow needs action: " + actions },
        { "launcher.snapshot_follow", R"({"snap":"SNAP A","action":"sideways"})", "action is one of " + actions },
        { "launcher.snapshot_follow", R"({"snap":"Z","action":"next"})", "no snapshot named Z" },
        { "launcher.snapshot_rename", R"({"name":"Y"})", "launcher.snapshot_rename needs snap (a name or index)" },
        { "launcher.snapshot_rename", R"({"snap":"SNAP A","name":"  "})", "launcher.snapshot_rename needs a name" },
        { "launcher.snapshot_rename", R"({"snap":"Z","name":"Y"})", "no snapshot Z" },
        { "launcher.snapshot_delete", R"({})", "launcher.snapshot_delete needs snap (a name or index)" },
        { "launcher.snapshot_delete", R"({"snap":"Z"})", "no snapshot Z" },
    };

    // The stored text is compared whole, so even a refusal that merely rewrote the list in another
    // form would show up.
    const auto before = edit().state[storedids::launcherSnaps].toString();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " " + c.args);
        EXPECT_EQ (errorOf (run (c.key, c.args)), c.error);
        EXPECT_EQ (edit().state[storedids::launcherSnaps].toString(), before);
    }

    // 300 bars is refused although the snapshot and the action are valid, so this exercises the
    // limit on after_bars alone.
    EXPECT_FALSE ((bool) run ("launcher.snapshot_follow", R"({"snap":"SNAP A","action":"next","after_bars":300})")["ok"]);

    // The action is matched without regard to case and stored in lower case. With no after_bars
    // given, 8 is filled in.
    auto reply = run ("launcher.snapshot_follow", R"({"snap":"SNAP A","action":"Next"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "snap": "SNAP A", "follow": {"action": "next", "after_bars": 8}})");
    EXPECT_EQ (undoName(), "snapshot follow action");
    EXPECT_TRUE (edit().state[storedids::launcherSnaps].toString().contains (R"("follow": {"action": "next", "after_bars": 8})"));
    // "none" removes the follow property altogether instead of storing it as an action, and the
    // after_bars sent with it is dropped. That is why the stored text no longer contains "follow"
    // anywhere.
    reply = run ("launcher.snapshot_follow", R"({"snap":"SNAP A","action":"NONE","after_bars":4})");
    EXPECT_TRUE (reply["follow"].isVoid());
    EXPECT_FALSE (edit().state[storedids::launcherSnaps].toString().contains ("follow"));

    // "1" matches no name and is taken as an index, so it picks SNAP B. The new name is trimmed to
    // "snap a", which clashes with SNAP A when case is ignored, so it gets the suffix " 2".
    reply = run ("launcher.snapshot_rename", R"({"snap":"1","name":" snap a "})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "name": "snap a 2"})");
    EXPECT_EQ (undoName(), "rename deck snapshot");
    // The snapshot being renamed is left out of the clash check; otherwise changing only the case
    // would turn "snap A" into "snap A 2".
    reply = run ("launcher.snapshot_rename", R"({"snap":"SNAP A","name":"snap A"})");
    EXPECT_EQ ((juce::String) reply["name"], "snap A") << "its own name in another case is kept";

    expectOk (run ("launcher.snapshot_delete", R"({"snap":"snap a 2"})"));
    EXPECT_EQ (undoName(), "delete deck snapshot");
    // Only the renamed first snapshot remains, still with its entry for scene 0.
    EXPECT_EQ (snapshotScenes(), "snap A:0");
}

TEST_F (CoreLauncher, ARecallLaunchesThePadsItNamesAndArmsItsFollowInTheSession)
{
    // Records each deck launch the session reports, so the test can check both how it was started
    // and how often.
    struct DeckHost : qtest::KeepingHost
    {
        void deckLaunched (bool quantised, bool fromStopped) override
        {
            // For example, quantised = false with fromStopped = true is recorded as "at once from
            // stopped".
            launches.add (juce::String (quantised ? "quantised" : "at once") + (fromStopped ? " from stopped" : ""));
        }

        juce::StringArray launches;
    };

    // Declared before the session opened with it, so it is destroyed after that session.
    DeckHost deck;
    // A separate session in its own folder, opened with the recording host. Everything below goes
    // through other and e; the fixture's own edit() is not involved.
    auto other = dawcore::Session::open (*engine, home().getChildFile ("Deck"), deck);
    ASSERT_NE (other, nullptr);
    auto& e = *other->edit();
    e.ensureNumberOfAudioTracks (2);
    te::getAudioTracks (e)[0]->setName ("Bass");
    te::getAudioTracks (e)[1]->setName ("Keys");
    e.getSceneList().ensureNumberOfScenes (4);

    for (auto* t : te::getAudioTracks (e))
    {
        auto clip = t->insertMIDIClip ("pad", e.tempoSequence.toTime (te::BeatRange (te::BeatPosition(), te::BeatDuration::fromBeats (4.0))));
        // A pad that failed to take its clip would make the recall report it as missing, so the
        // test stops here instead.
        ASSERT_TRUE (t->getClipSlotList().getSlot (2)->setClip (clip.get()));
    }

    // The follow action is written along with the pads, so the recall below has something to arm
    // without a snapshot_follow command first.
    dawsession::writeLauncherSnapshots (e, juce::JSON::parse (R"([{"name":"X","on":[)" + entry ("Bass", 2) + "," + entry ("Keys", 2)
                                                              + R"(],"follow":{"action":"next","after_bars":4}}])"));

    // Lower-case "x" finds the snapshot stored as "X".
    const auto reply = other->run ("launcher.snapshot_recall", juce::JSON::parse (R"({"snap":"x"})"));
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "launched": 2, "stopped": 0, "missing": []})");
    // Joining with " | " also proves the count: two pads are launched, but the host is told once.
    // A call per pad would show up as a second entry.
    EXPECT_EQ (deck.launches.joinIntoString (" | "), "at once from stopped") << "the host starts the deck's playback";

    for (auto* t : te::getAudioTracks (e))
    {
        auto* handle = t->getClipSlotList().getSlot (2)->getClip()->getLaunchHandle().get();
        ASSERT_NE (handle, nullptr);
        // Either state is accepted because a launch is first queued on the handle and becomes
        // playing only when the engine advances it.
        EXPECT_TRUE (handle->getPlayingStatus() == te::LaunchHandle::PlayState::playing
                     || handle->getQueuedStatus() == te::LaunchHandle::QueueState::playQueued) << t->getName();
    }

    // Held by reference, so the checks after the snapshot_follow command below see the session's
    // current state without fetching it again.
    const auto& follow = other->deckFollow();
    EXPECT_TRUE (follow.armed);
    EXPECT_EQ (follow.name, "X") << "armed under the stored name";

    // Taking the follow away disarms it.
    EXPECT_TRUE ((bool) other->run ("launcher.snapshot_follow", juce::JSON::parse (R"({"snap":"X","action":"none"})"))["ok"]);
    EXPECT_FALSE (follow.armed);
    EXPECT_TRUE (follow.name.isEmpty());
}

TEST_F (CoreLauncher, AddingScenesStopsAtTheDecksLimit)
{
    auto reply = run ("scene.add", R"({"name":"Chorus"})");
    // The existing rows are 0 to 3, so the new one is appended at index 4.
    EXPECT_EQ ((int) reply["scene"], 4);
    EXPECT_EQ (scenes().getScene (4)->name.get(), "Chorus");
    EXPECT_EQ (undoName(), "add scene");
    EXPECT_EQ (track (0).getClipSlotList().getNumSlots(), 5) << "every channel gets the row's pad";
    // A single undo takes back the row together with its name.
    edit().getUndoManager().undo();
    EXPECT_EQ (scenes().getNumScenes(), 4);

    // 511 rows leave room for exactly one more, which gets index 511, the last in 0..511.
    scenes().ensureNumberOfScenes (511);
    reply = run ("scene.add");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "scene": 511})");
    EXPECT_EQ (scenes().getScene (511)->name.get(), "") << "no name given: the engine's default";
    EXPECT_EQ (errorOf (run ("scene.add")), "scene.add: the Rizu Vuva holds 512 scenes at most - delete one first (scene.delete)");
    // Duplicating also adds a row, so it meets the same limit, even though the source row is
    // valid.
    EXPECT_EQ (errorOf (run ("scene.duplicate", R"({"scene":0})")),
               "scene.duplicate: the Rizu Vuva holds 512 scenes at most - delete one first (scene.delete)");
    // Neither refused command added a row.
    EXPECT_EQ (scenes().getNumScenes(), 512);
}

TEST_F (CoreLauncher, DuplicatingARowCopiesItsPadsNamesTheCopyAndMovesTheLaterRowsDown)
{
    // Row 0 has a filled pad, an empty one and a bus pad, so one duplicate shows all three cases.
    // Row 1 is filled to show where later rows end up.
    auto& source = fill (0, 0, "bass A");
    fill (2, 0, "bus pad");
    // The "bus:" prefix in the name is what makes the third channel count as a bus;
    // scene.from_sections and snapshot_save leave such channels out, while duplicating does not.
    track (2).setName ("bus:Group");
    fill (0, 1, "bass B");
    scenes().getScene (0)->name = "Intro";
    // The entries cover the duplicated row itself (0), the row right after it (1) and the last row
    // (3), since only rows after the source may be renumbered.
    storeSnapshots ("[{\"name\":\"SNAP A\",\"on\":[" + entry ("Bass", 0) + "," + entry ("Bass", 1) + "]},"
                    "{\"name\":\"SNAP B\",\"on\":[" + entry ("Bass", 3) + "]}]");
    const auto snapsBefore = edit().state[storedids::launcherSnaps].toString();

    auto reply = run ("scene.duplicate", R"({"scene":0})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "scene": 1})");
    EXPECT_EQ (undoName(), "duplicate scene");
    // The copy goes in directly below its source, so four rows become five and the names shift by
    // one from index 1 on.
    EXPECT_EQ (sceneNames(), "Intro|Intro copy|||");
    ASSERT_NE (pad (0, 1), nullptr);
    EXPECT_EQ (pad (0, 1)->getName(), "bass A");
    EXPECT_NE (pad (0, 1)->itemID, source.itemID) << "a copy, not the clip itself";
    EXPECT_EQ (pad (1, 1), nullptr) << "an empty source pad leaves the copy's pad empty";
    ASSERT_NE (pad (2, 1), nullptr) << "a bus's pad is copied too";
    EXPECT_EQ (pad (0, 2)->getName(), "bass B") << "the later rows moved down";
    // The copy takes index 1, so each stored scene from 1 up grows by one: 0,1 becomes 0,2 and 3
    // becomes 4. Without this the snapshots would point at the wrong pads.
    EXPECT_EQ (snapshotScenes(), "SNAP A:0,2 SNAP B:4");

    // Rows, pads and snapshots must come back in one undo; if the renumbering were a separate
    // step, the snapshots and rows would disagree after it.
    edit().getUndoManager().undo();
    EXPECT_EQ (sceneNames(), "Intro|||");
    EXPECT_EQ (pad (0, 1)->getName(), "bass B");
    EXPECT_EQ (edit().state[storedids::launcherSnaps].toString(), snapsBefore);

    // The last row's copy is appended; an unnamed row's copy keeps the default name.
    reply = run ("scene.duplicate", R"({"scene":3})");
    EXPECT_EQ ((int) reply["scene"], 4);
    EXPECT_EQ (sceneNames(), "Intro||||");
    EXPECT_EQ (snapshotScenes(), "SNAP A:0,1 SNAP B:3") << "nothing after the copy: unchanged";
}

TEST_F (CoreLauncher, RenamingARowStoresTheTrimmedName)
{
    // The reply carries the trimmed name, not the text that was sent.
    auto reply = run ("scene.rename", R"({"scene":1,"name":"  Verse  "})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "scene": 1, "name": "Verse"})");
    EXPECT_EQ (sceneNames(), "|Verse||");
    EXPECT_EQ (undoName(), "rename scene");
    expectOk (run ("scene.rename", R"({"scene":1,"name":""})"));
    EXPECT_EQ (sceneNames(), "|||") << "an empty name is stored as empty";
    // Each rename is its own undo step, so this returns to "Verse" and not to the unnamed row.
    edit().getUndoManager().undo();
    EXPECT_EQ (sceneNames(), "|Verse||");
}

// The clips are laid out so that each rule decides one pad: the largest overlap, a tie, too short
// an overlap, and a bus.
TEST_F (CoreLauncher, SectionsBecomeScenesWithTheClipsOverlappingThemMost)
{
    expectOk (run ("section.add", R"({"name":"Verse","start_s":4,"end_s":12})"));
    expectOk (run ("section.add", R"({"start_s":12,"end_s":16})"));
    addMidi (0, 1.0, 7.0, "first");     // 3 s inside the verse
    addMidi (0, 9.0, 15.0, "second");   // 3 s inside the verse, 3 s inside the second section
    addMidi (1, 11.95, 12.0, "edge");   // exactly 0.05 s inside the verse
    // This clip covers both sections completely and would win both pads on its channel; only the
    // "bus:" name given below keeps it out.
    addMidi (2, 0.0, 20.0, "group");
    track (2).setName ("bus:Group");
    // The sections were added before this point, so the undo further down removes the new scenes
    // but keeps the sections.
    edit().getUndoManager().clearUndoHistory();

    auto reply = run ("scene.from_sections");
    // Two sections give two scenes, and only the first channel fills a pad in each of them.
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "scenes": 2, "slots_filled": 2})");
    EXPECT_EQ (undoName(), "scenes from sections");
    // The new rows follow the four existing ones, so Verse is row 4 and the unnamed section is row
    // 5.
    EXPECT_EQ (sceneNames(), "||||Verse|") << "an unnamed section leaves the default name";

    auto* verse = pad (0, 4);
    ASSERT_NE (verse, nullptr);
    // Against the section from 4 to 12 s, "first" overlaps from 4 to 7 and "second" from 9 to 12,
    // 3 s each.
    EXPECT_EQ (verse->getName(), "first") << "equal overlaps: the earlier clip";
    EXPECT_NEAR (verse->getPosition().getLength().inSeconds(), 3.0, 1.0e-6) << "trimmed to the section";
    // The clip starts at 1 s and the section at 4 s, so the pad begins 3 s into the content.
    // Trimming without this offset would play the wrong part.
    EXPECT_NEAR (verse->getPosition().getOffset().inSeconds(), 3.0, 1.0e-6) << "its content stays in place";
    ASSERT_NE (pad (0, 5), nullptr);
    // In the section from 12 to 16 s only "second" is present, from 12 to 15 s, so one arrangement
    // clip can be a candidate for more than one scene.
    EXPECT_EQ (pad (0, 5)->getName(), "second");
    EXPECT_EQ (pad (1, 4), nullptr) << "0.05 s is not enough";
    EXPECT_EQ (pad (2, 4), nullptr) << "a bus takes no pad from sections";
    EXPECT_EQ (spans (0), "1.000-7.000 9.000-15.000") << "the arrangement keeps its clips";

    edit().getUndoManager().undo();
    EXPECT_EQ (scenes().getNumScenes(), 4);

    // No room for every section.
    for (int i = 0; i < 38; ++i)
        expectOk (run ("section.add", R"({"start_s":)" + juce::String (20 + i) + R"(,"end_s":)" + juce::String (21 + i) + "}"));
    // With the two earlier sections there are now 40, while 512 - 480 leaves room for 32.
    scenes().ensureNumberOfScenes (480);
    EXPECT_EQ (errorOf (run ("scene.from_sections")),
               "scene.from_sections: 40 sections need 40 new scenes and the Rizu Vuva has room for 32 (it holds 512 at most) - "
               "delete scenes first");
    // It is all or nothing: the 32 rows that would have fitted are not added either.
    EXPECT_EQ (scenes().getNumScenes(), 480);
}

//==============================================================================
TEST_F (CoreLauncher, LaunchingARowStartsItsPadsAndStopsTheOtherChannels)
{
    // Row 1 fills Bass and Keys only, so launching it leaves Lead as the channel without a pad.
    fill (0, 1);
    fill (1, 1);
    fill (2, 0);
    edit().getUndoManager().clearUndoHistory();
    // Lead has to be playing first, otherwise its silence after the row launch would prove
    // nothing.
    expectOk (run ("slot.launch", R"({"track":"Lead","scene":0})"));
    ASSERT_TRUE (plays (2, 0));

    // A standing transport launches at once: the row's pads play, the channel without one stops.
    auto reply = run ("scene.launch", R"({"scene":1})");
    // The reply counts only the pads launched. That Lead stopped is not reported here and has to
    // be read from its pad.
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "launched": 2})");
    EXPECT_TRUE (plays (0, 1));
    EXPECT_TRUE (plays (1, 1));
    EXPECT_FALSE (plays (2, 0));
    EXPECT_TRUE (session->deck().playback);
    EXPECT_FALSE (edit().getUndoManager().canUndo()) << "launching is no edit";

    // An empty row while two pads play: they stop and the deck hands playback back.
    reply = run ("scene.launch", R"({"scene":3})");
    // Launching an empty row works as a stop while something plays, and only then does the reply
    // carry "stopped".
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "launched": 0, "stopped": 2})");
    EXPECT_FALSE (plays (0, 1));
    EXPECT_FALSE (session->deck().playback);
    // The same command as above is now refused: with nothing playing, an empty row has nothing to
    // launch and nothing to stop.
    EXPECT_EQ (errorOf (run ("scene.launch", R"({"scene":3})")), "no clips in that scene") << "nothing plays now";

    // Having pads but none playing is a success with a count of 0, not a refusal.
    EXPECT_EQ (juce::JSON::toString (run ("transport.stop_clips"), true), R"({"ok": true, "stopped": 0})")
        << "a deck holding pads and playing none";
}

TEST_F (CoreLauncher, PlayingTheDeckLeavesAPlayingChannelAndStartsTheSilentOnes)
{
    // The bytes \xe2\x80\x94 are a dash in UTF-8, so the expected text has to go through fromUTF8;
    // a plain char literal given to juce::String is meant for ASCII only.
    EXPECT_EQ (errorOf (run ("transport.play_clips")),
               juce::String::fromUTF8 ("no loops loaded \xe2\x80\x94 drop a loop into the deck first"));

    // Both channels have two filled pads. On Bass the later one is launched, so replacing it with
    // the first filled pad would be noticed.
    fill (0, 2);
    fill (0, 3);
    fill (1, 1);
    fill (1, 2);
    expectOk (run ("slot.launch", R"({"track":"Bass","scene":3})"));

    auto reply = run ("transport.play_clips");
    // The count includes Bass, which was already playing, as well as Keys, which was just started.
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "playing": 2})");
    EXPECT_TRUE (plays (0, 3)) << "left alone";
    EXPECT_FALSE (plays (0, 2));
    EXPECT_TRUE (plays (1, 1)) << "the first filled pad of a silent channel";
    EXPECT_FALSE (plays (1, 2));

    reply = run ("track.stop_clips", R"({"track":"Keys"})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "track": "Keys", "clips_stopped": 1})");
    EXPECT_FALSE (plays (1, 1));
    EXPECT_TRUE (plays (0, 3));

    // Only Bass is still playing after Keys was stopped on its own, so the count is 1.
    EXPECT_EQ (juce::JSON::toString (run ("transport.stop_clips"), true), R"({"ok": true, "stopped": 1})");
    EXPECT_FALSE (session->deck().playback);
}

TEST_F (CoreLauncher, BackToArrangementHandsTheDeckBackOrRefusesOneTrackWhileItOwnsPlayback)
{
    fill (0, 0);
    fill (1, 0);
    expectOk (run ("scene.launch", R"({"scene":0})"));
    ASSERT_TRUE (session->deck().playback);

    // The refusal applies while the deck owns playback; the same one-track form succeeds further
    // down, once playback has been handed back.
    EXPECT_EQ (errorOf (run ("transport.back_to_arrangement", R"({"track":"Bass"})")),
               juce::String::fromUTF8 ("the session owns playback \xe2\x80\x94 transport.back_to_arrangement with no track hands the "
                                       "whole session back, or track.stop_clips stops just this track's clips"));
    EXPECT_TRUE (plays (0, 0));

    auto reply = run ("transport.back_to_arrangement");
    // Lead has no pad in the launched row and is still counted, because launching put it into slot
    // mode too.
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "tracks_returned": 3})") << "every channel was in slot mode";
    EXPECT_FALSE (session->deck().playback);
    EXPECT_FALSE (plays (0, 0));
    EXPECT_EQ (dawsession::slotModeTrackCount (edit()), 0);

    // Outside the session: one track back to its arrangement; a transport past the end goes to 0.
    track (1).state.setProperty (te::IDs::playSlotClips, true, nullptr);
    // This clip makes the arrangement end at 4 s, the point the positions below are measured
    // against.
    addMidi (0, 0.0, 4.0, "Arr");
    auto& transport = edit().getTransport();

    struct Case { double position; double after; };
    // 4.2 s is past the end and goes to 0. 4.04 s is also past it, but by so little that the
    // position is kept, and 2 s lies inside the arrangement.
    for (const auto c : { Case { 4.2, 0.0 }, Case { 4.04, 4.04 }, Case { 2.0, 2.0 } })
    {
        SCOPED_TRACE (c.position);
        transport.setPosition (te::TimePosition::fromSeconds (c.position));
        // Only the first pass finds Keys in slot mode. The later ones show that returning a track
        // already on its arrangement still succeeds and still checks the position.
        reply = run ("transport.back_to_arrangement", R"({"track":"Keys"})");
        expectOk (reply);
        EXPECT_NEAR (transport.getPosition().inSeconds(), c.after, 1.0e-6);
    }

    EXPECT_FALSE (track (1).playSlotClips.get());
}

TEST_F (CoreLauncher, DeletingARowStopsItsPadsAtOnceAndKeepsTheSnapshotsOnTheirPads)
{
    fill (0, 2);
    fill (1, 3, "keys D");
    scenes().getScene (3)->name = "Outro";
    // SNAP A names only the row to be deleted, while SNAP B names that row, the one after it and
    // the one before it.
    storeSnapshots ("[{\"name\":\"SNAP A\",\"on\":[" + entry ("Bass", 2) + "]},"
                    "{\"name\":\"SNAP B\",\"on\":[" + entry ("Bass", 2) + "," + entry ("Keys", 3) + "," + entry ("Keys", 0) + "]}]");
    expectOk (run ("slot.launch", R"({"track":"Bass","scene":2})"));
    // The handle is taken now because the pad and its clip leave the row on deletion; holding it
    // keeps the play state readable afterwards.
    auto handle = pad (0, 2)->getLaunchHandle();
    ASSERT_TRUE (plays (0, 2));

    auto reply = run ("scene.delete", R"({"scene":2})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "scene": 2})");
    EXPECT_EQ (undoName(), "delete scene");
    EXPECT_EQ (handle->getPlayingStatus(), te::LaunchHandle::PlayState::stopped) << "at once, not on the grid";
    EXPECT_EQ (scenes().getNumScenes(), 3);
    // Outro moves from row 3 to row 2, and its "keys D" pad moves with it.
    EXPECT_EQ (sceneNames(), "||Outro");
    EXPECT_EQ (pad (1, 2)->getName(), "keys D");
    // SNAP B held 2,3,0: the 2 is dropped, 3 becomes 2 and 0 stays. SNAP A is left without entries
    // and is removed.
    EXPECT_EQ (snapshotScenes(), "SNAP B:2,0") << "a snapshot of only that row goes; later entries move up";

    // One undo brings back the row, its pad and both snapshots with their old numbering.
    edit().getUndoManager().undo();
    EXPECT_EQ (scenes().getNumScenes(), 4);
    EXPECT_EQ (snapshotScenes(), "SNAP A:2 SNAP B:2,3,0");
    EXPECT_NE (pad (0, 2), nullptr);
}

TEST_F (CoreLauncher, SnapshotsSaveThePlayingPadsUnderUniqueNames)
{
    EXPECT_EQ (errorOf (run ("launcher.snapshot_save")),
               juce::String::fromUTF8 ("no loops are playing \xe2\x80\x94 launch some, then snapshot the combination"));
    // Scene 4 is one past the last row, as the rows run from 0 to 3.
    EXPECT_EQ (errorOf (run ("launcher.snapshot_save", R"({"scene":4})")), "there is no scene 4 (scenes[] in the snapshot)");
    fill (2, 3);
    track (2).setName ("bus:Group");
    // The row does hold a clip, but on a bus, and bus pads are not saved into a snapshot.
    EXPECT_EQ (errorOf (run ("launcher.snapshot_save", R"({"scene":3})")), "scene 3 has no pads to make a key from");
    EXPECT_EQ (edit().state[storedids::launcherSnaps].toString(), "");

    fill (0, 0);
    expectOk (run ("slot.launch", R"({"track":"Bass","scene":0})"));
    // An empty name is treated like no name, so the next free letter is used.
    auto reply = run ("launcher.snapshot_save", R"({"name":""})");
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "name": "SNAP A"})");
    EXPECT_EQ (undoName(), "save deck snapshot");
    EXPECT_TRUE (host.saw ("snapshot saved: SNAP A")) << host.statusText();
    // Each entry keeps the track's name and its ID next to the scene. Only the playing Bass pad is
    // listed.
    EXPECT_EQ (edit().state[storedids::launcherSnaps].toString(),
               R"([{"name": "SNAP A", "on": [{"track": "Bass", "track_id": ")" + track (0).itemID.toString() + R"(", "scene": 0}]}])");
    EXPECT_EQ ((juce::String) run ("launcher.snapshot_save")["name"], "SNAP B");
    // The given name is trimmed and then clashes with SNAP A when case is ignored, so it is
    // numbered instead of replacing the older snapshot.
    EXPECT_EQ ((juce::String) run ("launcher.snapshot_save", R"({"name":" snap a "})")["name"], "snap a 2");

    // Three snapshots exist, and these 23 saves take the letters C to Y, which makes 26 in all.
    // SNAP Y is therefore at index 25.
    for (int i = 3; i < 26; ++i)
        expectOk (run ("launcher.snapshot_save"));
    EXPECT_EQ ((juce::String) dawsession::launcherSnapshots (edit())[25]["name"], "SNAP Y") << "SNAP A..Y plus \"snap a 2\"";
    // This one takes the last letter, Z. The next save has to start over at A with a number,
    // giving SNAP A2.
    expectOk (run ("launcher.snapshot_save"));
    EXPECT_EQ ((juce::String) run ("launcher.snapshot_save")["name"], "SNAP A2");

    edit().getUndoManager().undo();
    // 28 snapshots were stored and the undo takes back just the last one.
    EXPECT_EQ (dawsession::launcherSnapshots (edit()).size(), 27);
    // The spaces are trimmed and, as no snapshot is called "1", the text is read as an index.
    EXPECT_EQ (dawsession::launcherSnapshotIndex (dawsession::launcherSnapshots (edit()), " 1 "), 1);
}

TEST_F (CoreLauncher, RecallingASnapshotLaunchesWhatIsLeftAndSaysWhatIsGone)
{
    // Lead's pad is in another row and is not part of the snapshot, so it can serve as the channel
    // that a recall has to stop.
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
    // Everything is stopped first, so the next recall has nothing to stop and its "stopped" is 0.
    expectOk (run ("transport.stop_clips"));

    // Clearing a pad leaves the snapshot's entry in place, which is how the recall can name what
    // is missing.
    expectOk (run ("slot.clear", R"({"track":"Bass","scene":3})"));
    reply = run ("launcher.snapshot_recall", R"({"snap":"X"})");
    // A partly missing snapshot still counts as a success: Keys is launched and the missing Bass
    // pad is listed.
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "launched": 1, "stopped": 0, "missing": [{"track": "Bass", "scene": 3}]})");
    EXPECT_TRUE (host.saw ("recalled X - 1 pad is gone (Bass scene 3)")) << host.statusText();
    expectOk (run ("transport.stop_clips"));

    expectOk (run ("slot.clear", R"({"track":"Keys","scene":3})"));
    // Lead is set playing so that a recall which stopped channels before finding that nothing can
    // be launched would be caught.
    expectOk (run ("slot.launch", R"({"track":"Lead","scene":1})"));
    EXPECT_EQ (errorOf (run ("launcher.snapshot_recall", R"({"snap":"X"})")),
               "snapshot \"X\" launches nothing now - every pad it holds has been cleared, or its track is gone (Bass scene 3, Keys "
               "scene 3). Nothing was started or stopped");
    EXPECT_TRUE (plays (2, 1)) << "nothing was stopped";
}

TEST_F (CoreLauncher, ARowToTheArrangementRefusesABadStartAndAnEmptyRow)
{
    fill (0, 0);
    edit().getUndoManager().clearUndoHistory();

    struct Case { const char* args; const char* error; };
    // Row 0 has a clip, so its refusal can only come from the negative start. Row 3 exists but is
    // empty.
    const Case cases[] = {
        { R"({"scene":0,"start_s":-1})", "scene.to_arrangement: start_s is before the start of the timeline" },
        { R"({"scene":3})", "no clips in that scene" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args);
        // These arguments are parsed here and handed straight to the session.
        EXPECT_EQ (errorOf (session->run ("scene.to_arrangement", juce::JSON::parse (c.args))), c.error);
        EXPECT_EQ (scenes().getNumScenes(), 4);
        EXPECT_FALSE (plays (0, 0));
    }

    EXPECT_FALSE (edit().getUndoManager().canUndo());
}

TEST_F (CoreLauncher, ARowGoesIntoTheArrangementAtOneStart)
{
    fill (0, 0, "bass");
    fill (2, 0, "lead");
    fill (1, 1, "keys");
    // Only an increase is checked later, so the number of refreshes a placement causes is free to
    // change.
    const int refreshesBefore = host.clipRefreshes;

    auto reply = session->run ("scene.to_arrangement", juce::JSON::parse (R"({"scene":0,"start_s":2})"));
    EXPECT_EQ (juce::JSON::toString (reply, true), R"({"ok": true, "clips": 2, "start_s": 2.0})");
    EXPECT_EQ (undoName(), "scene to arrangement");
    // The pad's four beats last 2 s, so with a start of 2 s it ends at 4 s. Both clips of the row
    // get the same start.
    EXPECT_EQ (spans (0), "2.000-4.000");
    EXPECT_EQ (spans (2), "2.000-4.000");
    // The pad on Keys belongs to row 1 and must stay out of the arrangement.
    EXPECT_EQ (spans (1), "");
    EXPECT_EQ (pad (0, 0), nullptr) << "moved out of the pad";
    EXPECT_GT (host.clipRefreshes, refreshesBefore) << "the views rebuild their clips";
    EXPECT_FALSE (host.saw ("placed at the playhead")) << "nothing to say while the arrangement plays";
    // One undo puts the clips back into their pads and takes them out of the arrangement.
    edit().getUndoManager().undo();
    EXPECT_NE (pad (0, 0), nullptr);
    EXPECT_EQ (spans (0), "");

    // A copy while the deck owns playback lands at the playhead and says how to hear it.
    edit().getTransport().setPosition (te::TimePosition::fromSeconds (3.0));
    // Row 1 is launched and not row 0, so the copy below comes from a row that is not playing.
    expectOk (session->run ("scene.launch", juce::JSON::parse (R"({"scene":1})")));
    ASSERT_TRUE (session->deck().playback);
    // Read after the launch, so the comparison does not assume that the transport still stands at
    // 3 s.
    const double playhead = edit().getTransport().getPosition().inSeconds();
    // Without start_s the playhead decides the position.
    reply = session->run ("scene.to_arrangement", juce::JSON::parse (R"({"scene":0,"copy":true})"));
    EXPECT_EQ ((int) reply["clips"], 2);
    EXPECT_NEAR ((double) reply["start_s"], playhead, 1.0e-9);
    EXPECT_EQ (undoName(), "copy scene to arrangement");
    EXPECT_TRUE (host.saw (juce::String::fromUTF8 ("scene placed at the playhead \xe2\x80\x94 \xe2\x87\xa4 ARRANGE (or Space) plays the arrangement")))
        << host.statusText();
    EXPECT_NE (pad (0, 0), nullptr) << "a copy leaves the pad";
}

TEST_F (CoreLauncher, APadGoesIntoTheArrangementAtItsStartAndACopyLeavesThePad)
{
    fill (0, 1, "bass");
    const int refreshesBefore = host.clipRefreshes;

    auto reply = session->run ("slot.to_arrangement", juce::JSON::parse (R"({"track":"Bass","scene":1,"start_s":6})"));
    expectOk (reply);
    EXPECT_EQ (reply["clip"].toString(), "bass");
    EXPECT_DOUBLE_EQ ((double) reply["start_s"], 6.0);
    EXPECT_EQ (undoName(), "slot to arrangement");
    // The start of 6 s plus the pad's 2 s gives the end at 8 s.
    EXPECT_EQ (spans (0), "6.000-8.000");
    EXPECT_EQ (pad (0, 1), nullptr) << "moved out of the pad";
    EXPECT_GT (host.clipRefreshes, refreshesBefore) << "the views rebuild their clips";
    // This also empties the arrangement again, so the span after the copy below belongs to the
    // copy alone.
    edit().getUndoManager().undo();
    ASSERT_NE (pad (0, 1), nullptr);

    reply = session->run ("slot.to_arrangement", juce::JSON::parse (R"({"track":"Bass","scene":1,"start_s":2,"copy":true})"));
    expectOk (reply);
    EXPECT_EQ (undoName(), "copy slot to arrangement");
    EXPECT_EQ (spans (0), "2.000-4.000");
    EXPECT_NE (pad (0, 1), nullptr) << "a copy leaves the pad";
    // The pad is still filled after the copy, so only the negative start can cause this refusal.
    EXPECT_EQ (errorOf (session->run ("slot.to_arrangement", juce::JSON::parse (R"({"track":"Bass","scene":1,"start_s":-1})"))),
               "slot.to_arrangement: start_s is before the start of the timeline");
    // An empty pad and a frozen track share one text; here it is the empty pad, as scene 3 was
    // never filled.
    EXPECT_EQ (errorOf (session->run ("slot.to_arrangement", juce::JSON::parse (R"({"track":"Bass","scene":3})"))),
               "no clip in that slot (or the track is frozen)");
}
