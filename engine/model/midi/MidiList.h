#pragma once

#include "MidiControllerEvent.h"
#include "MidiNote.h"

namespace tracktion::engine
{
/** A MIDI sequence: notes and controller events, kept as "NOTE" and "CONTROL" children of its
    state in the order they were added. Note and event objects stay valid for the list's
    lifetime, also after they are removed (an undo brings the same object back). */
class MidiList : private juce::ValueTree::Listener
{
public:
    MidiList (juce::ValueTree sequenceState, juce::UndoManager*);
    ~MidiList() override;

    MidiList (const MidiList&) = delete;
    MidiList& operator= (const MidiList&) = delete;

    juce::ValueTree state;
    juce::UndoManager* getUndoManager() const                     { return undoManager; }

    /** The MIDI channel the list plays on ("channel" of its state): 1..16, where an unset
        channel or 0 reads as 1 and values over 16 as 16. */
    int getMidiChannel() const;
    void setMidiChannel (int, juce::UndoManager*);

    //==============================================================================
    const juce::Array<MidiNote*>& getNotes() const                 { return noteList; }
    int getNumNotes() const                                        { return noteList.size(); }
    const juce::Array<MidiControllerEvent*>& getControllerEvents() const  { return eventList; }
    int getNumControllerEvents() const                             { return eventList.size(); }
    bool isEmpty() const                                           { return noteList.isEmpty() && eventList.isEmpty(); }

    /** Adds a note (pitch and velocity clamped to 0..127, length at least
        constants::minNoteLengthBeats) and returns it; null for a start or length that is not
        a number. */
    MidiNote* addNote (int pitch, BeatPosition startBeat, BeatDuration length,
                       int velocity, int colourIndex, juce::UndoManager*);

    /** Adds a copy of a note's state. */
    MidiNote* addNote (const MidiNote&, juce::UndoManager*);

    void removeNote (MidiNote&, juce::UndoManager*);

    /** Removes every note and controller event. */
    void clear (juce::UndoManager*);

    /** Adds a controller event (value clamped to 14 bits); null for an unknown type or a beat
        that is not a number. */
    MidiControllerEvent* addControllerEvent (BeatPosition, int controllerType, int controllerValue, juce::UndoManager*);
    MidiControllerEvent* addControllerEvent (BeatPosition, int controllerType, int controllerValue,
                                             int metadata, juce::UndoManager*);

    void removeControllerEvent (MidiControllerEvent&, juce::UndoManager*);

    /** The notes and events in start order (equal starts keep list order), e.g. for playing. */
    juce::Array<MidiNote*> getNotesSortedByStart() const;
    juce::Array<MidiControllerEvent*> getControllerEventsSortedByBeat() const;

private:
    juce::UndoManager* undoManager = nullptr;
    juce::ReferenceCountedArray<MidiNote> notes, removedNotes;
    juce::ReferenceCountedArray<MidiControllerEvent> events, removedEvents;
    juce::Array<MidiNote*> noteList;
    juce::Array<MidiControllerEvent*> eventList;

    void sync();
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override;
};
}
