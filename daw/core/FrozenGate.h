#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class AudioTrack; class Edit; }

namespace dawcore
{
    class TrackIndex;

    /** The first audio track holding a rack whose id text (its name) is `rackId`; null when none. */
    tracktion::engine::AudioTrack* trackOfRack (tracktion::engine::Edit&, const juce::String& rackId);

    /** The frozen-content gate of a command that names what it changes: the refusal of the
        first frozen track that a "track", "from", "to" or "stem" argument names (a rack's
        "rack:<id>" by the track that holds the rack), else of the track holding the rack a
        "rack" argument names; empty when none of them is frozen. `named` says whether the
        arguments named a track or a rack (when they did not, the session window's selection
        decides). Message thread. */
    juce::String frozenContentRefusalOfNamed (const TrackIndex&, const juce::var& args, bool& named);
}
