/*
 * Reads and writes one controller event straight from its tree, keeping no copy of the values, so
 * an undo shows at the next read. Setters go through the undo manager they are given, and the
 * static helpers classify and name the type numbers.
 */
#include "MidiControllerEvent.h"

#include "MidiIdentifiers.h"
#include "engine/model/EngineConstants.h"
#include "engine/io/CheckedNumbers.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tracktion::engine
{
MidiControllerEvent::MidiControllerEvent (const juce::ValueTree& v) : state (v) {}

int MidiControllerEvent::getType() const                 { return checked::toInt (state.getProperty (modelids::type)); }
BeatPosition MidiControllerEvent::getBeatPosition() const { return BeatPosition::fromBeats (state.getProperty (modelids::beat)); }
int MidiControllerEvent::getMetadata() const             { return checked::toInt (state.getProperty (modelids::metadata)); }

int MidiControllerEvent::getControllerValue() const
{
    // Clamped on reading too, since a stored value need not have come through the setter.
    return std::clamp (checked::toInt (state.getProperty (modelids::value)), 0, constants::maxControllerValue);
}

void MidiControllerEvent::setBeatPosition (BeatPosition b, juce::UndoManager* um)
{
    // A beat that is infinite or not a number leaves the old one in place; a NaN would break the
    // ordering that sorting by beat relies on.
    if (std::isfinite (b.inBeats()))
        state.setProperty (modelids::beat, b.inBeats(), um);
}

void MidiControllerEvent::setControllerValue (int v, juce::UndoManager* um)
{
    state.setProperty (modelids::value, std::clamp (v, 0, constants::maxControllerValue), um);
}

void MidiControllerEvent::setMetadata (int m, juce::UndoManager* um)
{
    state.setProperty (modelids::metadata, m, um);
}

bool MidiControllerEvent::isValidType (int type)
{
    // The numbers between the ranges are refused: 128 and 4098, for example, are not types.
    return (type >= 0 && type <= 127) || type == programChangeType || type == noteVelocities
        || type == aftertouchType || type == pitchWheelType || type == sysExType || type == channelPressureType;
}

juce::String MidiControllerEvent::getControllerTypeName (int type)
{
    switch (type)
    {
        case programChangeType:    return "Program Change";
        case noteVelocities:       return "Note Velocities";
        case aftertouchType:       return "Aftertouch";
        case pitchWheelType:       return "Pitch Wheel";
        case sysExType:            return "SysEx";
        case channelPressureType:  return "Channel Pressure";
        default: break;
    }

    if (type >= 0 && type <= 127)
    {
        // The lookup gives null for a controller without a standard name, so 3 becomes "CC 3".
        if (auto* name = juce::MidiMessage::getControllerName (type))
            return name;

        return "CC " + juce::String (type);
    }

    return "Unknown";
}
}
