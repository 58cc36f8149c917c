#pragma once

#include "daw/core/SnapshotPush.h"
#include "daw/core/SnapshotViews.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace dawwindow
{
    /** What the edit snapshot reports of the window, and the debounce of its pushes. */
    struct SnapshotState
    {
        /** How long the edit must be still before the timer builds the snapshot owed: the
            session's (daw/core/SnapshotPush.h). */
        static inline int& snapshotQuietMs = dawcore::snapshotpush::quietMs;
        // The counter every build draws "seq" from is the session's
        // (dawcore::BrainLinkState::snapshotSeq): the window reaches it as snapshotSeq.
        /** The launcher was hidden to make room. */
        bool launcherHiddenForSpace = false;
        // The track selection and its clips' pick are the session's (dawcore::TrackSelection):
        // the window reaches them as selectedTrackNames and clipPickedTracks.
        /** Set while a clip's click selects its track, so that the selection counts as picked
            by clips. */
        bool selectingByClips = false;
        juce::String focusedTrackName;
        bool trackFocusFlag = false;
        /** The device faces' stored view choices, as the snapshot reports them. */
        using FaceViews = dawcore::FaceViews;
        FaceViews faceViews;
        /** The expanded device view: its device type (empty when closed) and occurrence. */
        juce::String expandedDeviceType;
        int expandedDeviceOccurrence = -1;
        // The rack preset names read from disk are the session's (Session::rackPresetNames):
        // the window reaches them as rackPresetNames.
        bool shortcutsOpen = false;
    };
}
