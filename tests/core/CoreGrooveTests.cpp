// Grooves on a headless session: the pool's commands and files, grooves bending an audio
// clip's warp map, MIDI clips' grooves under the edit-wide amount, and extracting a groove
// from a played part.
#include "daw/app/StoredIds.h"
#include "tests/support/CoreClipFixture.h"

#include "daw/session/DawClipEdits.h"
#include "daw/session/DawGrooveAudio.h"
#include "daw/session/DawGrooveMidi.h"
#include "daw/session/DawGroovePool.h"

#include "engine/graph/TrackMidiSequence.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"

namespace core_groove_tests_detail
{
    namespace ids = storedids;
    namespace te = tracktion::engine;
}

using namespace core_groove_tests_detail;

// Fixture for grooves driven through the commands, with helpers that build warped and MIDI clips
// and measure where a note really plays.
class CoreGroove : public qtest::WarpSessionTest
{
protected:
    void SetUp() override
    {
        WarpSessionTest::SetUp();
        // The timings expected below rest on this tempo: one beat is 0.5 s.
        setBpm (120.0);
    }

    /** A warped 4 s loop at 120 BPM (8 beats) at 0 on the first track. */
    te::AudioClipBase& warpedLoop (const juce::String& name = "loop_120bpm.wav", double seconds = 4.0)
    {
        // The command names clip 0 of Audio 1, so this clip must be the first on that track. The
        // tempo is taken from the file name.
        auto& clip = place (0, audioFile (name, seconds), 0.0, seconds);
        expectOk (run ("clip.warp", R"({"track": "Audio 1", "clip": 0})"));
        return clip;
    }

    // The latenesses are JSON array text pasted in as it stands, one value per cell. With the
    // default of 2 per beat a cell is half a beat.
    void makeGroove (const char* name, const char* latenesses, int perBeat = 2)
    {
        expectOk (run ("groove.create", juce::String ("{\"name\": \"") + name + "\", \"latenesses\": " + latenesses
                                          + ", \"notes_per_beat\": " + juce::String (perBeat) + "}"));
    }

    // Returns the reply unchecked, because many callers want the error text.
    juce::var setGroove (const juce::String& args)     { return run ("clip.set_groove", args); }

    // The clip starts at time 0, so note beats are song beats too. The notes go in without undo,
    // and the reference stays good because the track holds the clip.
    te::MidiClip& midiClip (int trackIndex, double seconds, std::initializer_list<double> noteBeats)
    {
        auto clip = track (trackIndex).insertMIDIClip ("Part", { te::TimePosition(), te::TimePosition::fromSeconds (seconds) });

        for (auto beat : noteBeats)
            clip->getSequence().addNote (60, te::BeatPosition::fromBeats (beat), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);

        return *clip;
    }

    /** When the clip's second note starts as played, in seconds. */
    double playedSecondNote (te::MidiClip& clip)
    {
        // Runs the clip through the playback sequence as one 4 s block, so the groove counts as
        // heard and not as stored. Gives -1 if fewer than two notes start in that time.
        constexpr double rate = 48000.0;
        te::TrackMidiSequence played;
        played.addClip (clip, edit().tempoSequence, rate);
        played.finalise();
        te::MidiMessageArray block;
        played.addEventsForBlock (0, (int) (4.0 * rate), rate, block);
        juce::Array<double> ons;

        for (auto& m : block)
            if (m.message.isNoteOn())
                ons.add (m.timeSeconds);

        return ons.size() > 1 ? ons[1] : -1.0;
    }

    // The pool belongs to the engine, not to the edit.
    static te::GrooveTemplateManager& poolOf (te::Edit& e)   { return e.engine.getGrooveTemplateManager(); }
};


//==============================================================================
TEST_F (CoreGroove, AnAudioGrooveNeedsAWarpedForwardClipWithATempoAndAMap)
{
    makeGroove ("Swing", "[0, 0.5]");
    auto& plain = place (0, audioFile ("Plain.wav", 4.0), 0.0, 4.0);
    EXPECT_EQ (errorOf (setGroove (R"({"track": "Audio 1", "clip": 0, "template": "Swing"})")),
               juce::String::fromUTF8 ("turn Warp on for this clip first \xe2\x80\x94 a groove rides its warp"));

    plain.autoTempo = true;      // warped, but no beats in its loop info and no tempo in its name
    EXPECT_EQ (errorOf (setGroove (R"({"track": "Audio 1", "clip": 0, "template": "Swing"})")),
               "this clip has no tempo of its own to groove against (tag the filename, e.g. loop_120bpm.wav)");

    // The clip still has no tempo, so this also shows that the reversed check comes before the
    // tempo check.
    plain.isReversed = true;
    EXPECT_EQ (errorOf (setGroove (R"({"track": "Audio 1", "clip": 0, "template": "Swing"})")),
               "a reversed clip can't carry a groove");
    // Taken out so that the warped loop becomes clip 0 of Audio 1, which the commands below name.
    plain.removeFromParent();

    auto& clip = warpedLoop();
    EXPECT_EQ (errorOf (setGroove (R"({"track": "Audio 1", "clip": 0, "template": "Nope"})")),
               "no groove template named \"Nope\"");

    // One warp marker makes no map.
    clip.warpTime = true;
    clip.getWarpTimeManager().insertMarker ({ te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (1.0) });
    EXPECT_EQ (errorOf (setGroove (R"({"track": "Audio 1", "clip": 0, "template": "Swing"})")),
               "could not build a warp map for that groove");
    // The refused groove leaves no name, but the base is already stored, and taking the groove off
    // still reports success.
    EXPECT_FALSE (clip.state.hasProperty (ids::grooveName));
    EXPECT_TRUE (clip.state.hasProperty (ids::grooveBase));
    EXPECT_TRUE (dawsession::removeGrooveFromAudioClip (clip, nullptr));
}

TEST_F (CoreGroove, ASecondTemplateBendsTheMapFromBeforeTheFirstAndTakingItOffGivesThatMapBack)
{
    makeGroove ("Swing", "[0, 0.5]");
    makeGroove ("Push", "[0, -0.4, 0.2, 0.3]");
    auto& clip = warpedLoop();
    // The twin gets only the second template. If its map ends equal to the first clip's, the first
    // template has left no trace there.
    auto& twin = place (1, audioFile ("loop_120bpm.wav", 4.0), 0.0, 4.0);
    expectOk (run ("clip.warp", R"({"track": "Audio 2", "clip": 0})"));
    // Warping the clip by command leaves the marker map switched off. The groove turns it on, and
    // taking the groove off must turn it off again.
    ASSERT_FALSE (clip.warpTime.get());

    const auto reply = setGroove (R"({"track": "Audio 1", "clip": 0, "template": "Swing", "strength": 0.8})");
    expectOk (reply);
    EXPECT_EQ (reply["template"].toString(), "Swing");
    EXPECT_DOUBLE_EQ ((double) reply["strength"], 0.8);
    EXPECT_EQ (undoName(), "set clip groove");
    EXPECT_TRUE (clip.warpTime.get());
    const auto base = clip.state[ids::grooveBase].toString();
    const auto swung = dawsession::serializeWarpMap (clip);
    EXPECT_NE (swung, base);
    EXPECT_GT (clip.getWarpTimeManager().getNumMarkers(), 2);

    expectOk (setGroove (R"({"track": "Audio 1", "clip": 0, "template": "Push", "strength": 0.8})"));
    expectOk (setGroove (R"({"track": "Audio 2", "clip": 0, "template": "Push", "strength": 0.8})"));
    // The second template must not store the already swung map as the base, or the two grooves
    // would add up.
    EXPECT_EQ (clip.state[ids::grooveBase].toString(), base);
    EXPECT_EQ (dawsession::serializeWarpMap (clip), dawsession::serializeWarpMap (twin));

    // Without a template the clip's own groove is laid again, at its own strength.
    const auto again = setGroove (R"({"track": "Audio 1", "clip": 0})");
    EXPECT_EQ (again["template"].toString(), "Push");
    EXPECT_DOUBLE_EQ ((double) again["strength"], 0.8);

    // An empty template takes the groove off, while leaving the template out lays the clip's own
    // groove again. The two must not be mixed up.
    const auto off = setGroove (R"({"track": "Audio 1", "clip": 0, "template": ""})");
    expectOk (off);
    EXPECT_TRUE (off["template"].isString());
    EXPECT_EQ (off["template"].toString(), "");
    EXPECT_EQ (dawsession::serializeWarpMap (clip), base);
    EXPECT_FALSE (clip.warpTime.get());
    EXPECT_FALSE (clip.state.hasProperty (ids::grooveBase));
    // With the groove gone there is no name left to lay again, so leaving the template out is now
    // an error.
    EXPECT_EQ (errorOf (setGroove (R"({"track": "Audio 1", "clip": 0})")),
               juce::String::fromUTF8 ("that clip has no groove \xe2\x80\x94 name one from groove.list"));
}

TEST_F (CoreGroove, AtAmountZeroTheMapIsTheBasePlusGridMarkersAtTheirOwnPlaces)
{
    makeGroove ("Swing", "[0, 0.6]");
    auto& clip = warpedLoop();
    expectOk (setGroove (R"({"track": "Audio 1", "clip": 0, "template": "Swing"})"));
    // Kept for its size: the amount moves the grid markers but must not add or drop any.
    const auto grooved = clip.getWarpTimeManager().getMarkers();

    expectOk (run ("groove.set_amount", R"({"amount": 0})"));
    const auto markers = clip.getWarpTimeManager().getMarkers();
    ASSERT_EQ (markers.size(), grooved.size());
    // At 0.25 s a step there are 15 grid lines inside the 4 s loop, so the count is well above 10.
    EXPECT_GT (markers.size(), 10);

    for (auto& m : markers)      // the base map is the file's own time: source equals warp
        EXPECT_NEAR (m.sourceTime.inSeconds(), m.warpTime.inSeconds(), 1.0e-9);

    // Full amount moves the off-beats late: half a beat's cell (0.25 s) by 0.6 of half a cell.
    expectOk (run ("groove.set_amount", R"({"amount": 1})"));
    // 0.75 s is beat 1.5, the second cell of its beat, with lateness 0.6. Half a cell is 0.125 s,
    // so it plays 0.075 s late, at 0.825 s.
    const auto offBeat = clip.getWarpTimeManager().sourceTimeToWarpTime (te::TimePosition::fromSeconds (0.75)).inSeconds();
    EXPECT_NEAR (offBeat, 0.75 + 0.6 * 0.125, 1.0e-6);
    // 1 s is beat 2, a first cell with lateness 0, so it stays even at full amount.
    const auto onBeat = clip.getWarpTimeManager().sourceTimeToWarpTime (te::TimePosition::fromSeconds (1.0)).inSeconds();
    EXPECT_NEAR (onBeat, 1.0, 1.0e-6);
}

TEST_F (CoreGroove, TheMarkerListNeverExceeds512)
{
    // Eight notes per beat put a grid line every 0.0625 s, about 960 in 60 s, so the cap really
    // comes into play.
    makeGroove ("Fine", "[0, 0.3, -0.2, 0.1]", 8);
    auto& clip = warpedLoop ("long_120bpm.wav", 60.0);
    expectOk (setGroove (R"({"track": "Audio 1", "clip": 0, "template": "Fine"})"));
    EXPECT_LE (clip.getWarpTimeManager().getNumMarkers(), dawsession::maxGrooveMarkers);
    // The lower bound shows that the list is filled up towards the cap, not thrown away when there
    // are too many lines.
    EXPECT_GT (clip.getWarpTimeManager().getNumMarkers(), 400);
}

//==============================================================================
TEST_F (CoreGroove, ThePoolCreatesListsExportsAndImportsGrooves)
{
    const auto refusal = "groove.create needs latenesses: a non-empty array of -1..1 (all zeroes is not a groove)";
    // A single cell is refused with the same message as all zeroes, although 0.66 is within the
    // range.
    EXPECT_EQ (errorOf (run ("groove.create", R"({"name": "G", "latenesses": [0.66]})")), refusal);
    EXPECT_EQ (errorOf (run ("groove.create", R"({"name": "G", "latenesses": [0, 0]})")), refusal);
    // A name of nothing but spaces counts as no name.
    EXPECT_EQ (errorOf (run ("groove.create", R"({"name": "  ", "latenesses": [0.5, 0]})")), "groove.create needs a name");

    const auto made = run ("groove.create", R"({"name": "G", "latenesses": [0.66, 0], "notes_per_beat": 2})");
    expectOk (made);
    EXPECT_EQ (made["name"].toString(), "G");

    const auto list = run ("groove.list");
    const auto* rows = list["grooves"].getArray();
    ASSERT_NE (rows, nullptr);
    const juce::var* row = nullptr;

    // The pool may hold other grooves, so the row is found by name and not by place. The pointer
    // stays good as long as list does.
    for (auto& r : *rows)
        if (r["name"].toString() == "G")
            row = &r;

    ASSERT_NE (row, nullptr);
    EXPECT_EQ ((int) (*row)["num_notes"], 2);
    EXPECT_EQ ((int) (*row)["notes_per_beat"], 2);
    EXPECT_NEAR ((double) (*row)["latenesses"][0], 0.66, 1.0e-6);

    // Clamps: 12 per beat is 8, 100 cells are 64, 3 is 1.
    juce::StringArray many;
    // One request tries all three clamps: the first cell is out of range, there are too many
    // cells, and the notes per beat are too many.
    for (int i = 0; i < 100; ++i)
        many.add (i == 0 ? "3" : "0.1");
    const auto big = run ("groove.create", "{\"name\": \"Big\", \"notes_per_beat\": 12, \"latenesses\": [" + many.joinIntoString (",") + "]}");
    const auto* stored = poolOf (edit()).getTemplateByName (big["name"].toString());
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getNotesPerBeat(), 8);
    EXPECT_EQ (stored->getNumberOfNotes(), 64);
    EXPECT_FLOAT_EQ (stored->getLatenessProportion (0, 1.0f), 1.0f);

    // Export to the groove folder, once.
    const auto file = home().getChildFile (".config/Quorvel/Grooves/G.trkgroove");
    const auto exported = run ("groove.export", R"({"name": "G"})");
    expectOk (exported);
    EXPECT_EQ (exported["file"].toString(), file.getFullPathName());
    EXPECT_EQ (shownStatus(), "exported \"G\"");
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("GROOVETEMPLATE"));
    // Two cells but one SHIFT: the 0.66 is written and the zero after it has no element of its
    // own.
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_TRUE (xml->getChildElement (0)->hasTagName ("SHIFT"));
    EXPECT_DOUBLE_EQ (xml->getChildElement (0)->getDoubleAttribute ("delta"), 0.66);

    // A second export to the same place is refused, so an existing file is never overwritten.
    EXPECT_EQ (errorOf (run ("groove.export", R"({"name": "G"})")),
               juce::String::fromUTF8 ("could not export \"G\": that file already exists \xe2\x80\x94 delete it first, or pick another name"));
    // The path goes through the JSON writer so that backslashes or quotes in it are escaped.
    const auto xmlPath = home().getChildFile ("g.xml").getFullPathName();
    EXPECT_EQ (errorOf (run ("groove.export", "{\"name\": \"G\", \"path\": " + juce::JSON::toString (xmlPath) + "}")),
               "could not export \"G\": a groove file must end in .trkgroove");
    EXPECT_EQ (errorOf (run ("groove.export", R"({"name": "G", "path": "rel/G.trkgroove"})")),
               "path must be an absolute path, got \"rel/G.trkgroove\"");
    EXPECT_EQ (errorOf (run ("groove.export", R"({"name": "Missing"})")),
               "could not export \"Missing\": no groove by that name (see groove.list)");

    // Import a folder: two groove files and one broken file.
    auto folder = home().getChildFile ("Incoming");
    folder.createDirectory();
    ASSERT_TRUE (file.copyFileTo (folder.getChildFile ("a.trkgroove")));
    // This file has no name attribute, so the groove takes the file's name, b, as checked below.
    ASSERT_TRUE (folder.getChildFile ("b.trkgroove").replaceWithText (
        "<GROOVETEMPLATE numberOfNotes=\"2\" notesPerBeat=\"2\"><SHIFT delta=\"0.25\"/></GROOVETEMPLATE>"));
    ASSERT_TRUE (folder.getChildFile ("c.trkgroove").replaceWithText ("<GROOVE broken"));
    // The last two files parse but give no groove: one has only a zero shift, the other a
    // different root tag. They are passed over without failing the import.
    ASSERT_TRUE (folder.getChildFile ("d.trkgroove").replaceWithText ("<GROOVETEMPLATE name=\"Flat\"><SHIFT delta=\"0\"/></GROOVETEMPLATE>"));
    ASSERT_TRUE (folder.getChildFile ("e.trkgroove").replaceWithText ("<OTHER><SHIFT delta=\"0.5\"/></OTHER>"));
    const auto imported = run ("groove.import", "{\"path\": " + juce::JSON::toString (folder.getFullPathName()) + "}");
    expectOk (imported);
    ASSERT_EQ (imported["names"].size(), 2);
    EXPECT_EQ (imported["names"][1].toString(), "b");
    EXPECT_EQ (shownStatus(), "imported 2 grooves");

    auto empty = home().getChildFile ("Empty");
    empty.createDirectory();
    // Finding nothing is an error, not a successful import of 0 grooves.
    EXPECT_EQ (errorOf (run ("groove.import", "{\"path\": " + juce::JSON::toString (empty.getFullPathName()) + "}")),
               "no groove templates found at that path");
    EXPECT_EQ (errorOf (run ("groove.import", "{}")), "groove.import needs a path");
}

TEST_F (CoreGroove, TheGrooveAmountScalesEveryMidiClipsOwnStrength)
{
    makeGroove ("Swing", "[0, 0.5]");
    // The second note, at beat 0.5, falls in the late cell; its start is what the timing checks
    // below measure.
    auto& clip = midiClip (1, 4.0, { 0.0, 0.5, 1.0, 1.5 });
    const auto reply = setGroove (R"({"track": "Audio 2", "clip": 0, "template": "Swing", "strength": 0.8})");
    expectOk (reply);
    EXPECT_EQ (reply["template"].toString(), "Swing");
    EXPECT_NEAR ((double) reply["strength"], 0.8, 1.0e-6);
    EXPECT_NEAR (clip.grooveStrength.get(), 0.8, 1.0e-6);
    // A MIDI clip carries the template inside its own state, under its GROOVE child.
    EXPECT_EQ (clip.state.getChildWithName (te::IDs::GROOVE).getChildWithName ("GROOVETEMPLATE")["name"].toString(), "Swing");

    auto amount = run ("groove.set_amount", R"({"amount": 0.5})");
    expectOk (amount);
    EXPECT_EQ ((int) amount["clips"], 1);
    EXPECT_EQ (undoName(), "groove amount");
    // The strength in use is the clip's own times the amount: 0.8 times 0.5 is 0.4.
    EXPECT_NEAR (clip.grooveStrength.get(), 0.4, 1.0e-6);
    EXPECT_EQ (shownStatus(), "groove amount 50%");
    // The off-beat plays 0.5 × 0.4 of half its half-beat cell late: 0.05 beats at 120 BPM.
    EXPECT_NEAR (playedSecondNote (clip), 0.25 + 0.05 * 0.5, 1.0e-4);

    // 1.5 is clamped to 1. The strength returns to exactly the clip's own 0.8, so it is worked out
    // from that and not from the 0.4 last in use.
    amount = run ("groove.set_amount", R"({"amount": 1.5})");
    EXPECT_DOUBLE_EQ ((double) amount["amount"], 1.0);
    EXPECT_EQ (shownStatus(), "groove amount 100%");
    EXPECT_NEAR (clip.grooveStrength.get(), 0.8, 1.0e-6);
    // Twice the strength gives twice the shift: 0.1 beat, or 0.05 s, so the note plays at 0.3 s.
    EXPECT_NEAR (playedSecondNote (clip), 0.25 + 0.1 * 0.5, 1.0e-4);

    // Off keeps the clip's own strength for the next template.
    expectOk (setGroove (R"({"track": "Audio 2", "clip": 0, "template": ""})"));
    EXPECT_EQ (clip.getGrooveTemplate(), "");
    EXPECT_FALSE (clip.state.getChildWithName (te::IDs::GROOVE).getChildWithName ("GROOVETEMPLATE").isValid());
    // The template is gone, yet the reply without one still gives the clip's own 0.8.
    const auto back = setGroove (R"({"track": "Audio 2", "clip": 0})");
    EXPECT_NEAR ((double) back["strength"], 0.8, 1.0e-6);

    EXPECT_EQ (errorOf (setGroove (R"({"track": "Audio 2", "clip": 0, "template": "Nope"})")),
               "no groove template named \"Nope\" (see groove.list)");
    // An index past the last clip gets a message that covers both kinds of clip, since there is
    // none whose kind could be told.
    EXPECT_EQ (errorOf (setGroove (R"({"track": "Audio 2", "clip": 5, "template": "Swing"})")),
               "no MIDI or audio clip at that track/clip index");
    EXPECT_EQ (errorOf (run ("groove.set_amount", "{}")), "groove.set_amount needs an amount 0..1");
}

//==============================================================================
TEST_F (CoreGroove, ExtractingFromAPlayedPartStoresItsFeelAndCanStraightenThePart)
{
    // All three notes lie on whole beats, so there is no feel to measure.
    midiClip (1, 2.0, { 0.0, 1.0, 2.0 });
    EXPECT_EQ (errorOf (run ("clip.extract_groove", R"({"track": "Audio 2", "clip": 0})")),
               juce::String::fromUTF8 ("nothing to extract from that part \xe2\x80\x94 it is already on the grid, too sparse, or "
                                       "too dense for a straight grid"));

    // Swung eighths over one 4/4 bar: the off-beats 0.1 beat late.
    auto& swung = midiClip (0, 2.0, { 0.0, 0.6, 1.0, 1.6, 2.0, 2.6, 3.0, 3.6 });
    const auto reply = run ("clip.extract_groove", R"({"track": "Audio 1", "clip": 0, "name": "Feel", "apply": true})");
    expectOk (reply);
    EXPECT_EQ (reply["name"].toString(), "Feel");
    EXPECT_EQ ((int) reply["notes_per_beat"], 2);
    // One 4/4 bar at 2 cells per beat gives eight cells.
    ASSERT_EQ (reply["latenesses"].size(), 8);

    // Lateness is a share of half a cell: 0.1 beat over 0.25 beat is 0.4. The notes on the beat
    // give 0.
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR ((double) reply["latenesses"][i], i % 2 == 1 ? 0.4 : 0.0, 1.0e-9) << i;

    EXPECT_TRUE ((bool) reply["applied"]);
    // Only the four off-beats are moved; notes already on the grid are not counted.
    EXPECT_EQ ((int) reply["quantized"], 4);
    EXPECT_EQ (shownStatus(), "extracted \"Feel\" to the Groove Pool and gave it to the clip");
    EXPECT_EQ (swung.getGrooveTemplate(), "Feel");
    EXPECT_NEAR (swung.grooveStrength.get(), 1.0, 1.0e-6);
    // The note written at 0.6 now sits at 0.5. Its lateness comes back in playback from the
    // groove, which would be doubled if the note had stayed late.
    EXPECT_NEAR (swung.getSequence().getNotesSortedByStart()[1]->getStartBeat().inBeats(), 0.5, 1.0e-9);
    EXPECT_NE (poolOf (edit()).getTemplateByName ("Feel"), nullptr);

    // The part was straightened by the first call, so a second extraction finds it on the grid.
    const auto keep = run ("clip.extract_groove", R"({"track": "Audio 1", "clip": 0})");
    EXPECT_EQ (errorOf (keep), juce::String::fromUTF8 ("nothing to extract from that part \xe2\x80\x94 it is already on the "
                                                       "grid, too sparse, or too dense for a straight grid"));
    EXPECT_EQ (errorOf (run ("clip.extract_groove", R"({"track": "Audio 1", "clip": 4})")), "no clip 4 on Audio 1");
}

TEST_F (CoreGroove, StraighteningMovesStartsToTheGridButNeverBeforeTheContent)
{
    auto& onBeat = midiClip (0, 4.0, { 1.3, 1.0 });
    // Two lines per beat make a grid of 0.5: 1.3 goes to the nearest line, 1.5, and 1.0 is there
    // already, so one note is counted.
    EXPECT_EQ (dawsession::straightenToGrooveGrid (onBeat, 2, nullptr), 1);
    EXPECT_NEAR (onBeat.getSequence().getNotesSortedByStart()[0]->getStartBeat().inBeats(), 1.0, 1.0e-9);
    EXPECT_NEAR (onBeat.getSequence().getNotesSortedByStart()[1]->getStartBeat().inBeats(), 1.5, 1.0e-9);
    // With 0 notes per beat there is no grid, so nothing moves.
    EXPECT_EQ (dawsession::straightenToGrooveGrid (onBeat, 0, nullptr), 0);

    // Content starting at song beat 0.6: a note at 0.1 (song 0.7) would go to -0.1 and stays.
    auto late = track (1).insertMIDIClip ("Late", { te::TimePosition::fromSeconds (0.3), te::TimePosition::fromSeconds (2.0) });
    late->getSequence().addNote (60, te::BeatPosition::fromBeats (0.1), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);
    // The grid is the song's and not the clip's: the line nearest to song beat 0.7 is 0.5, which
    // lies 0.1 beat before the content.
    EXPECT_EQ (dawsession::straightenToGrooveGrid (*late, 2, nullptr), 0);
    EXPECT_NEAR (late->getSequence().getNotes()[0]->getStartBeat().inBeats(), 0.1, 1.0e-9);
}

TEST_F (CoreGroove, TheMeasureWindowOfAWarpedClipIsInItsFilesOwnTempo)
{
    // The clip lasts 2.4 s, which is 4.8 beats of the song at 120 BPM, while the file runs at 100
    // BPM. Song and file seconds therefore differ, and mixing them up would show.
    auto& clip = place (0, audioFile ("beat_100bpm.wav", 4.8), 0.25, 2.65, 0.0);
    expectOk (run ("clip.warp", R"({"track": "Audio 1", "clip": 0})"));
    ASSERT_TRUE (clip.autoTempo.get());

    const auto window = dawsession::grooveMeasureWindow (edit(), clip);
    EXPECT_NEAR (window.sourceBpm, 100.0, 1.0e-9);                       // 8 beats in 4.8 s
    EXPECT_NEAR (window.sourceStartS, 0.0, 1.0e-9);
    // A file beat lasts 0.6 s, so the 4.8 beats the clip plays take 2.88 s of the file, more than
    // the 2.4 s they last in the song.
    EXPECT_NEAR (window.sourceLengthS, 4.8 * (2.4 * 2.0) / 8.0, 1.0e-6);  // 4.8 beats at 120 of the file's 8
    // The clip starts at 0.25 s, song beat 0.5, so the next whole beat is half a beat on: 0.3 s in
    // the file's time.
    EXPECT_NEAR (window.firstBeatS, 0.5 * 60.0 / 100.0, 1.0e-9);        // half a song beat to beat 1

    const auto frame = dawsession::audioGrooveFrame (edit(), clip);
    ASSERT_TRUE (frame.has_value());
    // The file is played from its beginning, so its time 0 falls on the clip's own start, song
    // beat 0.5.
    EXPECT_NEAR (frame->sourceStartBeat, 0.5, 1.0e-9);
}
