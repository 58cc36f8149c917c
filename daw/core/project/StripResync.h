#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class DeviceChainPlugin; }

namespace dawcore
{
    class Session;

    /** What tells the brain a stem's live strip again, from the edit alone: the co-edit
        requests of a resync. The session window queues them for the brain and flushes them
        (its resyncStripStateToBrain); the brain's own boot sync stays the window's. */
    namespace resync
    {
        /** The co-edits of the stem's strip as the edit holds it: its chain's gain (only when
            it has a chain `node`), its pan and its mute; for a stem the brain does not know yet
            (`isNew`), also the replay of the chain's devices (with `withChain`) and a send
            change for each of its sends. Empty when no plain track has that exact name.
            Message thread. */
        juce::StringArray stripCoedits (Session& session, const juce::String& stem,
                                        tracktion::engine::DeviceChainPlugin* node, bool withChain, bool isNew);
    }
}
