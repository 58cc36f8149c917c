#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class Track;
class VolumeAndPanPlugin;
}

/** User channel delays turned into the delays each device chain applies, so that a
    channel's delay reaches everything it feeds and negative delays play early by delaying
    everything else; the signature that notices when they must be worked out again; the
    keep-latency choice and the pan setter past undo. Message thread. */
namespace dawsession
{
    /** Sets every device chain's applied delay from the user delays and the routing. */
    void applyTrackDelays (tracktion::engine::Edit&);
    /** applyTrackDelays, then the latency bypass following each track's arming. */
    void reconcileChannelDelays (tracktion::engine::Edit&);
    /** A text that changes whenever the delays or the latency bypass would change. */
    juce::String trackDelaySignature (tracktion::engine::Edit&);
    // The keep-latency choice of a track is set by dawsession::setTrackKeepsLatency
    // (daw/export/DawDetachedRender.h).
    /** Pan clamped to -1 … 1, within 0.005 of the centre snapped to 0, written without undo. */
    void setPanPastUndo (tracktion::engine::VolumeAndPanPlugin&, float pan);
}
