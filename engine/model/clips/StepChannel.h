#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{

/** One row of a step clip: the MIDI note (and channel) its steps play. A view of a
    "CHANNEL" tree of the clip's "CHANNELS" list. */
class StepChannel
{
public:
    static constexpr int defaultNote = 60;

    StepChannel (const juce::ValueTree& channelState, juce::UndoManager*);

    int getNoteNumber() const;
    void setNoteNumber (int);

    /** MIDI channel 1..16 the notes go out on. */
    int getMidiChannel() const;
    void setMidiChannel (int);

    juce::String getName() const;
    void setName (const juce::String&);

    /** The name given to the row, else the note's name (middle C is C3). */
    juce::String getDisplayName() const;

    juce::ValueTree state;

private:
    juce::UndoManager* undoManager;
};

} // namespace tracktion::engine
