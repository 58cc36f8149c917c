#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** What a measure of the finished mix writes back into the session's edit
        (daw/core/LoudnessOps.cpp). */
    namespace loudnessops
    {
        /** Writes a measured pre-limiter loudness into the master chain's last limiter entry,
            with the make-up toward the limiter's loudness target (clamped to 24 dB either
            way), and tells the brain through the host ("/api/set_master_loudness?…"); answers
            the make-up written (0 when none). Nothing for a loudness that was not measured
            (not finite, or -99 LUFS and below). Message thread, or under the message-manager
            lock. */
        double applyMeasuredLoudness (Session&, double lufs);
    }
}
