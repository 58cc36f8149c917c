#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** What the top bar's lamps read of the session: the master's amber CLIP threshold and
        whether a hand overrode any automated control. Message thread. */
    namespace topbarreads
    {
        /** The peak above which the CLIP lamp turns amber: a quarter dB above the ceiling of the
            last enabled limiter of a chain (its chain var: "entries" with "type", "enabled" and
            "ceiling_dbtp", which defaults to -1), -0.75 dB when the chain lists no entries. */
        float clipAmberCeiling (const juce::var& chain);
        /** The amber threshold of the session's master chain (-0.75 dB without one). */
        float masterAmberCeiling (Session&);
        /** Whether any channel's chain holds a control a hand overrode while its automation
            plays (the chain nodes whose plug-in left the edit pruned first). */
        bool anyTargetOverridden (Session&);
    }
}
