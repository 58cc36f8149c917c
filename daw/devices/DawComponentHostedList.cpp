// What the device view shows besides the built-in devices of the chain, the session's list
// (daw/core/HostedList.h): the window's functions of that work forward to it.
#include "daw/window/DawComponent.h"
#include "daw/core/HostedList.h"

juce::Array<juce::var> DawComponent::hostedPluginsFor (const juce::String& trackId)
{
    return dawcore::hostedlist::entriesFor (*session, trackId);
}

juce::var DawComponent::samplerPeaksFor (const juce::String& path)
{
    return session->samplerPeaks().peaksFor (path);
}

std::pair<juce::int64, int> DawComponent::samplerPeakSlot (juce::int64 window, int slot)
{
    return dawcore::hostedlist::peakSlot (window, slot);
}

juce::var DawComponent::readSamplerPeaks (juce::AudioFormatManager& formats, const juce::File& file)
{
    return dawcore::hostedlist::readPeaks (formats, file);
}

juce::var DawComponent::reversedPeaks (const juce::var& peaks)
{
    return dawcore::hostedlist::reversedPeaks (peaks);
}
