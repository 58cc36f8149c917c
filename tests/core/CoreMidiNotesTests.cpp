// MIDI tracks, clips and notes on a headless session: clamped notes read back from the saved
// edit, batches and their limit, overlaps settled by who wins, controller curves, quantising
// and velocity edits.
#include "daw/session/DawMidiClips.h"
#include "daw/session/DawMidiCurves.h"
#include "daw/session/DawTurnState.h"
#include "tests/support/CoreClipFixture.h"

namespace te = tracktion::engine;

namespace core_midi_notes_tests_detail
{
    // The em dash of the status and error texts, given as UTF-8 bytes and decoded explicitly so it
    // compares equal whatever the source encoding.
    const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");

    // One row of the overlap table: notes of a single pitch, which of them win, and the text of
    // the clip once the overlaps are settled.
    struct OverlapCase
    {
        const char* name;
        // The second number is the end, not the length; the test subtracts before it calls
        // addNote.
        std::vector<std::array<double, 2>> notes;   // start, end (pitch 60)
        // May be empty: then no note has priority and the order of the starts decides.
        std::vector<int> winners;                   // indices into notes
        const char* expected;                       // notesOf after settling
    };
}

using namespace core_midi_notes_tests_detail;

// The tests read a clip back through notesOf, as "pitch@start+length" in beats, so 60@1+2 is pitch
// 60 from beat 1 to beat 3. Most edits go through the same commands a user of the session would
// send; the session functions are called directly where a command's arguments would not reach the
// case.
class CoreMidiNotes : public qtest::MidiSessionTest
{
protected:
    static juce::String beatsText (double beats)        { return qtest::midiBeatsText (beats); }
    static juce::String batchJson (int count)           { return qtest::midiBatchJson (count); }

    /** The last status line shown. */
    juce::String lastStatus() const  { return host.lines.isEmpty() ? juce::String() : host.lines[host.lines.size() - 1]; }
};


TEST_F (CoreMidiNotes, ANoteIsClampedIntoRangeAndSavedSo)
{
    const auto name = addMidiTrack();
    EXPECT_EQ (name, "Instrument");
    auto* clip = addClip (name);
    ASSERT_NE (clip, nullptr);

    // All four values are out of range at once: pitch 200 comes down to 127, velocity 0 goes up to
    // 1, the start of -3 moves to 0 and the empty length becomes 0.01 beats, so the note can still
    // be heard and found.
    expectOk (run ("midi.add_note", R"({"track":"Instrument","clip":0,"pitch":200,"velocity":0,"start_beat":-3,"length_beats":0})"));
    EXPECT_EQ (undoName(), "add MIDI note");
    reopen();

    // Looked up again, because the clip pointer from before reopen() belongs to the edit that was
    // closed. The cast gives null for a clip that is not MIDI.
    auto* saved = dynamic_cast<te::MidiClip*> (dawcore::ClipOps::clipAtIndex (session->tracks().trackById ("Instrument"), 0));
    ASSERT_NE (saved, nullptr);
    ASSERT_EQ (saved->getSequence().getNumNotes(), 1);
    auto* note = saved->getSequence().getNotes()[0];
    EXPECT_EQ (note->getNoteNumber(), 127);
    EXPECT_EQ (note->getVelocity(), 1);
    EXPECT_DOUBLE_EQ (note->getStartBeat().inBeats(), 0.0);
    EXPECT_NEAR (note->getLengthBeats().inBeats(), 0.01, 1e-12);
}

TEST_F (CoreMidiNotes, ABatchWritesUpTo512NotesAndRefusesMoreWhole)
{
    const auto name = addMidiTrack();
    // 300 seconds leave ample room: the batch places its notes a quarter beat apart, so 512 of
    // them take 128 beats, or 64 seconds at 120 BPM.
    auto* clip = addClip (name, 0.0, 300.0);
    ASSERT_NE (clip, nullptr);

    // Kept to show that a composed batch leaves the count of user edits as it was, although it
    // does make an undo step.
    const int editsBefore = dawsession::userEditCount().load();
    auto reply = run ("midi.add_notes", "{\"track\":\"Instrument\",\"clip\":0,\"notes\":" + batchJson (512) + "}");
    expectOk (reply);
    EXPECT_EQ (undoName(), "compose MIDI");
    EXPECT_EQ (dawsession::userEditCount().load(), editsBefore) << "composing is not counted as a user edit";
    EXPECT_EQ ((int) reply["added"], 512);
    EXPECT_EQ ((int) reply["note_count"], 512);
    // The property is present when a replace was asked for and absent otherwise, so test for it
    // before reading it.
    EXPECT_FALSE (reply.hasProperty ("removed"));

    // One note over the limit refuses the whole batch instead of writing the first 512. The count
    // after it stays at 512, not 1024 or 1025.
    EXPECT_EQ (errorOf (run ("midi.add_notes", "{\"track\":\"Instrument\",\"clip\":0,\"notes\":" + batchJson (513) + "}")),
               "midi.add_notes takes up to 512 notes a call and was sent 513: nothing was written. "
               "Send them in calls of that size - replace:true on the first only");
    EXPECT_EQ (clip->getSequence().getNumNotes(), 512);

    // The empty object shows the defaults: pitch 60, start 0, length 1 beat. The old notes are
    // removed first and counted in the reply. Both new notes start together and are read back
    // lowest pitch first.
    reply = run ("midi.add_notes", R"({"track":"Instrument","clip":0,"replace":true,"notes":[{"pitch":64},{}]})");
    expectOk (reply);
    EXPECT_EQ ((int) reply["removed"], 512);
    EXPECT_EQ ((int) reply["added"], 2);
    EXPECT_EQ (notesOf (*clip), "60@0+1 64@0+1");

    // An empty list is refused by the command, whereas the session's addNotesBatch accepts one and
    // answers 0.
    EXPECT_EQ (errorOf (run ("midi.add_notes", R"({"track":"Instrument","clip":0,"notes":[]})")),
               "midi.add_notes needs notes [{pitch, start_beat, length_beats, velocity?}]");
    EXPECT_EQ (errorOf (run ("midi.add_notes", R"({"track":"Instrument","clip":3,"notes":[{}]})")),
               "no MIDI clip at that track/clip index");
}

TEST_F (CoreMidiNotes, OverlapsOfOnePitchAreSettledByWhoWins)
{
    const auto name = addMidiTrack();
    auto* clip = addClip (name, 0.0, 8.0);   // 16 beats at 120 BPM
    ASSERT_NE (clip, nullptr);
    auto* um = &edit().getUndoManager();

    // A winner keeps its full span and a loser gives way. A loser that starts earlier is cut at
    // the winner's start, one that starts inside it begins at the winner's end, and one fully
    // covered is removed. In the long-note row 0-4 loses to 1-2 and keeps 0-1; its tail from 2 to
    // 4 does not come back. A remainder of 0.02 beats is under 1/32 (0.03125) and goes too.
    const std::vector<OverlapCase> cases {
        { "the second wins",              { { 0, 2 }, { 1, 3 } },    { 1 },    "60@0+1 60@1+2" },
        { "neither wins",                 { { 0, 2 }, { 1, 3 } },    {},       "60@0+1 60@1+2" },
        { "the first wins",               { { 0, 2 }, { 1, 3 } },    { 0 },    "60@0+2 60@2+1" },
        { "an enclosed loser goes",       { { 0, 4 }, { 1, 2 } },    { 0 },    "60@0+4" },
        { "a long note is cut",           { { 0, 4 }, { 1, 2 } },    { 1 },    "60@0+1 60@1+1" },
        { "a short remainder stays",      { { 0, 1 }, { 0.98, 2 } }, { 1 },    "60@0+0.98 60@0.98+1.02" },
        { "a remainder below 1/32 goes",  { { 0, 1 }, { 0.02, 2 } }, { 1 },    "60@0.02+1.98" },
        { "touching notes stay",          { { 0, 1 }, { 1, 2 } },    { 1 },    "60@0+1 60@1+1" },
    };

    for (const auto& c : cases)
    {
        // The same clip serves all the rows, so each begins by emptying it.
        clip->getSequence().clear (um);
        juce::Array<te::MidiNote*> added, winners;

        // added keeps the order of the row, whatever order the sequence sorts its notes into. The
        // winners' indices therefore refer to added and not to the sequence.
        for (auto& n : c.notes)
            added.add (clip->getSequence().addNote (60, te::BeatPosition::fromBeats (n[0]), te::BeatDuration::fromBeats (n[1] - n[0]),
                                                    100, 0, um));

        for (int i : c.winners)
            winners.add (added[i]);

        dawsession::resolveNoteOverlaps (*clip, winners, um);
        EXPECT_EQ (notesOf (*clip), c.expected) << c.name;
    }

    // Different pitches never touch each other; an empty batch still settles old overlaps.
    clip->getSequence().clear (um);
    clip->getSequence().addNote (60, te::BeatPosition::fromBeats (0), te::BeatDuration::fromBeats (2), 100, 0, um);
    clip->getSequence().addNote (62, te::BeatPosition::fromBeats (1), te::BeatDuration::fromBeats (2), 100, 0, um);
    clip->getSequence().addNote (60, te::BeatPosition::fromBeats (1), te::BeatDuration::fromBeats (2), 100, 0, um);
    // Nothing is written, so the answer is 0, yet the clip is still settled: 60 at 0 is cut from 2
    // beats to 1 where the next 60 starts. The 62 overlaps that one in time and keeps its length.
    EXPECT_EQ (dawsession::addNotesBatch (*clip, juce::var (juce::Array<juce::var>()), false, um), 0);
    EXPECT_EQ (notesOf (*clip), "60@0+1 60@1+2 62@1+2");
    // Asks for replace with something that is no list. The check comes before the removal, or the
    // three notes would be gone.
    EXPECT_EQ (dawsession::addNotesBatch (*clip, juce::var ("not a list"), true, um), 0);
    EXPECT_EQ (clip->getSequence().getNumNotes(), 3) << "a value that is not a list changes nothing";

    // Through the command: the new note wins against the one already there.
    expectOk (run ("midi.add_note", R"({"track":"Instrument","clip":0,"pitch":62,"start_beat":2,"length_beats":1})"));
    // The old 62 ran from beat 1 to 3. The new one starts at 2 and wins, so the old one is cut to
    // 1 beat.
    EXPECT_EQ (notesOf (*clip), "60@0+1 60@1+2 62@1+1 62@2+1");
}

TEST_F (CoreMidiNotes, MidiClipsAreAtLeastHalfASecondAndAnExistingSpanIsAnswered)
{
    // Without an instrument the track is silent, which the status line and the "silent" note of
    // the clip reply both have to say.
    const auto name = addMidiTrack (R"({"instrument":"none"})");
    EXPECT_EQ (lastStatus(), "added MIDI track \"Instrument\" " + core_midi_notes_tests_detail::dash + " double-click the lane to add notes; drop an instrument on it to hear them");

    auto reply = run ("midi.add_clip", R"({"track":"Instrument","length_s":0.2})");
    expectOk (reply);
    EXPECT_DOUBLE_EQ ((double) reply["length_s"], 0.5);
    // The reply explains the changed length, so a caller that asked for 0.2 s does not go on
    // reckoning with it.
    EXPECT_EQ (reply["note"].toString(), "a MIDI clip is at least 0.5 s long: this one is 0.5 s, not the length asked for");
    EXPECT_EQ (reply["silent"].toString(), "Instrument has no instrument yet " + core_midi_notes_tests_detail::dash
                                           + " its MIDI plays nothing until one is on it (track.set_instrument, or drop one on the track)");
    EXPECT_EQ (undoName(), "add MIDI clip");
    EXPECT_EQ (named (name).getClips().size(), 1);

    // The same request again is no error and makes no second clip. It answers the index of the
    // clip that is there, so repeating a request is harmless.
    reply = run ("midi.add_clip", R"({"track":"Instrument","length_s":0.2})");
    expectOk (reply);
    EXPECT_TRUE ((bool) reply["existing"]);
    EXPECT_EQ ((int) reply["clip"], 0);
    EXPECT_EQ (named (name).getClips().size(), 1);
    EXPECT_TRUE (host.saw ("Instrument already has a MIDI clip over that span")) << host.statusText();

    EXPECT_EQ (errorOf (run ("midi.add_clip", R"({"track":"Audio 1"})")),
               "Audio 1 is an audio track " + core_midi_notes_tests_detail::dash + " MIDI clips go on a MIDI track (track.add_midi)");
    EXPECT_EQ (errorOf (run ("midi.add_clip", R"({"track":"Nobody"})")), "no track Nobody");
    // Checks the prefix alone, leaving the wording of the range error free to change.
    EXPECT_TRUE (errorOf (run ("midi.add_clip", R"({"track":"Instrument","start_s":-1})")).startsWith ("midi.add_clip: "));

    // A track with the synth has no silent note.
    const auto synth = addMidiTrack();
    EXPECT_EQ (synth, "Instrument 2");
    // No length is given, so the clip gets the default of 4 seconds.
    reply = run ("midi.add_clip", R"({"track":"Instrument 2"})");
    EXPECT_FALSE (reply.hasProperty ("silent"));
    EXPECT_DOUBLE_EQ ((double) reply["length_s"], 4.0);
}

TEST_F (CoreMidiNotes, ControllerCurvesAreFilledSmoothlyUnlessStepped)
{
    const auto name = addMidiTrack();
    auto* clip = addClip (name);
    ASSERT_NE (clip, nullptr);

    // Picks the values of one controller type, in the order the sequence holds them. They are
    // stored in 14 bits, so a controller value v reads back as v × 128.
    auto events = [clip] (int type)
    {
        juce::StringArray out;
        for (auto* e : clip->getSequence().getControllerEvents())
            if (e->getType() == type)
                out.add (juce::String (e->getControllerValue()));
        return out.joinIntoString (" ");
    };

    auto reply = run ("midi.add_cc", R"({"track":"Instrument","clip":0,"controller":"cc74","points":[{"beat":0,"value":0},{"beat":1,"value":127}]})");
    expectOk (reply);
    // The fills are an eighth of a beat apart: 7 between beats 0 and 1, plus the two given points,
    // makes 9. The first fill is 127 / 8 = 15.875, rounded to 16. "points" counts what was sent
    // and "added" what was written.
    EXPECT_EQ ((int) reply["added"], 9);
    EXPECT_EQ ((int) reply["points"], 2);
    EXPECT_TRUE ((bool) reply["filled"]);
    EXPECT_EQ (events (74), "0 2048 4096 6144 8192 10112 12160 14208 16256") << "0, the fills 16 32 48 64 79 95 111, then 127, × 128";
    EXPECT_EQ (undoName(), "MIDI CC");

    reply = run ("midi.add_cc", R"({"track":"Instrument","clip":0,"controller":" cc7 ","step":true,"points":[{"beat":1,"value":100},{"beat":0,"value":20}]})");
    EXPECT_EQ ((int) reply["added"], 2);
    EXPECT_FALSE ((bool) reply["filled"]);
    EXPECT_EQ (events (7), "12800 2560") << "stepped points keep their given order";

    // Clamped from 300 to 127, stored as 127 × 128 = 16256. Without replace it joins the two CC 7
    // events already there.
    expectOk (run ("midi.add_cc", R"({"track":"Instrument","clip":0,"controller":"CC 7","step":true,"points":[{"beat":2,"value":300}]})"));
    EXPECT_EQ (events (7), "12800 2560 16256");

    EXPECT_EQ (errorOf (run ("midi.add_cc", R"({"track":"Instrument","clip":0,"controller":"mod","points":[{}]})")),
               "midi.add_cc: \"mod\" is not a controller - a number 0-127 (1 mod wheel, 11 expression, 74 cutoff), \"cc<n>\" or \"pitch_bend\"");
    EXPECT_EQ (errorOf (run ("midi.add_cc", R"({"track":"Instrument","clip":0,"controller":"cc1"})")), "midi.add_cc needs points [{beat, value}]");
    EXPECT_EQ (errorOf (run ("midi.add_cc", R"({"track":"Instrument","clip":0,"points":[{}]})")),
               "midi.add_cc needs a controller (a CC number 0-127 or 'pitch_bend')");

    // Pitch bend is given from -1 to 1 around the centre 8192, with 8191 steps to either side. So
    // 2 is clamped to 1 and gives 16383, and -5 is clamped to -1 and gives 1, not 0.
    expectOk (run ("midi.add_cc", R"({"track":"Instrument","clip":0,"controller":"pitch_bend","step":true,"points":[{"beat":0,"value":2},{"beat":1,"value":0},{"beat":2,"value":-5}]})"));
    EXPECT_EQ (events (te::MidiControllerEvent::pitchWheelType), "16383 8192 1");

    // Replacing CC 1 leaves CC 7 alone; an empty list with replace just removes.
    expectOk (run ("midi.add_cc", R"({"track":"Instrument","clip":0,"controller":"1","points":[{"beat":0,"value":5}]})"));
    expectOk (run ("midi.add_cc", R"({"track":"Instrument","clip":0,"controller":"1","replace":true,"points":[{"beat":1,"value":9}]})"));
    // 9 × 128 = 1152. The earlier value 5 would read 640 and has been replaced.
    EXPECT_EQ (events (1), "1152");
    EXPECT_EQ (events (7), "12800 2560 16256");
    // The answer counts events written, so it is 0 although one was removed. The command refuses a
    // call without points, which is why the session function is used here.
    EXPECT_EQ (dawsession::addControllerCurve (*clip, "cc1", juce::var (juce::Array<juce::var>()), true, nullptr, true, 0.125), 0);
    EXPECT_EQ (events (1), "");
}

TEST_F (CoreMidiNotes, ControllerNamesAndGridTextsReadAsDocumented)
{
    // Case, outer blanks and a blank after "cc" are ignored, but what follows must be a whole
    // number from 0 to 127. Trailing letters as in "cc1a" and the padded "0127" are refused with
    // -1.
    const std::vector<std::pair<const char*, int>> controllers {
        { "CC74", 74 }, { "cc 7", 7 }, { "1", 1 }, { "127", 127 }, { " cc7 ", 7 },
        { "128", -1 }, { "cc", -1 }, { "mod", -1 }, { "", -1 }, { "cc1a", -1 }, { "0127", -1 },
        { "pitch_bend", te::MidiControllerEvent::pitchWheelType }, { "PitchBend", te::MidiControllerEvent::pitchWheelType },
    };

    for (auto& [text, type] : controllers)
        EXPECT_EQ (dawsession::controllerTypeFor (text), type) << text;

    // Each row is a text, the beats in a quarter note and the expected beats. A fraction is of a
    // whole note: 1/16 is 4 / 16 = 0.25 quarters. T takes two thirds and a dot adds half, so
    // "1/8.t" is 0.5 × 1.5 × 2/3 = 0.5. A plain number is already in beats and is not scaled, as
    // "0.5" shows at 2 beats a quarter. Unusable text gives 0, which callers must not use as a
    // grid.
    const std::vector<std::tuple<const char*, double, double>> grids {
        { "1/16", 1.0, 0.25 }, { "1/8T", 1.0, 1.0 / 3.0 }, { "1/16T", 1.0, 1.0 / 6.0 }, { "1/16t", 1.0, 1.0 / 6.0 },
        { "1/4.", 1.0, 1.5 }, { "1/16.", 1.0, 0.375 }, { "1/8.t", 1.0, 0.5 }, { "0.5", 1.0, 0.5 }, { "0.5", 2.0, 0.5 },
        { "1/0", 1.0, 0.0 }, { "word", 1.0, 0.0 }, { "-1", 1.0, 0.0 }, { "1/8", 2.0, 1.0 }, { " 3/4 ", 1.0, 3.0 },
    };

    for (auto& [text, perQuarter, beats] : grids)
        EXPECT_NEAR (dawsession::gridStringToBeats (text, perQuarter), beats, 1e-12) << text << " at " << perQuarter;
}

TEST_F (CoreMidiNotes, QuantisingMovesStartsTowardTheGridFromTheClipsFirstBeat)
{
    // Fixes the tempo, because the clip offset further down is set in seconds and checked in
    // beats.
    setBpm (120.0);
    const auto name = addMidiTrack();
    auto* clip = addClip (name, 0.0, 8.0);
    ASSERT_NE (clip, nullptr);
    auto* um = &edit().getUndoManager();

    // Every note gets the next higher pitch, so no overlap handling can interfere and the pitch
    // tells which note moved where.
    auto place = [&] (std::initializer_list<double> starts)
    {
        clip->getSequence().clear (um);
        int pitch = 60;
        for (double s : starts)
            clip->getSequence().addNote (pitch++, te::BeatPosition::fromBeats (s), te::BeatDuration::fromBeats (0.1), 100, 0, um);
    };

    place ({ 0.3, 0.9 });
    // The grid is a third of a beat: 0.3 goes to 0.3333 and 0.9 to 1. The lengths stay at 0.1.
    auto reply = run ("midi.quantize", R"({"track":"Instrument","clip":0,"grid":"1/8T"})");
    expectOk (reply);
    EXPECT_EQ ((int) reply["moved"], 2);
    EXPECT_EQ (notesOf (*clip), "60@0.3333+0.1 61@1+0.1");
    EXPECT_EQ (undoName(), "quantize MIDI");

    place ({ 0.4 });
    expectOk (run ("midi.quantize", R"({"track":"Instrument","clip":0,"grid":"1/16."})"));
    EXPECT_EQ (notesOf (*clip), "60@0.375+0.1");

    // Strength and swing (session level); a note before the first beat stays.
    place ({ 0.1 });
    // The nearest line is 0, and a strength of 0.5 covers half the way there: 0.1 ends at 0.05.
    EXPECT_EQ (dawsession::quantizeNotes (*clip, 0.25, 0.5, 0.0, um), 1);
    EXPECT_EQ (notesOf (*clip), "60@0.05+0.1");
    place ({ 0.3 });
    // Full swing delays every other line by a third of the grid. The note at 0.3 belongs to the
    // line at 0.25, which now lies at 0.25 + 0.25 / 3 = 0.3333, so the note moves later instead of
    // earlier.
    dawsession::quantizeNotes (*clip, 0.25, 1.0, 1.0, um);
    EXPECT_EQ (notesOf (*clip), "60@0.3333+0.1");

    clip->setOffset (te::TimeDuration::fromSeconds (0.5));   // the first beat is 1 at 120 BPM
    // The note at 0.3 lies before the clip's first beat and is neither moved nor counted, so the
    // answer is 1 for the move from 1.1 to 1.
    place ({ 0.3, 1.1 });
    EXPECT_EQ (dawsession::quantizeNotes (*clip, 0.25, 1.0, 0.0, um), 1);
    EXPECT_EQ (notesOf (*clip), "60@0.3+0.1 61@1+0.1");

    EXPECT_EQ (errorOf (run ("midi.quantize", R"({"track":"Instrument","clip":0,"grid":"tight"})")),
               "midi.quantize needs a grid like \"1/16\", \"1/8\", \"1/8T\"");
    // Without arguments the request is taken as one for the open clip, and none is open. With a
    // grid but no track it fails at the clip lookup instead.
    EXPECT_EQ (errorOf (run ("midi.quantize")), "open a MIDI clip to quantize");
    EXPECT_EQ (errorOf (run ("midi.quantize", R"({"grid":"1/16"})")), "no MIDI clip at that track/clip index");
}

TEST_F (CoreMidiNotes, VelocityEditsAreSeededClampedAndChecked)
{
    const auto name = addMidiTrack();
    auto* clip = addClip (name, 0.0, 8.0);
    ASSERT_NE (clip, nullptr);
    expectOk (run ("midi.add_notes", "{\"track\":\"Instrument\",\"clip\":0,\"notes\":" + batchJson (16) + "}"));

    auto velocities = [clip]
    {
        juce::StringArray out;
        for (auto* n : clip->getSequence().getNotes())
            out.add (juce::String (n->getVelocity()));
        return out.joinIntoString (" ");
    };

    const auto start = velocities();
    auto reply = run ("midi.set_velocity", R"({"track":"Instrument","clip":0,"humanize":0.5,"seed":7})");
    expectOk (reply);
    // Asks for more than half of the 16 notes and not for all, since a random change may leave a
    // velocity where it was.
    EXPECT_GT ((int) reply["changed"], 8);
    const auto first = velocities();
    EXPECT_NE (first, start);
    EXPECT_EQ (undoName(), "set MIDI velocity");

    // The same seed gives the same result when it starts from the same velocities, so the first
    // run is undone before the second.
    edit().getUndoManager().undo();
    EXPECT_EQ (velocities(), start);
    expectOk (run ("midi.set_velocity", R"({"track":"Instrument","clip":0,"humanize":0.5,"seed":7})"));
    EXPECT_EQ (velocities(), first) << "one seed, one result";

    expectOk (run ("midi.set_velocity", R"({"track":"Instrument","clip":0,"value":200})"));
    // The last value is added by itself, because the joined text has no blank at its end.
    EXPECT_EQ (velocities(), juce::String::repeatedString ("127 ", 15) + "127");

    // The lower limit is 1, since a MIDI note-on with velocity 0 means note-off. The pitch filter
    // leaves the other notes at 127.
    expectOk (run ("midi.set_velocity", R"({"track":"Instrument","clip":0,"value":0,"pitch":60})"));
    EXPECT_EQ (clip->getSequence().getNotes()[0]->getVelocity(), 1) << "0 gives 1";
    EXPECT_EQ (clip->getSequence().getNotes()[1]->getVelocity(), 127) << "another pitch is left alone";

    dawsession::VelocityEdit add;
    // -1 keeps the fixed value out of play, so that the add takes effect.
    add.value = -1;
    add.add = 12;
    // The range includes its start and excludes its end. The notes lie a quarter beat apart, so
    // the ones at 0.5 and 0.75 are inside and the fifth, at exactly 1.0, is not.
    add.startBeat = 0.5;
    add.endBeat = 1.0;
    clip->getSequence().getNotes()[2]->setVelocity (120, nullptr);
    clip->getSequence().getNotes()[4]->setVelocity (100, nullptr);
    // Counts notes whose velocity really changed: 120 + 12 = 132 is clamped to 127 and counts,
    // while the note already at 127 does not.
    EXPECT_EQ (dawsession::setNoteVelocities (*clip, add, nullptr), 1) << "120 + 12 is 127; 127 stays; beat 1 is outside";
    EXPECT_EQ (clip->getSequence().getNotes()[2]->getVelocity(), 127);
    EXPECT_EQ (clip->getSequence().getNotes()[4]->getVelocity(), 100);

    // A scale of 9 is refused, not clamped as a velocity is. The upTo call keeps the colon, so
    // this compares the prefix and the next check looks for the offending number.
    EXPECT_EQ (errorOf (run ("midi.set_velocity", R"({"track":"Instrument","clip":0,"scale":9})"))
                   .upToFirstOccurrenceOf (":", true, false),
               "midi.set_velocity:");
    EXPECT_TRUE (errorOf (run ("midi.set_velocity", R"({"track":"Instrument","clip":0,"scale":9})")).contains ("9"));
    EXPECT_EQ (errorOf (run ("midi.set_velocity", R"({"track":"Instrument","clip":0})")),
               "midi.set_velocity needs one of value / scale / add / humanize");
}

TEST_F (CoreMidiNotes, RemovingNotesAndMpeGoThroughTheirOwnSteps)
{
    const auto name = addMidiTrack();
    auto* clip = addClip (name);
    ASSERT_NE (clip, nullptr);
    expectOk (run ("midi.add_notes", "{\"track\":\"Instrument\",\"clip\":0,\"notes\":" + batchJson (3) + "}"));

    // Indices count from 0, so with three notes 3 is the first one out of range. The refusal must
    // leave all three in place for the removal that follows.
    EXPECT_EQ (errorOf (run ("midi.remove_note", R"({"track":"Instrument","clip":0,"note":3})")), "note index out of range");
    expectOk (run ("midi.remove_note", R"({"track":"Instrument","clip":0,"note":1})"));
    // The middle note is gone and the others keep their places; nothing closes the gap.
    EXPECT_EQ (notesOf (*clip), "60@0+0.25 62@0.5+0.25");
    EXPECT_EQ (undoName(), "remove MIDI note");

    // "on" is left out here and counts as true, so turning MPE off needs an explicit false.
    auto reply = run ("midi.set_mpe", R"({"track":"Instrument","clip":0})");
    EXPECT_TRUE ((bool) reply["mpe"]);
    EXPECT_TRUE (clip->getMPEMode());
    reply = run ("midi.set_mpe", R"({"track":"Instrument","clip":0,"on":false})");
    EXPECT_FALSE ((bool) reply["mpe"]);
}
