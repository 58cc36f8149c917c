// The arrangement's clip commands. A named form ({ track, clip }) acts on exactly that clip
// through the clip operations, with or without a view; the bare form (the menu item and the
// shortcut) acts on the window's selection. Where the bare form finds nothing to do, the user
// gets a plain success and the assistant a refusal that says how to name the target.
#include "daw/commands/interpreter/ClipCommandArgs.h"
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/timeline/ArrangeView.h"

#include <cmath>

namespace clip_commands_detail
{
    using Call = DawComponent::CommandCall;
    using clipargs::noView;
    using clipargs::viewOf;
    using clipargs::opsOf;
    using clipargs::trackArg;
    using clipargs::clipIndexArg;

    constexpr double timelineEndS = 10000000.0;
    const char* const recordingText = "stop recording first - this would throw away the take in progress";

    double thousandths (double seconds)
    {
        return std::round (seconds * 1000.0) / 1000.0;
    }

    juce::var clipDelete (Call& call)
    {
        auto ops = opsOf (call);
        auto* view = viewOf (call);

        if (const auto track = trackArg (call); track.isNotEmpty() && ops)
            return ops->deleteClip (track, clipIndexArg (call)) ? Call::ok() : Call::fail ("clip not found");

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

        double at = 0;
        juce::String error;

        if (! call.numArg ("at_s", 0.0, timelineEndS, at, error))
            return Call::fail ("clip.split: " + error + " (seconds on the timeline)");

        if (const auto refusal = ops->splitClip (track, clipIndexArg (call), at); refusal.isNotEmpty())
            return Call::fail ("clip.split: " + refusal);

        return Call::ok();
    }

    juce::var clipMove (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.move needs a track");

        double start = 0;
        juce::String error;

        if (! call.numArg ("start_s", 0.0, timelineEndS, start, error))
            return Call::fail ("clip.move: " + error + " (seconds on the timeline)");

        return ops->moveClip (track, clipIndexArg (call), start) ? Call::ok() : Call::fail ("clip not found");
    }

    juce::var clipTrim (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.trim needs a track");

        const bool hasStart = call.hasArg ("start_s"), hasEnd = call.hasArg ("end_s");

        if (! hasStart && ! hasEnd)
            return call.needs ("start_s and / or end_s (the clip's new edges, seconds on the timeline)");

        const double start = hasStart ? (double) call.args["start_s"] : 0.0;
        const double end = hasEnd ? (double) call.args["end_s"] : 0.0;
        double newStart = 0, newEnd = 0;
        const auto refusal = ops->trimClip (track, clipIndexArg (call), hasStart, start, hasEnd, end, &newStart, &newEnd);

        if (refusal == "clip not found")
            return Call::fail (refusal);

        if (refusal.isNotEmpty())
            return Call::fail ("clip.trim: " + refusal);

        auto reply = Call::ok();

        if (! call.agentTurn)
        {
            reply.getDynamicObject()->setProperty ("start_s", thousandths (newStart));
            reply.getDynamicObject()->setProperty ("end_s", thousandths (newEnd));
        }

        return reply;
    }
}

namespace dawcmd
{
void registerClipCases (CaseTable& table)
{
    using namespace clip_commands_detail;

    table[10780] = clipDelete;
    table[10782] = clipSplit;
    table[10783] = clipMove;
    table[10784] = clipTrim;
}
}
