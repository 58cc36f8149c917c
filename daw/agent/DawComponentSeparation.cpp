// Splitting a clip's audio into stems is the session's errand (daw/core/brain/Separation.cpp);
// the window's functions of its landing forward to it.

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
