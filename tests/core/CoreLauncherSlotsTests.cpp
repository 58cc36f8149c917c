// The pad commands of the Rizu Vuva on a headless session whose two audio channels ("Drums",
// "Bass") and MIDI channel ("Keys") start with empty pads: the checks of the track and the
// scene, loading a pad and prehearing it, the follow action, play mode and loop region, and
// duplicating and moving a pad.
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawLauncherSlots.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/app/StoredIds.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/FollowActions.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/LauncherTestSupport.h"
#include "tests/support/QueuedRegistrations.h"

namespace core_launcher_slots_tests
{
    namespace te = tracktion::engine;

    // Sends each command as JSON through run() and then checks the reply, the clips in the edit
    // and the name of the undo step. loadTone and loadMidi go straight to setSlotClip, so a test
    // can fill pads without the command layer that it is checking. Those loads are undoable too,
    // so a test that counts undo steps clears the history after its own loading and before the
    // first command it judges.
    class CoreLauncherSlots : public qtest::SessionTest
    {
    protected:
        // Borrowed from the edit and set in SetUp; it is usable only while that track stays in the
        // edit.
        te::AudioTrack* keys = nullptr;
        juce::File wav;

        void SetUp() override
        {
            qtest::SessionTest::SetUp();
            // The base name of this file matters: the tests expect "tone4s" back as a clip name, a
            // track name and a stem name.
            wav = home().getChildFile ("tone4s.wav");
            ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 4.0, 44100.0), 44100.0));
            edit().ensureNumberOfAudioTracks (2);
            track (0).setName ("Drums");
            track (1).setName ("Bass");
            keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
            ASSERT_NE (keys, nullptr);
            // Forgets the making and naming of the tracks, so an undo in a test cannot take away
            // the tracks that the fixture points at.
            edit().getUndoManager().clearUndoHistory();
        }

        te::AudioTrack& track (int i)   { return *te::getAudioTracks (edit())[i]; }

        // Gives null for an empty pad, which the tests use to tell a cleared or moved pad from a
        // filled one.
        te::Clip* padClip (te::AudioTrack& t, int scene)   { return launcher_test_support::padOf (t, scene); }

        // Answers -1 for an empty pad, a length no clip has, so a comparison fails with a readable
        // number instead of reading through null.
        double padBeats (te::AudioTrack& t, int scene)
        {
            auto* clip = padClip (t, scene);
            return clip != nullptr ? clip->getLengthInBeats().inBeats() : -1.0;
        }

        /** Loads the 4 s tone into a pad of a track, as slot.set_clip loads a file. */
        void loadTone (const char* trackName, int scene)
        {
            auto* t = trackNamed (trackName);
            // A fatal assertion leaves only this helper, not the test that called it; the test
            // runs on with the pad empty.
            ASSERT_NE (t, nullptr) << trackName;
            ASSERT_NE (dawsession::setSlotClip (edit(), *t, scene, wav.getFullPathName(), 16.0, &edit().getUndoManager()), nullptr);
        }

        /** A MIDI pad of that many beats on Keys, as slot.set_clip makes one. */
        void loadMidi (int scene, double beats = 16.0)
        {
            ASSERT_NE (dawsession::setSlotClip (edit(), *keys, scene, "midi", beats, &edit().getUndoManager()), nullptr);
        }

        juce::String undoName()   { return edit().getUndoManager().getUndoDescription(); }

        // Uses EXPECT because an ASSERT cannot stand in a function that returns a value. A command
        // that wrongly succeeds is reported here with its whole reply.
        juce::String errorOf (const juce::var& reply)
        {
            EXPECT_FALSE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
            return reply["error"].toString();
        }

        void expectOk (const juce::var& reply)   { EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true); }
    };
}

using namespace core_launcher_slots_tests;

TEST_F (CoreLauncherSlots, EveryPadCommandChecksTheTrackAndTheSceneBeforeItChangesAnything)
{
    // Gives the refused commands a real clip that they could have changed, which the last check
    // looks for.
    loadTone ("Drums", 0);
    // The load above left an undo step; without this, canUndo at the end would be true whatever
    // the refusals did.
    edit().getUndoManager().clearUndoHistory();

    for (auto* key : { "slot.set_clip", "slot.audition", "slot.clear", "slot.stop", "slot.set_follow_action", "slot.set_play_mode", "slot.duplicate",
                       "slot.set_loop_region", "slot.to_arrangement" })
    {
        // The loop runs the same checks for each command, so the trace is what names the failing
        // one.
        SCOPED_TRACE (key);
        const juce::String sceneText = juce::String (key) + " needs a scene index in 0..511";
        // The loop and start_beats values are there for slot.set_play_mode and
        // slot.set_loop_region, which refuse a call without them in other words. With them
        // present, the scene is the only thing wrong.
        EXPECT_EQ (errorOf (run (key, R"({"track":"Drums","scene":512,"loop":true,"start_beats":1})")), sceneText);
        EXPECT_EQ (errorOf (run (key, R"({"track":"Drums","scene":-1,"loop":true,"start_beats":1})")), sceneText);
        // A missing scene gets the same refusal as one out of range; it is not taken as scene 0.
        EXPECT_EQ (errorOf (run (key, R"({"track":"Drums","loop":true,"start_beats":1})")), sceneText);
        // Here loop and start_beats are left out, so this also fixes an order: the unknown track
        // is answered before the missing arguments of slot.set_play_mode and slot.set_loop_region.
        EXPECT_EQ (errorOf (run (key, R"({"track":"Nobody","scene":0})")), "no track Nobody");
        // Drums exists, but the name with the bus prefix does not lead to it.
        EXPECT_EQ (errorOf (run (key, R"({"track":"bus:Drums","scene":0})")), "no track bus:Drums");
    }

    // slot.move is kept out of the loop because it checks two scenes and words its refusal for
    // both; a missing dest_scene counts as out of range.
    EXPECT_EQ (errorOf (run ("slot.move", R"({"track":"Drums","scene":0,"dest_scene":512})")), "slot.move needs scene + dest_scene in 0..511");
    EXPECT_EQ (errorOf (run ("slot.move", R"({"track":"Drums","scene":0})")), "slot.move needs scene + dest_scene in 0..511");
    EXPECT_EQ (errorOf (run ("slot.move", R"({"track":"Drums","scene":0,"dest_scene":1,"dest_track":"Nobody"})")), "no track Nobody");

    EXPECT_FALSE (edit().getUndoManager().canUndo()) << "no refusal opened a step";
    EXPECT_NE (padClip (track (0), 0), nullptr);
}


TEST_F (CoreLauncherSlots, FollowActionPlayModeAndLoopRegion)
{
    loadMidi (0);
    // This reference is kept for the whole test, so the checks on it hold only as long as the
    // commands change the clip in place and do not put a new one in the pad.
    auto& clip = *padClip (*keys, 0);

    // args is a piece of a JSON object, spliced in after the scene and before the closing brace,
    // so it carries no comma at either end.
    struct FollowCase { const char* args; const char* answer; };
    // Words are matched without regard to case or outer spaces, and the answer is the engine's
    // name: "Repeat " gives globalPlayAgain and " Next " gives trackNext. An engine name such as
    // trackFirst is taken as it is.
    for (auto c : { FollowCase { R"("action":"Repeat ")", "globalPlayAgain" }, FollowCase { R"("action":" Next ")", "trackNext" },
                    FollowCase { R"("action":"trackFirst","after_loops":0)", "trackFirst" }, FollowCase { R"("action":"NONE")", "none" } })
    {
        const auto reply = run ("slot.set_follow_action", R"({"track":"Keys","scene":0,)" + juce::String (c.args) + "}");
        expectOk (reply);
        EXPECT_EQ (reply["follow_action"].toString(), c.answer) << c.args;
        EXPECT_EQ (undoName(), "set follow action");
    }

    expectOk (run ("slot.set_follow_action", R"({"track":"Keys","scene":0,"action":"next","after_loops":0})"));
    EXPECT_DOUBLE_EQ (clip.getFollowActions()->getNumLoops(), 1.0) << "after 0 loops is after 1";

    const juce::String followRefusal ("could not set the follow action (no clip in the slot, or unknown action: "
                                      "none/stop/again/next/previous/first/last/any/other/round_robin)");
    // Three causes share one refusal: an engine action that is not offered, an unknown word, and
    // an empty slot (scene 5). Being an engine name is therefore not enough to be accepted.
    EXPECT_EQ (errorOf (run ("slot.set_follow_action", R"({"track":"Keys","scene":0,"action":"globalReturnToArrangement"})")), followRefusal);
    EXPECT_EQ (errorOf (run ("slot.set_follow_action", R"({"track":"Keys","scene":0,"action":"sideways"})")), followRefusal);
    EXPECT_EQ (errorOf (run ("slot.set_follow_action", R"({"track":"Keys","scene":5,"action":"next"})")), followRefusal);

    // Play mode: auto-tempo can only be switched on; looping switches.
    const auto tempoText = juce::String::fromUTF8 ("deck clips always follow the song tempo \xe2\x80\x94 warp-off on a pad is silence, not "
                                                   "native speed. For the clip at its own tempo, put it on the arrangement "
                                                   "(clip.to_slot's reverse) and turn Warp off there");
    // The valid loop value beside it does not rescue the call: auto_tempo false refuses the whole
    // command.
    EXPECT_EQ (errorOf (run ("slot.set_play_mode", R"({"track":"Keys","scene":0,"auto_tempo":false,"loop":true})")), tempoText);
    EXPECT_EQ (errorOf (run ("slot.set_play_mode", R"({"track":"Keys","scene":0})")), "slot.set_play_mode needs loop and/or auto_tempo");
    EXPECT_EQ (errorOf (run ("slot.set_play_mode", R"({"track":"Keys","scene":3,"loop":false})")), "no clip in that slot");
    expectOk (run ("slot.set_play_mode", R"({"track":"Keys","scene":0,"auto_tempo":true})"));
    // The pad loops from the moment it is loaded, since nothing in this test has switched looping
    // on before this point.
    EXPECT_TRUE (clip.isLooping()) << "auto-tempo alone leaves the looping";
    expectOk (run ("slot.set_play_mode", R"({"track":"Keys","scene":0,"loop":false})"));
    EXPECT_FALSE (clip.isLooping());
    EXPECT_EQ (undoName(), "slot play mode");
    expectOk (run ("slot.set_play_mode", R"({"track":"Keys","scene":0,"loop":true})"));
    EXPECT_TRUE (clip.isLooping());

    // Loop region on a 16-beat pad.
    auto reply = run ("slot.set_loop_region", R"({"track":"Keys","scene":0,"start_beats":100})");
    expectOk (reply);
    // A start past the end is pulled back, not refused: on 16 beats, 100 becomes 15, which leaves
    // one beat to loop.
    EXPECT_DOUBLE_EQ ((double) reply["loop_start_beats"], 15.0);
    // No length was given, so the loop keeps following the grid; the explicit 3 beats below end
    // that, and a length of 0 brings it back.
    EXPECT_TRUE ((bool) reply["loop_follows_grid"]);
    EXPECT_EQ (undoName(), "slot loop region");
    reply = run ("slot.set_loop_region", R"({"track":"Keys","scene":0,"start_beats":4,"length_beats":3})");
    EXPECT_DOUBLE_EQ ((double) reply["loop_start_beats"], 4.0);
    EXPECT_DOUBLE_EQ ((double) reply["loop_length_beats"], 3.0);
    EXPECT_FALSE ((bool) reply["loop_follows_grid"]);
    reply = run ("slot.set_loop_region", R"({"track":"Keys","scene":0,"length_beats":0})");
    EXPECT_TRUE ((bool) reply["loop_follows_grid"]);
    const juce::String negative ("slot.set_loop_region takes non-negative beats (0 length = follow the loop grid)");
    // Unlike a start that is too large, a negative value is refused and not clamped.
    EXPECT_EQ (errorOf (run ("slot.set_loop_region", R"({"track":"Keys","scene":0,"start_beats":-1})")), negative);
    EXPECT_EQ (errorOf (run ("slot.set_loop_region", R"({"track":"Keys","scene":0,"length_beats":-0.5})")), negative);
    EXPECT_EQ (errorOf (run ("slot.set_loop_region", R"({"track":"Keys","scene":0})")), "slot.set_loop_region needs start_beats and/or length_beats");
    EXPECT_EQ (errorOf (run ("slot.set_loop_region", R"({"track":"Keys","scene":1,"start_beats":1})")), "no loopable clip in that slot");
}

TEST_F (CoreLauncherSlots, DuplicateFillsTheNextFreePadAndMoveCarriesItsSnapshotEntries)
{
    // Each pad gets its own length, 4 beats plus its scene (9, 10 and 11), so a copy can be traced
    // to its source by length alone.
    for (int scene : { 5, 6, 7 })
        loadMidi (scene, 4.0 + scene);
    edit().getUndoManager().clearUndoHistory();

    auto reply = run ("slot.duplicate", R"({"track":"Keys","scene":5})");
    expectOk (reply);
    // Scenes 6 and 7 are taken, so the search down from 5 stops at 8.
    EXPECT_EQ ((int) reply["scene"], 8);
    EXPECT_EQ (reply["clip"].toString(), "Clip");
    EXPECT_NEAR (padBeats (*keys, 8), 9.0, 1.0e-6) << "a copy of pad 5";
    EXPECT_EQ (undoName(), "duplicate slot clip");
    EXPECT_EQ (errorOf (run ("slot.duplicate", R"({"track":"Keys","scene":4})")), "no clip in that slot");

    // Fills the last scene of the grid: the search for a free pad only goes down and does not wrap
    // round to the free scenes above.
    loadMidi (511);
    EXPECT_EQ (errorOf (run ("slot.duplicate", R"({"track":"Keys","scene":511})")),
               "no free slot below scene 511 to duplicate into (the grid ends at 511)");

    // Kinds: MIDI never to an audio track, audio never to a MIDI track.
    loadTone ("Bass", 0);
    const juce::String kindRefusal ("no clip in that slot (or a MIDI clip aimed at an audio track, or an audio clip at a MIDI one)");
    EXPECT_EQ (errorOf (run ("slot.move", R"({"track":"Keys","scene":5,"dest_track":"Drums","dest_scene":0})")), kindRefusal);
    EXPECT_EQ (errorOf (run ("slot.move", R"({"track":"Bass","scene":0,"dest_track":"Keys","dest_scene":0})")), kindRefusal);
    // Same track, so the kinds agree; it is refused because Keys has nothing in scene 0. One text
    // covers both causes.
    EXPECT_EQ (errorOf (run ("slot.move", R"({"track":"Keys","scene":0,"dest_scene":1})")), kindRefusal);

    // A copy leaves the source; a move empties it and carries its snapshot entries.
    expectOk (run ("slot.move", R"({"track":"Keys","scene":6,"dest_scene":20,"copy":true})"));
    EXPECT_EQ (undoName(), "copy slot clip");
    EXPECT_NE (padClip (*keys, 6), nullptr);
    // The copy has the 10 beats of pad 6 (4 + 6).
    EXPECT_NEAR (padBeats (*keys, 20), 10.0, 1.0e-6);

    // The entry has to name the pad before the move, or there would be nothing for the move to
    // carry along.
    dawsession::writeLauncherSnapshots (edit(), juce::JSON::parse (R"([{"name":"A","on":[{"track":"Bass","scene":0}]}])"));
    reply = run ("slot.move", R"({"track":"Bass","scene":0,"dest_track":"Drums","dest_scene":3})");
    expectOk (reply);
    EXPECT_EQ (reply["track"].toString(), "Drums");
    EXPECT_EQ ((int) reply["scene"], 3);
    EXPECT_EQ (reply["clip"].toString(), "tone4s");
    EXPECT_EQ (undoName(), "move slot clip");
    EXPECT_EQ (padClip (track (1), 0), nullptr);
    EXPECT_NE (padClip (track (0), 3), nullptr);
    // The entry was written as Bass, scene 0; the move rewrote both its track and its scene.
    const auto entry = dawsession::launcherSnapshots (edit())[0]["on"][0];
    EXPECT_EQ (entry["track"].toString(), "Drums");
    EXPECT_EQ ((int) entry["scene"], 3);

    // The move is one undo step.
    edit().getUndoManager().undo();
    // A single undo both refills the source and empties the destination, so the two halves of the
    // move share one transaction.
    EXPECT_NE (padClip (track (1), 0), nullptr);
    EXPECT_EQ (padClip (track (0), 3), nullptr);
}

TEST_F (CoreLauncherSlots, ALoadedFileBecomesAnEmptyTracksSourceAndName)
{
    // A MIDI pad on Keys; an audio pad refused there and a MIDI one on an audio track.
    const auto midi = run ("slot.set_clip", R"({"track":"Keys","scene":1,"source":"midi","length_beats":8})");
    expectOk (midi);
    EXPECT_EQ (midi["track"].toString(), "Keys");
    EXPECT_NEAR (padBeats (*keys, 1), 8.0, 1e-9);
    EXPECT_EQ (undoName(), "set slot clip");
    EXPECT_TRUE (errorOf (run ("slot.set_clip", R"({"track":"Drums","scene":0,"source":"midi"})")).startsWith ("track Drums is an audio track"));
    EXPECT_TRUE (errorOf (run ("slot.set_clip", "{\"track\":\"Keys\",\"scene\":0,\"source\":\"" + wav.getFullPathName() + "\"}"))
                     .startsWith ("track Keys is a MIDI track"));

    // A track of a default lane name with no clips takes the file's name on the next turn of
    // the message loop, and the file as its source.
    auto* lane = dawsession::appendNamedTrack (edit(), "Audio 3", "audio");
    ASSERT_NE (lane, nullptr);
    const auto loaded = run ("slot.set_clip", "{\"track\":\"Audio 3\",\"scene\":0,\"source\":\"" + wav.getFullPathName() + "\"}");
    expectOk (loaded);
    // The reply already gives the coming name, although the track itself is renamed only later;
    // hence the waits below.
    EXPECT_EQ (loaded["track"].toString(), "tone4s");
    ASSERT_TRUE (qtest::pumpUntil ([lane] { return lane->getName() == "tone4s"; }, 5000));
    ASSERT_TRUE (qtest::pumpUntil ([lane] { return dawsession::brainAudioSource (*lane).isNotEmpty(); }, 5000));
    EXPECT_EQ (dawsession::brainAudioSource (*lane), wav.getFullPathName());
    EXPECT_NE (padClip (*lane, 0), nullptr);
    // Comparing the whole list also shows that there is one registration, under the new name and
    // none under "Audio 3".
    EXPECT_EQ (qtest::queuedRegistrations (*session), juce::StringArray ("tone4s " + wav.getFullPathName() + " replace"))
        << "the brain takes the renamed lane's stem from the file";

    // A named track keeps its name and takes the file as its source at once, registered with
    // the brain as a session the window holds registers it.
    qtest::clearQueuedRegistrations (*session);
    const auto named = run ("slot.set_clip", "{\"track\":\"Bass\",\"scene\":2,\"source\":\"" + wav.getFullPathName() + "\"}");
    EXPECT_EQ (named["track"].toString(), "Bass");
    // No pumping here: with no rename to wait for, the source is set by the time the command
    // returns.
    EXPECT_EQ (dawsession::brainAudioSource (track (1)), wav.getFullPathName());
    EXPECT_EQ (qtest::queuedRegistrations (*session), juce::StringArray ("Bass " + wav.getFullPathName() + " replace"));
    EXPECT_EQ (session->brainLink().registeredStems.count ("Bass"), 1u);

    // A track that already has that source is not registered again.
    qtest::clearQueuedRegistrations (*session);
    // Another scene but the same file, so the pad is loaded while the track's source stays as it
    // was.
    expectOk (run ("slot.set_clip", "{\"track\":\"Bass\",\"scene\":3,\"source\":\"" + wav.getFullPathName() + "\"}"));
    EXPECT_TRUE (qtest::queuedRegistrations (*session).isEmpty()) << qtest::queuedRegistrations (*session).joinIntoString (" | ");
}

TEST_F (CoreLauncherSlots, ALoadedFilesNameSkipsAStemTheBrainKeepsOutOfItsMix)
{
    // The name answered is the one the rename gives the lane a moment later.
    session->mixResults().takenOutStems.add ("tone4s");
    auto* lane = dawsession::appendNamedTrack (edit(), "Audio 3", "audio");
    ASSERT_NE (lane, nullptr);
    const auto loaded = run ("slot.set_clip", "{\"track\":\"Audio 3\",\"scene\":0,\"source\":\"" + wav.getFullPathName() + "\"}");
    expectOk (loaded);
    EXPECT_EQ (loaded["track"].toString(), "tone4s 2");
    // Waits for any change of name, not for the expected one, so a wrong name shows up in the
    // comparison below and not as a timeout.
    ASSERT_TRUE (qtest::pumpUntil ([lane] { return lane->getName() != "Audio 3"; }, 5000));
    EXPECT_EQ (lane->getName(), "tone4s 2");
}

TEST_F (CoreLauncherSlots, APrehearPlaysThePadsSourceThroughTheHostsPlayer)
{
    loadTone ("Drums", 0);
    loadMidi (0);
    auto* pad = dynamic_cast<te::AudioClipBase*> (padClip (track (0), 0));
    ASSERT_NE (pad, nullptr);
    // Gain and pitch are set to values that can be recognised in the host's record: -6 dB is a
    // factor of about 0.50, and the pitch change shows as 3.0.
    pad->setGainDB (-6.0f);
    pad->setPitchChange (3.0f);

    // The host has no player yet, and still the MIDI pad is refused for its clip: the pad is
    // checked before the player.
    EXPECT_EQ (errorOf (run ("slot.audition", R"({"track":"Keys","scene":0})")), "no audio clip in that slot (MIDI has no source to prehear)");
    EXPECT_EQ (errorOf (run ("slot.audition", R"({"track":"Drums","scene":0})")), "no browser (the preview player lives there)");

    host.hasPlayer = true;
    const auto first = run ("slot.audition", R"({"track":"Drums","scene":0})");
    EXPECT_EQ (juce::JSON::toString (first, true), R"({"ok": true, "playing": true, "previewed": "whole source file"})");
    // The record holds the file name, the pitch change and the gain as a factor, so the prehear
    // takes over the pad's own settings.
    EXPECT_EQ (host.prehears[host.prehears.size() - 1], "tone4s.wav 3.0 0.50");

    // The same call again works as a toggle: it stops the running prehear and still answers ok.
    const auto second = run ("slot.audition", R"({"track":"Drums","scene":0})");
    EXPECT_EQ (juce::JSON::toString (second, true), R"({"ok": true, "playing": false, "note": "the prehear was playing: this call stopped it"})");

    // This has to come after the call that stopped the prehear. While one was playing, the next
    // call would stop it and never try to start the player.
    host.playerStarts = false;
    EXPECT_EQ (errorOf (run ("slot.audition", R"({"track":"Drums","scene":0})")),
               "slot.audition: the preview player could not start (no audio output device?)");
}
