#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class AudioTrack; class SimplerPlugin; }

namespace dawcore
{
    class Session;

    /** The session's operations on a track's instrument that the commands and the editors
        share (daw/core/InstrumentOps.cpp). */
    namespace instrumentops
    {
        /** The sampler of the drum pad at `note` on the track: a drum rack's pad chain holds
            it; a plain kit is promoted to a drum rack first (its own undo step outside the
            assistant's turn, and the host hears that the tracks changed), so that every pad
            has a sampler of its own. Empty when `out` is set; else the refusal ("no edit",
            "no drum kit on this track to address by note", "no pad at note <n>", a freeze's
            or the promotion's refusal). */
        juce::String padSamplerFor (Session&, tracktion::engine::AudioTrack& track, int note,
                                    tracktion::engine::SimplerPlugin*& out);
    }
}
