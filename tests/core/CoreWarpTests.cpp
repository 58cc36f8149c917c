// Warp to the song tempo and back, the stretcher armed and released by itself, stretch
// modes by name, pitch, following the key, tempo and key from file names, and the beats
// of a slot clip's source. Through the interpreter where a command exists.
#include "tests/support/CoreClipFixture.h"
#include "daw/commands/core/SessionClipOps.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawNameTempoKey.h"
#include "daw/session/DawSlotClips.h"
#include "daw/session/DawSlotLoopInfo.h"
#include "daw/session/DawWarp.h"

#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "tests/engine/RenderGraphTestSupport.h"

namespace core_warp_tests
{
    namespace ids = storedids;
    namespace te = tracktion::engine;
}

using namespace core_warp_tests;

// Fixture for the warp tests. They place clips on the tracks of a session, run a command or call a
// dawsession function directly, then read the result from both the reply and the clip's own state,
// since either could be right while the other is wrong.
class CoreWarp : public qtest::WarpSessionTest
{
protected:
    // Hands back the raw reply and checks nothing, so the same helper serves successes and
    // refusals.
    juce::var warp (const juce::String& args)    { return run ("clip.warp", args); }
};


//==============================================================================
TEST_F (CoreWarp, WarpingAWholeFileMakesItItsBeatsLongAndUnwarpingGivesItsLengthBack)
{
    // At 120 BPM the 8 s file holds 16 beats. At the song's 90 BPM they take 16 * 60 / 90 = 10.667
    // s, which is the length most checks here rest on.
    setBpm (90.0);
    auto& clip = place (0, audioFile ("Groove.wav", 8.0), 0.0, 8.0);
    // Starts at 9 s, inside the 10.667 s the first clip will grow to, so the warp has to deal with
    // an overlap.
    auto& after = place (0, audioFile ("Other.wav", 4.0), 9.0, 12.0);

    const auto reply = warp (R"({"track": "Audio 1", "clip": 0, "source_bpm": 120})");
    expectOk (reply);
    EXPECT_TRUE ((bool) reply["warp"]);
    EXPECT_DOUBLE_EQ ((double) reply["start_s"], 0.0);
    EXPECT_NEAR ((double) reply["length_s"], 16.0 * 60.0 / 90.0, 1.0e-6);
    EXPECT_DOUBLE_EQ ((double) reply["source_bpm"], 120.0);
    EXPECT_DOUBLE_EQ ((double) reply["song_bpm"], 90.0);
    // Song tempo over file tempo: 90 / 120. A value below 1 means that the file plays slower than
    // it was recorded.
    EXPECT_DOUBLE_EQ ((double) reply["speed"], 0.75);
    EXPECT_EQ (reply["source_bpm_from"].toString(), "stated");
    EXPECT_DOUBLE_EQ ((double) reply["plays_file_from_s"], 0.0);
    // Counted in seconds of the file, so it stays 8 although the clip now lasts 10.667 s on the
    // timeline.
    EXPECT_DOUBLE_EQ ((double) reply["plays_file_for_s"], 8.0);
    // The note belongs to clips that play a piece of their file; a clip that plays the whole file
    // gets none.
    EXPECT_FALSE (reply.hasProperty ("note"));
    EXPECT_EQ (keysOf (reply).joinIntoString (","),
               "warp,start_s,length_s,source_bpm,song_bpm,speed,source_bpm_from,plays_file_from_s,plays_file_for_s,ok");
    EXPECT_EQ (undoName(), "clip warp");

    // The length before the warp is stored in the clip's state, and unwarping relies on it to give
    // the 8 s back. warpConformed marks that the warp itself changed the length.
    EXPECT_DOUBLE_EQ ((double) clip.state[ids::preWarpLength], 8.0);
    EXPECT_TRUE ((bool) clip.state[ids::warpConformed]);
    EXPECT_EQ (clip.getSyncType(), te::Clip::syncBarsBeats);
    // The clip it now overlaps gives way.
    EXPECT_NEAR (startOf (after), 16.0 * 60.0 / 90.0, 1.0e-6);

    // Warped again, it keeps the length it had before the first warp.
    expectOk (warp (R"({"track": "Audio 1", "clip": 0, "source_bpm": 120})"));
    // Storing the current length on every warp would put 10.667 here, and the original length
    // would be lost.
    EXPECT_DOUBLE_EQ ((double) clip.state[ids::preWarpLength], 8.0);

    expectOk (warp (R"({"track": "Audio 1", "clip": 0, "on": false})"));
    EXPECT_FALSE (clip.autoTempo.get());
    EXPECT_NEAR (lengthOf (clip), 8.0, 1.0e-9);
    EXPECT_EQ (clip.getSyncType(), te::Clip::syncAbsolute);
    // Both marks go with the warp. If the old length stayed behind, a later warp could take it for
    // the clip's current one.
    EXPECT_FALSE (clip.state.hasProperty (ids::preWarpLength));
    EXPECT_FALSE (clip.state.hasProperty (ids::warpConformed));
}

TEST_F (CoreWarp, AConformedClipLengthenedToTwoFileLengthsUnwarpsToTwiceItsOldLength)
{
    setBpm (90.0);
    auto& clip = place (0, audioFile ("Groove.wav", 8.0), 0.0, 8.0);
    expectOk (warp (R"({"track": "Audio 1", "clip": 0, "source_bpm": 120})"));

    // 32 beats are two passes of the file's 16. Unwarping must keep that proportion and give 2 * 8
    // = 16 s, not the stored 8 s.
    clip.setEnd (edit().tempoSequence.toTime (te::BeatPosition::fromBeats (32.0)), true);
    expectOk (warp (R"({"track": "Audio 1", "clip": 0, "on": false})"));
    EXPECT_NEAR (lengthOf (clip), 16.0, 1.0e-6);
}

TEST_F (CoreWarp, AClipThatPlaysAPieceOfItsFileKeepsItsPlaceLengthAndMusic)
{
    setBpm (90.0);
    // The clip lies at 1..5 s and starts 2 s into the file, so it does not cover the whole file
    // and must not be stretched to the file's 16 beats.
    auto& clip = place (0, audioFile ("Groove.wav", 8.0), 1.0, 5.0, 2.0);

    const auto reply = warp (R"({"track": "Audio 1", "clip": 0, "source_bpm": 120})");
    expectOk (reply);
    EXPECT_DOUBLE_EQ ((double) reply["start_s"], 1.0);
    EXPECT_NEAR ((double) reply["length_s"], 4.0, 1.0e-9);
    EXPECT_DOUBLE_EQ ((double) reply["plays_file_from_s"], 2.0);
    EXPECT_DOUBLE_EQ ((double) reply["plays_file_for_s"], 3.0);     // 6 beats at 90 of a file of 16 beats in 8 s
    EXPECT_EQ (reply["note"].toString(), "a piece of its file: it kept its place and its length and starts on the "
                                          "same music; how much of the file it now plays is plays_file_for_s");
    // Measured in the file's own seconds, so the check holds however the offset is expressed on
    // the timeline under the new speed.
    EXPECT_NEAR (dawsession::clipSourceStartSeconds (clip, 8.0), 2.0, 1.0e-9);
    // The length was kept, not fitted to the file, so there is no conformed length for a later
    // unwarp to undo.
    EXPECT_FALSE (clip.state.hasProperty (ids::warpConformed));
}

TEST_F (CoreWarp, ALoopingClipKeepsItsLoopInTheFileItsPhaseAndItsLengthAcrossWarpOnAndOff)
{
    setBpm (90.0);
    // A clip of 10 s over a loop of 2 s, entered half a second in: start, length and phase all
    // differ from zero and from each other, so a mix-up between them would show.
    auto& clip = place (0, audioFile ("Groove.wav", 8.0), 0.0, 10.0, 0.5);
    clip.setLoopRange ({ te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (3.0) });

    // Checks the loop in seconds of the file, where the same numbers must hold before, during and
    // after the warp. On the timeline the loop does change: its 4 beats last 2 s at 120 BPM and
    // 2.667 s at 90.
    const auto expectLoop = [&] (const char* when)
    {
        const auto loop = dawsession::audioLoopInSource (edit(), clip);
        // A fatal failure inside a lambda leaves just the lambda, which is enough to keep the
        // lines below from reading an empty optional; the test itself goes on.
        ASSERT_TRUE (loop.has_value()) << when;
        EXPECT_NEAR (loop->start, 1.0, 1.0e-6) << when;
        EXPECT_NEAR (loop->length, 2.0, 1.0e-6) << when;
        EXPECT_NEAR (loop->phase, 0.5, 1.0e-6) << when;
        EXPECT_NEAR (lengthOf (clip), 10.0, 1.0e-6) << when;
        EXPECT_DOUBLE_EQ (startOf (clip), 0.0) << when;
    };

    // Run once before any warp, so a wrong starting state is not blamed on the command.
    expectLoop ("before");
    expectOk (warp (R"({"track": "Audio 1", "clip": 0, "source_bpm": 120})"));
    EXPECT_TRUE (clip.autoTempo.get());
    expectLoop ("warped");
    expectOk (warp (R"({"track": "Audio 1", "clip": 0, "on": false})"));
    EXPECT_FALSE (clip.autoTempo.get());
    expectLoop ("unwarped");
}

TEST_F (CoreWarp, RefusalsOfTheWarpCommand)
{
    // A clip that could be warped, so the refusals about tempo and track come from the arguments
    // and not from an empty track.
    place (0, audioFile ("Groove.wav", 8.0), 0.0, 8.0);
    const struct { const char* args; const char* error; } cases[] = {
        { R"({"track": "Audio 1", "clip": 0, "on": false, "source_bpm": 100})",
          "source_bpm is the tempo the file is in, for Warp to stretch it from: leave it out when switching Warp off" },
        { R"({"track": "Audio 1", "clip": 0, "source_bpm": 10})", "source_bpm 10 is outside 20..300" },
        { R"({"clip": 0})", "clip.warp needs a track" },
        { R"({"track": "Audio 2", "clip": 0})", "clip not found or not audio" },
    };

    for (auto& c : cases)
        EXPECT_EQ (errorOf (warp (c.args)), c.error) << c.args;

    // Two of the refused calls carried a source_bpm, 100 and 10. Neither may have been written
    // before the refusal.
    EXPECT_FALSE (track (0).getClips()[0]->state.hasProperty (ids::sourceBpm));
}

TEST_F (CoreWarp, BeforeATempoChangeWarpedClipsFollowBarsUnwarpedClipsTimeAndSlotsKeepTheirSync)
{
    setBpm (120.0);
    // No source_bpm is given for this clip when it is warped; the tempo stands in its file name
    // and equals the song's, so it stays 2 s long and starts on beat 4.
    auto& warped = place (0, audioFile ("Loop_120bpm.wav", 2.0), 2.0, 4.0);
    auto& plain = place (1, audioFile ("Take.wav", 2.0), 6.0, 8.0);
    expectOk (warp (R"({"track": "Audio 1", "clip": 0})"));
    ASSERT_EQ (plain.getSyncType(), te::Clip::syncBarsBeats);      // the engine's default for a new clip

    auto& slotSource = place (1, audioFile ("Pad.wav", 2.0), 10.0, 12.0);
    // Takes the second clip of the track, index 1 after "Take.wav", into the slot of scene 0.
    auto* inSlot = dynamic_cast<te::AudioClipBase*> (dawsession::clipToSlot (edit(), track (1), 1, 0, false));
    ASSERT_NE (inSlot, nullptr);
    ASSERT_NE (&slotSource, nullptr);
    // Absolute sync with auto tempo on is a state the rule for timeline clips would change, since
    // a warped clip there follows bars. That makes it visible if the tempo change touches slot
    // clips.
    inSlot->setSyncType (te::Clip::syncAbsolute);
    inSlot->autoTempo = true;

    expectOk (run ("tempo.set", R"({"bpm": 60})"));
    EXPECT_EQ (warped.getSyncType(), te::Clip::syncBarsBeats);
    EXPECT_NEAR (startOf (warped), 4.0, 1.0e-6);       // beat 4 at 60 BPM
    // The tempo change itself switched this clip from bars to time. Left on bars, it would have
    // moved from 6 s to beat 12 at 60 BPM, which is 12 s.
    EXPECT_EQ (plain.getSyncType(), te::Clip::syncAbsolute);
    EXPECT_NEAR (startOf (plain), 6.0, 1.0e-9);
    EXPECT_EQ (inSlot->getSyncType(), te::Clip::syncAbsolute);
}

//==============================================================================
TEST_F (CoreWarp, StretchModesByNameAndTheirNamesReadBack)
{
    auto& clip = place (0, audioFile ("Vocal.wav", 2.0), 0.0, 2.0);
    // Short names, full engine names and words for "off" are all taken, whatever their case and
    // with spaces around them. The reply gives the engine's full name, not the word that was sent.
    const struct { const char* name; int mode; const char* readBack; } cases[] = {
        { "better", 4, "SoundTouch (Better)" }, { "BETTER", 4, "SoundTouch (Better)" },
        { "default", 4, "SoundTouch (Better)" }, { "SoundTouch (Better)", 4, "SoundTouch (Better)" },
        { "normal", 3, "SoundTouch (Normal)" }, { "soundtouch", 3, "SoundTouch (Normal)" },
        { "soundtouch (normal)", 3, "SoundTouch (Normal)" }, { "OFF", 0, "Off" }, { "none", 0, "Off" },
        { " disabled ", 0, "Off" },
    };

    for (auto& c : cases)
    {
        // The text starts as a juce::String because two plain C strings cannot be joined with +.
        const auto reply = run ("clip.stretch_mode", juce::String (R"({"track": "Audio 1", "clip": 0, "mode": ")") + c.name + "\"}");
        expectOk (reply);
        EXPECT_EQ (clip.getTimeStretchMode(), c.mode) << c.name;
        EXPECT_EQ (reply["mode"].toString(), c.readBack) << c.name;
    }

    // "ab" is part of the accepted word "disabled", so this shows that a fragment is not enough.
    // The message is read as UTF-8 because it contains a dash outside ASCII.
    EXPECT_EQ (errorOf (run ("clip.stretch_mode", R"({"track": "Audio 1", "clip": 0, "mode": "ab"})")),
               juce::String::fromUTF8 ("no stretch mode called 'ab' \xe2\x80\x94 this build has: Off, SoundTouch (Normal), SoundTouch (Better)"));
    EXPECT_FALSE (dawsession::stretchModeFromName (edit().engine, "ST").has_value());
    // A blank name is no mode at all; it is not taken as "off".
    EXPECT_FALSE (dawsession::stretchModeFromName (edit().engine, "   ").has_value());
    EXPECT_EQ (errorOf (run ("clip.stretch_mode", R"({"track": "Audio 1", "clip": 0})")),
               "clip.stretch_mode needs a mode (\"Off\", \"normal\", \"better\", or an engine mode name)");
}

TEST_F (CoreWarp, PitchArmsTheStretcherAndReleasesItWhileAChosenModeStays)
{
    auto& clip = place (0, audioFile ("Vocal.wav", 2.0), 0.0, 2.0);
    // Reads false when the property is missing, so a clip that was never armed and one that was
    // released look the same.
    const auto armed = [&] { return (bool) clip.state.getProperty (ids::stretchAutoArmed, false); };

    // Sent first, while the clip is untouched, so the checks after the next command start from a
    // clip without pitch or stretcher.
    EXPECT_EQ (errorOf (run ("clip.pitch", R"({"track": "Audio 1", "clip": 0, "semitones": 60})")),
               "clip.pitch: semitones 60 is outside -48..48");

    expectOk (run ("clip.pitch", R"({"track": "Audio 1", "clip": 0, "semitones": 3})"));
    EXPECT_FLOAT_EQ (clip.getPitchChange(), 3.0f);
    // The clip had no stretch mode, and a pitch change needs one, so the command picked mode 4 and
    // marked it as its own choice. The mark is what later allows it to be taken away.
    EXPECT_EQ (clip.getTimeStretchMode(), 4);
    EXPECT_TRUE (armed());
    EXPECT_EQ (undoName(), "clip pitch");
    EXPECT_TRUE (clip.state[ids::pitchAgentCents].toString().startsWith ("0.00:"));

    expectOk (run ("clip.pitch", R"({"track": "Audio 1", "clip": 0, "semitones": 0})"));
    // Back at 0 semitones nothing needs the stretcher, so the mode goes to Off and the mark with
    // it.
    EXPECT_EQ (clip.getTimeStretchMode(), 0);
    EXPECT_FALSE (armed());

    // Undo brings the armed stretcher back with the pitch.
    edit().getUndoManager().undo();
    EXPECT_FLOAT_EQ (clip.getPitchChange(), 3.0f);
    EXPECT_EQ (clip.getTimeStretchMode(), 4);
    EXPECT_TRUE (armed());
    // Returns to the unarmed state, so that the mode chosen next replaces Off and not a mode the
    // pitch command had set.
    expectOk (run ("clip.pitch", R"({"track": "Audio 1", "clip": 0, "semitones": 0})"));

    expectOk (run ("clip.stretch_mode", R"({"track": "Audio 1", "clip": 0, "mode": "normal"})"));
    expectOk (run ("clip.pitch", R"({"track": "Audio 1", "clip": 0, "semitones": -2})"));
    expectOk (run ("clip.pitch", R"({"track": "Audio 1", "clip": 0, "semitones": 0})"));
    // The user chose mode 3, so the pitch commands used it without marking it, and going back to 0
    // leaves it in place. Releasing on pitch alone, without asking for the mark, would switch it
    // off here.
    EXPECT_EQ (clip.getTimeStretchMode(), 3);
    EXPECT_FALSE (armed());

    // A knob drag lands in one step.
    const int before = edit().getUndoManager().getNumActionsInCurrentTransaction();
    // The operations are called directly because the drag flag, the last argument, is not part of
    // the clip.pitch calls used above.
    auto ops = clipargs::opsOf (*session, host);
    ASSERT_TRUE (ops->pitchClip ("Audio 1", 0, 1.0, true));
    ASSERT_TRUE (ops->pitchClip ("Audio 1", 0, 2.0, true));
    EXPECT_GT (edit().getUndoManager().getNumActionsInCurrentTransaction(), before);
    EXPECT_FLOAT_EQ (clip.getPitchChange(), 2.0f);
}

TEST_F (CoreWarp, FollowingTheKeyNeedsARootNoteReadAsNumberMidiNoteOrName)
{
    auto& clip = place (0, audioFile ("Vocal.wav", 2.0), 0.0, 2.0);
    // Kept to show that the refusal below opens no undo step.
    const auto undoBefore = undoName();

    EXPECT_EQ (errorOf (run ("clip.auto_pitch", R"({"track": "Audio 1", "clip": 0, "on": true})")),
               juce::String::fromUTF8 ("tell me what key this clip is in first (root_note) \xe2\x80\x94 without it there is "
                                       "nothing to move it from"));
    // The refusal comes before any write: the clip does not follow the key, no stretcher is armed,
    // and the undo name is the old one.
    EXPECT_FALSE (clip.autoPitch.get());
    EXPECT_EQ (clip.getTimeStretchMode(), 0);
    EXPECT_EQ (undoName(), undoBefore);

    // The roots are pieces of JSON, so the quotes inside them matter: "15" arrives as text and 62
    // as a number. Every form ends as a pitch class 0..11, for example 15 - 12 = 3, 62 - 60 = 2
    // and Eb = 3.
    const struct { const char* root; int pitch; } cases[] = { { R"("15")", 3 }, { R"("Eb")", 3 }, { "62", 2 },
                                                              { R"(" f# ")", 6 }, { "11", 11 } };

    for (auto& c : cases)
    {
        const auto reply = run ("clip.auto_pitch", juce::String (R"({"track": "Audio 1", "clip": 0, "on": true, "root_note": )")
                                                       + c.root + "}");
        expectOk (reply);
        EXPECT_EQ ((int) reply["root_note"], c.pitch) << c.root;
        EXPECT_TRUE ((bool) reply["follows_key"]);
        // The root is read from the clip as well, because the reply could repeat the number
        // without having stored it.
        EXPECT_EQ (clip.getLoopInfo().getRootNote(), c.pitch);
    }

    EXPECT_TRUE (clip.autoPitch.get());
    EXPECT_EQ (clip.getTimeStretchMode(), 4);

    // Without "on" it switches: off releases the stretcher it armed.
    auto reply = run ("clip.auto_pitch", R"({"track": "Audio 1", "clip": 0})");
    EXPECT_FALSE ((bool) reply["follows_key"]);
    EXPECT_FALSE (clip.autoPitch.get());
    EXPECT_EQ (clip.getTimeStretchMode(), 0);
    // Switching on again needs no root_note this time: the last one given is still stored in the
    // clip.
    reply = run ("clip.auto_pitch", R"({"track": "Audio 1", "clip": 0})");
    EXPECT_TRUE ((bool) reply["follows_key"]);

    EXPECT_EQ (errorOf (run ("clip.auto_pitch", R"({"track": "Audio 1", "clip": 0, "root_note": 130})")),
               "clip.auto_pitch: root_note 130 is outside 0..127 (0-11, a MIDI note 0-127, or a tonic name like \"F#\")");
}

//==============================================================================
TEST (CoreWarpNames, TempoAndKeyFromFileNames)
{
    // A bpm of 0 and an empty key mean that nothing was found. Tempos count from 40 to 220
    // inclusive, and one outside is passed over, so "250bpm 125bpm" gives 125. A space may stand
    // before "bpm", an underscore may not. Labels use sharps, so Eb reads back as D#. A bare "Bb"
    // is no key, while "key Bb" and "C#m" are.
    const struct { const char* name; double bpm; const char* key; } cases[] = {
        { "Bass_Loop_Am_120bpm.wav", 120, "Am" },  { "Pad C minor.wav", 0, "Cm" },      { "key_G.wav", 0, "G" },
        { "Key G.wav", 0, "G" },                   { "keyEb.wav", 0, "D#" },            { "Lead F#m 128 BPM.aif", 128, "F#m" },
        { "Beat 120bpm.wav", 120, "" },            { "Beat 120 bpm.wav", 120, "" },     { "Beat 120_bpm.wav", 0, "" },
        { "Beat 92.5bpm.wav", 92.5, "" },          { "Beat 250bpm 125bpm.wav", 125, "" }, { "bpm 120.wav", 0, "" },
        { "x 40bpm.wav", 40, "" },                 { "x 220bpm.wav", 220, "" },         { "x 39bpm.wav", 0, "" },
        { "x 221bpm.wav", 0, "" },                 { "Cbmaj.wav", 0, "B" },             { "Drum Bass Echo.wav", 0, "" },
        { "Bb.wav", 0, "" },                       { "key Bb.wav", 0, "A#" },           { "Ebm stab.wav", 0, "D#m" },
        { "Es.wav", 0, "" },                       { "C#m.wav", 0, "C#m" },
    };

    for (auto& c : cases)
    {
        EXPECT_DOUBLE_EQ (dawsession::bpmFromFilename (c.name), c.bpm) << c.name;
        EXPECT_EQ (dawsession::keyFromFilename (c.name).label(), c.key) << c.name;
    }

    EXPECT_EQ ((dawsession::MusicalKey { 9, true }).label(), "Am");
    EXPECT_EQ ((dawsession::MusicalKey { 1, true }).label(), "C#m");
    // A tonic above 11 wraps around the octave: 14 - 12 = 2, which is D.
    EXPECT_EQ ((dawsession::MusicalKey { 14, false }).label(), "D");
    // Cb lies one below C, so it has to wrap to 11. Plain subtraction would give -1, the value
    // that stands for no key.
    EXPECT_EQ (dawsession::keyFromFilename ("Cbmaj.wav").tonic, 11);
    EXPECT_EQ (dawsession::keyFromFilename ("keyEb.wav").tonic, 3);
    EXPECT_FALSE (dawsession::keyFromFilename ("keyEb.wav").minor);
    EXPECT_EQ (dawsession::keyFromToken ("Bb", true).tonic, 10);
    // The flat sign must be a small b; with a capital one the token is not a note and the tonic is
    // -1.
    EXPECT_EQ (dawsession::keyFromToken ("BB", true).tonic, -1);
}

//==============================================================================
TEST_F (CoreWarp, ASlotClipsBeatsComeFromItsTempoNameGuessOrTheSong)
{
    // A stated tempo gives 2 s * 120 / 60 = 4 beats, and the name's 120 wins over a song at 100.
    // Without either, 2 s at a song tempo of 90 would be 3 beats, yet 4 is expected. With a known
    // tempo, 30.3 s give 60.6 beats, rounded to 61, while the longer 61.3 s keep their exact
    // 122.6.
    const struct { const char* file; double seconds; double songBpm; double statedBpm; bool oneShot; double beats; } cases[] = {
        { "a.wav", 2.0, 120, 120, false, 4 },           { "b_120bpm.wav", 2.0, 100, 0, false, 4 },
        { "c.wav", 2.0, 120, 0, false, 4 },             { "d.wav", 2.0, 90, 0, false, 4 },
        { "e.wav", 2.0, 60, 0, false, 2 },              { "f.wav", 1.0, 120, 0, true, 2 },
        { "g_120bpm.wav", 61.3, 120, 0, false, 122.6 }, { "h_120bpm.wav", 30.3, 120, 0, false, 61 },
    };

    for (auto& c : cases)
    {
        // Set before the clip is placed, since the tempo of the row before would otherwise still
        // apply.
        setBpm (c.songBpm);
        auto& clip = place (0, audioFile (c.file, c.seconds), 0.0, c.seconds);

        // 0 stands for "not stated". The property is then left out altogether, so the function has
        // to look elsewhere for a tempo.
        if (c.statedBpm > 0)
            clip.state.setProperty (ids::sourceBpm, c.statedBpm, nullptr);

        if (c.oneShot)
        {
            te::LoopInfo info;
            info.setOneShot (true);
            clip.setLoopInfo (info);
        }

        dawsession::seedSlotLoopInfo (edit(), clip);
        EXPECT_NEAR (clip.getLoopInfo().getNumBeats(), c.beats, 1.0e-9) << c.file;
        // A clip marked as a one-shot, like the "f.wav" row, loses that mark here and gets beats
        // like the others.
        EXPECT_FALSE (clip.getLoopInfo().isOneShot()) << c.file;
        EXPECT_EQ (clip.getLoopInfo().getNumerator(), 4) << c.file;

        // A second call writes nothing.
        edit().getUndoManager().beginNewTransaction ("again");
        dawsession::seedSlotLoopInfo (edit(), clip);
        EXPECT_EQ (edit().getUndoManager().getNumActionsInCurrentTransaction(), 0) << c.file;
        // Clears the track for the next row, which places its clip at 0 s as well. The reference
        // is not used after this.
        clip.removeFromParent();
    }
}

//==============================================================================
namespace core_warp_render
{
    /** The RMS of the first channel over [from, to) seconds of a render at the test rate. */
    float rmsBetween (const juce::AudioBuffer<float>& b, double from, double to)
    {
        // Times become sample positions by cutting off the fraction. The range must lie inside the
        // render, as nothing here limits it to the buffer.
        const auto a = (int) (from * render_graph_test::rate), n = (int) ((to - from) * render_graph_test::rate);
        return b.getRMSLevel (0, a, n);
    }

    /** Zero crossings per second of the first channel over [from, to) seconds, halved: the
        frequency of a sine. */
    double frequencyBetween (const juce::AudioBuffer<float>& b, double from, double to)
    {
        const auto a = (int) (from * render_graph_test::rate), e = (int) (to * render_graph_test::rate);
        int crossings = 0;

        // Begins one sample in, because each sample is compared with the one before it. A sample
        // of exactly zero counts as positive, so touching zero from above is no crossing.
        for (int i = a + 1; i < e; ++i)
            if ((b.getSample (0, i - 1) < 0.0f) != (b.getSample (0, i) < 0.0f))
                ++crossings;

        // A sine crosses zero twice in a period: 220 Hz over 4 s gives about 1760 crossings, and
        // 1760 / 2 / 4 = 220.
        return crossings / 2.0 / (to - from);
    }
}

TEST_F (CoreWarp, AWarpedClipPlaysItsFileOverItsBeatsAtItsOwnPitchAndAPitchedClipSoundsHigher)
{
    using namespace core_warp_render;
    setBpm (90.0);
    place (0, audioFile ("Groove.wav", 8.0), 0.0, 8.0);
    expectOk (warp (R"({"track": "Audio 1", "clip": 0, "source_bpm": 120})"));

    // 12 s are rendered so that the end of the stretched file at 10.667 s lies inside, with
    // silence to measure after it.
    auto warped = render_graph_test::render (edit(), (int) (12.0 * render_graph_test::rate), 512);
    // Unwarped, the 8 s file would already be silent in this window, so sound here proves the
    // stretch.
    EXPECT_GT (rmsBetween (warped, 9.8, 10.5), 0.1f);       // the file now lasts 10.667 s
    EXPECT_LT (rmsBetween (warped, 10.8, 12.0), 0.001f);
    // The pitch stays at 220 Hz. Simply playing the file at 0.75 of its speed would lower it to
    // 165 Hz, far outside the tolerance.
    EXPECT_NEAR (frequencyBetween (warped, 2.0, 6.0), 220.0, 3.0);

    expectOk (run ("clip.pitch", R"({"track": "Audio 1", "clip": 0, "semitones": 12})"));
    auto pitched = render_graph_test::render (edit(), (int) (8.0 * render_graph_test::rate), 512);
    // Twelve semitones are one octave, which doubles 220 Hz to 440 Hz; the tolerance is doubled
    // with it.
    EXPECT_NEAR (frequencyBetween (pitched, 2.0, 6.0), 440.0, 6.0);
}

//==============================================================================
TEST_F (CoreWarp, WarpSwitchesOnTheSessionFunctionsEdgeCases)
{
    setBpm (90.0);
    auto& um = edit().getUndoManager();

    // Already warped, no new tempo, a piece of the file: neither length nor offset moves.
    auto& piece = place (0, audioFile ("Groove.wav", 8.0), 0.0, 4.0, 2.0);
    ASSERT_FALSE (dawsession::setClipWarpPlain (edit(), piece, true, 120.0));
    // Read after the first warp, since the second call is compared with the warped clip and not
    // with the clip as it was placed.
    const auto offset = offsetOf (piece), length = lengthOf (piece);
    // 0.0 stands for "no tempo given", and the 120 stored by the first call must survive it.
    EXPECT_FALSE (dawsession::setClipWarpPlain (edit(), piece, true, 0.0));
    EXPECT_DOUBLE_EQ (offsetOf (piece), offset);
    EXPECT_DOUBLE_EQ (lengthOf (piece), length);
    EXPECT_DOUBLE_EQ ((double) piece.state[ids::sourceBpm], 120.0);      // kept, never removed here

    // Warped whole without conforming (its beats set by hand), then unwarped: the file's
    // length over the speed.
    auto& whole = place (1, audioFile ("Whole.wav", 6.0), 0.0, 6.0);
    // Auto tempo is set on the clip itself, so no length from before a warp was stored. Unwarping
    // must then work the length out from the file.
    whole.autoTempo = true;
    auto info = whole.getLoopInfo();
    info.setNumBeats (9.0);       // 6 s of a file at 90 BPM
    whole.setLoopInfo (info);
    // At half speed the 6 s file lasts 6 / 0.5 = 12 s, which is the length expected after the
    // switch.
    whole.setSpeedRatio (0.5);
    EXPECT_TRUE (dawsession::setClipWarpPlain (edit(), whole, false, 0.0));
    EXPECT_NEAR (lengthOf (whole), 12.0, 1.0e-9);
    EXPECT_EQ (whole.getSyncType(), te::Clip::syncAbsolute);

    // The stretcher the switch armed stays while the speed needs it, and goes with it.
    EXPECT_EQ (whole.getTimeStretchMode(), 4);
    // At speed 0.5 the stretcher is still needed, so the function refuses, answers false and
    // leaves mode and mark alone. At 1.0, with no pitch set, it lets go.
    EXPECT_FALSE (dawsession::releaseAutoArmedStretcher (whole, &um));
    whole.setSpeedRatio (1.0);
    EXPECT_TRUE (dawsession::releaseAutoArmedStretcher (whole, &um));
    EXPECT_EQ (whole.getTimeStretchMode(), 0);
    EXPECT_FALSE (whole.state.hasProperty (dawsession::stretcherAutoArmedProp()));
}

TEST_F (CoreWarp, WarpAllSwitchesEveryAudioClipAsOneStep)
{
    setBpm (120.0);
    auto& a = place (0, audioFile ("a_120bpm.wav", 2.0), 0.0, 2.0);
    auto& b = place (1, audioFile ("b_120bpm.wav", 2.0), 4.0, 6.0);

    // Sent without "on", which means on. Both names carry the song's own tempo.
    auto reply = run ("clip.warp_all");
    expectOk (reply);
    EXPECT_EQ ((int) reply["clips"], 2);
    EXPECT_EQ (undoName(), "warp all clips");
    EXPECT_TRUE (a.autoTempo.get() && b.autoTempo.get());

    reply = run ("clip.warp_all", R"({"on": false})");
    EXPECT_EQ ((int) reply["clips"], 2);
    EXPECT_EQ (undoName(), "unwarp all clips");
    // Joined with "or", so a single clip left warped fails the check.
    EXPECT_FALSE (a.autoTempo.get() || b.autoTempo.get());

    // One undo has to bring the warp back on both clips; with a step per clip, one of them would
    // stay unwarped.
    edit().getUndoManager().undo();
    EXPECT_TRUE (a.autoTempo.get() && b.autoTempo.get());
}

TEST_F (CoreWarp, PitchOfASlotClipShiftsAudioAndTransposesMidiWithinTheKeyboard)
{
    auto& audio = place (0, audioFile ("Pad.wav", 2.0), 0.0, 2.0);
    // The move hands back the same clip object, so the reference "audio" stays good for the checks
    // on the slot.
    ASSERT_EQ (dawsession::clipToSlot (edit(), track (0), 0, 1, false), &audio);
    auto midi = track (1).insertMIDIClip ("Riff", { te::TimePosition(), te::TimePosition::fromSeconds (2.0) });
    // Note 120 is 7 below the top of the MIDI range at 127, so +7 just fits and +8 would give 128.
    midi->getSequence().addNote (120, te::BeatPosition(), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);
    ASSERT_NE (dawsession::clipToSlot (edit(), track (1), 0, 1, false), nullptr);

    expectOk (run ("clip.pitch", R"({"track": "Audio 1", "scene": 1, "semitones": -5})"));
    EXPECT_FLOAT_EQ (audio.getPitchChange(), -5.0f);
    EXPECT_EQ (audio.getTimeStretchMode(), 4);
    // Addressed by scene instead of clip index, the command names its undo step differently from
    // the "clip pitch" of a timeline clip.
    EXPECT_EQ (undoName(), "tune slot clip");

    expectOk (run ("clip.pitch", R"({"track": "Audio 2", "scene": 1, "semitones": 7})"));
    // The transpose is stored on the clip and the notes themselves are moved too. The stored value
    // lets the next call move them by the difference: asked for 7 with 7 in place, it moves them
    // by 0.
    EXPECT_EQ ((int) midi->state[storedids::midiTranspose], 7);
    EXPECT_EQ (midi->getSequence().getNotes()[0]->getNoteNumber(), 127);
    expectOk (run ("clip.pitch", R"({"track": "Audio 2", "scene": 1, "semitones": 7})"));
    EXPECT_EQ (midi->getSequence().getNotes()[0]->getNoteNumber(), 127) << "the same transpose twice moves the notes once";
    // The note started at 120, so a transpose of 8 would put it at 128. The command refuses the
    // whole shift and does not cut the note off at 127.
    EXPECT_EQ (errorOf (run ("clip.pitch", R"({"track": "Audio 2", "scene": 1, "semitones": 8})")),
               "no clip in that slot (or the shift would push MIDI notes off the keyboard)");
    // A scene outside 0..511 is refused by its number, with its own message, not with the one for
    // an empty slot.
    EXPECT_EQ (errorOf (run ("clip.pitch", R"({"track": "Audio 2", "scene": 600, "semitones": 1})")),
               "clip.pitch needs a scene index in 0..511");
}
