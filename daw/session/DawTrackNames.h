#pragma once

#include <juce_core/juce_core.h>

namespace dawsession
{
    /** A track name that fits the 64 characters a track's name holds: trimmed, cut to leave
        room for the suffix (at least one character of the name stays), trimmed again, then
        the suffix, which is never shortened. */
    juce::String fitTrackName (const juce::String& name, const juce::String& suffix);
}
