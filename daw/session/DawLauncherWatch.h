#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; }

/** What the session timer reads of the launcher: where a snapshot's follow action leads,
    and whether launcher playback has run out.
    Message thread. */
namespace dawsession
{
    /** How long a stem the brain holds must go unplayed by any track before it leaves the
        brain's mix, in seconds (never less than half a second). */
    inline double g_stemNoTrackDwellSeconds = 10.0;

    /** The index of the snapshot a follow action recalls from the current one ("next",
        "previous", "first", "last", "again", "any", "other"); -1 for another action, a list
        that is not an array or is empty, or a current index outside it. "any" may give the
        current one; "other" never does unless it is the only one. */
    int snapshotFollowTarget (const juce::var& snapshots, int current, const juce::String& action);

    /** Launcher playback has run out: the edit is longer than 1 s, the transport plays (not
        recording) more than 1 s past its end, some track is in slot mode and no launched clip
        plays or waits. */
    bool shouldParkAfterLauncher (tracktion::engine::Edit&);
}
