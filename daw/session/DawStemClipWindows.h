#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
}

/** Where a stem's audio plays on the timeline, as the brain is told: one clip as a window
    of three numbers, several as a text of windows. Message thread. */
namespace dawsession
{
    struct ClipWindow
    {
        double atS = 0, fromS = 0, forS = 0;
    };

    /** The window of the track's one audio clip (start, offset into its source, length in
        seconds); zeros when it has none or several. */
    ClipWindow stemClipWindow (tracktion::engine::AudioTrack&);
    /** With several audio clips, their windows in track order as "at:from:for" (4 decimals)
        joined by ";"; empty otherwise. */
    juce::String stemClipWindows (tracktion::engine::AudioTrack&);
    /** The two texts name the same windows (each number within half a millisecond). */
    bool clipWindowsSame (const juce::String&, const juce::String&);
}
