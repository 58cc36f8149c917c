/*
 * Reads and writes one row's note, MIDI channel and name straight from its tree, with defaults for
 * properties that are absent, so nothing needs storing until a value is set.
 */
#include "StepChannel.h"
#include "ClipIdentifiers.h"
#include "engine/io/CheckedNumbers.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tracktion::engine
{

StepChannel::StepChannel (const juce::ValueTree& v, juce::UndoManager* um)
    : state (v), undoManager (um)
{
}

int StepChannel::getNoteNumber() const  { return checked::toInt (state.getProperty (IDs::note, defaultNote)); }

void StepChannel::setNoteNumber (int n)
{
    n = juce::jlimit (0, 127, n);

    // A row without a stored note gets one even when n equals the default, while setting the same
    // stored note again adds no change.
    if (! state.hasProperty (IDs::note) || getNoteNumber() != n)
        state.setProperty (IDs::note, n, undoManager);
}

int StepChannel::getMidiChannel() const { return juce::jlimit (1, 16, checked::toInt (state.getProperty (IDs::midiChannel, 1))); }
void StepChannel::setMidiChannel (int c) { state.setProperty (IDs::midiChannel, juce::jlimit (1, 16, c), undoManager); }

juce::String StepChannel::getName() const            { return state[IDs::name].toString(); }
void StepChannel::setName (const juce::String& n)    { state.setProperty (IDs::name, n, undoManager); }

juce::String StepChannel::getDisplayName() const
{
    auto n = getName();
    // An unnamed row on note 61 shows as "C#3".
    return n.isNotEmpty() ? n : juce::MidiMessage::getMidiNoteName (getNoteNumber(), true, true, 3);
}

} // namespace tracktion::engine
