#pragma once

#include "engine/core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
/** One controller event of a MIDI list: a type (0..127 a continuous controller, or one of the
    extended types below), a beat and a 14-bit value (a 7-bit controller value × 128; pitch
    wheel 0..16383 with 8192 at the centre). A view over a "CONTROL" child of the list. */
class MidiControllerEvent : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiControllerEvent>;

    enum ExtendedType
    {
        programChangeType   = 4097,
        noteVelocities      = 4099,
        aftertouchType      = 4100,
        pitchWheelType      = 4101,
        sysExType           = 4102,
        channelPressureType = 4103
    };

    explicit MidiControllerEvent (const juce::ValueTree&);

    int getType() const;
    BeatPosition getBeatPosition() const;
    int getControllerValue() const;
    int getMetadata() const;

    void setBeatPosition (BeatPosition, juce::UndoManager*);
    void setControllerValue (int, juce::UndoManager*);
    void setMetadata (int, juce::UndoManager*);

    /** "Pitch Wheel", "Program Change" … for the extended types; the controller's MIDI name,
        or "CC" and its number, for 0..127. */
    static juce::String getControllerTypeName (int type);

    /** True for 0..127 and the extended types. */
    static bool isValidType (int type);

    juce::ValueTree state;
};
}
