#include "ArrangerClip.h"
#include "../ClipTrack.h"

namespace tracktion::engine
{

ArrangerClip::ArrangerClip (const juce::ValueTree& v, EditItemID id, ClipTrack& owner)
    : Clip (v, owner, id, Type::arranger)
{
}

ArrangerClip::~ArrangerClip() = default;

} // namespace tracktion::engine
