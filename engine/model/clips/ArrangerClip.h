#pragma once

#include "Clip.h"

namespace tracktion::engine
{

/** A section of the arranger track: a named, coloured span of the song (verse, chorus ...). */
class ArrangerClip : public Clip
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ArrangerClip>;

    ArrangerClip (const juce::ValueTree&, EditItemID, ClipTrack&);
    ~ArrangerClip() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangerClip)
};

} // namespace tracktion::engine
