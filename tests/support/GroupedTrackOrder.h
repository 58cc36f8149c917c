#pragma once

// The track list the track-order tests start from, for a window's edit and a headless
// session's alike.
#include "daw/session/DawBlankTrack.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/TrackOutput.h"

namespace qtest
{
    /** Replaces the edit's audio tracks with [Drums: Kick, Snare] Bass Gtr bus:1, with Bass
        playing into bus:1. */
    inline void makeGroupedTrackOrder (tracktion::engine::Edit& edit)
    {
        namespace te = tracktion::engine;

        while (! te::getAudioTracks (edit).isEmpty())
            edit.deleteTrack (te::getAudioTracks (edit).getFirst());

        auto folder = edit.insertNewFolderTrack (te::TrackInsertPoint::getEndOfTracks (edit), nullptr, true);
        folder->setName ("Drums");
        std::map<juce::String, te::AudioTrack*> made;

        for (auto* name : { "Kick", "Snare", "Bass", "Gtr", "bus:1" })
            made[name] = dawsession::addBlankAudioTrack (edit, name, nullptr);

        edit.moveTrack (made["Snare"], te::TrackInsertPoint (folder.get(), nullptr));
        edit.moveTrack (made["Kick"], te::TrackInsertPoint (folder.get(), nullptr));
        made["Bass"]->getOutput().setOutputToTrack (made["bus:1"]);
    }
}
