#pragma once

#include "Clip.h"
#include "PatternGenerator.h"

namespace tracktion::engine
{

/** A clip of the chord track: holds the chord progression of its span. */
class ChordClip : public Clip
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ChordClip>;

    ChordClip (const juce::ValueTree&, EditItemID, ClipTrack&);
    ~ChordClip() override;

    PatternGenerator* getPatternGenerator()     { return &patternGenerator; }

private:
    PatternGenerator patternGenerator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordClip)
};

} // namespace tracktion::engine
