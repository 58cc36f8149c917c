#pragma once

#include "daw/remote/McpJsonRpc.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace dawcore
{
    class Session;

    /** The session's own remote tools, as a chat application calls them over MCP: reading the
        project ("get_project"), listing the commands a remote caller may run ("list_commands")
        and running one as one undo step ("run_command"). The tools' definitions and the
        instructions the server gives are here too, and the tool record a server run is handed
        (`handlers`), whose request threads wait while the session answers on the message
        thread or its errand "mcp_tool" asks the brain. Message thread, but where a function
        says otherwise. */
    namespace remotetools
    {
        /** Raised, never lowered, when one run of an MCP server ends. */
        using OffFlag = std::shared_ptr<std::atomic<bool>>;

        /** A remote call's waits: the busy errand worker retried, an own tool's run, the
            brain's tool list (milliseconds; tests shorten them); at most maxWaiting calls of
            one server run wait at once. */
        inline int busyRetryMs = 60000, ownToolMs = 120000, listWaitMs = 30000;
        inline constexpr int maxWaiting = 3;

        /** How many remote calls hold a place among their server run's waiting calls now,
            over every run (any thread). */
        int seatedNow();

        /** The tool record of one server run: names, instructions, and the list and call
            functions bound to the session (by a weak reference: a closed session answers so)
            and the run's switch-off flag. The functions run on the server's request threads. */
        mcpbridge::Handlers handlers (Session&, OffFlag off);

        /** A brain tool (or "__list__", the brain's tool list) run as the errand "mcp_tool",
            tried again while the errand worker is busy; blocks a request thread until the
            answer, the switch-off, a cancel or the limit. */
        juce::var callFromWorker (juce::WeakReference<Session>, OffFlag off, std::shared_ptr<std::atomic<bool>> cancel,
                                  const juce::String& tool, const juce::var& args);

        /** The own tools' definitions ("get_project", "list_commands") as the listing gives them. */
        juce::var toolDefs();
        /** What the server's "initialize" answers as its instructions. */
        juce::String instructions();

        /** Runs one of the own tools on the session: its MCP tool result (text content, with
            "isError" on a failure or a refusal). */
        juce::var call (Session&, const juce::String& tool, const juce::var& args);

        /** The project as get_project reads it: compact with no track (no catalogue, lists or
            view state; each row with its clip count and end; the caller's answered tickets),
            or one channel whole with its device chain; {"error"} for a channel none is named. */
        juce::var projectRead (Session&, const juce::String& track, const juce::String& appId = {});

        /** A command's arguments as a remote call gives them: an object, or JSON text of one. */
        juce::var givenArgs (const juce::var& args);
        /** Why the arguments do not fit the command's schema, in the words a chat app reads;
            empty when they fit or the key names no command (the guards refuse that). */
        juce::String argumentsMismatch (const juce::String& key, const juce::var& given);

        /** Runs the command by key (Session::run) for a chat app as one undo step named
            "Remote: <key>" (unless an agent turn's step is open), the session's turn flag
            raised while it runs and both ends counted as the user's edits; its reply. Both a
            remote run_command and a chat app's command the user said yes to run so. */
        juce::var runAsOneStep (Session&, const juce::String& key, const juce::var& args);
    }
}
