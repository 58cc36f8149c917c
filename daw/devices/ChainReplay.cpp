#include "daw/devices/ChainReplay.h"

juce::StringArray didudad::chainReplayUrls (const juce::var& chain, const juce::String& stem)
{
    if (chain.getDynamicObject() == nullptr)
        return {};

    return { "/api/set_chain?stem=" + juce::URL::addEscapeChars (stem, true)
             + "&chain=" + juce::URL::addEscapeChars (juce::JSON::toString (chain, true), true) };
}
