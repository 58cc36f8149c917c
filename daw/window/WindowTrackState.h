#pragma once

#include "daw/session/DawLauncherCapture.h"
#include "daw/timeline/LaneLayout.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <utility>
#include <vector>

namespace dawwindow
{
    /** The status line and top bar, the lanes' shared geometry, the deck's sources and
        captures, and the track core's signatures. */
    struct TrackState
    {
        juce::String statusText { "idle" };
        juce::uint32 statusAt = 0;
        /** The detail text of the running errand's working line; every setStatus clears it. */
        juce::String workingDetail;
        // The last message sent from the composer and its mode are the session's
        // (dawcore::TurnInputs::lastMessage, lastWasAsk).

        /** The display's clickable parts (recomputed by every paint), the CLIP lamp's hover and
            deadlines, the load and its falling peak, the two MIDI lamps and the engineer text's
            pulse (the session timer sets the values shown). */
        juce::Rectangle<int> cpuHitArea, clipHitArea, engineerHitArea;
        bool clipHovered = false, showCpuPercent = false, midiInLamp = false, midiSecondLamp = false;
        juce::uint32 clipRedUntil = 0, clipAmberUntil = 0;
        float cpuLoad = 0.0f, cpuPeak = 0.0f, engineerPulse = 0.0f;
        /** Drags the top-level window from the top band; set while such a drag runs. */
        juce::ComponentDragger windowDragger;
        bool draggingWindow = false;

        /** The lane geometry the arrangement and the header column share. */
        LaneLayout laneLayout;
        /** The layout's grid origin (read from the edit) and its folded groups under the
            window's names: one value each, shared with the arrangement. */
        double& gridOriginSeconds = laneLayout.gridOriginS;
        juce::StringArray& foldedGroups = laneLayout.foldedGroups;
        /** The group the mixer wall focuses (empty for none), the layout's. */
        juce::String& focusedGroup = laneLayout.focusedGroup;

        /** The no-dialog mode (tests, scripted runs) and the dialogs it skipped. */
        bool noDialogs = false;
        int dialogsSkipped = 0;

        // A duplicated lane's plug-in id maps wait in the session (ErrandQueues::pendingAfterMaps).

        // The selection anchor is the session's (dawcore::TrackSelection::anchor).

        /** The VCAs changed since the chain views last looked. */
        bool vcaChainsChanged = false;
    };
}
