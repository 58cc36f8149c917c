#pragma once

#include "daw/snapshot/SnapshotTracks.h"

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Edit;
class DeviceChainPlugin;
}

/** The snapshot keys of the mix bus and the timeline as a whole: the master and return
    channels, the tempo map and the transport. Message thread. */
namespace editsnapshot
{
    /** A channel record ("name", "kind", gain, devices ...) of a live chain plug-in. */
    juce::var channelVar (const juce::String& name, const juce::String& kind,
                          tracktion::engine::DeviceChainPlugin&);

    /** Writes "master" and "returns" when the live-chain map gives them. */
    void masterAndReturnsInto (juce::DynamicObject& root, tracktion::engine::Edit&,
                               const LiveChainMap* liveChains);


    /** "tempo": the tempo and time signature at 0 and every setting of both maps. */
    juce::var tempoVar (tracktion::engine::Edit&);

    /** "transport": position, play state, click, count-in, loop, punch and the rest. */
    juce::var transportVar (tracktion::engine::Edit&, bool launcherPlayback);
}
