#pragma once

#include "daw/export/DawRenderToFile.h"

#include "engine/graph/TrackFreeze.h"
#include "engine/model/Track.h"

#include <juce_core/juce_core.h>

namespace tracktion::engine { class AudioTrack; }

namespace dawcore
{
    class Session;

    /** A track's freeze on the session's edit, less the render's own machinery (its progress,
        its veil and what holds the playback while it runs, which the session window keeps):
        what a freeze names and refuses, what it would render, and what follows the render
        (daw/core/FreezeOps.cpp). Message thread. */
    namespace freezeops
    {
        /** One freeze or unfreeze of a track, as its checks found it. */
        struct FreezePlan
        {
            juce::String id;
            bool on = true;
            tracktion::engine::AudioTrack* track = nullptr;
            /** A group's freeze for a "bus:…" id, else the track's own. */
            tracktion::engine::FreezeType type = tracktion::engine::FreezeType::individualFreeze;
            /** The arrangement audio a freeze reads. */
            juce::Array<juce::File> files;
        };

        /** The track a freeze names and whether it may freeze at all: "needs a track", "no track
            <id>", or (freezing) a track whose output feeds another track. Empty when the plan
            holds the track. */
        juce::String targetRefusal (Session&, const juce::String& id, bool on, FreezePlan&);

        /** Why no render of the edit may start now: a take being recorded, an export
            rendering the project (the host's), or another render of the edit running. Empty
            when one may. */
        juce::String renderDoorRefusal (Session&);

        /** What a freeze renders (nothing for an unfreeze): refused when audio it reads is missing
            (the plan keeps the files it reads), else its range goes to `render` (the track's own
            sound from its first to its last clip and its tail, a tenth of a second for a track
            with none), refused when that reaches too far or the disk has no room for it. */
        juce::String renderRefusal (Session&, FreezePlan&, tracktion::engine::track_freeze::FreezeRender& render);

        /** After the render or the unfreeze: a cancelled freeze or a failed render (`verdict`) is
            taken back and refused (a cancel also tells the host), the freeze files are kept in
            the project, and the reply says whether the track is now as asked. */
        juce::var finish (Session&, FreezePlan&, const tracktion::engine::track_freeze::FreezeRender& render, bool cancelled,
                          dawsession::RenderWatch::Verdict verdict);
    }
}
