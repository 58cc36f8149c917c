#pragma once

#include "Clip.h"

namespace tracktion::engine
{

/** A marker: a named, coloured span (or point) of the marker track, numbered by its
    "markerID" for recalling markers by number. */
class MarkerClip : public Clip
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MarkerClip>;

    MarkerClip (const juce::ValueTree&, EditItemID, ClipTrack&);
    ~MarkerClip() override;

    int getMarkerID() const;
    void setMarkerID (int);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerClip)
};

} // namespace tracktion::engine
