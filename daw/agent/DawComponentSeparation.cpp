// Splitting a clip's audio into stems is the session's errand (daw/core/brain/Separation.cpp);
// the window's functions of its landing forward to it, and the window lands each stem file as
// a dropped file lands (its stem registered with the brain).

#include "daw/core/brain/Separation.h"
#include "daw/window/DawComponent.h"

void DawComponent::landSplitStems (const juce::var& stems)
{
    dawcore::separation::landSplitStems (*session, stems);
}

void DawComponent::placeSplitStemLike (const juce::String& trackId, const juce::ValueTree& sourceState)
{
    dawcore::separation::placeSplitStemLike (*session, trackId, sourceState);
}

std::optional<juce::String> DawComponent::landStemFile (const juce::File& file)
{
    juce::var reply (new juce::DynamicObject());
    dropAudioClip (file, {}, 0.0, false, false, &reply);
    return reply["track"].toString();
}
