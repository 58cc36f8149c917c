#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{

/** The quantise types recordings from a MIDI input can get (MidiInputDevice's quantisation
    type holds one of the names): a grid of note values, straight and triplet. */
namespace quantisation
{
    /** The names in menu order, "None" first. */
    juce::StringArray getTypeNames();

    /** The grid of a type in beats (quarter notes); a bar is beatsPerBar beats. 0 for "None",
        an empty name or a name that is not a type (matched ignoring case). */
    double getGridBeats (const juce::String& typeName, int beatsPerBar = 4);
}

} // namespace tracktion::engine
