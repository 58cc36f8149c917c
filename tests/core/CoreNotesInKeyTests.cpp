// The notes of a MIDI clip that fall outside the song's key, as the snapshot lists them.
#include "tests/support/CoreSessionFixture.h"

#include "daw/snapshot/NotesInKey.h"

#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/tempo/PitchSequence.h"
#include "engine/model/tempo/Scale.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"

namespace te = tracktion::engine;

namespace core_notes_in_key
{
    /** The snapshot's record of the first clip of the first track. */
    juce::var firstClipOf (const juce::var& snapshot)
    {
        return snapshot["tracks"][0]["clips"][0];
    }

    /** The indexes the record lists as out of key, joined by spaces. */
    juce::String outOfKeyIndexes (const juce::var& clip)
    {
        juce::StringArray out;
        if (auto* rows = clip["out_of_key"].getArray())
            for (auto& row : *rows)
                out.add (row["index"].toString());
        return out.joinIntoString (" ");
    }
}

using namespace core_notes_in_key;

class CoreNotesInKey : public qtest::SessionTest
{
protected:
    /** A MIDI clip over the first 8 beats of the first track, holding the pitches at one beat each. */
    te::MidiClip& clipWith (std::initializer_list<int> pitches, double startSeconds = 0.0)
    {
        edit().ensureNumberOfAudioTracks (1);
        auto* track = te::getAudioTracks (edit())[0];
        const auto start = te::TimePosition::fromSeconds (startSeconds);
        auto clip = track->insertMIDIClip ("Bass", { start, start + te::TimeDuration::fromSeconds (4.0) });
        int beat = 0;
        for (int p : pitches)
            clip->getSequence().addNote (p, te::BeatPosition::fromBeats (beat++), te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);
        return *clip;
    }
};

TEST_F (CoreNotesInKey, NotesOutsideTheKeyAreListedWhereTheSongHasAKey)
{
    // A minor: A B C D E F G. An E-flat (63) and a C-sharp (61) do not belong.
    auto& clip = clipWith ({ 57, 63, 60, 61, 64, 69 });

    // A new edit's plain C major is no key of the song's own: nothing is listed.
    ASSERT_FALSE (dawsession::songHasKey (edit()));
    EXPECT_TRUE (dawsession::notesOutOfKey (clip).empty());
    EXPECT_FALSE (firstClipOf (session->snapshot()).hasProperty ("out_of_key"));

    edit().pitchSequence.getPitch (0)->setPitch (9);
    edit().pitchSequence.getPitch (0)->setScaleID (te::Scale::minor);
    ASSERT_TRUE (dawsession::songHasKey (edit()));

    const auto outside = dawsession::notesOutOfKey (clip);
    ASSERT_EQ (outside.size(), 2u);
    EXPECT_EQ (outside[0].index, 1);
    EXPECT_EQ (outside[0].pitch, 63);
    EXPECT_DOUBLE_EQ (outside[0].startBeat, 1.0);
    EXPECT_EQ (outside[0].key, "A Minor");
    EXPECT_EQ (outside[1].index, 3);

    // The snapshot the brain reads names them, with their note names.
    const auto record = firstClipOf (session->snapshot());
    EXPECT_EQ (outOfKeyIndexes (record), "1 3") << juce::JSON::toString (record);
    EXPECT_EQ (record["out_of_key"][0]["name"].toString(), "D#4");
    EXPECT_EQ (record["out_of_key"][0]["key"].toString(), "A Minor");
    EXPECT_FALSE (record.hasProperty ("out_of_key_count"));

    // A clip wholly in the key lists nothing.
    for (int i : { 3, 1 })
        clip.getSequence().removeNote (*clip.getSequence().getNotes()[i], nullptr);
    EXPECT_FALSE (firstClipOf (session->snapshot()).hasProperty ("out_of_key"));
}

TEST_F (CoreNotesInKey, EachNoteIsHeldToTheKeyInForceWhereItPlays)
{
    // C major from beat 0, then E-flat major from beat 4 of the edit; the clip starts at
    // beat 2 (1 s at 120 BPM), so its notes at clip beats 0..1 play in C and 2..3 in E-flat.
    edit().tempoSequence.getTempo (0)->setBpm (120.0);
    edit().pitchSequence.insertPitch (te::BeatPosition::fromBeats (4.0), 3, te::Scale::major);
    ASSERT_TRUE (dawsession::songHasKey (edit()));
    auto& clip = clipWith ({ 63, 64, 63, 64 }, 1.0);

    const auto outside = dawsession::notesOutOfKey (clip);
    ASSERT_EQ (outside.size(), 2u);
    EXPECT_EQ (outside[0].index, 0);
    EXPECT_EQ (outside[0].key, "C Major");
    EXPECT_EQ (outside[1].index, 3);
    EXPECT_EQ (outside[1].key, "D# Major");
    EXPECT_EQ (dawsession::keyNameAt (edit(), 5.0), "D# Major");
}
