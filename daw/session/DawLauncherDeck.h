#pragma once

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

/** What the opening asks of the clip launcher: its hold on the arrangement loop and the
    tracks that play launcher slots, both let go so a loaded edit starts in the arrangement. */
namespace dawsession
{
    /** When the transport carries the launcher's loop mark (it switched the arrangement
        loop off) and is not recording: removes the mark and switches the loop back on.
        Answers whether it did. */
    bool releaseLoopBraceForDeck (tracktion::engine::Edit& edit);

    /** Returns a track (every track when null) that plays launcher slots to playing the
        arrangement; answers how many tracks changed. */
    int backToArrangement (tracktion::engine::Edit& edit, tracktion::engine::AudioTrack* track);
}
