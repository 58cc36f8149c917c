// Step patterns, written arpeggios, the chord progression and the key, by command on a
// headless session.
#include "tests/support/CoreClipFixture.h"

#include "daw/instruments/ArpPlugin.h"
#include "daw/session/DawArpeggiate.h"
#include "daw/session/DawHarmony.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/ClipQueries.h"
#include "daw/snapshot/SnapshotOrganisation.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/model/PluginRenderContext.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/PitchSetting.h"

namespace core_midi_patterns_tests_detail
{
    namespace te = tracktion::engine;

    const juce::String arpDash = juce::String::fromUTF8 ("\xe2\x80\x94");

    /** One row of `count` notes from 30 up, each on step 0. */
    juce::String rowsJson (int count)
    {
        juce::StringArray rows;
        for (int i = 0; i < count; ++i)
            rows.add ("{\"note\":" + juce::String (30 + i) + ",\"steps\":[0]}");
        return "[" + rows.joinIntoString (",") + "]";
    }
}

using namespace core_midi_patterns_tests_detail;

class CoreMidiPatterns : public qtest::MidiSessionTest {};

TEST_F (CoreMidiPatterns, ProgrammingABeatMakesTheStepClipAndFillsItsRows)
{
    const auto name = addMidiTrack();
    auto reply = run ("step.program", R"({"track":"Instrument","beats":[{"note":36,"steps":[0,4,8,12],"gates":[2]},{"note":38,"steps":[4,12,16]},{"note":36,"steps":[2],"velocity":60}]})");
    expectOk (reply);
    EXPECT_EQ ((int) reply["channels"], 2);
    EXPECT_EQ ((int) reply["cleared"], 0);
    EXPECT_FALSE (reply.hasProperty ("silent"));
    EXPECT_EQ (undoName(), "program step beat");

    auto* clip = dawsession::trackStepClip (named (name));
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->getName(), "Beat");
    EXPECT_DOUBLE_EQ (clip->getStartBeat().inBeats(), 0.0);
    EXPECT_NEAR (clip->getLengthInBeats().inBeats(), 4.0, 1e-9);

    auto pattern = clip->getPattern (0);
    EXPECT_EQ (pattern.getNumNotes(), 16);
    EXPECT_EQ (pattern.countNotesOn(), 4 + 2 + 1) << "step 16 of a 16-step pattern is skipped";
    EXPECT_TRUE (pattern.getNote (0, 2)) << "a second row of the same note writes into the same row";
    EXPECT_EQ (pattern.getVelocity (0, 2), 60);
    EXPECT_DOUBLE_EQ (pattern.getGate (0, 0), 2.0);
    EXPECT_DOUBLE_EQ (pattern.getGate (0, 4), 1.0) << "gates pair with steps by position";

    // An empty list clears every cell and keeps the clip and its rows.
    reply = run ("step.program", R"({"track":"Instrument","beats":[]})");
    EXPECT_EQ ((int) reply["cleared"], 7);
    EXPECT_EQ ((int) reply["channels"], 2);
    EXPECT_EQ (clip->getPattern (0).countNotesOn(), 0);
    EXPECT_EQ (dawsession::trackStepClip (named (name)), clip);

    EXPECT_EQ (errorOf (run ("step.program", R"({"track":"Instrument","beats":[],"num_steps":1})")),
               "step.program: num_steps 1 is outside 2..512");
    EXPECT_EQ (errorOf (run ("step.program", R"({"track":"Instrument"})")),
               "step.program needs beats: a list of rows ([{note, steps: [0, 4, 8, 12]}]) - or [] to clear the grid");
    EXPECT_EQ (errorOf (run ("step.program", R"({"track":"Audio 1","beats":[]})")),
               "Audio 1 is an audio track " + arpDash + " a step clip goes on a MIDI track (track.add_drum_kit)");
}

TEST_F (CoreMidiPatterns, AStepIsASixteenthOfTheSignaturesBeat)
{
    edit().tempoSequence.getTimeSig (0)->setStringTimeSig ("6/8");
    const auto name = addMidiTrack (R"({"instrument":"none"})");
    auto reply = run ("step.program", R"({"track":"Instrument","beats":[{"note":36,"steps":[0]}]})");
    EXPECT_EQ (reply["silent"].toString().upToFirstOccurrenceOf (" has", false, false), "Instrument");

    auto* clip = dawsession::trackStepClip (named (name));
    ASSERT_NE (clip, nullptr);
    EXPECT_NEAR (clip->getPattern (0).getNoteLength().inBeats(), 0.5, 1e-12);
    EXPECT_NEAR (clip->getLengthInBeats().inBeats(), 8.0, 1e-9);
}

TEST_F (CoreMidiPatterns, ABeatHoldsSixtyRowsAndNamesTheNotesLeftOut)
{
    addMidiTrack();
    auto reply = run ("step.program", "{\"track\":\"Instrument\",\"num_steps\":32,\"beats\":" + rowsJson (61) + "}");
    expectOk (reply);
    EXPECT_EQ ((int) reply["channels"], 60);
    ASSERT_EQ (reply["left_out"].size(), 1);
    EXPECT_EQ ((int) reply["left_out"][0], 90);
    EXPECT_EQ (reply["note"].toString(), "a step clip holds 60 rows: these notes found none and were not programmed");
    EXPECT_EQ (dawsession::trackStepClip (named ("Instrument"))->getPattern (0).getNumNotes(), 32);
}

TEST_F (CoreMidiPatterns, OneCellAtATime)
{
    const auto name = addMidiTrack();

    auto reply = run ("step.set_cell", R"({"track":"Instrument","note":36,"step":0,"on":false})");
    EXPECT_EQ (juce::JSON::toString (reply, true),
               R"({"ok": true, "channel": -1, "on": false, "changed": false, "note": "no row plays note 36 there: the cell was already off"})");
    EXPECT_EQ (dawsession::trackStepClip (named (name)), nullptr) << "switching off makes nothing";

    EXPECT_EQ (errorOf (run ("step.set_cell", R"({"track":"Instrument","note":36,"step":16})")),
               "step.set_cell: step 16 is past the pattern's end - it has 16 steps (0-15); step.program {num_steps} makes it longer");
    EXPECT_EQ (errorOf (run ("step.set_cell", R"({"track":"Instrument","step":1})")), "step.set_cell needs note: the row's MIDI note (36 = kick)");
    EXPECT_EQ (errorOf (run ("step.set_cell", R"({"track":"Instrument","note":36})")),
               "step.set_cell needs step: the cell's index in the pattern (0 = the first sixteenth)");

    // Two clicks of one drag: one undo step.
    edit().getUndoManager().beginNewTransaction ("before");
    reply = run ("step.set_cell", R"({"track":"Instrument","note":36,"step":0,"velocity":0,"gate":9,"probability":3})");
    expectOk (reply);
    EXPECT_EQ ((int) reply["channel"], 0);
    EXPECT_TRUE ((bool) reply["on"]);
    reply = run ("step.set_cell", R"({"track":"Instrument","note":38,"step":3,"same_gesture":true})");
    EXPECT_EQ ((int) reply["channel"], 1);

    auto* clip = dawsession::trackStepClip (named (name));
    ASSERT_NE (clip, nullptr);
    auto pattern = clip->getPattern (0);
    EXPECT_EQ (pattern.getVelocity (0, 0), 1);
    EXPECT_DOUBLE_EQ (pattern.getGate (0, 0), 4.0);
    EXPECT_FLOAT_EQ (pattern.getProbability (0, 0), 1.0f);
    EXPECT_EQ (pattern.countNotesOn(), 2);

    edit().getUndoManager().undo();
    EXPECT_EQ (dawsession::trackStepClip (named (name)), nullptr) << "both clicks and the new clip were one step";

    EXPECT_EQ (errorOf (run ("step.set_cell", R"({"track":"Instrument","note":36,"step":0,"clip":5})")),
               "step.set_cell: clip 5 on Instrument is not a step clip");
}

TEST_F (CoreMidiPatterns, ArpeggiosCycleThePoolInTheirPatternsOrder)
{
    setBpm (120.0);
    const auto name = addMidiTrack();
    auto* clip = addClip (name, 0.0, 40.0);
    ASSERT_NE (clip, nullptr);
    expectOk (run ("midi.add_notes", R"({"track":"Instrument","clip":0,"notes":[{"pitch":50}]})"));

    EXPECT_EQ (errorOf (run ("midi.arpeggiate", R"({"track":"Instrument","clip":0,"chord":[130]})")),
               "none of the chord's pitches is a MIDI note (0-127) " + arpDash + " the clip's notes were left as they are");
    EXPECT_EQ (errorOf (run ("midi.arpeggiate", R"({"track":"Instrument","clip":0,"chord":[60],"rate_beats":0})")),
               "rate_beats must be more than 0 (0.25 = a sixteenth note) " + arpDash + " the clip's notes were left as they are");
    EXPECT_EQ (errorOf (run ("midi.arpeggiate", R"({"track":"Instrument","clip":0,"chord":[]})")), "midi.arpeggiate needs chord:[pitches]");
    EXPECT_EQ (pitchesOf (*clip), "50");

    auto reply = run ("midi.arpeggiate", R"({"track":"Instrument","clip":0,"chord":[60,64,67],"octaves":2,"rate_beats":0.25,"length_beats":4})");
    expectOk (reply);
    EXPECT_EQ ((int) reply["notes"], 16);
    EXPECT_EQ ((int) reply["removed"], 1);
    EXPECT_DOUBLE_EQ ((double) reply["first_beat"], 0.0);
    EXPECT_EQ (pitchesOf (*clip), "60 64 67 72 76 79 60 64 67 72 76 79 60 64 67 72");
    EXPECT_NEAR (clip->getSequence().getNotes()[0]->getLengthBeats().inBeats(), 0.225, 1e-12);
    EXPECT_EQ (undoName(), "arpeggiate");

    const std::vector<std::tuple<const char*, int, const char*>> cycles {
        { "down", 2, "79 76 72 67 64 60" },
        { "updown", 2, "60 64 67 72 76 79 79 76 72 67 64" },
        { " Up-Down", 2, "60 64 67 72 76 79 79 76 72 67 64" },
        { "up_down", 1, "60 64 67 67 64" },
        { "up", 1, "60 64 67" },
        { "", 1, "60 64 67" },
    };

    for (auto& [pattern, octaves, cycle] : cycles)
    {
        juce::StringArray got;
        for (int p : dawsession::arpeggioCycle ({ 60, 64, 67 }, pattern, octaves))
            got.add (juce::String (p));
        EXPECT_EQ (got.joinIntoString (" "), cycle) << pattern;
    }

    // The up-and-down cycle plays its top note twice at the turn.
    expectOk (run ("midi.arpeggiate", R"({"track":"Instrument","clip":0,"chord":[60,64,67],"pattern":"updown","rate_beats":0.5,"length_beats":4})"));
    EXPECT_EQ (pitchesOf (*clip), "60 64 67 67 64 60 64 67");
    EXPECT_NEAR (clip->getSequence().getNotes()[0]->getLengthBeats().inBeats(), 0.45, 1e-12);

    // A shuffle that is the same on every call, and a permutation of the pool.
    expectOk (run ("midi.arpeggiate", R"({"track":"Instrument","clip":0,"chord":[60,62,64,65,67,69],"pattern":"random","rate_beats":1,"length_beats":6})"));
    const auto shuffled = pitchesOf (*clip);
    expectOk (run ("midi.arpeggiate", R"({"track":"Instrument","clip":0,"chord":[60,62,64,65,67,69],"pattern":"rand","rate_beats":1,"length_beats":6})"));
    EXPECT_EQ (pitchesOf (*clip), shuffled);
    EXPECT_NE (shuffled, "60 62 64 65 67 69");
    auto sorted = juce::StringArray::fromTokens (shuffled, " ", {});
    sorted.sortNatural();
    EXPECT_EQ (sorted.joinIntoString (" "), "60 62 64 65 67 69");

    expectOk (run ("midi.arpeggiate", R"({"track":"Instrument","clip":0,"chord":[60,60,72],"octaves":2,"rate_beats":1,"length_beats":3})"));
    EXPECT_EQ (pitchesOf (*clip), "60 72 84");

    expectOk (run ("midi.arpeggiate", R"({"track":"Instrument","clip":0,"chord":[120],"octaves":2,"rate_beats":0.25,"length_beats":0.25,"gate":3,"velocity":0})"));
    EXPECT_EQ (notesOf (*clip), "120@0+0.25");
    EXPECT_EQ (clip->getSequence().getNotes()[0]->getVelocity(), 1);

    reply = run ("midi.arpeggiate", R"({"track":"Instrument","clip":0,"chord":[60],"rate_beats":0.001,"length_beats":64})");
    EXPECT_EQ ((int) reply["notes"], 8192);
}

TEST_F (CoreMidiPatterns, TheChordProgressionIsReplacedWhole)
{
    auto reply = run ("chord.set", R"({"chords":["I","vi","IV","V"]})");
    expectOk (reply);
    EXPECT_EQ ((int) reply["chords"], 4);
    EXPECT_EQ ((int) reply["cleared"], 0);

    auto* chordTrack = edit().getChordTrack();
    ASSERT_NE (chordTrack, nullptr);
    ASSERT_EQ (chordTrack->getClips().size(), 1);
    EXPECT_EQ (chordTrack->getClips()[0]->getName(), "Progression");
    EXPECT_NEAR (chordTrack->getClips()[0]->getStartBeat().inBeats(), 0.0, 1e-9);
    EXPECT_NEAR (chordTrack->getClips()[0]->getLengthInBeats().inBeats(), 16.0, 1e-9);

    reply = run ("chord.set", R"({"chords":["Am","F"]})");
    EXPECT_EQ ((int) reply["cleared"], 4);
    ASSERT_EQ (chordTrack->getClips().size(), 1);
    EXPECT_NEAR (chordTrack->getClips()[0]->getLengthInBeats().inBeats(), 8.0, 1e-9);

    reply = run ("chord.set", R"({"chords":[]})");
    EXPECT_EQ ((int) reply["chords"], 0);
    EXPECT_EQ ((int) reply["cleared"], 2);
    EXPECT_TRUE (chordTrack->getClips().isEmpty());

    EXPECT_EQ (dawsession::setChordProgression (edit(), { "C" }, 0.1), 1);
    EXPECT_NEAR (chordTrack->getClips()[0]->getLengthInBeats().inBeats(), 0.25, 1e-9) << "a chord lasts at least 0.25 beat";

    EXPECT_EQ (errorOf (run ("chord.set", R"({"chords":"I"})")),
               "chord.set needs chords: a list of names ([\"I\", \"vi\", \"IV\", \"V\"]) - or [] to clear the progression");
    EXPECT_EQ (errorOf (run ("chord.set", R"({"chords":["I"],"beats_per_chord":300})")), "chord.set: beats_per_chord 300 is outside 0.25..256");
}

TEST_F (CoreMidiPatterns, TheKeyIsSetAtATimeAndItsTextsAreChecked)
{
    setBpm (120.0);
    EXPECT_EQ (errorOf (run ("key.set", R"({"tonic":"H"})")), "key.set: \"H\" is not a note name (C, A#, Bb)");
    EXPECT_EQ (errorOf (run ("key.set", R"({"tonic":""})")), juce::String::fromUTF8 ("key.set needs a tonic (C, A#, Bb, \xe2\x80\xa6)"));
    EXPECT_TRUE (errorOf (run ("key.set", R"({"tonic":"C","scale":"blues"})"))
                     .startsWith ("key.set: unknown scale \"blues\" (major, minor, or a mode: Major, Minor, Ionian, Dorian"));

    auto reply = run ("key.set", R"({"tonic":"C"})");
    expectOk (reply);
    EXPECT_EQ ((int) reply["keys"], 1);
    reply = run ("key.set", R"({"tonic":"bb","scale":"dorian"})");
    EXPECT_EQ ((int) reply["keys"], 1);
    EXPECT_EQ (edit().pitchSequence.getPitch (0)->getPitch(), 10);
    EXPECT_EQ (edit().pitchSequence.getPitch (0)->getScale(), te::Scale::dorian);

    reply = run ("key.set", R"({"tonic":"A","scale":"min7","at_s":30})");
    EXPECT_EQ ((int) reply["keys"], 2);
    EXPECT_NEAR (edit().pitchSequence.getPitch (1)->getStartBeat().inBeats(), 60.0, 1e-9);
    EXPECT_EQ (edit().pitchSequence.getPitch (1)->getScale(), te::Scale::minor);
    reply = run ("key.set", R"({"tonic":"E","at_s":30})");
    EXPECT_EQ ((int) reply["keys"], 2) << "the same place changes that key";
    EXPECT_EQ (edit().pitchSequence.getPitch (1)->getPitch(), 4);
    EXPECT_EQ (undoName(), "set key");

    for (auto* valid : { "C", "g#", "Bb", "Ebb", "Fs" })
        EXPECT_TRUE (dawsession::tonicIsValid (valid)) << valid;

    for (auto* invalid : { "H", "D#m", "", "Abbb" })
        EXPECT_FALSE (dawsession::tonicIsValid (invalid)) << invalid;

    const std::vector<std::pair<const char*, te::Scale::ScaleType>> scales {
        { "Major", te::Scale::major }, { "minor", te::Scale::minor }, { "MIN7", te::Scale::minor }, { "Aeolian", te::Scale::minor },
        { "", te::Scale::major }, { "ionian", te::Scale::major }, { "DORIAN", te::Scale::dorian }, { "harmonic minor", te::Scale::harmonicMinor },
    };

    for (auto& [text, type] : scales)
    {
        EXPECT_TRUE (dawsession::scaleIsKnown (text)) << text;
        EXPECT_EQ (dawsession::parseScale (text), type) << text;
    }

    EXPECT_FALSE (dawsession::scaleIsKnown ("blues"));
    EXPECT_EQ (dawsession::parseScale ("blues"), te::Scale::major);
}
