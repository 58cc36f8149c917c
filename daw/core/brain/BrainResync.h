#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** Catching the brain up with the edit and the edit with the brain: a stem's live strip,
        chain and sends told to the brain as co-edits (made from the edit by
        daw/core/project/StripResync.h), and the brain's whole state read back as a resync. */
    namespace brainsync
    {
        /** Queues the stem's strip as co-edits (its chain too with `withChain`; all of it, its
            sends included, when `reset` or when the brain does not hold the stem yet) and
            sends the queue. Nothing for an empty stem, no edit, or a stem no plain track plays.
            Reads the edit under the message thread's lock: the errand thread (or the message
            thread). */
        void stripToBrain (Session&, const juce::String& stem, bool withChain, bool reset);

        /** The stem's live strip as a track copy carries it (gain, pan, mute, its chain's
            gain): void when no plain track has that exact name. Message thread. */
        juce::var liveStrip (Session&, const juce::String& stem);

        /** Has the brain rebuild the stem's devices from its chain as the edit holds it (the
            chain's replay co-edits), then sends the queue. The errand thread. */
        void replayLaneDevices (Session&, const juce::String& stem);

        /** Sends the waiting co-edits, then asks the brain for its whole state ("boot_sync",
            with the edit's routing) and takes the answer as a resync of its mix result; the
            chains stand fresh. The errand thread. */
        void chainsFromBrain (Session&);

        /** chainsFromBrain, always or (`onlyWhenStale`) while the chains are stale. The
            errand thread. */
        void chainsFromBrainIfStale (Session&, bool onlyWhenStale);

        /** The chains read back after an errand that may have left them behind the brain's: the
            host is told (SessionHost::rereadBrainChains) and the session reads them
            (chainsFromBrainIfStale), whatever shows it. The errand thread. */
        void rereadChains (Session&, bool onlyWhenStale);
    }
}
