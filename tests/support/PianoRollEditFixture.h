/*
 * Swaps the base fixture's engine and edit for its own pair, puts one MIDI clip on the first track
 * and opens piano rolls on it. A test usually fills the clip with `note`, then calls `open`; `at`
 * needs that view, since it asks it for the geometry. Results are read back from the clip's notes,
 * the undo description and the track's live MIDI.
 */
#pragma once

#include "daw/noteeditors/PianoRollView.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/EngineBehaviour.h"
#include "engine/model/PropertyStorage.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/model/midi/MidiNote.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/NoteEditorEvents.h"
#include "tests/support/EditFixture.h"

/** A piano roll 1000 x 500 on an 8-beat clip (4 s at 120 BPM) of the first track, in an
    engine that plays guide notes, so that the track's live MIDI holds what the roll sounds. */
class AppPianoRollEditTest : public qtest::EditTest
{
protected:
    struct GuideNotes : public tracktion::engine::EngineBehaviour
    {
        bool shouldPlayMidiGuideNotes() override { return true; }
    };

    tracktion::engine::MidiClip* clip = nullptr;
    std::unique_ptr<PianoRollView> view;

    void SetUp() override
    {
        qtest::EditTest::SetUp();
        /* The edit holds a reference to its engine, so it must go before the assignment below
           destroys the old one. */
        edit.reset();
        engine = std::make_unique<tracktion::engine::Engine> (std::make_unique<tracktion::engine::PropertyStorage> ("QuorvelTests"),
                                                              nullptr, std::make_unique<GuideNotes>());
        edit = tracktion::engine::createEmptyEdit (*engine, editFile);
        edit->ensureNumberOfAudioTracks (2);
        PianoRollView::laneHeightRef() = 70;
        clip = track (0).insertMIDIClip ("Clip", { tracktion::engine::TimePosition(),
                                                   tracktion::engine::TimePosition::fromSeconds (4.0) }).get();
        /* Forgets the set-up's own steps, so that `undoName` tells only of what the test does. */
        edit->getUndoManager().clearUndoHistory();
    }

    void TearDown() override
    {
        /* The flag outlives the fixture, so a turn left active here would reach the next test. */
        dawsession::agentTurnActiveFlag() = false;
        /* The view was built on the edit and the clip, so it goes while both still exist. */
        view.reset();
        PianoRollView::flushLateNoteOffs();
        qtest::EditTest::TearDown();
    }

    tracktion::engine::MidiNote* note (int pitch, double start, double length = 1.0, int velocity = 100)
    {
        /* The null undo manager keeps these notes out of the undo history. The clip's sequence
           owns the note returned. */
        return clip->getSequence().addNote (pitch, tracktion::engine::BeatPosition::fromBeats (start),
                                            tracktion::engine::BeatDuration::fromBeats (length), velocity, 0, nullptr);
    }

    PianoRollView& open (int w = 1000, int h = 500)
    {
        /* A second call replaces the view, so references from an earlier call dangle. */
        view = std::make_unique<PianoRollView> (*edit, *clip);
        /* Synthetic events press no real button, so the answer is fixed instead of depending on
           the machine's mouse. */
        view->mouseButtonsHeld = [] { return false; };
        view->setBounds (0, 0, w, h);
        return *view;
    }

    /** The point over a beat and a pitch's row (its middle). */
    juce::Point<float> at (double beat, int pitch) const
    {
        return { view->beatToX (beat), view->pitchTopY (pitch) + (float) view->rowHF() / 2.0f };
    }

    double startOf (const tracktion::engine::MidiNote* n) const   { return n->getStartBeat().inBeats(); }
    double lengthOf (const tracktion::engine::MidiNote* n) const  { return n->getLengthBeats().inBeats(); }
    int noteCount() const                                          { return clip->getSequence().getNotes().size(); }
    juce::String undoName()                                        { return edit->getUndoManager().getUndoDescription(); }

    /** The live MIDI the roll has sent to the clip's track since the last call. */
    std::vector<juce::MidiMessage> sent()
    {
        /* Taking empties the track's queue: keep the result to count both note-ons and note-offs. */
        tracktion::engine::MidiMessageArray taken;
        track (0).takeLiveMidiMessages (taken);
        std::vector<juce::MidiMessage> out;

        for (auto& m : taken.messages)
            out.push_back (m.message);

        return out;
    }

    /* A note-on with velocity 0 is not counted here but in `noteOffs`, by JUCE's defaults. */
    static int noteOns (const std::vector<juce::MidiMessage>& messages)
    {
        return (int) std::count_if (messages.begin(), messages.end(), [] (auto& m) { return m.isNoteOn(); });
    }

    static int noteOffs (const std::vector<juce::MidiMessage>& messages)
    {
        return (int) std::count_if (messages.begin(), messages.end(), [] (auto& m) { return m.isNoteOff(); });
    }
};
