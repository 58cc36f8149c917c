#pragma once

#include <juce_core/juce_core.h>

/** The co-edits that rebuild a track's device chain at the brain. */
namespace didudad
{
    /** The co-edit strings that give the brain the stem's chain as the chain description
        holds it; empty when the chain is not a dynamic object. */
    juce::StringArray chainReplayUrls (const juce::var& chain, const juce::String& stem);
}
