#pragma once

#include "engine/core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class TempoSequence;

/** One time signature of the map, in force from its start beat: a bar is `numerator` beats,
    a beat one `denominator` note. A view over a "TIMESIG" child of the sequence. */
class TimeSigSetting : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<TimeSigSetting>;

    TimeSigSetting (TempoSequence&, const juce::ValueTree&);

    TempoSequence& getSequence() const      { return sequence; }

    BeatPosition getStartBeat() const;
    TimePosition getStartTime() const;
    int getNumerator() const;
    int getDenominator() const;

    /** "numerator/denominator", e.g. "6/8". */
    juce::String getStringTimeSig() const;

    /** Set through the sequence's undo manager. */
    void setStartBeat (BeatPosition);
    void setNumerator (int);
    void setDenominator (int);

    /** Takes "n/d"; a text without two positive whole numbers changes nothing. */
    void setStringTimeSig (const juce::String&);

    juce::ValueTree state;

private:
    TempoSequence& sequence;
};
}
