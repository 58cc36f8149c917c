#pragma once

#include "daw/commands/interpreter/Call.h"
#include "daw/window/DawComponent.h"

#include <map>
#include <vector>

/** The window's view operations: what a view command (dawcmd::isViewCommand) does on the
    session window's panels, editors, faces, meters and arrangement. The frame runs them
    through the window's DawComponent::viewCommand after the checks every command passes;
    a session without a screen refuses them. */
namespace dawwindow
{
    /** What a view operation gets: the window, the command's id and its arguments with their
        readers, and the agent-turn flag as it was when the command started. Operations never
        write into the arguments. */
    struct ViewCall : dawcmd::CallArgs
    {
        ViewCall (DawComponent& window, int commandId, const juce::var& args, bool agentTurn);

        DawComponent& window;
        /** The window as the host that shows status lines. */
        dawcore::SessionHost& host;
        const int id;
        const bool agentTurn;

        /** The window's open edit, or null. */
        tracktion::engine::Edit* edit() const noexcept   { return window.getEdit(); }

        /** {"ok": true}. */
        static juce::var ok()                           { return dawcmd::Call::ok(); }
        /** {"ok": false, "error": text}. */
        static juce::var fail (const juce::String& text) { return dawcmd::Call::fail (text); }
    };

    /** One view operation. */
    using ViewOperation = juce::var (*) (ViewCall&);
    /** Command id to view operation. Each unit of daw/window/viewcommands/ has a function that
        fills in its operations (`void registerXxxViews (ViewOperationTable&)`), listed once in
        ViewOperations.cpp. */
    using ViewOperationTable = std::map<int, ViewOperation>;

    /** The view operation of the id; null when the window has none. */
    ViewOperation viewOperationFor (int commandId);

    /** The ids of catalogue rows that neither a session case nor (for a view command) a
        view operation answers, in catalogue order: the window refuses them as not available. */
    std::vector<int> idsWithoutCase();
}
