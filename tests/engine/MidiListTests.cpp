/*
 * Checks a MIDI list that keeps its notes and controller events in a juce::ValueTree and takes an
 * undo manager for its changes. One fixture gives every test a new tree, undo manager and list.
 * The tests edit through the list or through the pointers it hands back, then read the outcome
 * from either side. Those pointers are expected to stay usable after removal, undo and redo, and
 * some tests depend on it. The remaining tests cover clamped and refused input, groove timing at
 * playback and a time limit for long lists.
 */
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiIdentifiers.h"
#include "engine/model/groove/GrooveTemplate.h"
#include "engine/model/EngineConstants.h"
#include "UndoSteps.h"

#include <gtest/gtest.h>

namespace te = tracktion::engine;
using te::BeatPosition;
using te::BeatDuration;

namespace midi_list_tests
{
    inline BeatPosition bp (double b)  { return BeatPosition::fromBeats (b); }
    inline BeatDuration bd (double b)  { return BeatDuration::fromBeats (b); }

    struct Fixture : public ::testing::Test
    {
        // Members are built in declaration order and the list takes the other two, so the tree and
        // the undo manager have to stay above it. Destruction runs in reverse, so the list goes
        // first.
        juce::ValueTree seqState { te::modelids::SEQUENCE };
        juce::UndoManager undo;
        te::MidiList list { seqState, &undo };
    };
}

using EngineMidiList = midi_list_tests::Fixture;
using midi_list_tests::bp;
using midi_list_tests::bd;

TEST_F (EngineMidiList, AddNoteStoresAndReturnsTheNote)
{
    auto* n = list.addNote (64, bp (1.5), bd (0.25), 90, 3, &undo);
    ASSERT_NE (n, nullptr);
    EXPECT_EQ (n->getNoteNumber(), 64);
    EXPECT_EQ (n->getStartBeat(), bp (1.5));
    EXPECT_EQ (n->getLengthBeats(), bd (0.25));
    EXPECT_EQ (n->getEndBeat(), bp (1.75));
    EXPECT_EQ (n->getVelocity(), 90);
    EXPECT_EQ (n->getColour(), 3);
    EXPECT_FALSE (n->isMute());
    EXPECT_EQ (list.getNotes().getFirst(), n);

    // Out-of-range values are held in range; a zero length gets the shortest note.
    auto* clamped = list.addNote (200, bp (0.0), bd (0.0), 300, -2, &undo);
    EXPECT_EQ (clamped->getNoteNumber(), 127);
    EXPECT_EQ (clamped->getVelocity(), 127);
    EXPECT_EQ (clamped->getColour(), 0);
    EXPECT_EQ (clamped->getLengthBeats(), bd (te::constants::minNoteLengthBeats));

    // NaN fails every ordering comparison, so it cannot be clamped like the values above; the add
    // is refused with null and the count stays at two.
    EXPECT_EQ (list.addNote (60, bp (std::nan ("")), bd (1.0), 100, 0, &undo), nullptr);
    EXPECT_EQ (list.getNumNotes(), 2);
}

TEST_F (EngineMidiList, EveryVerbUndoesAndRedoesExactly)
{
    // Added without an undo manager, so undoing all the steps cannot take it out of the tree.
    seqState.appendChild (juce::ValueTree ("SYSEX"), nullptr);   // kept as it is
    // Both pointers are filled in by steps below (the first and the sixth) and used by later ones,
    // so the steps depend on their order.
    te::MidiNote* a = nullptr;
    te::MidiControllerEvent* cc = nullptr;

    // Controller values go up to 16383, so 100 * 128 = 12800 and 64 * 128 = 8192 are stored
    // without clamping.
    undo_steps::runUndoRedo (seqState, undo, {
        { "add notes",    [&] { a = list.addNote (60, bp (0), bd (1), 100, 0, &undo); list.addNote (62, bp (1), bd (1), 80, 1, &undo); } },
        { "move",         [&] { a->setStartAndLength (bp (2), bd (0.5), &undo); } },
        { "velocity",     [&] { a->setVelocity (30, &undo); } },
        { "pitch",        [&] { a->setNoteNumber (48, &undo); } },
        { "mute",         [&] { a->setMute (true, &undo); } },
        { "add cc",       [&] { cc = list.addControllerEvent (bp (0.5), 7, 100 * 128, &undo); } },
        { "cc beat",      [&] { cc->setBeatPosition (bp (3.25), &undo); } },
        { "cc value",     [&] { cc->setControllerValue (64 * 128, &undo); } },
        { "remove note",  [&] { list.removeNote (*a, &undo); } },
        { "remove cc",    [&] { list.removeControllerEvent (*cc, &undo); } },
        { "clear",        [&] { list.clear (&undo); } },
    },
    [&]
    {
        // A child of another type does not count as content, so the list is empty while its tree
        // is not.
        EXPECT_TRUE (list.isEmpty());
        EXPECT_TRUE (seqState.getChildWithName ("SYSEX").isValid());
    },
    [&] (size_t i)
    {
        // Counting from 0, step 7 is "cc value", the last one before anything is removed: both
        // notes and the controller event exist, with all the earlier edits applied.
        if (i == 7)
        {
            // Redone adds bring back the very objects that callers still hold.
            ASSERT_EQ (list.getNumNotes(), 2);
            EXPECT_EQ (list.getNotes()[0], a);
            EXPECT_EQ (a->getNoteNumber(), 48);
            EXPECT_TRUE (a->isMute());
            EXPECT_EQ (list.getControllerEvents()[0], cc);
            EXPECT_EQ (cc->getControllerValue(), 64 * 128);
        }
    });
}

TEST_F (EngineMidiList, ControllerEventsTypesAndValues)
{
    auto* bend = list.addControllerEvent (bp (1), te::MidiControllerEvent::pitchWheelType, 20000, &undo);
    ASSERT_NE (bend, nullptr);
    EXPECT_EQ (bend->getType(), 4101);
    // 20000 is above the 14-bit maximum, so it is held at 16383.
    EXPECT_EQ (bend->getControllerValue(), 16383);

    // This overload takes the metadata, here 9, just before the undo manager.
    auto* program = list.addControllerEvent (bp (0), 4097, 5, 9, &undo);
    EXPECT_EQ (program->getMetadata(), 9);
    // A type must be a controller number from 0 to 127 or one of the special types; 4098, 128 and
    // -1 are neither, and each gives null.
    EXPECT_EQ (list.addControllerEvent (bp (0), 4098, 0, &undo), nullptr);
    EXPECT_EQ (list.addControllerEvent (bp (0), 128, 0, &undo), nullptr);
    EXPECT_EQ (list.addControllerEvent (bp (0), -1, 0, &undo), nullptr);

    EXPECT_EQ (te::MidiControllerEvent::getControllerTypeName (4101), "Pitch Wheel");
    EXPECT_EQ (te::MidiControllerEvent::getControllerTypeName (4097), "Program Change");
    EXPECT_EQ (te::MidiControllerEvent::getControllerTypeName (4103), "Channel Pressure");

    juce::StringArray ccNames;
    for (int t = 0; t < 128; ++t)
        ccNames.add (te::MidiControllerEvent::getControllerTypeName (t));
    // With false the comparison is case-sensitive, so the size stays 128 only if no two names are
    // identical.
    ccNames.removeDuplicates (false);
    EXPECT_EQ (ccNames.size(), 128);   // every controller is told apart
    EXPECT_FALSE (ccNames.contains (""));

    // The program change at beat 0 sorts ahead of the bend at beat 1, although the bend was added
    // first.
    auto sorted = list.getControllerEventsSortedByBeat();
    EXPECT_EQ (sorted.getFirst(), program);
    EXPECT_EQ (list.getControllerEvents().getFirst(), bend);   // the list keeps its own order
}

TEST_F (EngineMidiList, PlaybackBeatsApplyTheGroove)
{
    // Two cells a beat, the off-beat half a cell late: it moves 0.5 × 0.5 × 0.5 = 0.125 beats.
    te::GrooveTemplate groove;
    groove.setNotesPerBeat (2);
    groove.setNumberOfNotes (2);
    groove.setLatenessProportion (1, 0.5f, 1.0f);

    auto* n = list.addNote (60, bp (0.5), bd (0.25), 100, 0, &undo);
    using Edge = te::MidiNote::PlayEdge;

    EXPECT_DOUBLE_EQ (n->getPlaybackBeats (Edge::start, bp (0), nullptr, 1.0f).inBeats(), 0.5);
    // A null groove leaves beat 0.5 alone; at full strength the note moves to 0.5 + 0.125.
    EXPECT_DOUBLE_EQ (n->getPlaybackBeats (Edge::start, bp (0), &groove, 1.0f).inBeats(), 0.625);
    // The end moves with the start, 0.75 + 0.125 = 0.875, so the note keeps its length of 0.25.
    EXPECT_DOUBLE_EQ (n->getPlaybackBeats (Edge::end, bp (0), &groove, 1.0f).inBeats(), 0.875);
    EXPECT_DOUBLE_EQ (n->getPlaybackBeats (Edge::start, bp (0), &groove, 0.5f).inBeats(), 0.5625);

    // With the clip's content starting half a beat in, the note is on the song's beat 1.
    EXPECT_DOUBLE_EQ (n->getPlaybackBeats (Edge::start, bp (0.5), &groove, 1.0f).inBeats(), 0.5);

    // This overload needs only these two getters from a clip. Song beat 2.0 + 0.5 = 2.5 is an
    // off-beat, and strength 0.5 halves the delay to 0.0625.
    struct FakeClip { BeatPosition getContentStartBeat() const { return bp (2.0); } double getGrooveStrength() const { return 0.5; } };
    EXPECT_DOUBLE_EQ (n->getPlaybackBeats (Edge::start, FakeClip{}, &groove).inBeats(), 0.5625);
}

TEST_F (EngineMidiList, LargeListsStayQuick)
{
    // A long arpeggio: adding, undoing and clearing thousands of notes must not grow
    // quadratically per note.
    auto start = juce::Time::getMillisecondCounterHiRes();

    undo.beginNewTransaction();
    for (int i = 0; i < 8192; ++i)
        list.addNote (60 + i % 12, bp (i * 0.25), bd (0.2), 100, 0, &undo);

    EXPECT_EQ (list.getNumNotes(), 8192);
    EXPECT_EQ (list.getNotes()[5000]->getStartBeat(), bp (1250.0));

    // A transaction of its own lets the single undo below bring back the notes without also
    // undoing the adds.
    undo.beginNewTransaction();
    list.clear (&undo);
    EXPECT_EQ (list.getNumNotes(), 0);
    undo.undo();
    EXPECT_EQ (list.getNumNotes(), 8192);
    EXPECT_EQ (list.getNotes()[5000]->getStartBeat(), bp (1250.0));

    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 5000.0);
}

TEST_F (EngineMidiList, CopiesOrderAndHeldPointers)
{
    auto* late = list.addNote (60, bp (4), bd (1), 100, 0, &undo);
    auto* early = list.addNote (62, bp (1), bd (1), 100, 0, &undo);
    // A property the list knows nothing about, used below to show that copying takes the whole
    // state.
    late->state.setProperty ("qorNoteTag", "kept", nullptr);
    late->setMute (true, &undo);

    auto* copy = list.addNote (*late, &undo);
    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy, late);
    EXPECT_TRUE (copy->state.isEquivalentTo (late->state));   // foreign properties too
    EXPECT_TRUE (copy->isMute());

    EXPECT_EQ (list.getNotes(), juce::Array<te::MidiNote*> ({ late, early, copy }));
    // The first and third notes both start at beat 4, and such ties keep their list order.
    EXPECT_EQ (list.getNotesSortedByStart(), juce::Array<te::MidiNote*> ({ early, late, copy }));

    // A removed note stays readable for whoever still holds it.
    list.removeNote (*late, &undo);
    EXPECT_EQ (list.getNumNotes(), 2);
    EXPECT_EQ (late->getNoteNumber(), 60);
    list.removeNote (*late, &undo);   // not in the list any more: nothing happens
    EXPECT_EQ (list.getNumNotes(), 2);

    late->setMute (false, &undo);
    EXPECT_FALSE (late->state.hasProperty (te::modelids::mute));   // unmuted notes store nothing
}
