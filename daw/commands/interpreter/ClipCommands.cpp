// The arrangement's clip commands with a bare form. A named form ({ track, clip }) acts on
// exactly that clip through the clip operations, with or without a view; the bare form (the
// menu item and the shortcut) acts on the window's selection. Moving and trimming, which only
// have the named form, run on the session (daw/commands/core/ClipPlaceCommands.cpp). Where the bare form finds nothing to do, the user
// gets a plain success and the assistant a refusal that says how to name the target.
#include "daw/commands/interpreter/ClipCommandArgs.h"
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/timeline/ArrangeView.h"


namespace clip_commands_detail
{
    using Call = DawComponent::CommandCall;
    using clipargs::noView;
    using clipargs::viewOf;
    using clipargs::opsOf;
    using clipargs::trackArg;

    const char* const recordingText = "stop recording first - this would throw away the take in progress";

    juce::var clipDelete (Call& call)
    {
        auto ops = opsOf (call);
        auto* view = viewOf (call);

        if (const auto track = trackArg (call); track.isNotEmpty() && ops)
            return clipargs::deleteNamedClip (call, *ops, track);

        if (view == nullptr)
            return Call::fail (noView);

        auto& window = call.window;
        const bool errandRuns = window.runThread.isThreadRunning();
        const auto focused = window.focusedNode;

        // A focused bus or return goes through its own remove command.
        if (! errandRuns && (focused.startsWith ("bus:") || focused.startsWith ("return:")))
        {
            if (window.takeInProgress())
                return Call::fail (recordingText);

            window.deleteTrack (focused, true);
            return Call::ok();
        }

        if (! errandRuns && window.trackFocusFlag && focused.isNotEmpty() && focused != "master")
        {
            if (call.agentTurn)
                return Call::fail ("clip.delete: a track header is armed, and a delete with no arguments would take the "
                                   "selected track(s) - name what to delete: { track, clip } for a clip, or track.delete { track }");

            const auto tracks = window.selectedTrackNames.isEmpty() ? juce::StringArray (focused) : window.selectedTrackNames;
            window.deleteTracksFrom (focused);

            auto reply = Call::ok();
            juce::Array<juce::var> ids;

            for (const auto& id : tracks)
                ids.add (id);

            reply.getDynamicObject()->setProperty ("deleted", "track");
            reply.getDynamicObject()->setProperty ("tracks", ids);
            return reply;
        }

        if (view->deleteSelectionOrClip())
            return Call::ok();

        if (call.agentTurn)
            return Call::fail ("clip.delete: nothing is selected - name the clip: { track, clip }");

        call.host.statusNow ("nothing selected to delete: click a clip, a device, or a track header first");
        return Call::ok();
    }

    juce::var clipSplit (Call& call)
    {
        auto ops = opsOf (call);
        auto* view = viewOf (call);
        const auto track = trackArg (call);

        if (! ops || (track.isEmpty() && view == nullptr))
            return Call::fail (noView);

        if (track.isEmpty())
        {
            const auto before = call.window.editVersion();
            view->splitSelectedAtPlayhead();

            if (call.agentTurn && call.window.editVersion() == before)
                return Call::fail ("clip.split: nothing was split - no selected clip lies under the playhead; "
                                   "name the cut: { track, clip, at_s }");

            return Call::ok();
        }

        return clipargs::splitNamedClip (call, *ops, track);
    }
}

namespace dawcmd
{
void registerClipCases (CaseTable& table)
{
    using namespace clip_commands_detail;

    table[10780] = clipDelete;
    table[10782] = clipSplit;
}
}
