#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** What the engineer panel's links and context tokens name in the project: a jump from
        the feed to a channel, and a token the user added to the composer (a track, a device
        on a channel), read from the edit and the channels' chains. Message thread. */
    namespace chattokens
    {
        /** Why the feed cannot jump to the channel: empty for the master, a bus, a return and
            a track of that id; else "can't jump: "<target>" is no longer in the project". */
        juce::String jumpRefusal (Session&, const juce::String& target);

        /** A token as the composer shows it: whether it still names something, its label and
            the hint the brain is given; `colourOf` is the track whose colour it wears (none:
            no colour). */
        struct Resolution
        {
            bool ok = true;
            juce::String label, hint, colourOf;
        };

        /** "track": the master or a track of that id. "device": "<channel>:<type>", a device
            of that type in the channel's chain (the channel part keeps its own colons, so
            "bus:Drums:eq" is the eq on "bus:Drums"). Any other kind stays as it is (ok). */
        Resolution resolve (Session&, const juce::String& kind, const juce::String& target);
    }
}
