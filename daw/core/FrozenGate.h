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

    /** The command is a time edit: it moves every track's clips (the time commands but
        time.copy, and clip.warp_all). */
    bool isTimeEdit (const juce::String& key);
    /** The refusal of a time edit while a track is frozen (its freeze file would not move
        with its clips): the first frozen track's, with the way to unfreeze it; empty when
        none is frozen. */
    juce::String frozenTimeEditRefusal (tracktion::engine::Edit&);
}
