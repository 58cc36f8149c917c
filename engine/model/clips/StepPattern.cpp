/*
 * Packs the cells of each row into text properties: a string of '0' and '1' for on and off, and
 * space-separated lists for velocities, gates and probabilities. Any of these may be shorter than
 * the pattern, and a step beyond the end of the text reads as off or as the default value. Reading
 * creates nothing, while writing makes the rows and entries it needs. Changes go through the undo
 * manager given at construction.
 */
#include "StepPattern.h"
#include "ClipIdentifiers.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{

StepPattern::StepPattern (const juce::ValueTree& v, juce::UndoManager* um)
    : state (v), undoManager (um)
{
}

int StepPattern::getNumNotes() const
{
    return juce::jlimit (1, maxNumNotes, checked::toInt (state.getProperty (IDs::numNotes, defaultNumNotes)));
}

void StepPattern::setNumNotes (int n)
{
    state.setProperty (IDs::numNotes, juce::jlimit (1, maxNumNotes, n), undoManager);
}

BeatDuration StepPattern::getNoteLength() const
{
    auto len = (double) state.getProperty (IDs::noteLength, defaultNoteLengthBeats);
    // A stored length of zero or less falls back to the default, so 16 default steps give 4 beats
    // and a pattern's length stays above zero.
    return BeatDuration::fromBeats (len > 0.0 ? len : defaultNoteLengthBeats);
}

void StepPattern::setNoteLength (BeatDuration d)
{
    if (d.inBeats() > 0.0)
        state.setProperty (IDs::noteLength, d.inBeats(), undoManager);
}

BeatDuration StepPattern::getLengthInBeats() const
{
    return getNoteLength() * (double) getNumNotes();
}

juce::String StepPattern::getName() const           { return state[IDs::name].toString(); }
void StepPattern::setName (const juce::String& n)   { state.setProperty (IDs::name, n, undoManager); }

juce::ValueTree StepPattern::getRow (int channel) const
{
    return channel >= 0 ? state.getChild (channel) : juce::ValueTree();
}

// Rows are found by position, so the missing ones before the channel are made too: writing channel
// 3 of an empty pattern makes rows 0 to 3. Callers rule out negative channels first.
juce::ValueTree StepPattern::getOrCreateRow (int channel)
{
    while (state.getNumChildren() <= channel)
        state.appendChild (juce::ValueTree (IDs::CHANNEL), undoManager);

    return state.getChild (channel);
}

juce::StringArray StepPattern::getValues (int channel, const juce::Identifier& prop) const
{
    return juce::StringArray::fromTokens (getRow (channel)[prop].toString(), " ", {});
}

// Steps between the end of the list and the new one are filled with the default, so they read as
// before. Setting velocity 90 at step 3 of an empty row stores "100 100 100 90".
void StepPattern::setValue (int channel, int step, const juce::Identifier& prop,
                            const juce::String& value, const juce::String& fill)
{
    if (channel < 0 || ! juce::isPositiveAndBelow (step, maxNumNotes))
        return;

    auto values = getValues (channel, prop);

    while (values.size() <= step)
        values.add (fill);

    values.set (step, value);
    getOrCreateRow (channel).setProperty (prop, values.joinIntoString (" "), undoManager);
}

bool StepPattern::getNote (int channel, int step) const
{
    auto bits = getRow (channel)[IDs::pattern].toString();
    return juce::isPositiveAndBelow (step, bits.length()) && bits[step] == '1';
}

void StepPattern::setNote (int channel, int step, bool on)
{
    // A cell already in the wanted state is left alone, so switching off a step that was never
    // written makes no row and no undo entry.
    if (channel < 0 || ! juce::isPositiveAndBelow (step, maxNumNotes) || getNote (channel, step) == on)
        return;

    auto bits = getRow (channel)[IDs::pattern].toString();

    // Padding makes the text reach the step before it is cut: switching on step 3 of "1" goes
    // through "1000" to "1001".
    if (bits.length() <= step)
        bits = bits.paddedRight ('0', step + 1);

    bits = bits.substring (0, step) + (on ? "1" : "0") + bits.substring (step + 1);
    getOrCreateRow (channel).setProperty (IDs::pattern, bits, undoManager);
}

void StepPattern::setNotes (int channel, const juce::BigInteger& onSteps)
{
    if (channel < 0)
        return;

    // The text ends at the last step that is on: bits 0 and 3 give "1001". With no bits set the
    // highest bit is -1, so the length is 0 and the row's text becomes empty.
    const int length = std::min (onSteps.getHighestBit() + 1, maxNumNotes);
    juce::String bits;
    bits.preallocateBytes ((size_t) length + 1);

    for (int step = 0; step < length; ++step)
        bits << (onSteps[step] ? "1" : "0");

    if (getRow (channel)[IDs::pattern].toString() != bits)
        getOrCreateRow (channel).setProperty (IDs::pattern, bits, undoManager);
}

int StepPattern::getVelocity (int channel, int step) const
{
    auto values = getValues (channel, IDs::velocities);
    return juce::isPositiveAndBelow (step, values.size()) ? juce::jlimit (1, 127, values[step].getIntValue())
                                                          : defaultVelocity;
}

void StepPattern::setVelocity (int channel, int step, int velocity)
{
    setValue (channel, step, IDs::velocities, juce::String (juce::jlimit (1, 127, velocity)),
              juce::String (defaultVelocity));
}

double StepPattern::getGate (int channel, int step) const
{
    auto values = getValues (channel, IDs::gates);
    return juce::isPositiveAndBelow (step, values.size()) ? values[step].getDoubleValue() : defaultGate;
}

void StepPattern::setGate (int channel, int step, double gate)
{
    setValue (channel, step, IDs::gates, juce::String (std::max (0.0, gate)), juce::String (defaultGate));
}

float StepPattern::getProbability (int channel, int step) const
{
    auto values = getValues (channel, IDs::probabilities);
    return juce::isPositiveAndBelow (step, values.size()) ? values[step].getFloatValue() : defaultProbability;
}

void StepPattern::setProbability (int channel, int step, float p)
{
    setValue (channel, step, IDs::probabilities, juce::String (juce::jlimit (0.0f, 1.0f, p)),
              juce::String (defaultProbability));
}

int StepPattern::countNotesOn() const
{
    int count = 0;
    auto numNotes = getNumNotes();

    // Cells past the number of steps stay stored when a pattern is shortened, so they are cut off
    // before counting: "1011" with 2 steps counts 1.
    for (auto row : state)
        count += row[IDs::pattern].toString().substring (0, numNotes).retainCharacters ("1").length();

    return count;
}

// The properties are removed, not overwritten, so the getters answer their defaults again. The
// number of steps, their length and the name are kept.
void StepPattern::clear()
{
    for (auto row : state)
        for (auto* prop : { &IDs::pattern, &IDs::velocities, &IDs::gates, &IDs::probabilities })
            row.removeProperty (*prop, undoManager);
}

void StepPattern::removeChannelRow (int channel)
{
    if (juce::isPositiveAndBelow (channel, state.getNumChildren()))
        state.removeChild (channel, undoManager);
}

// A row that was never made already reads as empty, so an index past the last row needs no change.
void StepPattern::insertChannelRow (int channel)
{
    if (juce::isPositiveAndBelow (channel, state.getNumChildren()))
        state.addChild (juce::ValueTree (IDs::CHANNEL), channel, undoManager);
}

} // namespace tracktion::engine
