// The pad commands of the Rizu Vuva through the interpreter, on a session window whose
// two audio channels ("Drums", "Bass") and MIDI channel ("Keys") start with empty pads. The
// follow action, play mode, loop region, duplicate and move are tested headless.
#include "tests/app/AppClipFixture.h"
#include "tests/support/LauncherTestSupport.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSlots.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawMidiSound.h"
#include "daw/session/DawSlotClips.h"
#include "daw/session/DawSlotTuning.h"

#include "engine/model/PluginCache.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/FollowActions.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/LaunchQuantisation.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/playback/TransportControl.h"

namespace launcher_slots_tests
{
    // Fixture whose tests send pad commands as JSON through the interpreter, then read the reply,
    // the edit and the undo history to see what really changed. SetUp gives the tracks known names
    // and empties the undo history, so a later undo name or canUndo() speaks for the command under
    // test. The loaders fill pads through slot.set_clip itself, so each load leaves an undo step
    // that a test must clear before it asserts that nothing was recorded. A few tests call the
    // dawsession functions directly where they check a limit or a state that no reply reports.
    class AppLauncherSlots : public AppClipFixture
    {
    protected:
        // Not owned: the track belongs to the edit, and SetUp fetches it anew for each test.
        te::AudioTrack* keys = nullptr;

        void SetUp() override
        {
            // The base must run first, because track() and edit() are used straight after it.
            AppClipFixture::SetUp();
            track (0).setName ("Drums");
            track (1).setName ("Bass");
            keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
            // A fatal failure in SetUp keeps the test body from running, so the tests can
            // dereference keys without a check of their own.
            ASSERT_NE (keys, nullptr);
            // Naming and adding tracks may leave steps behind; without this a canUndo() check
            // could fail for reasons unrelated to the command.
            edit().getUndoManager().clearUndoHistory();
        }

        te::Clip* padClip (te::AudioTrack& t, int scene)   { return launcher_test_support::padOf (t, scene); }

        // Gives -1 for an empty pad, a length no clip can have, so a missing clip fails the
        // comparison instead of crashing the test.
        double padBeats (te::AudioTrack& t, int scene)
        {
            auto* clip = padClip (t, scene);
            return clip != nullptr ? clip->getLengthInBeats().inBeats() : -1.0;
        }

        /** Loads the 4 s tone into a pad of a track through the command. */
        void loadTone (const char* trackName, int scene)
        {
            expectOk (run ("slot.set_clip", juce::String (R"({"track":")") + trackName + R"(","scene":)" + juce::String (scene)
                                              + R"(,"source":")" + wav.getFullPathName() + R"("})"));
        }

        // Works on Keys alone, since a MIDI source is refused on an audio track. The default of 16
        // beats equals what the command makes when no length is given.
        void loadMidi (int scene, double beats = 16.0)
        {
            expectOk (run ("slot.set_clip", R"({"track":"Keys","source":"midi","scene":)" + juce::String (scene)
                                              + R"(,"length_beats":)" + juce::String (beats) + "}"));
        }
    };
}

using namespace launcher_slots_tests;

// Each refusal varies one argument and keeps the other valid, so the test fixes the wording of
// both checks but not which of them comes first.
TEST_F (AppLauncherSlots, EveryPadCommandChecksTheTrackAndTheSceneBeforeItChangesAnything)
{
    loadTone ("Drums", 0);
    // The load above left an undo step; with it gone, the canUndo() check at the end can only be
    // tripped by one of the refused commands.
    edit().getUndoManager().clearUndoHistory();

    // The window's pad commands; the others' checks are tested headless.
    for (auto* key : { "slot.set_clip", "slot.launch", "slot.to_arrangement" })
    {
        // The same assertions run for three commands, so the trace names the one that failed.
        SCOPED_TRACE (key);
        const juce::String sceneText = juce::String (key) + " needs a scene index in 0..511";
        // 512 is the first index past the range and -1 the last before it. The further arguments
        // let one text serve all three commands.
        EXPECT_EQ (errorOf (run (key, R"({"track":"Drums","scene":512,"loop":true,"start_beats":1})")), sceneText);
        EXPECT_EQ (errorOf (run (key, R"({"track":"Drums","scene":-1,"loop":true,"start_beats":1})")), sceneText);
        // A missing scene is refused like one out of range; it does not fall back to scene 0,
        // which holds a clip here.
        EXPECT_EQ (errorOf (run (key, R"({"track":"Drums","loop":true,"start_beats":1})")), sceneText);
        EXPECT_EQ (errorOf (run (key, R"({"track":"Nobody","scene":0})")), "no track Nobody");
        // The prefix is taken as part of the name, so this does not find the track Drums.
        EXPECT_EQ (errorOf (run (key, R"({"track":"bus:Drums","scene":0})")), "no track bus:Drums");
    }

    EXPECT_FALSE (edit().getUndoManager().canUndo()) << "no refusal opened a step";
    // Pad 0 was the target a wrongly defaulted scene would have hit, and slot.to_arrangement would
    // have emptied it.
    EXPECT_NE (padClip (track (0), 0), nullptr);
}

TEST_F (AppLauncherSlots, AMidiPadIsMadeOnAMidiTrackAtItsLengthAndNamesASilentTrack)
{
    // The source word is given in capitals to show that its case does not matter, and the length
    // is left out, which yields the 16 beats checked below.
    const auto reply = run ("slot.set_clip", R"({"track":"Keys","scene":0,"source":"MIDI"})");
    expectOk (reply);
    EXPECT_EQ (reply["track"].toString(), "Keys");
    EXPECT_EQ ((int) reply["scene"], 0);
    EXPECT_EQ (reply["clip"].toString(), "Clip");
    // The command succeeds on a track without an instrument and carries the warning in its reply,
    // so a caller must read "silent" as well as "ok".
    EXPECT_EQ (reply["silent"].toString(), juce::String::fromUTF8 ("Keys has no instrument yet \xe2\x80\x94 its MIDI plays nothing until one "
                                                                   "is on it (track.set_instrument, or drop one on the track)"));
    EXPECT_NEAR (padBeats (*keys, 0), 16.0, 1.0e-6);
    EXPECT_EQ (undoName(), "set slot clip");
    EXPECT_FALSE (padClip (*keys, 0)->state.getProperty ("proxyAllowed", true)) << "a pad plays directly";

    struct Case { double asked, made; };
    // Lengths are clamped to 1..4096 beats, not refused: 0.5 becomes 1, 10000 becomes 4096, and 6
    // passes unchanged. Each round loads pad 1 again, so this also covers replacing a clip that is
    // already there.
    for (auto c : { Case { 0.5, 1.0 }, Case { 10000.0, 4096.0 }, Case { 6.0, 6.0 } })
    {
        loadMidi (1, c.asked);
        EXPECT_NEAR (padBeats (*keys, 1), c.made, 1.0e-6) << c.asked;
        EXPECT_NEAR (padClip (*keys, 1)->getLoopLengthBeats().inBeats(), c.made, 1.0e-6) << "the pad loops its length";
    }

    // With no source given the command means MIDI, which is why an audio track turns it down.
    EXPECT_EQ (errorOf (run ("slot.set_clip", R"({"track":"Drums","scene":0})")),
               juce::String::fromUTF8 ("track Drums is an audio track \xe2\x80\x94 a MIDI clip goes on a MIDI track (track.add_midi); "
                                       "load an audio file here instead"));
    EXPECT_EQ (errorOf (run ("slot.set_clip", R"({"track":"Keys","scene":0,"source":")" + wav.getFullPathName() + "\"}")),
               juce::String::fromUTF8 ("track Keys is a MIDI track \xe2\x80\x94 an audio clip goes on an audio track (drop it on the "
                                       "ADD TRACK rail for a new one)"));

    // A far scene grows the grid to it.
    edit().getSceneList().ensureNumberOfScenes (4);
    loadMidi (20);
    // Scenes count from zero, so index 20 needs 21 of them: the list grows from at least 4 to
    // exactly that many and no further.
    EXPECT_EQ (edit().getSceneList().getNumScenes(), 21);
}

TEST_F (AppLauncherSlots, ABadSourceLeavesThePadAsItWas)
{
    loadTone ("Bass", 0);
    // The pointer is kept to compare identity: a pad cleared and refilled with an equal clip would
    // still fail the test.
    auto* before = padClip (track (1), 0);
    ASSERT_NE (before, nullptr);

    const auto wma = home().getChildFile ("song.wma");
    ASSERT_TRUE (wma.replaceWithText ("not sound"));
    const auto empty = home().getChildFile ("empty.wav");
    // A wav file with one channel and no samples: it exists and has the right extension, yet holds
    // nothing to play.
    ASSERT_TRUE (qtest::audio::write (empty, juce::AudioBuffer<float> (1, 0), 44100.0));

    // Four ways to fail: a bare name instead of a full path, a file that does not exist, text
    // under an audio extension, and a sound of zero length. All get the same error.
    for (const auto& source : { juce::String ("tone4s.wav"), home().getChildFile ("missing.wav").getFullPathName(),
                                wma.getFullPathName(), empty.getFullPathName() })
    {
        EXPECT_EQ (errorOf (run ("slot.set_clip", R"({"track":"Bass","scene":0,"source":")" + source + "\"}")),
                   "could not set the slot clip (bad source?)") << source;
        EXPECT_EQ (padClip (track (1), 0), before) << source;
    }
}

TEST_F (AppLauncherSlots, AFileOnAnEmptyDefaultLaneNamesTheTrackOnTheNextTurn)
{
    // SetUp gave the tracks names of their own; numbered default names are needed here, since
    // those are what the command replaces.
    track (0).setName ("Audio 1");
    track (1).setName ("Audio 2");
    auto reply = run ("slot.set_clip", R"({"track":"Audio 1","scene":0,"source":")" + wav.getFullPathName() + "\"}");
    expectOk (reply);
    // The reply already gives the name the track is going to have, while the track itself still
    // has the old one. A caller that looks the track up by the replied name at once would not find
    // it.
    EXPECT_EQ (reply["track"].toString(), "tone4s");
    EXPECT_EQ (reply["clip"].toString(), "tone4s");
    EXPECT_EQ (track (0).getName(), "Audio 1") << "renamed later, not inside the command";
    EXPECT_TRUE ((bool) padClip (track (0), 0)->state.getProperty ("autoTempo")) << "a pad follows the tempo";

    // The rename arrives through the message loop, so the test has to pump it; a plain wait would
    // never see the new name.
    qtest::pumpUntil ([this] { return track (0).getName() == "tone4s"; }, 5000);
    EXPECT_EQ (track (0).getName(), "tone4s");
    EXPECT_EQ (track (0).state.getProperty (storedids::brainSource).toString(), wav.getFullPathName());

    // A track that already plays arrangement clips keeps its name.
    addWave (1, 0.0, 1.0);
    reply = run ("slot.set_clip", R"({"track":"Audio 2","scene":0,"source":")" + wav.getFullPathName() + "\"}");
    expectOk (reply);
    EXPECT_EQ (reply["track"].toString(), "Audio 2");
    qtest::pumpFor (50);   // kept short: a track that already plays arrangement clips is not to be renamed
    EXPECT_EQ (track (1).getName(), "Audio 2");
}

TEST_F (AppLauncherSlots, ALaunchFromAStandstillStartsTheDeckAtOnceAndStopAndClearFollow)
{
    EXPECT_EQ (errorOf (run ("slot.launch", R"({"track":"Drums","scene":0})")), "no clip in that slot");
    EXPECT_EQ (errorOf (run ("slot.stop", R"({"track":"Drums","scene":0})")), "no clip in that slot");
    loadTone ("Bass", 0);
    // Loading the pad may have stored the source already. Removing it makes the later check prove
    // that the launch registers it.
    track (1).state.removeProperty (storedids::brainSource, nullptr);
    // With bar quantisation a launch could be queued for the next bar. Setting it here shows that
    // the immediate start comes from the standing transport and not from quantisation being off.
    edit().getLaunchQuantisation().type = te::LaunchQType::bar;
    edit().getUndoManager().clearUndoHistory();

    expectOk (run ("slot.launch", R"({"track":"Bass","scene":0})"));
    auto handle = padClip (track (1), 0)->getLaunchHandle();
    EXPECT_EQ (handle->getPlayingStatus(), te::LaunchHandle::PlayState::playing) << "a standing transport launches at once";
    EXPECT_FALSE (handle->getQueuedStatus().has_value());
    EXPECT_TRUE (w->launcherPlayback);
    EXPECT_TRUE (edit().getTransport().isPlaying()) << "the deck's transport started";
    EXPECT_EQ (track (1).state.getProperty (storedids::brainSource).toString(), wav.getFullPathName());
    EXPECT_FALSE (edit().getUndoManager().canUndo()) << "launching is no edit";

    expectOk (run ("slot.stop", R"({"track":"Bass","scene":0})"));
    // The transport is running now, so the stop may wait for the bar. Either state is right, and
    // asserting only "stopped" would depend on timing.
    EXPECT_TRUE (handle->getPlayingStatus() == te::LaunchHandle::PlayState::stopped
                 || handle->getQueuedStatus() == te::LaunchHandle::QueueState::stopQueued);
    w->exitSessionPlayback();

    // Clearing: an empty pad is refused; the track's last pad takes it out of slot mode.
    EXPECT_EQ (errorOf (run ("slot.clear", R"({"track":"Bass","scene":3})")), "slot already empty");
    loadTone ("Bass", 2);
    // Slot mode is set by hand, without an undo manager, so the test needs no launch and the undo
    // name checked below is the clear's own.
    track (1).state.setProperty (te::IDs::playSlotClips, true, nullptr);
    expectOk (run ("slot.clear", R"({"track":"Bass","scene":0})"));
    EXPECT_EQ (undoName(), "clear slot");
    EXPECT_TRUE (track (1).playSlotClips.get()) << "pad 2 still holds a clip";
    expectOk (run ("slot.clear", R"({"track":"Bass","scene":2})"));
    // Pads 0 and 2 were filled; only when the second of them is cleared does the track return to
    // its arrangement clips.
    EXPECT_FALSE (track (1).playSlotClips.get());
    EXPECT_EQ (padClip (track (1), 2), nullptr);
}

TEST_F (AppLauncherSlots, PanelAndBrowserCommandsSayWhatIsMissing)
{
    // The pad must hold a clip, so that the refusal below is about its being MIDI and not about an
    // empty pad.
    loadMidi (0);
    EXPECT_EQ (errorOf (run ("slot.audition", R"({"track":"Keys","scene":0})")), "no audio clip in that slot (MIDI has no source to prehear)");
    EXPECT_EQ (errorOf (run ("slot.launch_selected")), "no Rizu Vuva pad is selected - click one first");
    // The same command words its refusal by caller: a user is told to click a pad, the assistant
    // is given the commands it can send instead.
    EXPECT_EQ (errorOf (runAsAgent ("slot.launch_selected")),
               "no Rizu Vuva slot is selected to launch - slot.select {track, scene} selects one, or slot.launch {track, scene} "
               "launches a slot by name");
    // Selecting a pad needs the panel, so without one the command answers with an error.
    w->launcherPanel.reset();
    EXPECT_EQ (errorOf (run ("slot.select", R"({"track":"Keys","scene":0})")), "no Rizu Vuva");
}

TEST_F (AppLauncherSlots, AnArrangementClipVisitsAPadAndComesBackAsItWasUnlessThePadWasReshaped)
{
    // 16 bars at 120 BPM in 4/4: 64 beats in 32 s; the arrangement shows bars 3 and 4.
    const auto file = home().getChildFile ("Groove 120bpm.wav");
    ASSERT_TRUE (qtest::audio::write (file, qtest::audio::sine (110.0, 0.5f, 32.0, 22050.0, 1), 22050.0));
    setBpm (120.0);
    // The last value is the offset into the file. At 120 BPM there are 2 beats a second, so the 4
    // s offset is beat 8, the start of bar 3, and the 4 s shown are 8 beats, or two bars.
    const te::ClipPosition window { { te::TimePosition::fromSeconds (2.0), te::TimePosition::fromSeconds (6.0) },
                                    te::TimeDuration::fromSeconds (4.0) };
    auto made = track (0).insertWaveClip ("Groove", file, window, te::DeleteExistingClips::no);
    ASSERT_NE (made, nullptr);
    // A deep copy, because the clip's own state changes once it moves to the pad.
    const auto before = made->state.createCopy();

    auto* pad = dawsession::clipToSlot (edit(), track (0), 0, 2, false);
    ASSERT_NE (pad, nullptr);
    EXPECT_TRUE (track (0).getClips().isEmpty());
    EXPECT_NEAR ((double) pad->state.getProperty (storedids::loopStartBeats), 8.0, 1.0e-6) << "the window's start";
    EXPECT_NEAR ((double) pad->state.getProperty (storedids::loopLenBeats), 8.0, 1.0e-6) << "the window's length";
    EXPECT_TRUE (pad->isLooping());
    // The record of the arrangement form travels in the pad clip's state as text; the way back
    // restores from it.
    EXPECT_TRUE (pad->state.getProperty (storedids::preDeck).toString().startsWith ("<PREDECK"));

    // Looping with auto-tempo on and the region untouched: the arrangement form comes back.
    expectOk (run ("slot.set_play_mode", R"({"track":"Drums","scene":2,"auto_tempo":true})"));
    auto reply = run ("slot.to_arrangement", R"({"track":"Drums","scene":2,"start_s":10})");
    expectOk (reply);
    EXPECT_EQ (reply["clip"].toString(), "Groove");
    EXPECT_DOUBLE_EQ ((double) reply["start_s"], 10.0);
    EXPECT_EQ (undoName(), "slot to arrangement");
    ASSERT_EQ (track (0).getClips().size(), 1);
    auto* back = track (0).getClips()[0];
    EXPECT_EQ (padClip (track (0), 2), nullptr);
    int count = 0;
    const auto* kept = dawsession::predeck::kept (count);
    // Guards the loop below, which would pass without checking anything if the list were empty.
    // Adding or removing a kept property means changing this number too.
    ASSERT_EQ (count, 13);
    // The length is left out of the exact comparison and checked with a tolerance afterwards. The
    // start is checked on its own as well, since the clip was asked to land at 10 s instead of its
    // old 2 s.
    for (int i = 0; i < count; ++i)
        if (kept[i] != juce::Identifier ("length"))
            EXPECT_EQ (back->state.getProperty (kept[i]), before.getProperty (kept[i])) << kept[i].toString();
    EXPECT_NEAR (back->getPosition().getLength().inSeconds(), 4.0, 1.0e-6);
    EXPECT_NEAR (back->getPosition().getStart().inSeconds(), 10.0, 1.0e-6);
    EXPECT_FALSE (back->state.hasProperty (storedids::preDeck));

    // A reshaped pad keeps its deck form and loses the record.
    ASSERT_NE (dawsession::clipToSlot (edit(), track (0), 0, 2, false), nullptr);
    // Moves the loop start from beat 8 to beat 4. That counts as reshaping, unlike the auto-tempo
    // switch earlier, so the old form is not restored.
    expectOk (run ("slot.set_loop_region", R"({"track":"Drums","scene":2,"start_beats":4})"));
    expectOk (run ("slot.to_arrangement", R"({"track":"Drums","scene":2,"start_s":0})"));
    back = track (0).getClips()[0];
    EXPECT_FALSE (back->state.hasProperty (storedids::preDeck));
    EXPECT_NEAR ((double) back->state.getProperty (storedids::loopStartBeats), 4.0, 1.0e-6);
    EXPECT_TRUE (back->isLooping());

    // A copy leaves the pad playing and carries no record; a frozen track takes none.
    ASSERT_NE (dawsession::clipToSlot (edit(), track (0), 0, 2, false), nullptr);
    // Without quantisation the launch is not held back for a bar, so the pad is playing when the
    // copy is made.
    edit().getLaunchQuantisation().type = te::LaunchQType::none;
    track (0).state.setProperty (storedids::brainSource, file.getFullPathName(), nullptr);   // nothing to register
    expectOk (run ("slot.launch", R"({"track":"Drums","scene":2})"));
    reply = run ("slot.to_arrangement", R"({"track":"Drums","scene":2,"start_s":20,"copy":true})");
    expectOk (reply);
    EXPECT_EQ (undoName(), "copy slot to arrangement");
    ASSERT_NE (padClip (track (0), 2), nullptr);
    EXPECT_EQ (padClip (track (0), 2)->getLaunchHandle()->getPlayingStatus(), te::LaunchHandle::PlayState::playing);
    EXPECT_TRUE (padClip (track (0), 2)->state.hasProperty (storedids::preDeck));
    // The arrangement clip had moved into the pad, so the one clip on the track is the copy.
    ASSERT_EQ (track (0).getClips().size(), 1);
    EXPECT_FALSE (track (0).getClips()[0]->state.hasProperty (storedids::preDeck));
    // The status line is set later through the message loop. Waiting for its beginning first lets
    // the full comparison below show the whole text if only the ending differs.
    qtest::pumpUntil ([this] { return w->statusText.startsWith ("clip placed at the playhead"); }, 5000);
    EXPECT_EQ (w->statusText, juce::String::fromUTF8 ("clip placed at the playhead \xe2\x80\x94 \xe2\x87\xa4 ARRANGE (or Space) plays the arrangement"));

    EXPECT_EQ (errorOf (run ("slot.to_arrangement", R"({"track":"Drums","scene":2,"start_s":-1})")),
               "slot.to_arrangement: start_s is before the start of the timeline");
    // The pad still holds its clip, as checked above, so the refusal comes from the freeze even
    // for a copy.
    track (0).setFrozen (true, te::FreezeType::anyFreeze);
    EXPECT_EQ (errorOf (run ("slot.to_arrangement", R"({"track":"Drums","scene":2,"copy":true})")),
               "no clip in that slot (or the track is frozen)");
}

TEST_F (AppLauncherSlots, SlotTrimAndTuningAreClampedAndAbsolute)
{
    loadTone ("Bass", 1);
    auto& audio = *dynamic_cast<te::AudioClipBase*> (padClip (track (1), 1));
    // The gain asked for is above the limit: 30 dB is held at 24, and the call still returns the
    // clip.
    ASSERT_NE (dawsession::setSlotClipGain (track (1), 1, 30.0), nullptr);
    EXPECT_FLOAT_EQ (audio.getGainDB(), 24.0f);
    // Downward the tuning stops at -48 semitones, and the call reports success although it
    // clamped.
    ASSERT_TRUE (dawsession::tuneSlotClip (track (1), 1, -60.0));
    EXPECT_FLOAT_EQ (audio.getPitchChange(), -48.0f);

    loadMidi (0, 4.0);
    auto& midi = *dynamic_cast<te::MidiClip*> (padClip (*keys, 0));
    midi.getSequence().addNote (60, te::BeatPosition(), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);
    // Note 125 sits two below the top of the MIDI range, so a transpose of 2 just fits and 3 does
    // not.
    midi.getSequence().addNote (125, te::BeatPosition::fromBeats (1.0), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);

    ASSERT_TRUE (dawsession::tuneSlotMidiClip (*keys, 0, 2.0));
    EXPECT_EQ (midi.getSequence().getNotes()[1]->getNoteNumber(), 127);
    // The transpose is measured from the original notes, not added to the last one: asking for 2
    // when 2 is in force moves the notes by 0, so 60 stays at 62.
    ASSERT_TRUE (dawsession::tuneSlotMidiClip (*keys, 0, 2.0));
    EXPECT_EQ (midi.getSequence().getNotes()[0]->getNoteNumber(), 62) << "twice the same transpose moves the notes once";
    // Going from 2 to 3 is one more semitone, which would take the upper note to 128. The whole
    // change is refused before any note moves, as moving only those that fit would alter the
    // intervals.
    EXPECT_FALSE (dawsession::tuneSlotMidiClip (*keys, 0, 3.0)) << "127 + 1 leaves the keyboard";
    EXPECT_EQ (midi.getSequence().getNotes()[0]->getNoteNumber(), 62) << "no note moved";
    // The stored transpose must stay at 2 after the refusal, or the next change would be reckoned
    // from the wrong base.
    EXPECT_EQ (dawsession::slotMidiTranspose (midi), 2);

    // A synth on the track makes its MIDI sound: the note is empty then.
    EXPECT_TRUE (dawsession::silentClipNote (*keys).isNotEmpty());
    // The note depends on what is on the track at the moment of asking, so it disappears as soon
    // as the synth is inserted.
    keys->pluginList.insertPlugin (edit().getPluginCache().createNewPlugin ("4osc", {}), 0);
    EXPECT_TRUE (dawsession::silentClipNote (*keys).isEmpty());
}
