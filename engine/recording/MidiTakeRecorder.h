#pragma once

#include "../core/TimeTypes.h"
#include "../inputs/RecordingNotesQueue.h"
#include "../model/EditItemID.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace tracktion::engine
{
class TempoSequence;

/** Collects what one MIDI input records into one target from the target's recording queue
    (the input stamps every message with its edit time) and turns it into notes. Message
    thread: the queue is emptied on a timer while recording and once more at the stop. */
class MidiTakeRecorder
{
public:
    MidiTakeRecorder (std::shared_ptr<RecordingNotesQueue>, EditItemID target, TimePosition punchIn);

    const EditItemID target;
    const TimePosition punchIn;

    /** Moves what the queue holds into the take. */
    void drain();
    /** Adds messages stamped with edit time (what a retrospective buffer held). */
    void addMessages (const juce::MidiMessageSequence& messages)    { sequence.addSequence (messages, 0.0); }
    /** Lets go of the queue (the stop). */
    void releaseQueue()                             { queue.reset(); }
    bool holdsQueue() const noexcept                { return queue != nullptr; }

    /** One recorded note in edit time. */
    struct Note
    {
        int channel = 1, pitch = 60, velocity = 100;
        TimePosition start, end;
    };

    /** How the notes are shaped. */
    struct Shaping
    {
        /** Shorter notes are lengthened to this (0: left as played). */
        double minimumLengthMs = 0;
        /** Note starts move to the nearest multiple of this many beats (0: none). */
        double gridBeats = 0;
        /** Notes still held at the stop end here. */
        TimePosition stopTime;
        /** With a loop, a note whose end lies before its start (it was let go after the wrap)
            ends at the loop end. */
        bool looping = false;
        TimeRange loopRange;
        /** With punch on, notes are kept only inside this range (and cut to it). */
        bool punch = false;
    };

    /** The notes played from the punch-in on, shaped. */
    std::vector<Note> getNotes (const Shaping&, const TempoSequence&) const;

    /** One recorded controller, pitch-bend, pressure or program change in edit time, as a MIDI
        list keeps it (a MidiControllerEvent type, its 14-bit value and, for polyphonic
        aftertouch, the note in the metadata). */
    struct Controller
    {
        int type = 0, value = 0, metadata = 0;
        TimePosition time;
    };

    /** The list's form of a channel message other than a note (none for notes, system
        messages and anything a MIDI list does not keep). */
    static std::optional<Controller> toController (const juce::MidiMessage&);

    /** The controllers played from the punch-in on, in time order. What was last set during
        the count-in (the pedal held down, the bend already applied) is set again at the
        punch-in, so that the take starts in the state it was played in; with punch on, only
        what lies inside the loop range is kept (the state at its start likewise). */
    std::vector<Controller> getControllers (const Shaping&) const;

    int getNumMessages() const noexcept             { return sequence.getNumEvents(); }

private:
    std::shared_ptr<RecordingNotesQueue> queue;
    juce::MidiMessageSequence sequence;
};

} // namespace tracktion::engine
