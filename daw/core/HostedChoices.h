#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class TrackIndex;

    /** What the device dock offers of a hosted plug-in of a channel (the plug-in at that index
        of the channel's plug-in list): its programs and the tracks its side-chain may come
        from. A null index finds no plug-in. Message thread. */
    namespace hostedchoices
    {
        /** The most program names the programs list holds. */
        constexpr int programsListed = 128;

        /** {"programs": [the plug-in's program names, at most programsListed], "current": its
            program}; no programs and -1 for a channel or index that holds no hosted plug-in. */
        juce::var programsOf (const TrackIndex*, const juce::String& channel, int index);

        /** {"can": whether the plug-in takes a side-chain, "current": the track it comes from,
            "sources": the tracks it may come from}: the edit's tracks in order that a key can
            name (no buses, returns, the null sink or hidden tracks), without the channel
            itself; false, empty and none for a channel or index that holds no hosted plug-in. */
        juce::var sidechainOf (const TrackIndex*, const juce::String& channel, int index);
    }
}
