// The one-shot song builder on a session with no window: its refusals (each leaving the edit as
// it was) and what it writes: audio copies wrapped, looped, faded and levelled, arranger
// sections, MIDI parts unrolled note by note, left-out notes and one undo for all of it.
#include "tests/support/ArrangementTexts.h"
#include "tests/support/CoreClipFixture.h"

#include "daw/app/StoredIds.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/midi/MidiControllerEvent.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"

namespace core_arrangement_build_tests
{
namespace te = tracktion::engine;

class CoreArrangementBuild : public qtest::ClipSessionTest
{
protected:
    juce::File longWav;

    void SetUp() override
    {
        qtest::ClipSessionTest::SetUp();

        if (HasFatalFailure())
            return;

        longWav = home().getChildFile ("tone30s.wav");
        ASSERT_TRUE (qtest::audio::write (longWav, qtest::audio::sine (110.0, 0.5f, 30.0, 44100.0), 44100.0));
        setBpm (120.0);
        setTrackCount (3);
        track (0).setName ("Bass");
        track (1).setName ("Keys");
        track (2).setName ("bus:Drums");
    }

    te::AudioClipBase* addLong (int trackIndex, double start, double end, double offset = 0.0)
    {
        const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) },
                                       te::TimeDuration::fromSeconds (offset) };
        return track (trackIndex).insertWaveClip ("Long", longWav, where, te::DeleteExistingClips::no).get();
    }

    te::MidiClip* addMidi (int trackIndex, double startBeat, double endBeat)
    {
        auto& tempo = edit().tempoSequence;
        return track (trackIndex).insertMIDIClip ("Part", { tempo.toTime (te::BeatPosition::fromBeats (startBeat)),
                                                            tempo.toTime (te::BeatPosition::fromBeats (endBeat)) }).get();
    }

    /** Start-end and offset of each audio clip, in start order. */
    juce::String audioLayout (int trackIndex)   { return qtest::arrangement::audioLayout (track (trackIndex)); }

    juce::StringArray sectionNames()
    {
        juce::StringArray names;

        if (auto* arranger = edit().getArrangerTrack())
            for (auto* c : arranger->getClips())
                names.add (c->getName());

        return names;
    }

    juce::String everything()
    {
        juce::StringArray all;

        for (int i = 0; i < 3; ++i)
            all.add (audioLayout (i) + "|" + juce::String (track (i).getClips().size()));

        all.add (sectionNames().joinIntoString (","));
        return all.joinIntoString ("/");
    }

    juce::var build (const juce::String& plan)   { return run ("arrangement.build", plan); }

    static juce::String sections (int count, double length, const char* tracks)
    {
        return qtest::arrangement::sections (count, length, tracks);
    }
};

//==============================================================================
TEST_F (CoreArrangementBuild, RefusalsLeaveTheEditUntouched)
{
    addLong (0, 0.0, 8.0);
    auto* muted = addWave (2, 0.0, 4.0);
    juce::ignoreUnused (muted);
    auto* keys = addMidi (1, 0.0, 4.0);
    keys->getSequence().addNote (60, te::BeatPosition(), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);

    const auto before = everything();
    const auto piece = [] (const char* fields) { return juce::String (R"({"sections": [{"name": "Intro", "length_s": 4, "tracks": [)") + fields + "]}]}"; };

    struct Case { juce::String plan; juce::String error; };
    const Case cases[] = {
        { R"({"sections": []})", "arrangement.build needs at least one section" },
        { sections (65, 1.0, R"(["Bass"])"), "arrangement.build supports at most 64 sections" },
        { sections (2, 900.01, R"([{"track": "Bass", "length_s": 1}])"), "arrangement.build is limited to 30 minutes" },
        { piece (R"({"track": "Bass", "gain": 3})"),
          "section \"Intro\", Bass: no such field `gain` (track, source_start_s, offset_s, length_s, loop_s, fade_in_s, fade_out_s, gain_db)" },
        { piece (R"({"track": "Bass", "gain_db": "3"})"), "section \"Intro\", Bass: `gain_db` must be a finite number" },
        { piece (R"("bus:Drums")"), "arrangement section names a track with no audio or MIDI clips to arrange: bus:Drums" },
        { piece (R"("Nobody")"), "arrangement section names a track with no audio or MIDI clips to arrange: Nobody" },
        { R"({"sections": [{"name": "A", "length_s": 4, "tracks": ["Bass"]}, {"name": "B", "length_s": 4, "tracks": [{"track": "Bass", "offset_s": -1}]}]})",
          "Bass would play two pieces at once: the one in section \"A\" (0.00 to 4.00 s) and the one in section \"B\" (3.00 to 8.00 s). "
          "Shorten one with length_s or move it with offset_s" },
        { piece (R"({"track": "Keys", "fade_in_s": 1})"), "section \"Intro\", Keys: a MIDI clip has no fades (fade_in_s / fade_out_s are for audio)" },
        { piece (R"({"track": "Keys", "gain_db": 0.5})"), "section \"Intro\", Keys: a MIDI clip's level is -60 to 0 dB" },
        { piece (R"({"track": "Bass", "source_start_s": 20, "loop_s": 4})"),
          "section \"Intro\", Bass: the piece reads 20.00 to 24.00 s of the track and nothing plays there - its audio runs from 0.00 to 8.00 s "
          "(a track an earlier arrangement.build arranged is read as it stood before that build). Give a source_start_s inside that" },
        { piece (R"({"track": "Bass", "offset_s": -0.5})"), "section \"Intro\", Bass: offset_s puts the piece before 0:00" },
        { R"({"sections": [{"name": "Intro", "length_s": 0.0499, "tracks": ["Bass"]}]})", "every arrangement section needs length_s >= 0.05" },
        { R"({"sections": [{"name": "Intro", "length_s": 4}]})", "every arrangement section needs at least one active track" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (errorOf (build (c.plan)), c.error) << c.plan;
        EXPECT_EQ (everything(), before) << c.plan;
    }

    // Every clip of a track muted: it plays nothing.
    track (2).setName ("Pad");
    track (2).getClips()[0]->setMuted (true);
    EXPECT_EQ (errorOf (build (piece (R"("Pad")"))),
               "Pad: every clip on it is muted, so it plays nothing to arrange - leave it out of the plan, or unmute a clip first");
}

TEST_F (CoreArrangementBuild, LimitsThatPass)
{
    addLong (0, 0.0, 8.0);
    addMidi (1, 0.0, 4.0)->getSequence().addNote (60, te::BeatPosition(), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);

    // A replacing build clears every track it can arrange, so each plan names both.
    for (auto* gain : { "0", "-60" })
        expectOk (build (juce::String (R"({"sections": [{"name": "K", "length_s": 2, "tracks": ["Bass", {"track": "Keys", "gain_db": )") + gain + "}]}]}"));

    EXPECT_NEAR (dynamic_cast<te::MidiClip*> (track (1).getClips()[0])->getVolumeDb(), -60.0f, 1e-4);

    expectOk (build (sections (2, 900.0, R"([{"track": "Bass", "length_s": 1}])")));
    expectOk (build (sections (64, 0.05, R"(["Bass"])")));

    // Pieces that meet end to start, and a hair before 0:00, are fine.
    expectOk (build (R"({"sections": [{"name": "A", "length_s": 2, "tracks": [{"track": "Bass", "offset_s": -1e-10}]},
                                       {"name": "B", "length_s": 2, "tracks": ["Bass", "Bass"]}]})"));
    EXPECT_EQ (audioLayout (0), "0.00-2.00@0.00 2.00-4.00@0.00");
}

//==============================================================================
TEST_F (CoreArrangementBuild, AudioPiecesWrapLoopAndDropAShortTail)
{
    struct Case { const char* piece; double sourceStart; const char* layout; };
    const Case cases[] = {
        { R"({"track": "Bass", "length_s": 16})", 20.0, "0.00-10.00@20.00 10.00-16.00@0.00" },
        { R"({"track": "Bass", "length_s": 10, "loop_s": 4})", 8.0, "0.00-4.00@8.00 4.00-8.00@8.00 8.00-10.00@8.00" },
        { R"({"track": "Bass", "length_s": 8.03, "loop_s": 4})", 8.0, "0.00-4.00@8.00 4.00-8.00@8.00" },
    };

    for (const auto& c : cases)
    {
        for (auto* clip : juce::Array<te::Clip*> (track (0).getClips()))
            clip->removeFromParent();

        addLong (0, 0.0, 30.0);
        const auto reply = build (R"({"sections": [{"name": "Verse", "length_s": 16.5, "source_start_s": )" + juce::String (c.sourceStart)
                                  + R"(, "tracks": [)" + c.piece + "]}]}");
        expectOk (reply);
        EXPECT_EQ (audioLayout (0), c.layout) << c.piece;
        EXPECT_DOUBLE_EQ ((double) reply["length_s"], 16.5);
        EXPECT_EQ (sectionNames(), juce::StringArray ("Verse"));
    }
}

TEST_F (CoreArrangementBuild, FadesGainMarkersAndRebuildingGivesTheSameClips)
{
    auto* clip = addLong (0, 0.0, 4.0);
    clip->setFadeOut (te::TimeDuration::fromSeconds (2.0));

    const juce::String plan = R"({"sections": [{"name": "Intro", "length_s": 4, "tracks": [{"track": "Bass", "fade_in_s": 3, "gain_db": -6}]},
                                               {"name": "Outro", "length_s": 4, "tracks": ["Bass"]}]})";
    auto reply = build (plan);
    expectOk (reply);
    EXPECT_EQ ((int) reply["sections"], 2);
    EXPECT_EQ ((int) reply["clips"], 2);
    EXPECT_EQ ((int) reply["midi_clips"], 0);
    EXPECT_EQ (sectionNames(), juce::StringArray ({ "Intro", "Outro" }));

    auto clipAt = [this] (double start) -> te::AudioClipBase*
    {
        for (auto* c : track (0).getClips())
            if (std::abs (c->getPosition().getStart().inSeconds() - start) < 1e-6)
                return dynamic_cast<te::AudioClipBase*> (c);
        return nullptr;
    };

    auto* intro = clipAt (0.0);
    ASSERT_NE (intro, nullptr);
    EXPECT_NEAR (intro->getFadeIn().inSeconds(), 2.4, 1e-6);
    EXPECT_NEAR (intro->getFadeOut().inSeconds(), 1.6, 1e-6);
    EXPECT_NEAR (intro->getGainDB(), -6.0, 1e-6);
    EXPECT_NEAR (clipAt (4.0)->getGainDB(), 0.0, 1e-6);
    EXPECT_NEAR (clipAt (4.0)->getFadeOut().inSeconds(), 2.0, 1e-6);

    for (auto* c : track (0).getClips())
    {
        juce::StringArray fields;
        fields.addTokens (c->state.getProperty (storedids::arrangedFrom).toString(), ",", {});
        EXPECT_EQ (fields.size(), 6);
        EXPECT_EQ (fields[0], "0.000000");
        EXPECT_EQ (fields[2], "4.000000");
        EXPECT_EQ (fields[3], "0.0000");
        EXPECT_EQ (fields[5], "2.000000");
    }

    const auto first = audioLayout (0);
    expectOk (build (plan));
    EXPECT_EQ (audioLayout (0), first);
    EXPECT_NEAR (clipAt (0.0)->getFadeIn().inSeconds(), 2.4, 1e-6);
    EXPECT_EQ (sectionNames(), juce::StringArray ({ "Intro", "Outro" }));
}

//==============================================================================
TEST_F (CoreArrangementBuild, AOneBarMidiPartFillsTheSectionNoteByNote)
{
    auto* part = addMidi (1, 0.0, 4.0);
    auto& seq = part->getSequence();
    seq.addNote (60, te::BeatPosition::fromBeats (0.0), te::BeatDuration::fromBeats (1.0), 100, 0, nullptr);
    seq.addNote (64, te::BeatPosition::fromBeats (2.0), te::BeatDuration::fromBeats (3.0), 90, 0, nullptr);

    const auto reply = build (R"({"sections": [{"name": "Verse", "length_s": 8, "tracks": ["Keys"]}]})");   // 16 beats
    expectOk (reply);
    EXPECT_EQ ((int) reply["midi_clips"], 1);
    ASSERT_EQ (track (1).getClips().size(), 1);

    auto* clip = dynamic_cast<te::MidiClip*> (track (1).getClips()[0]);
    ASSERT_NE (clip, nullptr);
    EXPECT_NEAR (clip->getPosition().getLength().inSeconds(), 8.0, 1e-9);
    EXPECT_FALSE (clip->isLooping());

    juce::StringArray notes;

    for (auto* n : clip->getSequence().getNotesSortedByStart())
        notes.add (juce::String (n->getNoteNumber()) + "@" + juce::String (n->getStartBeat().inBeats(), 2) + "+"
                   + juce::String (n->getLengthBeats().inBeats(), 2));

    // The held note is cut where the bar wraps.
    EXPECT_EQ (notes.joinIntoString (" "), "60@0.00+1.00 64@2.00+2.00 60@4.00+1.00 64@6.00+2.00 "
                                           "60@8.00+1.00 64@10.00+2.00 60@12.00+1.00 64@14.00+2.00");
}

TEST_F (CoreArrangementBuild, AControllerBeforeTheStretchIsRepeatedAtItsStart)
{
    auto* part = addMidi (1, 0.0, 4.0);
    auto& seq = part->getSequence();
    seq.addNote (60, te::BeatPosition::fromBeats (3.0), te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);
    seq.addControllerEvent (te::BeatPosition::fromBeats (1.0), 7, 64 * 128, nullptr);

    // From beat 2 (1 s): the stretch starts after the volume move.
    expectOk (build (R"({"sections": [{"name": "V", "length_s": 1, "source_start_s": 1, "tracks": ["Keys"]}]})"));
    ASSERT_EQ (track (1).getClips().size(), 1);
    auto* clip = dynamic_cast<te::MidiClip*> (track (1).getClips()[0]);
    const auto events = clip->getSequence().getControllerEventsSortedByBeat();
    ASSERT_EQ (events.size(), 1);
    EXPECT_EQ (events[0]->getType(), 7);
    EXPECT_EQ (events[0]->getControllerValue(), 64 * 128);
    EXPECT_DOUBLE_EQ (events[0]->getBeatPosition().inBeats(), 0.0);
    EXPECT_EQ (clip->getSequence().getNumNotes(), 1);
    EXPECT_DOUBLE_EQ (clip->getSequence().getNotes()[0]->getStartBeat().inBeats(), 1.0);
}

TEST_F (CoreArrangementBuild, LeftOutNotesAreReportedAndOneUndoRestoresEverything)
{
    addLong (0, 0.0, 8.0);
    auto* part = addMidi (1, 0.0, 8.0);

    for (int i = 0; i < 40; ++i)
        part->getSequence().addNote (60 + i % 12, te::BeatPosition::fromBeats (i * 0.2), te::BeatDuration::fromBeats (0.1), 100, 0, nullptr);

    edit().getUndoManager().beginNewTransaction();
    const auto before = everything();
    const auto reply = build (R"({"sections": [{"name": "Short", "length_s": 3, "tracks": ["Keys", "Bass"]}]})");   // 6 beats
    expectOk (reply);
    EXPECT_EQ (juce::JSON::toString (reply["left_out"], true), R"([{"track": "Keys", "notes": 10}])");
    EXPECT_EQ (reply["note"].toString(), "the build cleared MIDI notes no section plays (left_out) - one undo puts them back");
    EXPECT_EQ (undoName(), "build song arrangement");
    EXPECT_NE (everything(), before);

    edit().getUndoManager().undo();
    EXPECT_EQ (everything(), before);
    ASSERT_EQ (track (1).getClips().size(), 1);
    EXPECT_EQ (dynamic_cast<te::MidiClip*> (track (1).getClips()[0])->getSequence().getNumNotes(), 40);
}

TEST_F (CoreArrangementBuild, AppendingKeepsWhatIsThereAndRefusesAnOverlap)
{
    addLong (0, 0.0, 4.0);
    expectOk (build (R"({"replace": false, "sections": [{"name": "More", "length_s": 4, "tracks": ["Bass"]}]})"));
    EXPECT_EQ (audioLayout (0), "0.00-4.00@0.00 4.00-8.00@0.00");
    EXPECT_EQ (sectionNames(), juce::StringArray ("More"));

    EXPECT_EQ (errorOf (build (R"({"replace": false, "sections": [{"name": "Pick", "length_s": 4, "tracks": [{"track": "Bass", "offset_s": -1}]}]})")),
               "section \"Pick\", Bass: the piece would overlap a clip already on the track (replace is false)");
}

TEST_F (CoreArrangementBuild, AFailedWriteIsPutBackInsideAndOutsideAnAgentTurn)
{
    // A tenth of a second of audio repeated over 160 s needs more clips than a track holds.
    addLong (0, 0.0, 0.1);
    const auto plan = sections (20, 8.0, R"(["Bass"])");
    const auto before = everything();

    EXPECT_EQ (errorOf (build (plan)), "could not place audio on Bass");
    EXPECT_EQ (everything(), before);
    EXPECT_NE (undoName(), "build song arrangement");

    // Inside a turn the turn's earlier change stays.
    dawsession::agentTurnActiveFlag() = true;
    edit().getUndoManager().beginNewTransaction ("turn");
    track (1).setName ("Keys 2");
    EXPECT_EQ (errorOf (session->run ("arrangement.build", juce::JSON::parse (plan))), "could not place audio on Bass");
    dawsession::agentTurnActiveFlag() = false;

    EXPECT_EQ (track (1).getName(), "Keys 2");
    EXPECT_EQ (audioLayout (0), "0.00-0.10@0.00");
    EXPECT_EQ (track (0).getClips().size(), 1);
    EXPECT_TRUE (sectionNames().isEmpty());
}
}
