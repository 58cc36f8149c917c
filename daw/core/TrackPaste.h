#pragma once

#include "daw/session/DawTrackClipboard.h"

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The track clipboard on a session (the process-wide TrackClipboard): whole tracks copied
        with the colour the host shows and the bus the brain had them on, pasted into the same
        project as copies of tracks that are still there or as rebuilt tracks that were cut (a
        cut stem coming back to the brain under its own name), and handed to the brain's
        project import when pasted into another project. Message thread. */
    namespace trackpaste
    {
        /** Copies the plain tracks among `names` (each once; the master, groups, returns, VCAs
            and names no track has are passed over) onto the track clipboard, the clip
            clipboard let go, with "copied track <name>" or "copied N tracks" on the status
            line; nothing copyable says "copy: select a regular track" and leaves the
            clipboard as it was. Answers how many were copied. */
        int copy (Session&, const juce::StringArray& names);

        /** copy of the selected tracks, or of the focused one when none is selected. */
        int copySelected (Session&);

        /** Rebuilds a track that was cut from its clipboard entry, under its own name (" 2",
            " 3" … when a track has it now) with its chain node mapped, the host told
            (trackRestored) and the track chosen: under its own name the brain takes its stem
            back (the co-edit and the "restore_stem" queue), else the rebuilt track's stem is
            registered as a copy of the old. Answers its name, empty when nothing was rebuilt. */
        juce::String restoreCut (Session&, const TrackClipboard::Entry&);

        /** Pastes the track clipboard: in the same project, as one step ("paste track" or
            "paste tracks"), a copy below each copied track that is still there and a rebuilt
            track for each one that was cut; the stems to restore start their errand (or wait,
            said on the status line, while one runs). Into another project, the brain's import
            brings the tracks (their colours kept for it); refused while an errand runs.
            Answers {"ok", "track", "tracks"}, {"ok", "started"} or the refusal. */
        juce::var paste (Session&);

        /** Empties the track clipboard and the clip clipboard. */
        void clearWithClips();
    }
}
