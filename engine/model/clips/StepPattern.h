#pragma once

#include "../../core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{

/** One pattern of a step clip: a number of steps of one length, and per row (channel
    index) and step a cell that is on or off with a velocity, a gate (the note's length
    as a fraction of its step) and a probability. A view of a "PATTERN" tree; rows are
    its "CHANNEL" children by index, made when first written. */
class StepPattern
{
public:
    static constexpr int defaultNumNotes = 16;
    static constexpr int maxNumNotes = 512;
    static constexpr double defaultNoteLengthBeats = 0.25;
    /** A cell switched on without a velocity plays at the step editor's switch-on velocity. */
    static constexpr int defaultVelocity = 100;
    static constexpr double defaultGate = 1.0;
    static constexpr float defaultProbability = 1.0f;

    StepPattern (const juce::ValueTree& patternState, juce::UndoManager*);

    /** Number of steps, 1..512. */
    int getNumNotes() const;
    void setNumNotes (int);

    /** Length of one step. */
    BeatDuration getNoteLength() const;
    void setNoteLength (BeatDuration);

    /** numNotes × noteLength. */
    BeatDuration getLengthInBeats() const;

    juce::String getName() const;
    void setName (const juce::String&);

    bool getNote (int channel, int step) const;
    void setNote (int channel, int step, bool on);
    /** Sets a whole row in one change: a cell is on where its bit is set (steps from
        maxNumNotes on are ignored). */
    void setNotes (int channel, const juce::BigInteger& onSteps);

    int getVelocity (int channel, int step) const;
    void setVelocity (int channel, int step, int velocity);

    double getGate (int channel, int step) const;
    void setGate (int channel, int step, double gate);

    float getProbability (int channel, int step) const;
    void setProbability (int channel, int step, float probability);

    /** Number of cells that are on, over every row. */
    int countNotesOn() const;

    /** Switches every cell off and forgets velocities, gates and probabilities; rows stay. */
    void clear();

    /** Removes the row of a channel (the rows after it move up by one). */
    void removeChannelRow (int channel);
    /** Inserts an empty row before a channel's row. */
    void insertChannelRow (int channel);

    juce::ValueTree state;

private:
    juce::UndoManager* undoManager;

    juce::ValueTree getRow (int channel) const;
    juce::ValueTree getOrCreateRow (int channel);
    juce::StringArray getValues (int channel, const juce::Identifier&) const;
    void setValue (int channel, int step, const juce::Identifier&, const juce::String& value, const juce::String& fill);
};

} // namespace tracktion::engine
