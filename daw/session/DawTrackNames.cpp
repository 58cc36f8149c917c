#include "DawTrackNames.h"

juce::String dawsession::fitTrackName (const juce::String& name, const juce::String& suffix)
{
    const int room = juce::jmax (1, 64 - suffix.length());
    return name.trim().substring (0, room).trim() + suffix;
}
