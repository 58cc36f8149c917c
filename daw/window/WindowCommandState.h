#pragma once

#include "daw/agent/AgentRecords.h"
#include "daw/content/SoundFactory.h"
#include "daw/window/WindowWatches.h"
#include "engine/model/Selectable.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace dawwindow
{
    class FreezeRenderScope;

    /** The interpreter's marks, the focus node and the typing keys' target. */
    struct CommandState
    {
        static constexpr int statusStripHeight = 38;

        /** The open keyboard-shortcuts dialog and preferences window, if any. */
        juce::Component::SafePointer<juce::DialogWindow> shortcutsWindow;
        juce::Component::SafePointer<juce::DialogWindow> preferencesWindow;

        /** The window holds a take of its own in progress. */
        bool takeFlag = false;
        // A render under way is the session's mark (Session::rendering, its renderLabel);
        // the window keeps only which of its render scopes shows the veil.
        /** The outermost render scope of the window while one lives: the one that veils the
            window and keeps its standing copy first. */
        FreezeRenderScope* veiledRender = nullptr;
        /** The interpreter's transaction grouping (a freeze render keeps its own). */
        bool groupingTransactions = false;
        // When the edit was opened and the ticks since the keep-changed mark was set are the
        // session's (dawcore::KeepChanged): editOpenedAt, keepChangedTicks.
        // The focused node is the session's (dawcore::TrackSelection::focused): focusedNode.
        /** While set, opening the audio inputs waits; each request is counted. */
        bool holdInputs = false;
        int heldInputRequests = 0;
        // Whether the inputs are open is the session's (Session::inputsOpened): inputsOpened.
        bool browserHiddenForSpace = false, chatHiddenForSpace = false;
        /** The session timer is building a snapshot. */
        bool buildingSnapshot = false;

        /** The engineer's mix moves: a name and the undo steps the edit had then. */
        using AgentMixMark = dawagent::AgentMixMark;

        /** The track the typing keys play: kept while a chord is held. */
        tracktion::engine::Selectable::WeakRef keysTarget;

        /** Set while one gesture that opened its own undo step makes several edits, so that a
            nested clip creation joins that step. */
        bool nestedGesture = false;

        // The deferred sound commands' tickets are the session's (dawcore::SoundTickets):
        // soundJobs, soundRequests, soundWaiters, soundTicket and soundFactory; so are their
        // renders and the packs' archives (dawcore::BackgroundSounds).
        /** Plays a rendered file for the panels, showing why not in the status line. */
        std::function<void (const juce::String&)> playRenderedForPanels;
    };
}
