// The window's answers about the returns the header column's send knobs stand for.
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"

juce::StringArray DawComponent::editReturnIds() const
{
    // One rebuild asks for each strip: the index of the rebuild holds them.
    return trackIndex.returnIds();
}
