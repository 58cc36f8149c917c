// The assistant's commands inside its turn on a headless session, through the real stand-in
// brain: the song builder refusing a bad plan and building a good one, and a part written
// on a MIDI track with only the track and the clip counted as user edits, and a clip moved
// before another sorted into place on its track.

#include "tests/support/CoreBrainFixture.h"
#include "tests/support/AudioGen.h"

#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/midi/MidiList.h"

namespace core_brain_turn_commands_tests
{
    namespace te = tracktion::engine;

    class CoreBrainTurnCommands : public qtest::StandInBrainTest<qtest::SessionTestWith<qtest::ErrandHost>> {};
}

using core_brain_turn_commands_tests::CoreBrainTurnCommands;

TEST_F (CoreBrainTurnCommands, ArrangementRequestsAreRefusedOrBuiltInsideTheTurn)
{
    namespace te = tracktion::engine;

    // The first two requests must be refused without changing anything the third relies on. The
    // second is wrong only in its `gain` field, and the third gives its tracks as plain names
    // instead of objects, so both forms of a track entry are covered.
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"arrangement.build","args":{"sections":[]},"turn":1},
        {"daw_request":"arrangement.build","args":{"sections":[{"name":"Intro","length_s":2,"tracks":[{"track":"Bass","gain":1}]}]},"turn":1},
        {"daw_request":"arrangement.build","args":{"sections":[{"name":"Intro","length_s":2,"tracks":["Bass"]},
                                                             {"name":"Verse","length_s":4,"tracks":["Bass"]}]},"turn":1}
    ]}}})");

    const auto wav = home().getChildFile ("tone.wav");
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 2.0, 44100.0), 44100.0));
    setTrackCount (1);
    auto& track = *te::getAudioTracks (edit())[0];
    track.setName ("Bass");
    // The script refers to the track by name, so "Bass" and the sound on it have to be in place
    // before the errand runs. This 2 s clip is the only material a section can draw on.
    track.insertWaveClip ("Riff", wav, { { te::TimePosition(), te::TimePosition::fromSeconds (2.0) }, {} }, te::DeleteExistingClips::no);

    runErrandToEnd ("chat");

    EXPECT_EQ (replyTo (1)["error"].toString(), "arrangement.build needs at least one section");
    // The whole message is compared, including the list of accepted fields in its order, so adding
    // or renaming a field of a track entry means changing this text too.
    EXPECT_EQ (replyTo (2)["error"].toString(),
               "section \"Intro\", Bass: no such field `gain` (track, source_start_s, offset_s, length_s, loop_s, fade_in_s, fade_out_s, gain_db)");

    const auto built = replyTo (3);
    EXPECT_TRUE ((bool) built["ok"]) << juce::JSON::toString (built, true);
    EXPECT_EQ ((int) built["sections"], 2);
    // With a 2 s sound, the 2 s Intro takes one clip and the 4 s Verse two, 1 + 2 = 3, and the
    // sections together last 2 + 4 = 6 s.
    EXPECT_EQ ((int) built["clips"], 3);
    EXPECT_DOUBLE_EQ ((double) built["length_s"], 6.0);

    ASSERT_NE (edit().getArrangerTrack(), nullptr);
    EXPECT_EQ (edit().getArrangerTrack()->getClips().size(), 2);
    // Three is the count for the whole track, so "Riff" does not remain as a fourth clip beside
    // the built ones.
    EXPECT_EQ (track.getClips().size(), 3);
}

TEST_F (CoreBrainTurnCommands, TheAssistantWritesAPartInsideItsTurn)
{
    // The order matters: each later step names the track "Lead" made by the first, and clip 0 is
    // the one made by the second. The two notes share pitch 60 and overlap, beats 0 to 2 and 1 to
    // 3, yet both must be kept.
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"track.add_midi","args":{"name":"Lead"},"turn":1},
        {"daw_request":"midi.add_clip","args":{"track":"Lead","length_s":4},"turn":1},
        {"daw_request":"midi.add_notes","args":{"track":"Lead","clip":0,"notes":[{"pitch":60,"start_beat":0,"length_beats":2},{"pitch":60,"start_beat":1,"length_beats":2}]},"turn":1},
        {"daw_request":"midi.add_cc","args":{"track":"Lead","clip":0,"controller":"cc1","points":[{"beat":0,"value":0},{"beat":1,"value":64}]},"turn":1},
        {"daw_request":"midi.arpeggiate","args":{"track":"Lead","clip":0,"chord":[60,64,67],"pattern":"updown","rate_beats":0.5,"length_beats":4},"turn":1}
    ]}}})");

    // Only the difference from this reading is checked later, so the count need not start at zero.
    const int editsBefore = dawsession::userEditCount().load();

    runErrandToEnd ("chat");

    for (int id = 1; id <= 5; ++id)
        EXPECT_TRUE ((bool) replyTo (id)["ok"]) << id << ": " << juce::JSON::toString (replyTo (id), true);

    EXPECT_EQ (replyTo (1)["track"].toString(), "Lead");
    EXPECT_EQ (replyTo (1)["instrument"].toString(), "4osc");
    EXPECT_EQ ((int) replyTo (3)["added"], 2);
    EXPECT_EQ ((int) replyTo (3)["note_count"], 2);
    EXPECT_TRUE ((bool) replyTo (4)["filled"]);
    // Four beats at half a beat a note make 8 notes. The 2 removed are the ones midi.add_notes
    // wrote, so an arpeggio replaces what the clip held.
    EXPECT_EQ ((int) replyTo (5)["notes"], 8);
    EXPECT_EQ ((int) replyTo (5)["removed"], 2);

    auto* lead = trackNamed ("Lead");
    ASSERT_NE (lead, nullptr);
    ASSERT_FALSE (lead->getClips().isEmpty());
    auto* clip = dynamic_cast<tracktion::engine::MidiClip*> (lead->getClips()[0]);
    ASSERT_NE (clip, nullptr);
    juce::StringArray pitches;
    for (auto* n : clip->getSequence().getNotesSortedByStart())
        pitches.add (juce::String (n->getNoteNumber()));
    // The notes follow a cycle of five, 60 64 67 67 64, which starts again at the sixth note: the
    // top note sounds twice at the turn, the bottom one once.
    EXPECT_EQ (pitches.joinIntoString (" "), "60 64 67 67 64 60 64 67");

    EXPECT_EQ (dawsession::userEditCount().load() - editsBefore, 2) << "composing, curves and arpeggios are not counted";

    // The turn neither chooses the new track nor says its adds on the status line.
    for (const auto& shown : host.shownTracks)
        EXPECT_FALSE (shown.endsWith (" chosen")) << shown;
    for (const auto& line : host.lines)
        EXPECT_FALSE (line.startsWith ("added MIDI track")) << line;
}

TEST_F (CoreBrainTurnCommands, AClipTheAssistantMovedIsSortedIntoPlaceWhenTheReplyArrives)
{
    namespace te = tracktion::engine;

    // Clip 1 is an index into the order before the move, where "A" at 4 s is 0 and "B" at 8 s is
    // 1.
    useScript (R"({"methods":{"chat":{"steps":[
        {"daw_request":"clip.move","args":{"track":"Audio 1","clip":1,"start_s":0.5},"turn":1}
    ]}}})");

    const auto wav = home().getChildFile ("tone.wav");
    ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 2.0, 44100.0), 44100.0));
    setTrackCount (1);
    auto& track = *te::getAudioTracks (edit())[0];

    const auto place = [&] (double start, const char* name)
    {
        // Each clip is one second long, so "B" moved to 0.5 s ends at 1.5 s and stays clear of "A"
        // at 4 s.
        const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (start + 1.0) }, {} };
        return track.insertWaveClip (name, wav, where, te::DeleteExistingClips::no).get();
    };

    place (4.0, "A");
    auto* moved = place (8.0, "B");

    runErrandToEnd ("chat");

    const auto reply = replyTo (1);
    EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    ASSERT_EQ (track.getClips().size(), 2);
    // Comparing pointers shows it is the same clip object in a new place, not a copy made under
    // the same name.
    EXPECT_EQ (track.getClips()[0], moved) << "the moved clip comes first now";
    EXPECT_EQ (track.getClips()[0]->getName(), "B");
    EXPECT_DOUBLE_EQ (track.getClips()[0]->getPosition().getStart().inSeconds(), 0.5);
}
