#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class AudioTrack; class Edit; class SimplerPlugin; }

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

        /** The audio track of the edit with that item id while it still has that name (a pad
            editor returns to it); null otherwise, or without an edit, an id or a name. */
        tracktion::engine::AudioTrack* trackWithIdAndName (const tracktion::engine::Edit* edit, const juce::String& itemId,
                                                           const juce::String& name);

        /** The command a file dropped on the drum kit's pad at `note` runs: "sampler.replace_sound"
            for a pad that has a sound, else "sampler.add_sound". */
        juce::String padLoadCommand (tracktion::engine::AudioTrack& track, int note);
    }
}
