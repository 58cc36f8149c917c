#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    /** What the session keeps between its channel and VCA commands. Message thread. */
    struct ChannelState
    {
        /** When vca.set last ran (millisecond counter): a vca.set on the same VCA soon after
            joins the step it opened. */
        juce::uint32 vcaSetAtMs = 0;
        /** The channel-delay signature last applied (the delay commands and the session's
            slow tick apply a changed one). */
        juce::String lastTrackDelaySignature;
        /** The soloed returns' signature last acted on (a change rebuilds the playback). */
        juce::String returnSoloSig;
    };
}
