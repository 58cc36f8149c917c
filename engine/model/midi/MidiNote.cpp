/*
 * Reads and writes one note's values directly on its tree and keeps no copies, so an undo shows at
 * the next read. Integer getters limit what they find, since a tree can hold values that did not
 * come through the setters. Playback times start from the stored beat and pass through a groove
 * when there is one.
 */
#include "MidiNote.h"

#include "MidiIdentifiers.h"
#include "engine/model/EngineConstants.h"
#include "engine/model/groove/GrooveTemplate.h"
#include "engine/io/CheckedNumbers.h"

namespace tracktion::engine
{
MidiNote::MidiNote (const juce::ValueTree& v) : state (v) {}

int MidiNote::getNoteNumber() const     { return std::clamp (checked::toInt (state.getProperty (modelids::pitch, 60)), 0, 127); }
BeatPosition MidiNote::getStartBeat() const  { return BeatPosition::fromBeats (state.getProperty (modelids::beat)); }
int MidiNote::getVelocity() const       { return std::clamp (checked::toInt (state.getProperty (modelids::velocity, 100)), 0, 127); }
int MidiNote::getReleaseVelocity() const { return std::clamp (checked::toInt (state.getProperty (modelids::releaseVelocity, 0)), 0, 127); }
int MidiNote::getColour() const         { return std::max (0, checked::toInt (state.getProperty (modelids::colour))); }
bool MidiNote::isMute() const           { return state.getProperty (modelids::mute); }

BeatDuration MidiNote::getLengthBeats() const
{
    const double l = state.getProperty (modelids::length, 1.0);
    return BeatDuration::fromBeats (std::max (l, constants::minNoteLengthBeats));
}

void MidiNote::setStartAndLength (BeatPosition start, BeatDuration length, juce::UndoManager* um)
{
    // Both values are checked before either is written, so a refused call changes nothing. NaN has
    // to be stopped here, as std::max below would pass it on.
    if (! std::isfinite (start.inBeats()) || ! std::isfinite (length.inBeats()))
        return;

    state.setProperty (modelids::beat, start.inBeats(), um);
    state.setProperty (modelids::length, std::max (length.inBeats(), constants::minNoteLengthBeats), um);
}

void MidiNote::setNoteNumber (int n, juce::UndoManager* um)  { state.setProperty (modelids::pitch, std::clamp (n, 0, 127), um); }
void MidiNote::setVelocity (int v, juce::UndoManager* um)    { state.setProperty (modelids::velocity, std::clamp (v, 0, 127), um); }
void MidiNote::setReleaseVelocity (int v, juce::UndoManager* um)
{
    // Zero and negative values are stored as no property at all, which the getter reads back as 0.
    if (v > 0)
        state.setProperty (modelids::releaseVelocity, std::clamp (v, 0, 127), um);
    else
        state.removeProperty (modelids::releaseVelocity, um);
}
void MidiNote::setColour (int c, juce::UndoManager* um)      { state.setProperty (modelids::colour, std::max (0, c), um); }

void MidiNote::setMute (bool m, juce::UndoManager* um)
{
    if (m)
        state.setProperty (modelids::mute, true, um);
    else
        state.removeProperty (modelids::mute, um);
}

BeatPosition MidiNote::getPlaybackBeats (PlayEdge edge, BeatPosition contentStartBeat,
                                         const GrooveTemplate* groove, float grooveStrength) const
{
    auto start = getStartBeat();

    if (groove != nullptr && ! groove->isEmpty())
    {
        // With the list placed at song beat 8, a note at 1.5 is looked up at 9.5. If the groove
        // answers 9.6, the note starts at 1.6, and with a length of 0.5 it ends at 2.1.
        const auto offset = contentStartBeat - BeatPosition();
        start = groove->beatsTimeToGroovyTime (start + offset, grooveStrength) - offset;
    }

    return edge == PlayEdge::start ? start : start + getLengthBeats();
}
}
