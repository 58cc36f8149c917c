#pragma once

#include "Scale.h"
#include "engine/core/TimeTypes.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class PitchSequence;

/** One key change: from its start beat the song is in the key of its pitch (the tonic's
    pitch class 0..11, C = 0) and its scale. A view over a "PITCH" child of the sequence. */
class PitchSetting : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PitchSetting>;

    PitchSetting (PitchSequence&, const juce::ValueTree&);

    BeatPosition getStartBeat() const;
    int getPitch() const;
    Scale::ScaleType getScale() const;

    /** Set through the sequence's undo manager. */
    void setStartBeat (BeatPosition);
    void setPitch (int pitchClass);
    void setScaleID (Scale::ScaleType);

    juce::ValueTree state;

private:
    PitchSequence& sequence;
};
}
