#pragma once

#include "engine/model/launcher/MonotonicBeat.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace tracktion::engine { class Edit; }

namespace dawcore
{
    /** The follow action of a recalled deck snapshot while it waits to fire: the snapshot's
        stored name, the monotonic beat its bars count from (the recall's launch beat) and
        whether that beat is known yet. Held by the session; the session window's timer
        watches it (fires it, or disarms it when playback stops). Message thread. */
    struct DeckFollow
    {
        juce::String name;
        double start = 0.0;
        bool latched = false, armed = false;

        /** Disarms, then arms the follow action of the snapshot the name or index names, when
            it has one, under its stored name; its bars count from `launchBeat`, or (none: it
            launched at once) from the beat playback is at now, until the pads are seen to
            start. Nothing is armed for an empty name or a snapshot with no follow. */
        void arm (tracktion::engine::Edit&, const juce::String& snapshotName,
                  std::optional<tracktion::engine::MonotonicBeat> launchBeat);

        /** Disarms when the follow armed is the named snapshot's and it no longer has one. */
        void forgetUnlessFollowed (const juce::String& snapshotName, bool stillFollows);
    };
}
