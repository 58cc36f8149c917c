// What a track's instrument receives from its MIDI and step clips: notes moved by the clip's
// groove, and the MIDI channels the clips play on.
#include "RenderGraphTestSupport.h"

#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/groove/GrooveTemplateManager.h"
#include "engine/model/midi/MidiList.h"
#include "tests/support/GtestFixtures.h"

using namespace render_graph_test;

namespace render_midi_tests
{
    /** At 120 bpm (the default tempo) one beat is half a second: 24000 samples at 48 kHz. */
    constexpr double samplesPerBeat = 24000.0;

    inline juce::int64 sampleOfBeat (double beat)  { return (juce::int64) std::llround (beat * samplesPerBeat); }

    /** A groove of 4 cells of half a beat: cell 1 late by half, cell 3 early by 0.4. */
    inline te::GrooveTemplate swingTemplate (const juce::String& name)
    {
        te::GrooveTemplate t;
        t.setName (name);
        t.setNotesPerBeat (2);
        t.setNumberOfNotes (4);
        t.setLatenessProportion (1, 0.5f, 1.0f);
        t.setLatenessProportion (3, -0.4f, 1.0f);
        return t;
    }

    struct NoteOn
    {
        juce::int64 sample;
        int channel, note;
        bool operator== (const NoteOn&) const = default;
    };

    inline std::ostream& operator<< (std::ostream& os, const NoteOn& n)
    {
        return os << "{" << n.sample << ", ch " << n.channel << ", note " << n.note << "}";
    }
}

using namespace render_midi_tests;

class EngineRenderMidi : public qtest::TempHomeTest
{
protected:
    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<te::Engine> ("QuorvelRenderMidi");
        registerTestPlugins (*engine);
        edit = makeEdit (*engine, 1);
        recorder = dynamic_cast<MidiRecorder*> (addPlugin (*track(), MidiRecorder::xmlTypeName, 0));
        ASSERT_NE (recorder, nullptr);
    }

    void TearDown() override
    {
        recorder = nullptr;
        edit.reset();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    te::AudioTrack* track()     { return te::getAudioTracks (*edit)[0]; }

    te::MidiClip& midiClip (double startBeat, double endBeat)
    {
        auto clip = track()->insertMIDIClip ("m", { te::TimePosition::fromSeconds (startBeat * 0.5),
                                                    te::TimePosition::fromSeconds (endBeat * 0.5) });
        return *clip;
    }

    /** Renders numBeats and answers the note-ons the instrument got, in order. */
    std::vector<NoteOn> renderNoteOns (double numBeats, int blockSize = 300)
    {
        recorder->received.clear();
        render (*edit, (int) (numBeats * samplesPerBeat), blockSize);
        std::vector<NoteOn> ons;
        for (auto& r : recorder->received)
            if (r.message.isNoteOn())
                ons.push_back ({ r.sample, r.message.getChannel(), r.message.getNoteNumber() });
        return ons;
    }

    std::unique_ptr<te::Engine> engine;
    std::unique_ptr<te::Edit> edit;
    MidiRecorder* recorder = nullptr;
};

TEST_F (EngineRenderMidi, GrooveMovesNoteStartsOnTheSongsGrid)
{
    // The grid counts half-beat cells from song beat 0 and repeats every 4 cells; a grid line
    // moves by lateness × strength × a quarter beat (half a cell). At strength 0.8:
    //   line 1 (and 5, 9 …): 0.5 × 0.8 × 0.25 = +0.1 beat;  line 3 (7 …): −0.4 × 0.8 × 0.25 = −0.08 beat;
    //   lines 0 and 2 stay. A start between two lines moves by the mix of both, in proportion.
    engine->getGrooveTemplateManager().updateTemplate (-1, swingTemplate ("Swing test"));

    struct Case { const char* what; double clipStartBeat, contentOffsetBeats, noteBeat, expectedSongBeat; };
    const Case cases[] {
        { "line 0 stays",                        0.0, 0.0, 0.0,  0.0 },
        { "line 1 late",                         0.0, 0.0, 0.5,  0.6 },
        { "half way from line 1 to line 2",      0.0, 0.0, 0.75, 0.75 + 0.5 * 0.1 },
        { "line 3 early",                        0.0, 0.0, 1.5,  1.42 },
        { "line 5 repeats line 1",               0.0, 0.0, 2.5,  2.6 },
        { "line 6 repeats line 2",               0.0, 0.0, 3.0,  3.0 },
        // The grid is the song's, not the clip's: list beat 0.5 of a clip starting at song
        // beat 1 is song beat 1.5, line 3.
        { "clip later on the timeline",          1.0, 0.0, 0.5,  1.42 },
        // Offset 0.5: list beat 1.0 plays at song beat 2 + 1.0 − 0.5 = 2.5, line 5.
        { "clip with an offset into its content", 2.0, 0.5, 1.0, 2.6 },
    };

    for (auto& c : cases)
    {
        for (auto* clip : track()->getClips())
            clip->removeFromParent();

        auto& clip = midiClip (c.clipStartBeat, c.clipStartBeat + 4.0);
        clip.setOffset (te::TimeDuration::fromSeconds (c.contentOffsetBeats * 0.5));
        clip.setGrooveTemplate ("Swing test");
        clip.grooveStrength = 0.8f;
        clip.getSequence().addNote (60, te::BeatPosition::fromBeats (c.noteBeat), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);

        recorder->received.clear();
        render (*edit, (int) (9.0 * samplesPerBeat), 300);
        std::vector<std::pair<juce::int64, bool>> got;
        for (auto& r : recorder->received)
            got.push_back ({ r.sample, r.message.isNoteOn() });

        // The note keeps its length after its moved start.
        const std::vector<std::pair<juce::int64, bool>> expected {
            { sampleOfBeat (c.expectedSongBeat), true }, { sampleOfBeat (c.expectedSongBeat + 0.25), false } };
        EXPECT_EQ (got, expected) << c.what;
    }
}

TEST_F (EngineRenderMidi, GrooveFollowsEveryLoopPassAndItsStrength)
{
    // A 2-beat loop with notes at list beats 0.5 and 1.5, played over 4 beats from song beat 0:
    // pass 1 puts them on lines 1 and 3, pass 2 on lines 5 and 7 (the same cells again).
    engine->getGrooveTemplateManager().updateTemplate (-1, swingTemplate ("Swing test"));
    auto& clip = midiClip (0.0, 4.0);
    clip.setLoopRangeBeats ({ te::BeatPosition(), te::BeatPosition::fromBeats (2.0) });
    clip.setGrooveTemplate ("Swing test");
    clip.getSequence().addNote (60, te::BeatPosition::fromBeats (0.5), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);
    clip.getSequence().addNote (62, te::BeatPosition::fromBeats (1.5), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);

    // Line 1 moves by lateness 0.5 × strength × 0.25 beat, line 3 by −0.4 × strength × 0.25.
    for (float strength : { 0.0f, 0.4f, 1.0f })
    {
        clip.grooveStrength = strength;
        const double late = 0.5 * strength * 0.25, early = -0.4 * strength * 0.25;
        const std::vector<NoteOn> expected {
            { sampleOfBeat (0.5 + late), 1, 60 }, { sampleOfBeat (1.5 + early), 1, 62 },
            { sampleOfBeat (2.5 + late), 1, 60 }, { sampleOfBeat (3.5 + early), 1, 62 } };
        EXPECT_EQ (renderNoteOns (5.0), expected) << "strength " << strength;
    }
}

TEST_F (EngineRenderMidi, ClipPlaysTheGrooveItCarriesWhenThePoolLacksIt)
{
    // The clip names a groove the engine's pool does not hold, but keeps a copy of it.
    auto& clip = midiClip (0.0, 2.0);
    clip.setGrooveTemplate ("Carried");
    clip.grooveStrength = 1.0f;
    clip.state.getChildWithName (te::IDs::GROOVE).appendChild (juce::ValueTree::fromXml (*swingTemplate ("Carried").createXml()), nullptr);
    clip.getSequence().addNote (60, te::BeatPosition::fromBeats (0.5), te::BeatDuration::fromBeats (0.25), 100, 0, nullptr);

    // Line 1 at full strength: 0.5 × 1 × 0.25 = +0.125 beat.
    EXPECT_EQ (renderNoteOns (3.0), (std::vector<NoteOn> { { sampleOfBeat (0.625), 1, 60 } }));

    clip.setGrooveTemplate ("Nowhere");
    EXPECT_EQ (renderNoteOns (3.0), (std::vector<NoteOn> { { sampleOfBeat (0.5), 1, 60 } })) << "an unknown groove plays straight";
}

TEST_F (EngineRenderMidi, MidiClipPlaysNotesAndControllersOnItsChannel)
{
    auto& clip = midiClip (0.0, 2.0);
    clip.getSequence().setMidiChannel (5, nullptr);
    clip.getSequence().addNote (64, te::BeatPosition::fromBeats (0.5), te::BeatDuration::fromBeats (0.5), 100, 0, nullptr);
    clip.getSequence().addControllerEvent (te::BeatPosition::fromBeats (0.25), 7, 90 * 128, nullptr);
    clip.getSequence().addControllerEvent (te::BeatPosition::fromBeats (1.5), te::MidiControllerEvent::pitchWheelType, 8192, nullptr);

    recorder->received.clear();
    render (*edit, (int) (3 * samplesPerBeat), 256);

    // Status bytes written out by hand for channel 5 (low nibble 4).
    const std::vector<std::pair<juce::int64, int>> expected {
        { sampleOfBeat (0.25), 0xb4 }, { sampleOfBeat (0.5), 0x94 }, { sampleOfBeat (1.0), 0x84 }, { sampleOfBeat (1.5), 0xe4 } };
    std::vector<std::pair<juce::int64, int>> got;
    for (auto& r : recorder->received)
        got.push_back ({ r.sample, (int) r.message.getRawData()[0] });
    EXPECT_EQ (got, expected);
}

TEST_F (EngineRenderMidi, StepClipRowsPlayOnTheirOwnChannels)
{
    // Two rows: a kick (note 36) on channel 3 and a snare (38) on channel 10. Steps of the
    // default quarter beat; the clip starts at song beat 1.
    auto* clip = dynamic_cast<te::StepClip*> (track()->insertNewClip (te::TrackItem::Type::step, "s",
                                                                       te::TimeRange (te::TimePosition::fromSeconds (0.5), te::TimePosition::fromSeconds (1.5))));
    ASSERT_NE (clip, nullptr);
    ASSERT_TRUE (clip->insertNewChannel (-1));
    ASSERT_TRUE (clip->insertNewChannel (-1));
    auto rows = clip->getChannels();
    rows[0].setNoteNumber (36);
    rows[0].setMidiChannel (3);
    rows[1].setNoteNumber (38);
    rows[1].setMidiChannel (10);
    auto pattern = clip->getPattern (0);
    ASSERT_DOUBLE_EQ (pattern.getNoteLength().inBeats(), 0.25);
    pattern.setNote (0, 0, true);
    pattern.setNote (1, 2, true);

    const std::vector<NoteOn> expected { { sampleOfBeat (1.0), 3, 36 }, { sampleOfBeat (1.5), 10, 38 } };
    EXPECT_EQ (renderNoteOns (3.0), expected);
}
