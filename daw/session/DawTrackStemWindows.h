#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
}

namespace dawsession
{
    /** The stretch of its stem file one track plays, and where: timeline start, the place in
        the file it starts from, and the length, in seconds; all 0 for no window. */
    struct StemClipWindow
    {
        double start = 0.0, sourceStart = 0.0, length = 0.0;
    };

    /** The one window of a track that plays its stem plainly through a single clip (no warp,
        loop, reversal or speed change; no launcher clip, assistant source or take). No window
        when it plays the whole file from time 0: there is nothing to tell. */
    StemClipWindow stemClipWindow (tracktion::engine::AudioTrack&);

    /** The windows of a track whose clips all play the same file plainly, sorted by start:
        "start:sourceStart:length:gainDb:fadeIn:fadeOut" joined by ";". Muted clips are left
        out; empty when a window cannot be told (overlaps, curved fades, anything not plain)
        or when the single window says it all. */
    juce::String stemClipWindows (tracktion::engine::AudioTrack&);

    /** Two window lists are the same within 0.6 ms per time and 0.011 dB per gain. */
    bool clipWindowsSame (const juce::String& a, const juce::String& b);
}
