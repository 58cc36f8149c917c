#pragma once

#include "daw/agent/ChatSessions.h"
#include "daw/agent/panel/EngineerPanel.h"
#include "daw/window/WorkspaceFit.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>


namespace dawwindow
{
    /** The panels' visibility and sizes, the layout's fit, the lists the pickers show
        and the notice line. */
    struct LayoutState
    {
        bool browserShown = true, chatShown = true, mixerShown = true, dockShown = true, launcherShown = true;
        bool sessionRailShown = true;
        int launcherWidth = 420;
        int chatWidth = 418, browserWidth = 200, headWidth = 188;
        int chatWidthCarry = 0;
        int bottomHeight = 240, mixerHeight = 0;
        int mixerWidthMode = 1;
        int pianoLaneHeight = 0;
        int spectrogramPicture = 0, spectrogramUnder = 1;
        bool spectrogramFull = false;
        bool autoWarpImport = true;
        juce::StringArray ioFoldedStrips;

        /** Pointer travel summed over the current drag of the dock's bar. */
        int dockDragTravel = 0;

        /** Layout (daw/window/DawComponentLayout.cpp): the side panel the fit hides last, the
            hidden set last announced, the launcher width the fit granted, the top bar's display,
            the bottom area (empty while an editor fills it) and the mixer's divider (-1 none). */
        dawui::FitKeep fitKeep = dawui::FitKeep::none;
        juce::String hiddenNotice;
        int launcherFitWidth = 0;
        juce::Rectangle<int> lcdArea, bottomArea;
        int mixerDividerX = -1;

        /** The view read from the edit for the next track-view build, and the reference track
            read from it that still has to be analysed. */
        double pendingViewSpan = 0.0, pendingViewScroll = 0.0;
        bool pendingViewCarry = false;
        /** The fold state the session timer saw last. */
        juce::String lastFoldSignature;

        juce::StringArray editPickerIds;


        /** The first 12 ordinary tracks with their colours, offered for mentions in the chat. */
        juce::Array<EngineerPanel::KnownTrack> knownTracks;

        /** The scripted runs the constructor armed (names of their variables). */
        juce::StringArray scriptedRunsArmed;

        /** The notice line, painted in the top 38 pixels, and when it was set. */
        juce::String noticeText;
        juce::uint32 noticeAt = 0;
    };
}
