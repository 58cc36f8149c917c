#pragma once

#include <juce_core/juce_core.h>

class DawComponent;
namespace tracktion::engine { class AudioTrack; class SimplerPlugin; }

namespace dawsession
{
    /** The sampler of the drum pad that plays the note on the window's track: empty and
        `out` set, or a refusal ("no edit", "no drum kit on this track to address by note",
        "no pad at note " and the note, the frozen-track refusal or the promotion's). A kit
        on the engine's sampler with a sound on that note is promoted to a drum rack first,
        in the undo step "promote drum kit" (the assistant's own step during its turn), and
        the window's track views are rebuilt. Message thread. */
    juce::String padSamplerFor (DawComponent& window, tracktion::engine::AudioTrack& track, int note,
                                tracktion::engine::SimplerPlugin*& out);
}
