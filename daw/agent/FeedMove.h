#pragma once

#include <juce_core/juce_core.h>

/** One agent move as the engineer feed shows it: the move's type, the device label, the
    stem and the track it landed on, the track's colour (ARGB), the value text, why the
    engineer made it, whether it is only a preview (a plan not yet approved) and, for a
    command row, its verb. */
namespace dawagent
{
    struct FeedMove
    {
        juce::String type, dev, stem, track;
        juce::uint32 colour = 0;
        juce::String value, why;
        bool preview = false;
        juce::String verb;
    };
}
