#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class DeviceChainPlugin; class Edit; }

namespace dawcore
{
    /** Riding a channel's gain: a hand move of a fader (a mixer strip, a track head or a
        control surface) recorded into its chain's "gain.gain_db" lane while the transport
        plays, by the channel's automation mode. Message thread. */
    namespace gainride
    {
        /** The lane a ride writes. */
        const juce::String& laneName();

        /** A hand moved the chain's fader to `db` with the channel's automation mode `mode`
            (an engine AutomationMode). Stopped, a fader with no lane to take over does
            nothing; reading, the hand takes the fader from its lane until automation plays
            again; writing while the transport plays, the ride begins (or goes on) with a point
            at the playhead, and ends at once unless `heldOpen` (a held fader or a group drag)
            or the mode latches. True when the lane took a point (what shows it draws again). */
        bool ride (tracktion::engine::Edit&, tracktion::engine::DeviceChainPlugin&, int mode, float db, bool heldOpen);
    }
}
