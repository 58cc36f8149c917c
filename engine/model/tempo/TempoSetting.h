#pragma once

#include "engine/core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class TempoSequence;

/** One point of the tempo map: from its start beat the tempo is its bpm, moving towards the
    next point's bpm along its curve (−1..1; 0 is a straight ramp in time, ±1 holds the tempo
    and steps at the next point). A view over a "TEMPO" child of the sequence. */
class TempoSetting : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<TempoSetting>;

    TempoSetting (TempoSequence&, const juce::ValueTree&);

    TempoSequence& getSequence() const      { return sequence; }

    BeatPosition getStartBeat() const;
    TimePosition getStartTime() const;
    double getBpm() const;
    float getCurve() const;

    /** Set through the sequence's undo manager. */
    void setStartBeat (BeatPosition);
    void setBpm (double);
    void setCurve (float);

    /** Seconds a beat lasts at this point's own tempo. */
    double getApproxBeatLength() const      { return 60.0 / getBpm(); }

    juce::ValueTree state;

private:
    TempoSequence& sequence;
};
}
