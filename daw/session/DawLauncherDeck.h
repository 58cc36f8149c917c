#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/launcher/MonotonicBeat.h"

#include <functional>
#include <optional>

/** Launching and stopping the launcher deck's pads, channels, scenes and the whole deck on
    the launch grid, and the three switches session playback is made of: every channel in
    slot mode, the transport loop held off, and (in the window) the arrangement's frozen
    playhead. Message thread. Every command takes one launch beat (nextLaunchQBeat) and
    uses it for every start and stop it makes, so that they land together. A missing or
    empty slot, or a clip without a launch handle, does nothing and shows in the result.
    Slot mode and the loop hold are playback state: they are written without an undo
    manager, so launching adds no undo step and undoing the user's last edit never takes the
    deck's tracks out of slot mode. */
namespace dawsession
{
    /** The monotonic beat of the next launch-grid point of the edit's launch quantisation;
        none (at once) when quantisation is none, the transport stands, or playback has no
        sync point yet. */
    std::optional<tracktion::engine::MonotonicBeat> nextLaunchQBeat (tracktion::engine::Edit&);

    /** Plays a pad at the launch beat (with stopOthers, the track's other slot clips stop
        on it) and remembers it as the channel's active pad. False without a clip with a
        launch handle there. */
    bool launchSlot (tracktion::engine::AudioTrack&, int slot, bool stopOthers,
                     std::optional<tracktion::engine::MonotonicBeat>);
    /** Stops a pad at the launch beat; false without a clip with a launch handle there. */
    bool stopSlot (tracktion::engine::AudioTrack&, int slot, std::optional<tracktion::engine::MonotonicBeat>);
    /** Stops every slot clip of the track that plays or has anything queued; answers how many. */
    int stopTrackClips (tracktion::engine::AudioTrack&, std::optional<tracktion::engine::MonotonicBeat>);

    /** Launches row `scene` on every channel that is not a bus; a channel without a pad in
        the row stops on the same beat. Answers the channels launched. */
    int launchScene (tracktion::engine::Edit&, int scene, std::optional<tracktion::engine::MonotonicBeat>);
    /** Starts the whole deck: a channel that plays is left alone, every silent one launches
        the pad `choose` names (when set and it names one), else its first filled pad.
        Answers the channels playing or launched. */
    int launchAllSlots (tracktion::engine::Edit&, std::optional<tracktion::engine::MonotonicBeat>,
                        const std::function<int (tracktion::engine::AudioTrack&)>& choose);
    /** Stops every slot clip of the edit at once; answers how many played or had anything
        queued. */
    int stopAllClips (tracktion::engine::Edit&);

    /** While the transport stands: moves the playhead back to the launch-grid point at or
        before it. Answers whether it moved. */
    bool parkOnLaunchGrid (tracktion::engine::Edit&);

    /** When the transport loops and does not record: switches the loop off and marks that
        the deck owes it back. Answers whether it did. */
    bool holdLoopBraceForDeck (tracktion::engine::Edit&);
    /** When the transport carries the deck's loop mark and is not recording: removes the
        mark and switches the loop back on. Answers whether it did. */
    bool releaseLoopBraceForDeck (tracktion::engine::Edit&);

    /** Puts every channel (not the bus and return tracks) in slot mode; answers how many
        were switched now. */
    int overrideAllForSession (tracktion::engine::Edit&);
    /** Takes a track out of slot mode when none of its slots holds a clip any more. */
    void releaseOverrideIfLauncherEmpty (tracktion::engine::AudioTrack&);
    /** Returns a track (every track when null) that plays launcher slots to playing the
        arrangement; answers how many tracks changed. */
    int backToArrangement (tracktion::engine::Edit&, tracktion::engine::AudioTrack* track);

    /** Whether a track is one of the deck's channels: neither a bus nor a return. */
    bool isDeckChannel (const tracktion::engine::AudioTrack&);
}
