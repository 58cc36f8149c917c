#pragma once

#include <juce_graphics/juce_graphics.h>

namespace dawmixer
{
    /** A strip's output key text: `lead` and the output's name when that fits the width in the
        font; else, for a group of ports ("PLAYBACK_1 + PLAYBACK_2"), their shared start with
        each one's end joined by a middle dot ("PLAYBACK_1" U+00B7 "2"), else the first port and
        how many more ("PLAYBACK_1 +1"), each also without a client's name they share
        ("SYSTEM:"); the shortest of these when none fits. */
    juce::String outputKeyText (const juce::String& lead, const juce::String& name, const juce::Font& font, float width);
}
