#pragma once

#include "daw/snapshot/SnapshotSelection.h"

#include <juce_core/juce_core.h>

namespace dawcore
{
    /** The device faces' stored view choices, as the snapshot reports them. */
    struct FaceViews
    {
        bool compScope = false, gateTape = false, multibandTapes = false, saturationCards = false, ottTapes = false,
             clipperScope = false, overdriveScope = false, saturationTape = false, delayTape = false, reverbTape = false,
             irPrint = false;
        /** 1 level meter, 2 Lissajous, anything else no choice. */
        int widthScope = 0;
    };

    /** What the views of a host add inside the edit's part of the snapshot
        (SessionHost::snapshotViews, read by Session::snapshot, the one builder of the
        snapshot): whose picture the command list's states are, the device faces' views, the focus, the
        computer keyboard, the tempo lane and the ruler. The defaults are a session nothing
        shows. The selected tracks and the track armed by the focus are the session's and
        are filled before the host is asked. */
    struct SnapshotViews
    {
        /** The command list is the agent's own picture (commanddoors::catalogue, `asAgent`):
            so for a fresh build and the clocks' builds; the session window says whether its
            build is one. */
        bool commandsAsAgent = true;
        /** The selection as the views add to it (the focus, the time range, the clip, the
            devices). */
        editsnapshot::Selection selection;
        /** The computer keyboard's state while it plays; void when off. */
        juce::var computerKeyboard;
        bool tempoLaneOpen = false;
        bool timeRulerHidden = false;

        /** The device faces' stored view choices. */
        FaceViews faces;
        /** 1 ridge, anything else tape. */
        int spectrogramPicture = 0;
        /** 0 nothing, 2 notes, anything else bands. */
        int spectrogramUnder = 1;
        bool spectrogramFull = false;
    };
}
