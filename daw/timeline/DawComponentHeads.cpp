// The window's answers about the returns the header column's send knobs stand for.
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"

juce::StringArray DawComponent::editReturnIds() const
{
    juce::StringArray ids;

    if (edit == nullptr)
        return ids;

    // One rebuild asks for each strip: the index of the rebuild holds them.
    if (rebuildTrackIndex != nullptr)
        return rebuildReturnIds;

    for (auto* track : tracktion::engine::getAudioTracks (*edit))
        if (track->getName().startsWith ("return:"))
            ids.add (track->getName().fromFirstOccurrenceOf (":", false, false));

    return ids;
}
